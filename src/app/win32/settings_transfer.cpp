/*
 * Handles the export and import switches apart from the normal start-up. Export reads the registry
 * settings, formats them as UTF-16 text and writes the file. Import reads, decodes and parses the
 * whole file before touching the registry, then saves it and tells any running copy to reload.
 * Outcomes reach the caller through Report and the returned exit code.
 */
#include "app/win32/settings_transfer.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <variant>
#include <vector>

#include "app/switches.h"
#include "app/win32/profile_host.h"
#include "settings/settings_file.h"
#include "settings/store.h"
#include "settings/win32/program_keys.h"
#include "settings/win32/registry_key.h"
#include "winfx/handles.h"

namespace qz {
namespace {

// A settings file is a few kilobytes; anything this large is not one.
constexpr DWORD kMaxFileBytes = 16u << 20;

// Prefers the inherited standard error, then the parent's console. A console gets wide text and a
// redirected handle gets UTF-8 bytes; only a failure with no working output falls back to a
// message box.
void Report(const std::wstring& text, bool failure) {
  const std::wstring line = L"qzmouse: " + text + L"\r\n";
  HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) {
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) err = ::GetStdHandle(STD_ERROR_HANDLE);
  }
  if (err != nullptr && err != INVALID_HANDLE_VALUE) {
    DWORD mode = 0;
    DWORD written = 0;
    if (::GetConsoleMode(err, &mode)) {
      ::WriteConsoleW(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      return;
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), utf8.data(), size,
                          nullptr, nullptr);
    if (::WriteFile(err, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr)) return;
  }
  if (failure) ::MessageBoxW(nullptr, text.c_str(), L"QZ Mouse", MB_OK | MB_ICONWARNING);
}

AllSettings ReadStoredSettings() {
  AllSettings settings;
  RegistrySettingsKey key;
  AssignmentSet all, copy;
  // LoadSettings fills two sets, and only the first goes into the export.
  LoadSettings(key, all, copy);
  settings.all = all.Snapshot();
  RegistryProgramKeys programs;
  settings.programs = LoadPrograms(programs);
  return settings;
}

int Export(const std::wstring& path) {
  const std::vector<std::uint8_t> bytes = EncodeUtf16File(FormatSettingsText(ReadStoredSettings()));
  // CREATE_ALWAYS replaces an existing file, and nothing else may open it while it is written.
  winfx::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!file ||
      !::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    Report(L"cannot write " + path + L" (error " + std::to_wstring(::GetLastError()) + L")", true);
    return kTransferFailed;
  }
  Report(L"settings written to " + path, false);
  return kTransferDone;
}

int Import(const std::wstring& path) {
  winfx::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !::GetFileSizeEx(file.get(), &size)) {
    Report(L"cannot read " + path + L" (error " + std::to_wstring(::GetLastError()) +
               L"); the settings are unchanged",
           true);
    return kTransferFailed;
  }
  // The limit is 16 << 20 = 16,777,216 bytes. It is checked before the buffer is allocated, which
  // also keeps the DWORD cast of the size below in range.
  if (size.QuadPart > kMaxFileBytes) {
    Report(path + L" is too large for a settings file; the settings are unchanged", true);
    return kTransferRefused;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
  DWORD read = 0;
  // An empty file skips ReadFile and goes straight to decoding.
  if (!bytes.empty() &&
      (!::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
       read != bytes.size())) {
    Report(L"cannot read " + path + L"; the settings are unchanged", true);
    return kTransferFailed;
  }
  const std::optional<std::wstring> text = DecodeUtf16File(bytes);
  if (!text) {
    Report(path + L" is not UTF-16 text with its byte-order mark; the settings are unchanged",
           true);
    return kTransferRefused;
  }
  auto parsed = ParseSettingsText(*text);
  if (const auto* error = std::get_if<SettingsTextError>(&parsed)) {
    Report(path + L", " + error->message + L"; the settings are unchanged", true);
    return kTransferRefused;
  }
  const AllSettings& settings = std::get<AllSettings>(parsed);

  // Every refusal above returns before this point, so a damaged file leaves the registry as it
  // was.
  EnsureSettingsKey();
  AssignmentSet all;
  all.Store(settings.all);
  RegistrySettingsKey key;
  RegistryProgramKeys programs;
  // Both are attempted whatever the other's outcome.
  const bool all_saved = SaveSettings(key, all);
  const bool programs_saved = SavePrograms(programs, settings.programs);
  const bool saved = all_saved && programs_saved;
  // The notice is sent even after a partial save, so a running copy takes whatever did reach the
  // registry.
  NotifySettingsReplaced();
  if (!saved) {
    Report(L"some settings could not be written to the registry", true);
    return kTransferFailed;
  }
  Report(L"settings read from " + path, false);
  return kTransferDone;
}

}  // namespace

std::optional<int> RunSettingsTransfer(std::wstring_view command_line) {
  int argc = 0;
  LPWSTR* raw = ::CommandLineToArgvW(std::wstring(command_line).c_str(), &argc);
  if (raw == nullptr) return std::nullopt;
  // The argument array is copied into strings and freed at once.
  std::vector<std::wstring> args(raw, raw + argc);
  ::LocalFree(raw);
  if (args.size() < 2) return std::nullopt;
  // The verb is lower-cased first, so /EXPORT matches too.
  const std::wstring verb = LowerCaseAscii(args[1]);
  if (verb != L"/export" && verb != L"/import") return std::nullopt;
  // Only the program, the verb and a non-empty file name are accepted: "/import a.txt extra" is
  // rejected with exit code 2.
  if (args.size() != 3 || args[2].empty()) {
    Report(L"usage: qzmouse.exe " + verb + L" FILE", true);
    return kTransferFailed;
  }
  return verb == L"/export" ? Export(args[2]) : Import(args[2]);
}

}  // namespace qz
