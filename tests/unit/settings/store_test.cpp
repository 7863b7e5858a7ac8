/*
 * These tests cover storing the six button slots in a settings key. Each slot has three 32-bit
 * values (code, "_mod" and "_skey"), named by SettingValueName. SaveSettings writes all 18 values
 * in order, opening the key for each one, and never creates a missing key. LoadSettings fills both
 * the applied and the edited sets, and returns true only when some code value is stored.
 * ReadSettingValue turns a value of any type into a number. FakeSettingsKey counts opens, closes
 * and misuses, so each test can check that every open was closed.
 */
#include "settings/store.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "fakes/settings/fake_settings_key.h"

namespace qz {
namespace {

using fakes::FakeSettingsKey;

// The names run slot by slot (LB, RB, MB, B4, B5, B6), each as code, then "_mod", then "_skey".
const std::vector<std::wstring> kAllNames = {
    L"LB", L"LB_mod", L"LB_skey", L"RB", L"RB_mod", L"RB_skey", L"MB", L"MB_mod", L"MB_skey",
    L"B4", L"B4_mod", L"B4_skey", L"B5", L"B5_mod", L"B5_skey", L"B6", L"B6_mod", L"B6_skey"};

// Negative codes are stored as their 32-bit pattern, so -2 becomes 0xFFFFFFFE and INT_MIN becomes
// 0x80000000.
AssignmentArray Sample() {
  AssignmentArray a{};
  a[kLeftButton] = {-2, {0, 0}};
  a[kRightButton] = {41, {7, 8}};
  a[kWheelButton] = {1, {kVirtualKeyFlag | 1, 0xE051}};
  a[kButton4] = {21, {0xFFFFFFFFu, 0xFFFFFFFFu}};  // a code no catalogue entry carries
  a[kButton5] = {INT_MIN, {0x80000000u, 1}};
  a[kButton6] = {INT_MAX, {0, 0x12345678}};
  return a;
}

void ExpectBalanced(const FakeSettingsKey& key) {
  EXPECT_EQ(key.opens, key.closes);
  EXPECT_EQ(key.misuses, 0);
}

TEST(SettingsStore, ValueNames) {
  std::vector<std::wstring> names;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    for (SettingField f : {SettingField::kCode, SettingField::kModifiers, SettingField::kKey}) {
      names.push_back(SettingValueName(slot, f));
    }
  }
  EXPECT_EQ(names, kAllNames);
}

TEST(SettingsStore, SavesAll18ValuesInOrderAndLoadsThemBack) {
  AssignmentSet applied;
  applied.Store(Sample());
  FakeSettingsKey key;
  EXPECT_TRUE(SaveSettings(key, applied));
  EXPECT_EQ(key.writes, kAllNames);
  EXPECT_EQ(key.Dword(L"LB"), 0xFFFFFFFEu);
  EXPECT_EQ(key.Dword(L"MB_mod"), kVirtualKeyFlag | 1);
  EXPECT_EQ(key.Dword(L"B5"), 0x80000000u);
  EXPECT_EQ(key.Dword(L"B6_skey"), 0x12345678u);
  EXPECT_EQ(key.values.size(), 18u);
  // Each value opens the key on its own, so 18 writes take 18 opens.
  EXPECT_EQ(key.opens, 18);  // every value opens the key on its own

  // Unchanged settings are written again in full.
  EXPECT_TRUE(SaveSettings(key, applied));
  // The second save writes all 18 values again, taking the log to 36.
  EXPECT_EQ(key.writes.size(), 36u);

  AssignmentSet loaded, edited;
  EXPECT_TRUE(LoadSettings(key, loaded, edited));
  EXPECT_EQ(loaded.Snapshot(), Sample());
  EXPECT_EQ(edited.Snapshot(), Sample());
  ExpectBalanced(key);
}

// With no key, LoadSettings returns false without opening anything and does not create the key. It
// clears the six slots in both sets and keeps every entry past kSlotCount.
TEST(SettingsStore, LoadTouchesOnlyTheSixSlots) {
  AssignmentArray before{};
  for (int i = 0; i < kAssignmentEntries; ++i) before[i] = {100 + i, {1u, 2u}};
  AssignmentSet applied, edited;
  applied.Store(before);
  edited.Store(before);

  FakeSettingsKey fresh_user;
  fresh_user.exists = false;
  EXPECT_FALSE(LoadSettings(fresh_user, applied, edited));  // "Restore to default" disabled

  AssignmentArray expected = before;
  for (int i = 0; i < kSlotCount; ++i) expected[i] = {};
  EXPECT_EQ(applied.Snapshot(), expected);
  EXPECT_EQ(edited.Snapshot(), expected);
  EXPECT_EQ(fresh_user.opens, 0);
  EXPECT_FALSE(fresh_user.exists);
}

// A missing "_mod" or "_skey" reads as 0. One stored code value is enough for LoadSettings to
// return true.
TEST(SettingsStore, OneStoredCodeEnablesRestore) {
  FakeSettingsKey key;
  key.PutDword(L"RB", 41);  // "RB_mod" and "RB_skey" missing
  AssignmentSet applied, edited;
  EXPECT_TRUE(LoadSettings(key, applied, edited));
  AssignmentArray expected{};
  expected[kRightButton] = {41, {0, 0}};
  EXPECT_EQ(applied.Snapshot(), expected);
  EXPECT_EQ(edited.Snapshot(), expected);

  // A stored key combo alone does not count as a remapped button.
  FakeSettingsKey combo_only;
  combo_only.PutDword(L"B4_mod", 1);
  combo_only.PutDword(L"B4_skey", 0x2E);
  EXPECT_FALSE(LoadSettings(combo_only, applied, edited));
  // The combo is still loaded into the slot even though the call returned false.
  EXPECT_EQ(applied.Read(kButton4), (ButtonAssignment{0, {1, 0x2E}}));
}

// Data of up to four bytes is read little-endian and padded with zeros, whatever its type: a
// big-endian DWORD, the string "A" with its NUL, or an unknown type. Empty data, more than four
// bytes (five bytes, the six-byte "AB", a QWORD) and a missing value all read 0.
TEST(SettingsStore, ValuesOfOtherTypesAndSizes) {
  FakeSettingsKey key;
  struct Case {
    const wchar_t* name;
    std::uint32_t expected;
  };
  // Read in this order, so that a buffer left over from an earlier read would show.
  key.PutDword(L"dword", 0xFFFFFFFFu);
  key.PutBytes(L"one byte", fakes::kTypeBinary, {0x7F});
  key.PutBytes(L"three bytes", fakes::kTypeBinary, {1, 2, 3});
  key.PutBytes(L"empty", fakes::kTypeBinary, {});
  key.PutBytes(L"five bytes", fakes::kTypeBinary, {1, 2, 3, 4, 5});
  key.PutBytes(L"big endian", fakes::kTypeDwordBigEndian, {1, 2, 3, 4});
  key.PutString(L"text A", L"A");     // 41 00 00 00
  key.PutString(L"text empty", L"");  // 00 00
  key.PutString(L"text AB", L"AB");   // six bytes
  key.PutQword(L"qword", 1);
  key.PutBytes(L"odd type", 0xDEAD, {9, 0, 0, 0x80});
  const Case cases[] = {
      {L"dword", 0xFFFFFFFFu}, {L"one byte", 0x7F},       {L"three bytes", 0x030201},
      {L"empty", 0},           {L"five bytes", 0},        {L"big endian", 0x04030201},
      {L"text A", 0x41},       {L"text empty", 0},        {L"text AB", 0},
      {L"qword", 0},           {L"odd type", 0x80000009}, {L"missing", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadSettingValue(key, c.name), c.expected) << testing::PrintToString(c.name);
  }
  ExpectBalanced(key);
}

// When the key cannot be opened, a read gives 0 and every write fails. SaveSettings returns false,
// records no writes and leaves the stored 42 in place.
TEST(SettingsStore, KeyThatCannotBeOpenedReadsZeroAndTakesNoWrites) {
  FakeSettingsKey key;
  key.PutDword(L"LB", 42);
  key.open_denied = true;
  EXPECT_EQ(ReadSettingValue(key, L"LB"), 0u);
  EXPECT_FALSE(WriteSettingValue(key, L"LB", 43));

  AssignmentSet applied;
  applied.Store(Sample());
  EXPECT_FALSE(SaveSettings(key, applied));
  EXPECT_TRUE(key.writes.empty());
  EXPECT_EQ(key.Dword(L"LB"), 42u);

  FakeSettingsKey missing;
  missing.exists = false;
  EXPECT_FALSE(WriteSettingValue(missing, L"LB", 1));
  EXPECT_FALSE(SaveSettings(missing, applied));
  EXPECT_TRUE(missing.values.empty());
  EXPECT_FALSE(missing.exists);  // the store never creates the key
}

// A failed write leaves the earlier value and does not stop SaveSettings, which tries all 18
// values and then returns false. The write log counts attempts, so it holds 2 direct calls plus
// 18.
TEST(SettingsStore, FailedWritesAreReportedAndDoNotStopTheRest) {
  FakeSettingsKey key;
  key.PutDword(L"B6", 45);  // an earlier value that the failing write must leave in place
  key.failing_writes = {L"RB_mod", L"B6"};
  AssignmentSet applied;
  applied.Store(Sample());

  EXPECT_FALSE(WriteSettingValue(key, L"RB_mod", 1));
  EXPECT_TRUE(WriteSettingValue(key, L"RB", 1));
  EXPECT_FALSE(SaveSettings(key, applied));
  EXPECT_EQ(key.writes.size(), 2u + 18u);  // every value was still attempted

  AssignmentSet loaded, edited;
  LoadSettings(key, loaded, edited);
  AssignmentArray expected = Sample();
  // "RB_mod" was never written, so it reads 0. "B6" failed, so the earlier 45 shows instead of the
  // sample's INT_MAX.
  expected[kRightButton].combo.modifiers = 0;  // never written: reads as missing
  expected[kButton6].code = 45;
  EXPECT_EQ(loaded.Snapshot(), expected);
  ExpectBalanced(key);

  FakeSettingsKey full;
  // Even when every write fails, each open must be matched by a close.
  full.all_writes_fail = true;
  EXPECT_FALSE(WriteSettingValue(full, L"LB", 1));
  EXPECT_FALSE(SaveSettings(full, applied));
  EXPECT_TRUE(full.values.empty());
  ExpectBalanced(full);
}

}  // namespace
}  // namespace qz
