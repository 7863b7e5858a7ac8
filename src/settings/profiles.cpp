/*
 * Compares program names by a fixed case fold, checks names, lays a program's overrides over the
 * all-applications set, indexes profiles by folded name, and loads and saves them through the
 * ProgramKeys seam. Loading and saving both go by the folded name: LoadPrograms drops later names
 * that fold alike, and SavePrograms removes stored keys whose folded name no profile has, then
 * writes each profile. Values are read as four little-endian bytes and written as DWORDs, three
 * per overridden slot.
 */
#include "settings/profiles.h"

#include <unordered_set>

#include "settings/store.h"

namespace qz {

namespace {

wchar_t FoldChar(wchar_t c) {
  const auto u = static_cast<std::uint32_t>(c);
  if (u >= 'a' && u <= 'z') return wchar_t(u - 0x20);
  if (u < 0x80) return c;
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return wchar_t(u - 0x20);  // Latin-1
  if (u == 0xFF) return wchar_t(0x178);
  if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2) return wchar_t(u - 0x20);  // Greek
  if (u == 0x3C2) return wchar_t(0x3A3);                                 // final sigma
  if (u >= 0x430 && u <= 0x44F) return wchar_t(u - 0x20);                // Cyrillic
  if (u >= 0x450 && u <= 0x45F) return wchar_t(u - 0x50);
  return c;
}

constexpr SettingField kFields[] = {SettingField::kCode, SettingField::kModifiers,
                                    SettingField::kKey};

// Byte 0 is the least significant: bytes 01 02 00 00 give 0x201, that is 513.
std::uint32_t LittleEndian(const std::array<std::uint8_t, 4>& b) {
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
         std::uint32_t{b[3]} << 24;
}

// A value of a program read as the main key's values are read; empty when missing.
std::optional<std::uint32_t> ReadProgramValue(ProgramKeys& keys, const std::wstring& program,
                                              const std::wstring& value) {
  // The buffer starts zeroed, so shorter data leaves the high bytes 0: a one-byte value 0x05 reads
  // as 5.
  std::array<std::uint8_t, 4> buffer{};
  switch (keys.Query(program, value, buffer)) {
    case ProgramKeys::Found::kMissing:
      return std::nullopt;
    case ProgramKeys::Found::kTooLong:
      // Data longer than four bytes still counts as present, with value 0, so it marks the button
      // overridden.
      return 0u;
    case ProgramKeys::Found::kData:
      break;
  }
  return LittleEndian(buffer);
}

}  // namespace

std::wstring FoldProgramName(std::wstring_view name) {
  std::wstring folded(name);
  for (wchar_t& c : folded) c = FoldChar(c);
  return folded;
}

bool SameProgram(std::wstring_view a, std::wstring_view b) {
  // Lengths must match first; the fold maps each character to exactly one character.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

std::wstring_view ProgramFileName(std::wstring_view path) {
  // Both separators count: C:\apps/x.exe gives x.exe, and a trailing separator gives an empty
  // name.
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

bool IsValidProgramName(std::wstring_view name) {
  if (name.empty() || name.size() > kMaxProgramNameLength) return false;
  bool only_dots_and_blanks = true;
  for (wchar_t c : name) {
    if (static_cast<std::uint32_t>(c) < 0x20 || c == 0x7F) return false;
    if (std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) return false;
    if (c != L'.' && c != L' ') only_dots_and_blanks = false;
  }
  // ".." and " . " fail; ".a" passes.
  return !only_dots_and_blanks;
}

AssignmentArray EffectiveAssignments(const AssignmentArray& all, const ProgramProfile* profile) {
  AssignmentArray result = all;
  if (profile == nullptr) return result;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // Only slots 0..5 are touched; entries 6..15 keep the values from `all`.
    if (profile->overrides[slot]) result[slot] = *profile->overrides[slot];
  }
  return result;
}

ProfileIndex::ProfileIndex(const std::vector<ProgramProfile>& programs) : programs_(programs) {
  by_name_.reserve(programs_.size());
  for (std::size_t i = 0; i < programs_.size(); ++i) {
    // emplace leaves an existing key alone, so of names folding alike the lowest index wins.
    by_name_.emplace(FoldProgramName(programs_[i].name), i);  // keeps the first
  }
}

const ProgramProfile* ProfileIndex::Find(std::wstring_view file_name) const {
  if (by_name_.empty()) return nullptr;
  const auto it = by_name_.find(FoldProgramName(file_name));
  return it == by_name_.end() ? nullptr : &programs_[it->second];
}

std::vector<ProgramProfile> LoadPrograms(ProgramKeys& keys) {
  std::vector<ProgramProfile> programs;
  std::unordered_set<std::wstring> seen;
  for (const std::wstring& name : keys.Programs()) {
    // Invalid names are skipped, and so is a name whose fold was already seen, so "A.exe" after
    // "a.exe" is dropped.
    if (!IsValidProgramName(name) || !seen.insert(FoldProgramName(name)).second) continue;
    ProgramProfile profile{name, {}};
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const auto code = ReadProgramValue(keys, name, SettingValueName(slot, SettingField::kCode));
      // A missing code leaves the slot not overridden, and its modifier and key values are then
      // not read.
      if (!code) continue;
      ButtonAssignment a;
      a.code = static_cast<ActionCode>(*code);
      a.combo.modifiers =
          ReadProgramValue(keys, name, SettingValueName(slot, SettingField::kModifiers))
              .value_or(0);
      a.combo.key =
          ReadProgramValue(keys, name, SettingValueName(slot, SettingField::kKey)).value_or(0);
      profile.overrides[slot] = a;
    }
    programs.push_back(std::move(profile));
  }
  return programs;
}

bool SavePrograms(ProgramKeys& keys, const std::vector<ProgramProfile>& programs) {
  bool ok = true;
  std::unordered_set<std::wstring> kept;
  for (const ProgramProfile& p : programs) kept.insert(FoldProgramName(p.name));
  for (const std::wstring& stored : keys.Programs()) {
    // Invalid stored names are never removed; LoadPrograms never loaded them either.
    if (IsValidProgramName(stored) && !kept.contains(FoldProgramName(stored))) {
      // The call comes before the &&, so every removal is attempted even after a failure.
      ok = keys.RemoveProgram(stored) && ok;
    }
  }
  for (const ProgramProfile& p : programs) {
    // The key is created even when nothing is overridden, so the next LoadPrograms keeps the
    // program.
    ok = keys.CreateProgram(p.name) && ok;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      const std::optional<ButtonAssignment>& a = p.overrides[slot];
      if (a) {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(a->code), a->combo.modifiers,
                                        a->combo.key};
        for (int f = 0; f < 3; ++f) {
          ok = keys.SetDword(p.name, SettingValueName(slot, kFields[f]), values[f]) && ok;
        }
      } else {
        // All three values of a slot without an override are deleted, so a leftover code cannot
        // make it overridden on the next load.
        for (SettingField f : kFields)
          ok = keys.DeleteValue(p.name, SettingValueName(slot, f)) && ok;
      }
    }
  }
  return ok;
}

}  // namespace qz
