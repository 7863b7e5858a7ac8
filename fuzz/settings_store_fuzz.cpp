// Arbitrary registry contents through the settings store's reading, loading and saving.
//
// Input (FuzzedDataProvider): the key's faults, then for each of the 18 values whether it
// exists, its type and its data (0 to 64 bytes), then what the two assignment sets held before
// the load, then which writes of a save fail.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fakes/settings/fake_settings_key.h"
#include "fuzz_check.h"
#include "settings/assignment.h"
#include "settings/store.h"

namespace {

using qz::fakes::FakeSettingsKey;

constexpr std::size_t kMaxValueBytes = 64;

std::vector<std::wstring> AllNames() {
  std::vector<std::wstring> names;
  for (int slot = 0; slot < qz::kSlotCount; ++slot) {
    for (qz::SettingField f :
         {qz::SettingField::kCode, qz::SettingField::kModifiers, qz::SettingField::kKey}) {
      names.push_back(qz::SettingValueName(slot, f));
    }
  }
  return names;
}

// What a value must read as: data of 4 bytes or fewer, of any type, as a little-endian number
// with the missing high bytes 0; everything else 0.
std::uint32_t Expected(const FakeSettingsKey& key, const std::wstring& name) {
  if (!key.exists || key.open_denied) return 0;
  const auto it = key.values.find(name);
  if (it == key.values.end() || it->second.data.size() > 4) return 0;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < it->second.data.size(); ++i) {
    v |= std::uint32_t{it->second.data[i]} << (8 * i);
  }
  return v;
}

void CheckBracketed(const FakeSettingsKey& key, const char* what) {
  QZ_FUZZ_CHECK(key.misuses == 0, what);
  QZ_FUZZ_CHECK(key.opens == key.closes, what);
}

qz::AssignmentArray ConsumeAssignments(FuzzedDataProvider& in) {
  qz::AssignmentArray all{};
  for (qz::ButtonAssignment& a : all) {
    a.code = in.ConsumeIntegral<qz::ActionCode>();
    a.combo.modifiers = in.ConsumeIntegral<std::uint32_t>();
    a.combo.key = in.ConsumeIntegral<std::uint32_t>();
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  static const std::vector<std::wstring> names = AllNames();

  FakeSettingsKey key;
  const std::uint8_t faults = in.ConsumeIntegral<std::uint8_t>();
  key.exists = (faults & 1) == 0;
  key.open_denied = (faults & 2) != 0;
  for (const std::wstring& name : names) {
    if (!in.ConsumeBool()) continue;
    const std::uint32_t type = in.ConsumeIntegral<std::uint32_t>();
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, kMaxValueBytes);
    key.PutBytes(name, type, in.ConsumeBytes<std::uint8_t>(length));
  }

  // One value at a time, each with an open and a close of its own.
  for (const std::wstring& name : names) {
    const int opens = key.opens;
    const std::uint32_t v = qz::ReadSettingValue(key, name);
    QZ_FUZZ_CHECK(v == Expected(key, name), "a value reads by the four-byte little-endian rule");
    QZ_FUZZ_CHECK(key.opens - opens == (key.exists && !key.open_denied ? 1 : 0),
                  "each read opens the key once");
    CheckBracketed(key, "each read closes what it opened");
  }

  // The load fills slots 0 to 5 of both sets and leaves entries 6 to 15 as they were.
  qz::AssignmentSet applied;
  qz::AssignmentSet edited;
  const qz::AssignmentArray applied_before = ConsumeAssignments(in);
  const qz::AssignmentArray edited_before = ConsumeAssignments(in);
  applied.Store(applied_before);
  edited.Store(edited_before);
  const bool restore_enabled = qz::LoadSettings(key, applied, edited);
  CheckBracketed(key, "the load closes what it opened");
  const qz::AssignmentArray a = applied.Snapshot();
  const qz::AssignmentArray e = edited.Snapshot();
  bool any_code = false;
  for (int slot = 0; slot < qz::kAssignmentEntries; ++slot) {
    if (slot < qz::kSlotCount) {
      const qz::ButtonAssignment want{
          static_cast<qz::ActionCode>(Expected(key, names[3 * slot])),
          {Expected(key, names[3 * slot + 1]), Expected(key, names[3 * slot + 2])}};
      QZ_FUZZ_CHECK(a[slot] == want, "a loaded slot holds its three values unchanged");
      QZ_FUZZ_CHECK(e[slot] == a[slot], "the edited set gets the loaded slots");
      any_code = any_code || want.code != qz::action::kNotRemapped;
    } else {
      QZ_FUZZ_CHECK(a[slot] == applied_before[slot], "applied entries past slot 5 stay");
      QZ_FUZZ_CHECK(e[slot] == edited_before[slot], "edited entries past slot 5 stay");
    }
  }
  QZ_FUZZ_CHECK(restore_enabled == any_code, "Restore to default follows the loaded codes");

  // What was loaded, saved to a key whose writes may fail, reads back as itself where the
  // write succeeded and as 0 where it did not.
  FakeSettingsKey saved;
  saved.exists = in.ConsumeBool() || in.remaining_bytes() == 0;
  for (const std::wstring& name : names) {
    if (in.ConsumeIntegral<std::uint8_t>() == 0xFF) saved.failing_writes.insert(name);
  }
  const bool all_saved = qz::SaveSettings(saved, applied);
  CheckBracketed(saved, "the save closes what it opened");
  QZ_FUZZ_CHECK(saved.writes.size() == (saved.exists ? names.size() : 0),
                "a save attempts all 18 writes when the key opens");
  QZ_FUZZ_CHECK(all_saved == (saved.exists && saved.failing_writes.empty()),
                "the save reports whether all 18 writes succeeded");
  qz::AssignmentSet reloaded;
  qz::AssignmentSet reloaded_edit;
  qz::LoadSettings(saved, reloaded, reloaded_edit);
  for (int slot = 0; slot < qz::kSlotCount; ++slot) {
    const qz::ButtonAssignment got = reloaded.Read(slot);
    const qz::ButtonAssignment was = a[slot];
    const std::uint32_t fields[3][2] = {
        {static_cast<std::uint32_t>(got.code), static_cast<std::uint32_t>(was.code)},
        {got.combo.modifiers, was.combo.modifiers},
        {got.combo.key, was.combo.key}};
    for (int f = 0; f < 3; ++f) {
      const std::wstring& name = names[3 * slot + f];
      const bool written = saved.exists && saved.failing_writes.count(name) == 0;
      QZ_FUZZ_CHECK(fields[f][0] == (written ? fields[f][1] : 0u),
                    "a saved value reads back as itself, an unsaved one as 0");
    }
  }
  return 0;
}
