#include "settings/win32/registry_key.h"

namespace qz {

bool RegistrySettingsKey::Open() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root_, path_.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return false;
  }
  key_.Reset(key);
  return true;
}

bool RegistrySettingsKey::Query(const std::wstring& name, std::span<std::uint8_t> buffer) {
  if (!key_) return false;
  DWORD size = static_cast<DWORD>(buffer.size());
  // Data longer than the buffer fails with ERROR_MORE_DATA; the type is not asked for.
  return ::RegQueryValueExW(key_.get(), name.c_str(), nullptr, nullptr, buffer.data(), &size) ==
         ERROR_SUCCESS;
}

bool RegistrySettingsKey::SetDword(const std::wstring& name, std::uint32_t value) {
  if (!key_) return false;
  const DWORD data = value;
  return ::RegSetValueExW(key_.get(), name.c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&data), sizeof data) == ERROR_SUCCESS;
}

bool DeleteSettingsKey() {
  const std::wstring path(kSettingsKeyPath);
  // The programs' keys below it go with it: RegDeleteKeyW alone refuses a key with subkeys.
  return ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()) == ERROR_SUCCESS;
}

bool EnsureSettingsKey() {
  const std::wstring path(kSettingsKeyPath);
  HKEY raw = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &raw) == ERROR_SUCCESS) {
    winfx::UniqueKey opened(raw);
    return true;
  }
  raw = nullptr;
  const LSTATUS rc =
      ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &raw, nullptr);
  winfx::UniqueKey created(rc == ERROR_SUCCESS ? raw : nullptr);
  return rc == ERROR_SUCCESS;
}

}  // namespace qz
