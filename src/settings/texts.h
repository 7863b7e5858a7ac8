// The user-visible texts: built-in English defaults that the language file may replace.
#pragma once

#include <array>
#include <string>

#include "settings/catalogue.h"

namespace qz {

inline constexpr int kTrayLabelCount = 2;  // 0 "Property", 1 "Exit"
inline constexpr int kUiLabelCount = 5;    // Restore to default, Mouse control panel, OK, ...

// The texts of the programs' profiles in the property window and the "Add program" dialog.
namespace profile_text {
enum : int {
  kApplication,      // the label of the profile list
  kAllApplications,  // its first entry
  kAddProgram,       // its last entry, and the dialog's caption
  kAsForAll,         // the first entry of a button's list while a program is chosen
  kRemove,           // the button that removes the chosen program's profile
  kRemoveQuestion,   // the confirmation, followed by the program's name
  kOpenWindows,      // the dialog: the label of the list of programs with a window open
  kFileName,         // the dialog: the label of the program's file name
  kBrowse,           // the dialog: the button that picks any program file
  kProgramFiles,     // the file picker's filter name
  kCount
};
}  // namespace profile_text
inline constexpr int kProfileLabelCount = profile_text::kCount;

// The three text tables. A default-constructed TextTables holds the built-in texts; the
// language loader replaces entries in place. Entry kEndMarkerIndex of the catalogue names is
// the end marker "qzend", which no language key replaces.
struct TextTables {
  TextTables();

  std::array<std::wstring, kCatalogueEntries> catalogue_names;
  std::array<std::wstring, kTrayLabelCount> tray_labels;
  std::array<std::wstring, kUiLabelCount> ui_labels;
  std::array<std::wstring, kProfileLabelCount> profile_labels;
};

inline constexpr const wchar_t* kDefaultTrayLabels[kTrayLabelCount] = {L"Property", L"Exit"};
inline constexpr const wchar_t* kDefaultUiLabels[kUiLabelCount] = {
    L"Restore to default", L"Mouse control panel", L"OK", L"Cancel", L"Apply"};
inline constexpr const wchar_t* kDefaultProfileLabels[kProfileLabelCount] = {
    L"Application",
    L"All applications",
    L"Add program\u2026",
    L"As for all applications",
    L"Remove",
    L"Remove the settings of this program?",
    L"Programs with a window open:",
    L"Program file name:",
    L"Browse\u2026",
    L"Programs"};

}  // namespace qz
