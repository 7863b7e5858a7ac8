// The optional language file "language.ini" beside the program, section "LANG".
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "program/resource.h"
#include "settings/texts.h"

namespace qz {

// Reads one text from a private-profile (INI) file.
class ProfileReader {
 public:
  virtual ~ProfileReader() = default;
  // The text of `key` in `section`, or `fallback` when the file, the section or the key is
  // missing. Leading and trailing blanks are the reader's business.
  virtual std::wstring Read(std::wstring_view section, std::wstring_view key,
                            std::wstring_view fallback) = 0;
};

inline constexpr std::wstring_view kLanguageSection = L"LANG";
inline constexpr std::wstring_view kLanguageFileName = L"language.ini";
// The fallback passed with every lookup; a result equal to it keeps the built-in text.
inline constexpr std::wstring_view kNoTextSentinel = L"@_NOSTR_";
// A replacement text is cut to this many characters (the platform reader's buffer is 1000).
inline constexpr std::size_t kMaxLanguageText = 999;
inline constexpr std::size_t kLanguageReadBuffer = kMaxLanguageText + 1;
// Only this many characters of the program's path are used to find the file.
inline constexpr std::size_t kMaxProgramPath = 510;

// Replaces texts in `texts` from the reader, in this order: catalogue names "func_str0" up to
// "func_str74" (the walk stops early at an entry whose current name is the end marker
// "qzend"), tray labels "tray_str0" and "tray_str1", user-interface labels "bt_str0" to
// "bt_str4", the texts of the programs' profiles "pf_str0" to "pf_str9". A result equal to the
// sentinel keeps the text; any other result, the empty text included, replaces it, cut to
// kMaxLanguageText characters. No other key is read.
void LoadLanguage(ProfileReader& reader, TextTables& texts);

// The program's directory: the first kMaxProgramPath characters of `program_path`, cut before
// the last backslash; the whole (shortened) path when it holds no backslash.
std::wstring ProgramDirectory(std::wstring_view program_path);
// ProgramDirectory(program_path) + "\language.ini".
std::wstring LanguageFilePath(std::wstring_view program_path);

// Where the loaded texts go, for the window to apply: button captions by control id, and the
// tray menu (resource kTrayMenuResourceId) item texts by command, whose first item
// ("Property") is the menu's default item whatever its text.
// "bt_str0" to "bt_str4":
inline constexpr int kUiLabelControlIds[kUiLabelCount] = {IDC_RESTORE, IDC_MOUSE_PANEL, IDC_OK,
                                                          IDC_CANCEL, IDC_APPLY};
inline constexpr int kTrayMenuResourceId = IDR_TRAYMENU;
// "tray_str0" and "tray_str1":
inline constexpr int kTrayLabelCommandIds[kTrayLabelCount] = {ID_TRAY_PROPERTY, ID_TRAY_EXIT};

struct ControlText {
  int id;  // control id or menu command
  std::wstring text;
  friend bool operator==(const ControlText&, const ControlText&) = default;
};

struct WindowTexts {
  std::array<ControlText, kUiLabelCount> button_captions;
  std::array<ControlText, kTrayLabelCount> tray_menu_items;
  int tray_default_command = kTrayLabelCommandIds[0];
};

WindowTexts TextsForWindow(const TextTables& texts);

}  // namespace qz
