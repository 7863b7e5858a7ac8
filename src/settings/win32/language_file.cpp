/*
 * Reads language texts with GetPrivateProfileStringW from language.ini beside the running program,
 * and writes the loaded texts onto the dialog's buttons and the tray menu. LoadLanguageFile runs
 * LoadLanguage on the tables before TextsForWindow, so the window texts include the file's
 * replacements.
 */
#include "settings/win32/language_file.h"

#include <cwchar>
#include <vector>

namespace qz {

std::wstring IniProfileReader::Read(std::wstring_view section, std::wstring_view key,
                                    std::wstring_view fallback) {
  // The profile API takes NUL-terminated strings, so the views are copied.
  const std::wstring s(section), k(key), f(fallback);
  std::vector<wchar_t> buffer(kLanguageReadBuffer, L'\0');
  const DWORD copied = ::GetPrivateProfileStringW(s.c_str(), k.c_str(), f.c_str(), buffer.data(),
                                                  static_cast<DWORD>(buffer.size()), path_.c_str());
  // The text ends at the count the reader reports or at its first NUL, whichever is first.
  const std::size_t limit = copied < buffer.size() ? copied : buffer.size() - 1;
  return std::wstring(buffer.data(), ::wcsnlen(buffer.data(), limit));
}

std::wstring ProgramPath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::wstring();
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    // The buffer doubles from MAX_PATH (260, 520, up to 33280). Once it has reached 32768 and is
    // still filled, its contents are returned as they stand.
    if (buffer.size() >= 32768) return std::wstring(buffer.data(), buffer.size());
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring LanguageFilePath() {
  return LanguageFilePath(ProgramPath());
}

TextTables& ProcessTexts() {
  // Built from the defaults on the first call; later calls share the same tables.
  static TextTables texts;
  return texts;
}

WindowTexts LoadLanguageFile(TextTables& texts) {
  IniProfileReader reader(LanguageFilePath());
  LoadLanguage(reader, texts);
  return TextsForWindow(texts);
}

void ApplyButtonCaptions(HWND dialog, const WindowTexts& texts) {
  for (const ControlText& c : texts.button_captions) {
    ::SetDlgItemTextW(dialog, c.id, c.text.c_str());
  }
}

void ApplyTrayMenuTexts(HMENU popup, const WindowTexts& texts) {
  for (const ControlText& item : texts.tray_menu_items) {
    // Only the text changes: ModifyMenuW would also reset the item's state, default included.
    std::wstring text = item.text;
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text.data();
    ::SetMenuItemInfoW(popup, static_cast<UINT>(item.id), FALSE, &info);
  }
  ::SetMenuDefaultItem(popup, static_cast<UINT>(texts.tray_default_command), FALSE);
}

}  // namespace qz
