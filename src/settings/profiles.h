// Per-program settings: a program, named by its file name, overrides some of the buttons of the
// settings for all applications; the set in force follows the program in front.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "settings/assignment.h"

namespace qz {

// HKEY_CURRENT_USER "SOFTWARE\QZ Mouse\Applications": one subkey per program, named by its file
// name, holding the values of the main key for the buttons it overrides.
inline constexpr std::wstring_view kApplicationsKeyPath = L"SOFTWARE\\QZ Mouse\\Applications";

// The longest program name kept: the longest name a registry key may have.
inline constexpr std::size_t kMaxProgramNameLength = 255;

// One program's settings: the buttons it overrides; every other button does what it does for
// all applications.
struct ProgramProfile {
  std::wstring name;  // file name, as the user gave it ("notepad.exe")
  std::array<std::optional<ButtonAssignment>, kSlotCount> overrides{};
  friend bool operator==(const ProgramProfile&, const ProgramProfile&) = default;
};

// Every setting: all applications, then the programs in the order they are listed.
struct AllSettings {
  AssignmentArray all{};
  std::vector<ProgramProfile> programs;
  friend bool operator==(const AllSettings&, const AllSettings&) = default;
};

// A copy of `name` folded for comparison without regard to case: letters of the Latin, Greek
// and Cyrillic alphabets (the common ones in file names) are upper-cased, fixed and independent
// of the user's locale.
std::wstring FoldProgramName(std::wstring_view name);
bool SameProgram(std::wstring_view a, std::wstring_view b);

// The file name of a program path: what follows its last '\' or '/' (the whole text if none).
std::wstring_view ProgramFileName(std::wstring_view path);

// A name a program file can have and a registry key can hold: 1 to 255 characters, none of them
// a control character or one of \ / : * ? " < > |, and not made of dots and blanks alone.
bool IsValidProgramName(std::wstring_view name);

// What the buttons do in a program: the settings for all applications, with the program's
// overrides put over them (slots 0 to 5; entries 6 to 15 as `all` has them). No profile: `all`.
AssignmentArray EffectiveAssignments(const AssignmentArray& all, const ProgramProfile* profile);

// The programs' profiles by folded name, for the switch to the program in front. Built on the
// user-interface thread, then only read.
class ProfileIndex {
 public:
  ProfileIndex() = default;
  explicit ProfileIndex(const std::vector<ProgramProfile>& programs);
  // The profile of program file `file_name`, or null. Of two names that fold alike, the first.
  const ProgramProfile* Find(std::wstring_view file_name) const;

 private:
  std::vector<ProgramProfile> programs_;
  std::unordered_map<std::wstring, std::size_t> by_name_;
};

// The seam to the programs' keys under kApplicationsKeyPath.
class ProgramKeys {
 public:
  virtual ~ProgramKeys() = default;
  // The subkey names, in the store's order. Empty when the Applications key is missing.
  virtual std::vector<std::wstring> Programs() = 0;
  enum class Found { kMissing, kData, kTooLong };
  // Copies value `value` of program `program`, whatever its type, to the start of `buffer`
  // (left as is past the data): kData when it fit, kTooLong when it is longer than the buffer,
  // kMissing when the value or the key is not there or cannot be read.
  virtual Found Query(const std::wstring& program, const std::wstring& value,
                      std::span<std::uint8_t> buffer) = 0;
  // Sets value `value` of `program` as a DWORD, creating the program's key when missing.
  virtual bool SetDword(const std::wstring& program, const std::wstring& value,
                        std::uint32_t data) = 0;
  // Creates the program's key when missing; true when it is there afterwards.
  virtual bool CreateProgram(const std::wstring& program) = 0;
  // Deletes one value; true when it is not there afterwards.
  virtual bool DeleteValue(const std::wstring& program, const std::wstring& value) = 0;
  // Deletes the program's key with its values; true when it is not there afterwards.
  virtual bool RemoveProgram(const std::wstring& program) = 0;
};

// The programs as stored. A button is overridden when its code value ("B4") is there; its
// three values are read as the main key's are (data of 4 bytes or fewer as a little-endian
// number, anything else 0; a missing "_mod" or "_skey" is 0). A subkey whose name is no valid
// program name is skipped (a program that overrides nothing is kept); of names that fold alike the
// first is kept.
std::vector<ProgramProfile> LoadPrograms(ProgramKeys& keys);

// Writes `programs` so that the store holds exactly them: each program's overridden buttons as
// three DWORDs, its other buttons' values deleted (its key is there even when it overrides
// nothing), and the keys of the stored programs that are
// not in `programs` removed (subkeys that LoadPrograms skipped are left alone). Every step is
// attempted; true when all succeeded.
bool SavePrograms(ProgramKeys& keys, const std::vector<ProgramProfile>& programs);

}  // namespace qz
