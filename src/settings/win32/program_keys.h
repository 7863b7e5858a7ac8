// The programs' keys in the per-user registry.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "settings/profiles.h"
#include "winfx/handles.h"

namespace qz {

// ProgramKeys over HKEY_CURRENT_USER "SOFTWARE\QZ Mouse\Applications" (or another key, for
// tests). Each call opens and closes what it needs.
class RegistryProgramKeys : public ProgramKeys {
 public:
  RegistryProgramKeys()
      : RegistryProgramKeys(HKEY_CURRENT_USER, std::wstring(kApplicationsKeyPath)) {}
  RegistryProgramKeys(HKEY root, std::wstring path) : root_(root), path_(std::move(path)) {}

  std::vector<std::wstring> Programs() override;
  Found Query(const std::wstring& program, const std::wstring& value,
              std::span<std::uint8_t> buffer) override;
  bool CreateProgram(const std::wstring& program) override;
  bool SetDword(const std::wstring& program, const std::wstring& value,
                std::uint32_t data) override;
  bool DeleteValue(const std::wstring& program, const std::wstring& value) override;
  bool RemoveProgram(const std::wstring& program) override;

 private:
  std::wstring PathOf(const std::wstring& program) const { return path_ + L"\\" + program; }
  // The program's key, created when missing, for reading and writing; empty on failure.
  winfx::UniqueKey CreateKey(const std::wstring& program) const;

  HKEY root_;
  std::wstring path_;
};

}  // namespace qz
