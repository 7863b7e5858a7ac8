/*
 * Fills the text tables from the language file through a ProfileReader, finds that file beside the
 * program, and pairs the loaded labels with their control and menu ids. TextsForWindow reads the
 * tables, so it shows loaded texts only when called after LoadLanguage.
 */
#include "settings/language.h"

#include <string>
#include <utility>

namespace qz {

namespace {

// Replaces `target` with the text of `key`, unless the reader answers with the sentinel.
void Replace(ProfileReader& reader, const std::wstring& key, std::wstring& target) {
  std::wstring text = reader.Read(kLanguageSection, key, kNoTextSentinel);
  if (text == kNoTextSentinel) return;
  // A text of 1200 characters keeps its first 999.
  if (text.size() > kMaxLanguageText) text.resize(kMaxLanguageText);
  target = std::move(text);
}

std::wstring NumberedKey(std::wstring_view stem, int n) {
  std::wstring key(stem);
  key += std::to_wstring(n);
  return key;
}

}  // namespace

void LoadLanguage(ProfileReader& reader, TextTables& texts) {
  for (int n = 0; n < kCatalogueSize; ++n) {
    // The check reads the name before this entry's own replacement, so only a built-in "qzend"
    // stops the walk.
    if (texts.catalogue_names[n] == kEndMarkerName) break;
    Replace(reader, NumberedKey(L"func_str", n), texts.catalogue_names[n]);
  }
  for (int n = 0; n < kTrayLabelCount; ++n) {
    Replace(reader, NumberedKey(L"tray_str", n), texts.tray_labels[n]);
  }
  for (int n = 0; n < kUiLabelCount; ++n) {
    Replace(reader, NumberedKey(L"bt_str", n), texts.ui_labels[n]);
  }
  for (int n = 0; n < kProfileLabelCount; ++n) {
    Replace(reader, NumberedKey(L"pf_str", n), texts.profile_labels[n]);
  }
}

std::wstring ProgramDirectory(std::wstring_view program_path) {
  // The cut comes before the search, so a backslash past character 510 is never found.
  const std::wstring_view path = program_path.substr(0, kMaxProgramPath);
  const std::size_t slash = path.rfind(L'\\');
  // With no backslash, as in "qzmouse.exe", the whole text is the directory and the file path
  // becomes "qzmouse.exe\language.ini".
  return std::wstring(slash == std::wstring_view::npos ? path : path.substr(0, slash));
}

std::wstring LanguageFilePath(std::wstring_view program_path) {
  std::wstring path = ProgramDirectory(program_path);
  path += L'\\';
  // Appended as is, with no check that the file exists; a missing file makes every lookup return
  // the sentinel.
  path += kLanguageFileName;
  return path;
}

WindowTexts TextsForWindow(const TextTables& texts) {
  WindowTexts out;
  for (int i = 0; i < kUiLabelCount; ++i) {
    out.button_captions[i] = {kUiLabelControlIds[i], texts.ui_labels[i]};
  }
  for (int i = 0; i < kTrayLabelCount; ++i) {
    out.tray_menu_items[i] = {kTrayLabelCommandIds[i], texts.tray_labels[i]};
  }
  return out;
}

}  // namespace qz
