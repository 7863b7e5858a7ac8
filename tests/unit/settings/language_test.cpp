/*
 * These tests cover LoadLanguage, which fills the four TextTables arrays from the "LANG" section
 * of a profile reader, and the helpers that place the language file beside the program and turn
 * the tables into window texts. Each key is asked for with "@_NOSTR_" as its fallback. A returned
 * sentinel keeps the built-in default, and any other text replaces it, cut to 999 characters. The
 * catalogue is walked entry by entry until one equals "qzend", so which func_str keys are asked
 * depends on what the tables hold when the load starts. The tray, button and profile tables are
 * read in full every time.
 */
#include "settings/language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/settings/fake_profile_reader.h"

namespace qz {
namespace {

using fakes::FakeProfileReader;

// An empty reader must leave all four tables at their defaults. It must also be asked for
// func_str0 to func_str74, then two tray, five bt and ten pf keys, in exactly that order.
TEST(Language, NoFileKeepsEveryDefaultAndAsksForEachKeyOnce) {
  FakeProfileReader reader;
  TextTables texts;
  LoadLanguage(reader, texts);

  const TextTables defaults;
  EXPECT_EQ(texts.catalogue_names, defaults.catalogue_names);
  EXPECT_EQ(texts.tray_labels, defaults.tray_labels);
  EXPECT_EQ(texts.ui_labels, defaults.ui_labels);
  EXPECT_EQ(texts.profile_labels, defaults.profile_labels);
  EXPECT_EQ(texts.catalogue_names[0], L"No function");
  EXPECT_EQ(texts.catalogue_names[74], L"Quick Office");
  EXPECT_EQ(texts.catalogue_names[75], L"qzend");
  EXPECT_EQ(texts.ui_labels[2], L"OK");

  std::vector<std::wstring> expected;
  // Only 75 catalogue keys are asked: entry 75 holds the end marker "qzend", so the walk stops
  // there before asking for its key.
  for (int n = 0; n < 75; ++n) expected.push_back(L"func_str" + std::to_wstring(n));
  expected.insert(expected.end(), {L"tray_str0", L"tray_str1"});
  for (int n = 0; n < 5; ++n) expected.push_back(L"bt_str" + std::to_wstring(n));
  for (int n = 0; n < 10; ++n) expected.push_back(L"pf_str" + std::to_wstring(n));
  std::vector<std::wstring> asked;
  // The fake records every lookup in call order, so comparing the key lists checks the order too
  // and catches any key asked twice.
  for (const auto& l : reader.lookups()) {
    asked.push_back(l.key);
    EXPECT_EQ(l.section, L"LANG");
    EXPECT_EQ(l.fallback, L"@_NOSTR_");
  }
  EXPECT_EQ(asked, expected);
}

// Keys past a table's end (func_str75 at the marker, func_str100, tray_str2, bt_str5, pf_str10)
// and keys in another section are never asked for. Only the five in-range LANG keys change
// entries.
TEST(Language, ReplacesTheListedKeysOnly) {
  FakeProfileReader reader;
  reader.Set(L"LANG", L"func_str0", L"Keine Funktion");
  reader.Set(L"LANG", L"func_str74", L"Schnellstart");
  reader.Set(L"LANG", L"func_str75", L"Ende");  // beyond the catalogue
  reader.Set(L"LANG", L"func_str100", L"x");
  reader.Set(L"LANG", L"tray_str1", L"Beenden");
  reader.Set(L"LANG", L"tray_str2", L"x");
  reader.Set(L"LANG", L"bt_str2", L"Gut");
  reader.Set(L"LANG", L"bt_str5", L"x");
  reader.Set(L"LANG", L"pf_str1", L"Alle Programme");
  reader.Set(L"LANG", L"pf_str10", L"x");
  reader.Set(L"OTHER", L"func_str1", L"x");  // another section
  TextTables texts;
  LoadLanguage(reader, texts);

  TextTables expected;
  expected.catalogue_names[0] = L"Keine Funktion";
  expected.catalogue_names[74] = L"Schnellstart";
  expected.tray_labels[1] = L"Beenden";
  expected.ui_labels[2] = L"Gut";
  expected.profile_labels[1] = L"Alle Programme";
  EXPECT_EQ(texts.catalogue_names, expected.catalogue_names);
  EXPECT_EQ(texts.tray_labels, expected.tray_labels);
  EXPECT_EQ(texts.ui_labels, expected.ui_labels);
  EXPECT_EQ(texts.profile_labels, expected.profile_labels);
}

TEST(Language, SentinelKeepsAndEverythingElseReplaces) {
  struct Case {
    std::wstring text;
    std::wstring result;
  };
  // 999 characters is the longest text kept whole; the next case adds one character and expects it
  // dropped.
  const std::wstring longest(999, L'x');
  const Case cases[] = {
      {L"@_NOSTR_", L"Left Button"},  // the sentinel itself keeps the default
      {L"", L""},                     // an empty text is not the sentinel
      {L"@_nostr_", L"@_nostr_"},     // the comparison is case-sensitive
      {L"@_NOSTR_ ", L"@_NOSTR_ "},
      {L"x@_NOSTR_", L"x@_NOSTR_"},
      {longest, longest},
      {longest + L"y", longest},  // cut to 999 characters
      {std::wstring(100000, L'z'), std::wstring(999, L'z')},
      {std::wstring(L"a\0b", 3), std::wstring(L"a\0b", 3)},  // taken as the reader returns it
  };
  // Each case writes the same text to a catalogue key and a button key, so both tables are shown
  // to follow the same replace-or-keep rule.
  for (const Case& c : cases) {
    FakeProfileReader reader;
    reader.Set(L"LANG", L"func_str1", c.text);
    reader.Set(L"LANG", L"bt_str4", c.text);
    TextTables texts;
    LoadLanguage(reader, texts);
    EXPECT_EQ(texts.catalogue_names[1], c.result) << c.text.size() << " characters";
    // The two tables have different defaults, so the sentinel case expects the button default
    // "Apply" rather than the catalogue's "Left Button".
    EXPECT_EQ(texts.ui_labels[4], c.text == L"@_NOSTR_" ? L"Apply" : c.result);
  }
}

// Each catalogue entry is compared with the marker before its key is read. Renaming entry 3 to
// "qzend" therefore only ends a later walk. Entry 10, already "qzend" in the tables passed in,
// ends this one and leaves entry 20 at its default "F2".
TEST(Language, CatalogueWalkStopsAtAnEntryNamedLikeTheEndMarker) {
  FakeProfileReader reader;
  reader.Set(L"LANG", L"func_str3", L"qzend");  // renames entry 3 after it was checked
  reader.Set(L"LANG", L"func_str20", L"changed");
  reader.Set(L"LANG", L"bt_str0", L"Standard");
  TextTables texts;
  // Planting the marker in the caller's tables shows the walk tests the current contents, not the
  // built-in defaults.
  texts.catalogue_names[10] = L"qzend";
  LoadLanguage(reader, texts);

  EXPECT_EQ(texts.catalogue_names[3], L"qzend");
  EXPECT_EQ(texts.catalogue_names[20], L"F2");  // never read: the walk ended at entry 10
  EXPECT_EQ(texts.ui_labels[0], L"Standard");   // the other tables are still read
  // func_str10 is never asked for, because the marker test at entry 10 ends the walk before that
  // lookup.
  for (const auto& l : reader.lookups()) EXPECT_NE(l.key, L"func_str10");

  // A second load now stops at entry 3.
  FakeProfileReader again;
  LoadLanguage(again, texts);
  // After the first load, entry 3 is now the marker, so the second load asks func_str0 to
  // func_str2 and then all 17 keys of the other tables.
  EXPECT_EQ(again.lookups().size(), 3u + 2u + 5u + 10u);
}

// LanguageFilePath looks only at the first 510 characters of the program path. It keeps them up to
// their last backslash and appends "\\language.ini". If that stretch has no backslash, all of it
// is kept, so 510 'a' followed by "\\qz.exe" gives 510 'a' plus "\\language.ini". Forward slashes
// are not separators.
TEST(Language, FileBesideTheProgram) {
  const std::wstring a300(300, L'a'), b300(300, L'b');
  struct Case {
    std::wstring program, file;
  };
  const Case cases[] = {
      {L"C:\\Program Files\\QZ\\qzmouse.exe", L"C:\\Program Files\\QZ\\language.ini"},
      {L"\\\\server\\share\\qz.exe", L"\\\\server\\share\\language.ini"},
      {L"C:\\qz.exe", L"C:\\language.ini"},
      {L"C:\\", L"C:\\language.ini"},
      {L"qzmouse.exe", L"qzmouse.exe\\language.ini"},  // no backslash: the whole path
      {L"C:/dir/qz.exe", L"C:/dir/qz.exe\\language.ini"},
      {L"", L"\\language.ini"},
      // Only the first 510 characters count: the backslash at 604 is out of reach.
      {L"C:\\" + a300 + L"\\" + b300 + L"\\qz.exe", L"C:\\" + a300 + L"\\language.ini"},
      {std::wstring(600, L'a') + L"\\qz.exe", std::wstring(510, L'a') + L"\\language.ini"},
      {std::wstring(509, L'a') + L"\\qz.exe", std::wstring(509, L'a') + L"\\language.ini"},
      {std::wstring(510, L'a') + L"\\qz.exe", std::wstring(510, L'a') + L"\\language.ini"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LanguageFilePath(c.program), c.file) << c.program.size() << " characters";
  }
  // ProgramDirectory drops the last backslash and everything after it.
  EXPECT_EQ(ProgramDirectory(L"C:\\QZ\\qz.exe"), L"C:\\QZ");
}

// The label read from bt_str2 becomes the third button caption, and the tray label from tray_str0
// becomes the first menu item. The tray's default command is that first item's id, 32772.
TEST(Language, WindowTextsFollowTheTables) {
  FakeProfileReader reader;
  reader.Set(L"LANG", L"bt_str2", L"Okay");
  reader.Set(L"LANG", L"tray_str0", L"Eigenschaften");
  TextTables texts;
  LoadLanguage(reader, texts);
  const WindowTexts w = TextsForWindow(texts);

  const ControlText captions[] = {{1015, L"Restore to default"},
                                  {1031, L"Mouse control panel"},
                                  {1002, L"Okay"},
                                  {1003, L"Cancel"},
                                  {1001, L"Apply"}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.button_captions[i], captions[i]);
  EXPECT_EQ(w.tray_menu_items[0], (ControlText{32772, L"Eigenschaften"}));
  EXPECT_EQ(w.tray_menu_items[1], (ControlText{32771, L"Exit"}));
  EXPECT_EQ(w.tray_default_command, 32772);
}

}  // namespace
}  // namespace qz
