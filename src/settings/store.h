// The settings store: the six applied assignments as 18 32-bit values under one per-user key.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "settings/assignment.h"

namespace qz {

// HKEY_CURRENT_USER "SOFTWARE\QZ Mouse".
inline constexpr std::wstring_view kSettingsKeyPath = L"SOFTWARE\\QZ Mouse";

// The settings key. Every value operation is bracketed by Open() and Close().
class SettingsKey {
 public:
  virtual ~SettingsKey() = default;
  // Opens the existing key for reading and writing. False when it is missing or access is
  // denied; the key is never created here.
  virtual bool Open() = 0;
  // Copies the data of value `name`, whatever its type, to the start of `buffer`. True only
  // when the value exists and all of its data fit; bytes past the data are left as they are.
  virtual bool Query(const std::wstring& name, std::span<std::uint8_t> buffer) = 0;
  // Sets value `name` to `value` as a 4-byte DWORD. False when the write failed.
  virtual bool SetDword(const std::wstring& name, std::uint32_t value) = 0;
  virtual void Close() = 0;
};

// The three values of a slot: "LB" (ActionCode), "LB_mod" (modifiers), "LB_skey" (key).
enum class SettingField { kCode, kModifiers, kKey };
std::wstring SettingValueName(int slot, SettingField field);

// One value, opening and closing the key for it. Data of 4 bytes or fewer, of any type, is
// read as a little-endian number with the missing high bytes 0; a missing key or value,
// longer data and every other failure read as 0.
std::uint32_t ReadSettingValue(SettingsKey& key, const std::wstring& name);

// Writes one value as a DWORD, opening and closing the key for it. False when the key cannot be
// opened (nothing is written and the key is not created) or when the write itself failed.
bool WriteSettingValue(SettingsKey& key, const std::wstring& name, std::uint32_t value);

// Reads slots 0 to 5 of `applied` from the store (values used unchanged, no validation) and
// copies them to the same slots of `edited`; entries 6 to 15 of both keep what they hold.
// Returns whether "Restore to default" is enabled: some loaded ActionCode is not 0.
bool LoadSettings(SettingsKey& key, AssignmentSet& applied, AssignmentSet& edited);

// Writes slots 0 to 5 of `applied`: 18 separate writes, slot by slot (LB, RB, MB, B4, B5, B6),
// each as code, "_mod", "_skey". A failed write does not stop the others. Returns whether
// all 18 succeeded.
bool SaveSettings(SettingsKey& key, const AssignmentSet& applied);

}  // namespace qz
