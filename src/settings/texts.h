// The user-visible texts: built-in English defaults that the language file may replace.
#pragma once

#include <array>
#include <string>

#include "settings/catalogue.h"

namespace qz {

inline constexpr int kTrayLabelCount = 2;  // 0 "Property", 1 "Exit"
inline constexpr int kUiLabelCount = 5;    // Restore to default, Mouse control panel, OK, ...

// The three text tables. A default-constructed TextTables holds the built-in texts; the
// language loader replaces entries in place. Entry kEndMarkerIndex of the catalogue names is
// the end marker "qzend", which no language key replaces.
struct TextTables {
  TextTables();

  std::array<std::wstring, kCatalogueEntries> catalogue_names;
  std::array<std::wstring, kTrayLabelCount> tray_labels;
  std::array<std::wstring, kUiLabelCount> ui_labels;
};

inline constexpr const wchar_t* kDefaultTrayLabels[kTrayLabelCount] = {L"Property", L"Exit"};
inline constexpr const wchar_t* kDefaultUiLabels[kUiLabelCount] = {
    L"Restore to default", L"Mouse control panel", L"OK", L"Cancel", L"Apply"};

}  // namespace qz
