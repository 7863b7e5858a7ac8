/*
 * Moves the six applied assignments between an AssignmentSet and the settings key as three 32-bit
 * values per slot. Each value is read or written with its own Open and Close through OpenedKey.
 * LoadSettings fills applied first and then copies the same slots into edited. SaveSettings names
 * its values through kFieldOrder, so the values array and the names stay paired.
 */
#include "settings/store.h"

#include <array>

namespace qz {

namespace {

// Closes the key when it was opened.
class OpenedKey {
 public:
  // open_ is fixed at construction, so Close runs only after an Open that succeeded.
  explicit OpenedKey(SettingsKey& key) : key_(key), open_(key.Open()) {}
  ~OpenedKey() {
    if (open_) key_.Close();
  }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  explicit operator bool() const { return open_; }

 private:
  SettingsKey& key_;
  const bool open_;
};

// Must follow the order of the values array in SaveSettings: code, modifiers, key.
constexpr SettingField kFieldOrder[] = {SettingField::kCode, SettingField::kModifiers,
                                        SettingField::kKey};

}  // namespace

std::wstring SettingValueName(int slot, SettingField field) {
  std::wstring name;
  // slot indexes kSlotPrefixes directly, so it must lie in 0 to kSlotCount - 1.
  for (const char* c = kSlotPrefixes[slot]; *c != '\0'; ++c) name.push_back(wchar_t(*c));
  switch (field) {
    case SettingField::kCode:
      break;
    case SettingField::kModifiers:
      name += L"_mod";
      break;
    case SettingField::kKey:
      name += L"_skey";
      break;
  }
  return name;
}

std::uint32_t ReadSettingValue(SettingsKey& key, const std::wstring& name) {
  OpenedKey opened(key);
  if (!opened) return 0;
  // Zeroed first because Query leaves bytes past the data as they were: 2-byte data 34 12 reads as
  // 0x1234.
  std::array<std::uint8_t, 4> buffer{};
  if (!key.Query(name, buffer)) return 0;
  return std::uint32_t{buffer[0]} | std::uint32_t{buffer[1]} << 8 | std::uint32_t{buffer[2]} << 16 |
         std::uint32_t{buffer[3]} << 24;
}

bool WriteSettingValue(SettingsKey& key, const std::wstring& name, std::uint32_t value) {
  OpenedKey opened(key);
  if (!opened) return false;
  return key.SetDword(name, value);
}

bool LoadSettings(SettingsKey& key, AssignmentSet& applied, AssignmentSet& edited) {
  // Starting from the snapshot keeps the entries past kSlotCount as applied held them.
  AssignmentArray loaded = applied.Snapshot();
  bool restore_enabled = false;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    ButtonAssignment& a = loaded[slot];
    a.code =
        static_cast<ActionCode>(ReadSettingValue(key, SettingValueName(slot, SettingField::kCode)));
    a.combo.modifiers = ReadSettingValue(key, SettingValueName(slot, SettingField::kModifiers));
    a.combo.key = ReadSettingValue(key, SettingValueName(slot, SettingField::kKey));
    if (a.code != action::kNotRemapped) restore_enabled = true;
  }
  applied.Store(loaded);

  AssignmentArray copy = edited.Snapshot();
  for (int slot = 0; slot < kSlotCount; ++slot) copy[slot] = loaded[slot];
  edited.Store(copy);
  return restore_enabled;
}

bool SaveSettings(SettingsKey& key, const AssignmentSet& applied) {
  const AssignmentArray all = applied.Snapshot();
  bool all_written = true;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const ButtonAssignment& a = all[slot];
    const std::uint32_t values[] = {static_cast<std::uint32_t>(a.code), a.combo.modifiers,
                                    a.combo.key};
    for (int f = 0; f < 3; ++f) {
      if (!WriteSettingValue(key, SettingValueName(slot, kFieldOrder[f]), values[f])) {
        all_written = false;
      }
    }
  }
  return all_written;
}

}  // namespace qz
