// The settings key in the per-user registry.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "settings/store.h"
#include "winfx/handles.h"

namespace qz {

// SettingsKey over HKEY_CURRENT_USER "SOFTWARE\QZ Mouse" (or another key, for tests).
class RegistrySettingsKey : public SettingsKey {
 public:
  RegistrySettingsKey() : RegistrySettingsKey(HKEY_CURRENT_USER, std::wstring(kSettingsKeyPath)) {}
  RegistrySettingsKey(HKEY root, std::wstring path) : root_(root), path_(std::move(path)) {}

  bool Open() override;  // KEY_ALL_ACCESS; never creates the key
  bool Query(const std::wstring& name, std::span<std::uint8_t> buffer) override;
  bool SetDword(const std::wstring& name, std::uint32_t value) override;
  void Close() override { key_.Reset(); }

 private:
  HKEY root_;
  std::wstring path_;
  winfx::UniqueKey key_;
};

// Deletes the settings key with its values and the programs' keys ("/reset"). True when it was
// deleted.
bool DeleteSettingsKey();

// Makes sure the settings key exists: opens it with full access, else creates it
// (non-volatile, KEY_READ | KEY_WRITE). True when the key was opened or created.
bool EnsureSettingsKey();

}  // namespace qz
