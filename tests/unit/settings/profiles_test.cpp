/*
 * These tests cover per-program profiles. They check case-blind comparison and folding of program
 * names, taking the file name from a path, and validating names. They check merging a program's
 * overrides over the all-applications assignments and finding profiles by name. They also check
 * loading and saving program keys through FakeProgramKeys. LoadPrograms reads each key's values
 * under the same names as the main button values. SavePrograms rewrites the given programs: it
 * removes keys of dropped programs and override values no longer set, and leaves unrelated values
 * and keys the loader skips.
 */
#include "settings/profiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/settings/fake_program_keys.h"

namespace qz {
namespace {

using fakes::FakeProgramKeys;

// Case folding covers Latin-1, Cyrillic and Greek letter pairs. The division and multiplication
// signs sit at matching code points but are not folded into each other.
TEST(Profiles, ProgramNamesMatchWithoutRegardToCase) {
  struct Row {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  };
  const Row rows[] = {
      {L"notepad.exe", L"NOTEPAD.EXE", true},
      {L"Notepad.Exe", L"notepad.exe", true},
      {L"notepad.exe", L"notepad.ex", false},
      {L"notepad.exe", L"notepad.exe ", false},
      {L"n0tepad.exe", L"notepad.exe", false},
      {L"\u00e4pfel.exe", L"\u00c4PFEL.EXE", true},                              // Latin-1
      {L"\u0444\u0430\u0439\u043b.exe", L"\u0424\u0410\u0419\u041b.EXE", true},  // Cyrillic
      {L"\u03b1.exe", L"\u0391.exe", true},                                      // Greek
      {L"\u00f7.exe", L"\u00d7.exe", false},  // division and multiplication signs
      {L"", L"", true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(SameProgram(r.a, r.b), r.same) << r.a << " / " << r.b;
    // SameProgram and comparing the folded names must agree on every row, so the two ways of
    // matching a program never disagree.
    EXPECT_EQ(FoldProgramName(r.a) == FoldProgramName(r.b), r.same);
  }
}

// The result is the text after the last backslash or slash, or the whole input when there is none.
// A trailing separator gives an empty name.
TEST(Profiles, FileNameOfAPath) {
  EXPECT_EQ(ProgramFileName(L"C:\\Windows\\system32\\notepad.exe"), L"notepad.exe");
  EXPECT_EQ(ProgramFileName(L"Z:/tmp/qz/target b.exe"), L"target b.exe");
  EXPECT_EQ(ProgramFileName(L"plain.exe"), L"plain.exe");
  EXPECT_EQ(ProgramFileName(L"C:\\dir\\"), L"");
}

// A valid name has 1 to 255 characters. It may not contain path separators, a drive colon,
// wildcards, quotes, angle brackets, a pipe, or control characters including DEL. A name made only
// of dots and blanks is also refused.
TEST(Profiles, ValidProgramNames) {
  EXPECT_TRUE(IsValidProgramName(L"notepad.exe"));
  EXPECT_TRUE(IsValidProgramName(L"my program (x86).exe"));
  EXPECT_TRUE(IsValidProgramName(std::wstring(255, L'a')));
  for (const std::wstring& bad :
       {std::wstring(), std::wstring(256, L'a'), std::wstring(L"a\\b.exe"), std::wstring(L"a/b"),
        std::wstring(L"c:x.exe"), std::wstring(L"*.exe"), std::wstring(L"a?.exe"),
        std::wstring(L"\"a\".exe"), std::wstring(L"a<b"), std::wstring(L"a|b"),
        std::wstring(L"a\tb.exe"), std::wstring(L"a\nb"), std::wstring(L"a\x7f"),
        std::wstring(L" . . "), std::wstring(L"..")}) {
    EXPECT_FALSE(IsValidProgramName(bad)) << bad;
  }
}

// An empty override leaves the slot's all-applications value. A set override replaces it even when
// all its fields are zero. A null profile returns the array unchanged.
TEST(Profiles, AProgramOverridesOnlyItsButtons) {
  AssignmentArray all{};
  // Giving each entry a distinct value shows exactly which entries the merge replaced.
  for (int i = 0; i < kAssignmentEntries; ++i) all[i] = {100 + i, {1u, 2u}};
  ProgramProfile p{L"a.exe", {}};
  p.overrides[kButton4] = ButtonAssignment{1, {1, 0x2E}};
  p.overrides[kLeftButton] = ButtonAssignment{0, {0, 0}};  // back to the button's own function

  const AssignmentArray effective = EffectiveAssignments(all, &p);
  AssignmentArray expected = all;
  expected[kButton4] = {1, {1, 0x2E}};
  expected[kLeftButton] = {};
  EXPECT_EQ(effective, expected);
  EXPECT_EQ(EffectiveAssignments(all, nullptr), all);

  // Two profiles whose names fold alike can both sit in the index; Find returns the first. An
  // empty name or an empty index finds nothing.
  const ProfileIndex index({p, ProgramProfile{L"A.EXE", {}}, ProgramProfile{L"b.exe", {}}});
  ASSERT_NE(index.Find(L"A.exe"), nullptr);
  EXPECT_EQ(index.Find(L"A.exe")->name, L"a.exe");  // the first of names that fold alike
  EXPECT_EQ(index.Find(L"B.EXE")->name, L"b.exe");
  EXPECT_EQ(index.Find(L"c.exe"), nullptr);
  EXPECT_EQ(index.Find(L""), nullptr);
  EXPECT_EQ(ProfileIndex().Find(L"a.exe"), nullptr);
}

// Each row: one program key as stored, and what the program's Button 4th reads as.
TEST(Profiles, StoredValuesAreReadAsTheMainKeysAre) {
  using Bytes = std::vector<std::uint8_t>;
  // Each row pairs the raw bytes stored under a program key with the Button 4 override expected
  // after loading. std::nullopt means no override at all.
  struct Row {
    const char* what;
    std::vector<std::pair<std::wstring, Bytes>> values;
    std::optional<ButtonAssignment> b4;
  };
  // As the rows show, up to four bytes are read little-endian and padded with zeros whatever their
  // type, so {0x51, 0xE0} gives 0xE051 and FE FF FF FF gives -2. Longer or empty data reads as 0.
  // An override exists only when the code value "B4" is present.
  const Row rows[] = {
      {"three DWORDs",
       {{L"B4", {1, 0, 0, 0}}, {L"B4_mod", {1, 0, 0, 0}}, {L"B4_skey", {0x2E, 0, 0, 0}}},
       ButtonAssignment{1, {1, 0x2E}}},
      {"code only", {{L"B4", {0xFE, 0xFF, 0xFF, 0xFF}}}, ButtonAssignment{-2, {0, 0}}},
      {"short data, any type",
       {{L"B4", {41}}, {L"B4_skey", {0x51, 0xE0}}},
       ButtonAssignment{41, {0, 0xE051}}},
      {"empty data", {{L"B4", {}}}, ButtonAssignment{0, {0, 0}}},
      {"longer data reads as 0",
       {{L"B4", {1, 0, 0, 0, 0, 0, 0, 0}}, {L"B4_mod", {1, 2, 3, 4, 5}}},
       ButtonAssignment{0, {0, 0}}},
      {"modifiers without a code", {{L"B4_mod", {1, 0, 0, 0}}}, std::nullopt},
      {"other names only", {{L"b4x", {1, 0, 0, 0}}, {L"", {1}}}, std::nullopt},
  };
  for (const Row& r : rows) {
    FakeProgramKeys keys;
    keys.keys.push_back({L"a.exe", {}});
    // Every value is stored under the single key "a.exe", so exactly one profile must come back.
    for (const auto& [name, data] : r.values) keys.PutBytes(L"a.exe", name, data);
    const auto programs = LoadPrograms(keys);
    ASSERT_EQ(programs.size(), 1u) << r.what;
    EXPECT_EQ(programs[0].overrides[kButton4], r.b4) << r.what;
    // Only B4-related names are stored, so every other slot must stay without an override in each
    // row.
    for (int slot : {kLeftButton, kRightButton, kWheelButton, kButton5, kButton6}) {
      EXPECT_FALSE(programs[0].overrides[slot]) << r.what;
    }
  }
}

// Keys whose names are empty, 300 characters long or invalid are dropped. So is "GOOD.EXE", which
// folds like the earlier "good.exe", so the first key's B5 value 45 wins over 44. A key with no
// values still gives a profile, and all 5000 later keys load in order, for 5002 in total.
TEST(Profiles, BadKeysAreSkippedWithoutLosingTheOthers) {
  FakeProgramKeys keys;
  keys.PutDword(L"", L"B4", 1);                      // empty name
  keys.PutDword(std::wstring(300, L'x'), L"B4", 1);  // absurdly long
  keys.PutDword(L"a*b", L"B4", 1);
  keys.PutDword(L"good.exe", L"B5", 45);
  keys.keys.push_back({L"GOOD.EXE", {{L"B5", {44, 0, 0, 0}}}});  // a twin by case
  keys.keys.push_back({L"empty.exe", {}});
  for (int i = 0; i < 5000; ++i) keys.keys.push_back({L"p" + std::to_wstring(i) + L".exe", {}});

  const auto programs = LoadPrograms(keys);
  ASSERT_EQ(programs.size(), 5002u);
  EXPECT_EQ(programs[0].name, L"good.exe");
  EXPECT_EQ(programs[0].overrides[kButton5], (ButtonAssignment{45, {0, 0}}));
  EXPECT_EQ(programs[1].name, L"empty.exe");
  EXPECT_EQ(programs[5001].name, L"p4999.exe");
}

TEST(Profiles, SaveWritesExactlyTheProgramsAndLoadsThemBack) {
  FakeProgramKeys keys;
  keys.PutDword(L"gone.exe", L"LB", 42);  // removed by the user
  keys.PutDword(L"a.exe", L"B6", 1);      // no longer overridden
  keys.PutDword(L"a.exe", L"B6_mod", 1);
  keys.PutDword(L"a.exe", L"unrelated", 7);  // not ours: left alone
  keys.PutDword(L"bad|name", L"LB", 1);      // skipped by the loader: left alone

  std::vector<ProgramProfile> programs(2);
  programs[0].name = L"A.exe";
  programs[0].overrides[kButton4] = ButtonAssignment{1, {1, 0x2E}};
  // The extremes of each field, INT32_MIN and full 32-bit modifier and key values, must survive
  // the save and load round trip.
  programs[0].overrides[kButton5] = ButtonAssignment{INT32_MIN, {0xFFFFFFFFu, 0x80000000u}};
  programs[1].name = L"nothing.exe";  // a program that overrides nothing keeps its key

  // SavePrograms writes under the existing key "a.exe" for the profile named "A.exe"; the count
  // and value checks below look it up in lower case.
  EXPECT_TRUE(SavePrograms(keys, programs));
  EXPECT_EQ(keys.Find(L"gone.exe"), nullptr);
  ASSERT_NE(keys.Find(L"bad|name"), nullptr);
  const auto& a = *keys.Find(L"a.exe");
  EXPECT_EQ(a.size(), 7u);  // B4, B5 with their twins, and "unrelated"
  EXPECT_FALSE(a.contains(L"B6"));
  EXPECT_FALSE(a.contains(L"B6_mod"));
  EXPECT_TRUE(a.contains(L"unrelated"));

  const auto loaded = LoadPrograms(keys);
  ASSERT_EQ(loaded.size(), 2u);
  // After reloading, both programs must come back with their overrides unchanged, including a
  // program that overrides nothing.
  EXPECT_EQ(loaded[0].overrides, programs[0].overrides);
  EXPECT_EQ(loaded[1].name, L"nothing.exe");
  EXPECT_EQ(loaded[1].overrides, programs[1].overrides);

  // A program that cannot be written does not stop the others.
  keys.failing_programs.insert(L"nothing.exe");
  programs[0].overrides[kButton4] = ButtonAssignment{1, {1, 0x2F}};
  EXPECT_FALSE(SavePrograms(keys, programs));
  EXPECT_EQ(LoadPrograms(keys)[0].overrides[kButton4], (ButtonAssignment{1, {1, 0x2F}}));
}

}  // namespace
}  // namespace qz
