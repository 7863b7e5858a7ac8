// The language file read with the platform's profile reader, and the loaded texts applied to
// the property window and the tray menu.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "settings/language.h"

namespace qz {

// ProfileReader over GetPrivateProfileStringW on one file, with a 1000-character result
// buffer: a longer text comes back cut to 999 characters. UTF-16 files with a byte-order mark
// and ANSI files are both understood by the platform.
class IniProfileReader : public ProfileReader {
 public:
  explicit IniProfileReader(std::wstring path) : path_(std::move(path)) {}
  std::wstring Read(std::wstring_view section, std::wstring_view key,
                    std::wstring_view fallback) override;

 private:
  std::wstring path_;
};

// The full path of the running program (no length limit of its own).
std::wstring ProgramPath();
// "language.ini" beside the running program, by the rule of LanguageFilePath(program_path).
std::wstring LanguageFilePath();

// The process-wide text tables, holding the built-in texts until LoadLanguageFile runs.
TextTables& ProcessTexts();

// Loads "language.ini" beside the program into `texts` and returns what the window applies.
WindowTexts LoadLanguageFile(TextTables& texts);

// Sets the captions of the dialog's five buttons.
void ApplyButtonCaptions(HWND dialog, const WindowTexts& texts);
// In the tray menu's popup: sets both items' texts, each found by its command, and makes
// "Property" the default (bold) item whatever its text.
void ApplyTrayMenuTexts(HMENU popup, const WindowTexts& texts);

}  // namespace qz
