/*
 * Maps ProgramKeys onto one registry subkey per program below path_, opening or creating what each
 * call needs. Reads open with KEY_READ and report a missing key as missing. SetDword creates the
 * program's key when it is absent. Deleting a value or a program counts an already-missing key as
 * done. Each call that names a program first refuses a name that is empty or holds a backslash.
 */
#include "settings/win32/program_keys.h"

#include "winfx/handles.h"

namespace qz {

namespace {

// A name with a backslash would reach another key: such a program is never asked for.
bool Addressable(const std::wstring& program) {
  return !program.empty() && program.find(L'\\') == std::wstring::npos;
}

}  // namespace

std::vector<std::wstring> RegistryProgramKeys::Programs() {
  std::vector<std::wstring> names;
  HKEY raw = nullptr;
  // A parent key that is missing or cannot be opened for reading gives an empty list.
  if (::RegOpenKeyExW(root_, path_.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) return names;
  winfx::UniqueKey key(raw);
  // Key names are at most 255 characters.
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumKeyExW writes the name's length back into size, so it is reset on each pass; the
    // index still moves past a skipped entry.
    DWORD size = 256;
    const LSTATUS rc =
        ::RegEnumKeyExW(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;  // a name that does not fit is skipped
    names.emplace_back(name, size);
  }
  return names;
}

ProgramKeys::Found RegistryProgramKeys::Query(const std::wstring& program,
                                              const std::wstring& value,
                                              std::span<std::uint8_t> buffer) {
  if (!Addressable(program)) return Found::kMissing;
  HKEY raw = nullptr;
  if (::RegOpenKeyExW(root_, PathOf(program).c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) {
    return Found::kMissing;
  }
  winfx::UniqueKey key(raw);
  // size goes in as the buffer length. ERROR_MORE_DATA, reported as kTooLong, means the data did
  // not fit; any other failure, a missing value included, is kMissing.
  DWORD size = static_cast<DWORD>(buffer.size());
  switch (::RegQueryValueExW(key.get(), value.c_str(), nullptr, nullptr, buffer.data(), &size)) {
    case ERROR_SUCCESS:
      return Found::kData;
    case ERROR_MORE_DATA:
      return Found::kTooLong;
    default:
      return Found::kMissing;
  }
}

winfx::UniqueKey RegistryProgramKeys::CreateKey(const std::wstring& program) const {
  HKEY raw = nullptr;
  if (!Addressable(program) ||
      ::RegCreateKeyExW(root_, PathOf(program).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &raw, nullptr) != ERROR_SUCCESS) {
    return winfx::UniqueKey();
  }
  return winfx::UniqueKey(raw);
}

bool RegistryProgramKeys::CreateProgram(const std::wstring& program) {
  return static_cast<bool>(CreateKey(program));
}

bool RegistryProgramKeys::SetDword(const std::wstring& program, const std::wstring& value,
                                   std::uint32_t data) {
  const winfx::UniqueKey key = CreateKey(program);
  if (!key) return false;
  const DWORD dword = data;
  return ::RegSetValueExW(key.get(), value.c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&dword), sizeof dword) == ERROR_SUCCESS;
}

bool RegistryProgramKeys::DeleteValue(const std::wstring& program, const std::wstring& value) {
  if (!Addressable(program)) return false;
  HKEY raw = nullptr;
  const LSTATUS rc = ::RegOpenKeyExW(root_, PathOf(program).c_str(), 0, KEY_SET_VALUE, &raw);
  // No key means no value to delete, which counts as success. KEY_SET_VALUE is the only access
  // asked for.
  if (rc == ERROR_FILE_NOT_FOUND) return true;
  if (rc != ERROR_SUCCESS) return false;
  winfx::UniqueKey key(raw);
  const LSTATUS deleted = ::RegDeleteValueW(key.get(), value.c_str());
  return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

bool RegistryProgramKeys::RemoveProgram(const std::wstring& program) {
  if (!Addressable(program)) return false;
  // RegDeleteTreeW with a subkey path removes the program's key together with all its values and
  // subkeys.
  const LSTATUS rc = ::RegDeleteTreeW(root_, PathOf(program).c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

}  // namespace qz
