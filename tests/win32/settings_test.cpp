// The settings store on the real registry and the language loader with the platform's profile
// reader.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/language.h"
#include "settings/store.h"
#include "settings/win32/language_file.h"
#include "settings/win32/registry_key.h"
#include "winfx/handles.h"

namespace qz {
namespace {

// The raw platform calls in this file open the same key path the store uses, so a copy is kept as
// a std::wstring to pass through c_str().
const std::wstring kPath(kSettingsKeyPath);

// Any failure to open the key for reading counts as absent, not only a missing key. The handle is
// only wrapped to be released on return, since existence is all the caller learns.
bool KeyExists() {
  HKEY raw = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kPath.c_str(), 0, KEY_READ, &raw) != ERROR_SUCCESS) {
    return false;
  }
  winfx::UniqueKey key(raw);
  return true;
}

// Writes a value of any type with the platform call, bypassing the store.
void PutRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY raw = nullptr;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kPath.c_str(), 0, KEY_SET_VALUE, &raw),
            ERROR_SUCCESS);
  winfx::UniqueKey key(raw);
  ASSERT_EQ(::RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
}

// The settings key is deleted before and after each test, so every test starts without the key. A
// test that needs it calls EnsureSettingsKey first.
class SettingsRegistry : public testing::Test {
 protected:
  void SetUp() override { DeleteSettingsKey(); }
  void TearDown() override { DeleteSettingsKey(); }
};

// Extreme values check that storage keeps every bit: negative codes, INT_MIN, all-ones modifiers
// and a key with the top bit set.
AssignmentArray Sample() {
  AssignmentArray a{};
  a[kLeftButton] = {-2, {0, 0}};
  a[kRightButton] = {41, {0, 0}};
  a[kWheelButton] = {1, {1, 0x2E}};
  a[kButton4] = {1, {kVirtualKeyFlag, 0xAF}};
  a[kButton5] = {INT_MIN, {0xFFFFFFFFu, 0x80000000u}};
  a[kButton6] = {21, {128, 0xE051}};
  return a;
}

TEST_F(SettingsRegistry, RoundTripOfAll18DwordValues) {
  ASSERT_TRUE(EnsureSettingsKey());
  AssignmentSet applied;
  applied.Store(Sample());
  RegistrySettingsKey key;
  EXPECT_TRUE(SaveSettings(key, applied));

  // Each value is a 4-byte REG_DWORD holding the number itself.
  HKEY raw = nullptr;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kPath.c_str(), 0, KEY_READ, &raw), ERROR_SUCCESS);
  winfx::UniqueKey check(raw);
  DWORD count = 0;
  ASSERT_EQ(::RegQueryInfoKeyW(check.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               &count, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // Exactly 18 values and no others are expected, while the loop below reads three named fields
  // per slot, so the save may write nothing beyond those fields.
  EXPECT_EQ(count, 18u);
  const AssignmentArray sample = Sample();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // The int code is compared by its two's-complement bit pattern, so a code of -2 is expected as
    // 0xFFFFFFFE, and INT_MIN as 0x80000000.
    const std::uint32_t expected[] = {static_cast<std::uint32_t>(sample[slot].code),
                                      sample[slot].combo.modifiers, sample[slot].combo.key};
    const SettingField fields[] = {SettingField::kCode, SettingField::kModifiers,
                                   SettingField::kKey};
    for (int f = 0; f < 3; ++f) {
      const std::wstring name = SettingValueName(slot, fields[f]);
      // size starts at 4, so the query cannot write past data. On return it holds the stored
      // length, which must also be 4.
      DWORD type = 0, data = 0, size = sizeof data;
      ASSERT_EQ(::RegQueryValueExW(check.get(), name.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(&data), &size),
                ERROR_SUCCESS);
      EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
      EXPECT_EQ(size, 4u);
      EXPECT_EQ(data, expected[f]) << slot << "/" << f;
    }
  }

  // A load fills both the applied and the edited set from the same values, so both must equal the
  // sample.
  AssignmentSet loaded, edited;
  EXPECT_TRUE(LoadSettings(key, loaded, edited));
  EXPECT_EQ(loaded.Snapshot(), Sample());
  EXPECT_EQ(edited.Snapshot(), Sample());
}

TEST_F(SettingsRegistry, ValuesOfOtherTypesAndSizes) {
  ASSERT_TRUE(EnsureSettingsKey());
  const std::uint8_t three[] = {1, 2, 3};
  const std::uint8_t five[] = {1, 2, 3, 4, 5};
  const std::uint8_t big_endian[] = {1, 2, 3, 4};
  const std::uint64_t qword = 7;
  const wchar_t text_a[] = L"A";    // 4 bytes with its NUL
  const wchar_t text_ab[] = L"AB";  // 6 bytes
  const DWORD dword = 0xFFFFFFFFu;
  PutRaw(L"dword", REG_DWORD, &dword, 4);
  PutRaw(L"three", REG_BINARY, three, sizeof three);
  // A null pointer with size 0 stores a value that has a type but no bytes.
  PutRaw(L"empty", REG_BINARY, nullptr, 0);
  PutRaw(L"five", REG_BINARY, five, sizeof five);
  PutRaw(L"big endian", REG_DWORD_BIG_ENDIAN, big_endian, sizeof big_endian);
  PutRaw(L"qword", REG_QWORD, &qword, sizeof qword);
  PutRaw(L"text A", REG_SZ, text_a, sizeof text_a);
  PutRaw(L"text AB", REG_SZ, text_ab, sizeof text_ab);
  // Only the first two bytes of three are stored, giving a REG_DWORD value with the wrong length.
  PutRaw(L"short dword", REG_DWORD, three, 2);

  struct Case {
    const wchar_t* name;
    std::uint32_t expected;
  };
  // The cases show the read rule: a value of any type with at most 4 bytes is read little-endian,
  // and anything longer or missing reads 0. For example, bytes 1,2,3 give 0x030201, L"A" (bytes
  // 0x41,0,0,0) gives 0x41, and the 8-byte qword gives 0 even though it holds 7.
  const Case cases[] = {
      {L"dword", 0xFFFFFFFFu},     {L"three", 0x030201}, {L"empty", 0},     {L"five", 0},
      {L"big endian", 0x04030201}, {L"qword", 0},        {L"text A", 0x41}, {L"text AB", 0},
      {L"short dword", 0x0201},    {L"missing", 0},
  };
  RegistrySettingsKey key;
  for (const Case& c : cases) {
    EXPECT_EQ(ReadSettingValue(key, c.name), c.expected) << testing::PrintToString(c.name);
  }

  // Loading with an odd "LB" uses the number as read; a wrong-sized "RB" reads as 0.
  PutRaw(L"LB", REG_BINARY, three, sizeof three);
  PutRaw(L"RB", REG_QWORD, &qword, sizeof qword);
  AssignmentSet applied, edited;
  EXPECT_TRUE(LoadSettings(key, applied, edited));
  // The three bytes 1,2,3 read little-endian give 0x030201, which is taken as the code without any
  // range check here.
  EXPECT_EQ(applied.Code(kLeftButton), 0x030201);
  EXPECT_EQ(applied.Code(kRightButton), 0);
}

TEST_F(SettingsRegistry, MissingKeyReadsZeroAndIsNotCreatedByWrites) {
  ASSERT_FALSE(KeyExists());
  RegistrySettingsKey key;
  EXPECT_EQ(ReadSettingValue(key, L"LB"), 0u);
  EXPECT_FALSE(WriteSettingValue(key, L"LB", 41));

  AssignmentSet applied, edited;
  // The sample is stored first so that the failed load below can be seen to reset the sets to
  // empty arrays rather than keep their old contents.
  applied.Store(Sample());
  EXPECT_FALSE(SaveSettings(key, applied));
  EXPECT_FALSE(KeyExists());

  EXPECT_FALSE(LoadSettings(key, applied, edited));
  EXPECT_EQ(applied.Snapshot(), AssignmentArray{});
  EXPECT_EQ(edited.Snapshot(), AssignmentArray{});
}

TEST_F(SettingsRegistry, EnsureCreatesOrKeepsAndDeleteRemovesEverything) {
  // Deleting reports false when there is no key.
  EXPECT_FALSE(DeleteSettingsKey());  // nothing to delete
  EXPECT_TRUE(EnsureSettingsKey());
  EXPECT_TRUE(KeyExists());

  RegistrySettingsKey key;
  EXPECT_TRUE(WriteSettingValue(key, L"B4", 58));
  EXPECT_TRUE(EnsureSettingsKey());  // an existing key keeps its values
  EXPECT_EQ(ReadSettingValue(key, L"B4"), 58u);

  EXPECT_TRUE(DeleteSettingsKey());
  EXPECT_FALSE(KeyExists());
  // The same RegistrySettingsKey object used before the delete reads 0 afterwards.
  EXPECT_EQ(ReadSettingValue(key, L"B4"), 0u);
}

// A temporary folder with one language file in it, removed afterwards.
class LanguageFile : public testing::Test {
 protected:
  // The folder name carries the process id, so test processes running at the same time use
  // separate folders. The result of CreateDirectoryW is ignored, so a folder left behind is
  // reused.
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH + 1, temp), 0u);
    dir_ = std::wstring(temp) + L"qz_settings_test_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(dir_.c_str(), nullptr);
    path_ = dir_ + L"\\language.ini";
  }
  // The file goes first because RemoveDirectoryW removes only an empty folder.
  void TearDown() override {
    ::DeleteFileW(path_.c_str());
    ::RemoveDirectoryW(dir_.c_str());
  }

  // CREATE_ALWAYS truncates any earlier file, so each call replaces the whole content with exactly
  // these bytes.
  void WriteBytes(const std::string& bytes) {
    winfx::UniqueFile file(::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
  }
  // UTF-16LE with a byte-order mark.
  void WriteUtf16(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    // Each 16-bit unit is written low byte first, and characters outside the basic plane pass
    // through as their two surrogate units.
    for (wchar_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    WriteBytes(bytes);
  }

  // A fresh default TextTables is loaded each time, so anything the file does not set, or a file
  // that cannot be read, leaves the defaults.
  TextTables Load() {
    TextTables texts;
    IniProfileReader reader(path_);
    LoadLanguage(reader, texts);
    return texts;
  }

  std::wstring dir_, path_;
};

void ExpectDefaults(const TextTables& texts) {
  const TextTables defaults;
  EXPECT_EQ(texts.catalogue_names, defaults.catalogue_names);
  EXPECT_EQ(texts.tray_labels, defaults.tray_labels);
  EXPECT_EQ(texts.ui_labels, defaults.ui_labels);
}

TEST_F(LanguageFile, Utf16WithByteOrderMark) {
  WriteUtf16(
      L"[LANG]\r\n"
      L"func_str0=Keine Funktion\r\n"
      L"func_str1=\r\n"
      L"func_str2=@_NOSTR_\r\n"
      L"func_str75=Ende\r\n"
      L"tray_str1=Beenden\r\n"
      L"bt_str2=Gr\u00F6\u00DFe \u4E2D\u6587\r\n"
      L"bt_str5=x\r\n"
      L"[OTHER]\r\n"
      L"bt_str3=x\r\n");
  const TextTables texts = Load();
  // Only the expected changes are set here. Entry 2's @_NOSTR_ marker, func_str75, bt_str5 and the
  // key under [OTHER] must all leave their defaults.
  TextTables expected;
  expected.catalogue_names[0] = L"Keine Funktion";
  expected.catalogue_names[1] = L"";  // an empty text replaces
  expected.tray_labels[1] = L"Beenden";
  expected.ui_labels[2] = L"Gr\u00F6\u00DFe \u4E2D\u6587";
  EXPECT_EQ(texts.catalogue_names, expected.catalogue_names);
  EXPECT_EQ(texts.tray_labels, expected.tray_labels);
  EXPECT_EQ(texts.ui_labels, expected.ui_labels);
}

TEST_F(LanguageFile, AnsiAndLongTexts) {
  const std::string long_text(1500, 'w');
  WriteBytes("[LANG]\r\nbt_str2=Okay\r\ntray_str0=Settings\r\nfunc_str58=" + long_text +
             "\r\nfunc_str59=  padded  \r\n");
  const TextTables texts = Load();
  EXPECT_EQ(texts.ui_labels[2], L"Okay");
  EXPECT_EQ(texts.tray_labels[0], L"Settings");
  // The 1500-character text is cut to 999 characters.
  EXPECT_EQ(texts.catalogue_names[58], std::wstring(999, L'w'));
  EXPECT_EQ(texts.catalogue_names[59], L"padded");  // blanks are the reader's business
  // Entry 60 is not in the file, so it keeps its default text.
  EXPECT_EQ(texts.catalogue_names[60], L"Ctrl-Z");
}

TEST_F(LanguageFile, MissingEmptyAndGarbageFilesKeepTheDefaults) {
  ExpectDefaults(Load());  // no file at all

  WriteBytes("");
  ExpectDefaults(Load());

  // Bytes of every value but no section header: nothing to read.
  std::string garbage;
  // A fixed-seed generator gives the same 20000 bytes on every run. Each '[' is turned into ']',
  // so no section header can appear.
  std::uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    char c = static_cast<char>(x >> 16);
    if (c == '[') c = ']';
    garbage.push_back(c);
  }
  WriteBytes(garbage);
  ExpectDefaults(Load());

  // Garbage that does hold section headers and equals signs: whatever the reader makes of it,
  // every text stays within its bound.
  for (int i = 0; i < 20000; i += 97) garbage.replace(i, 7, "[LANG]\n");
  // The count 11 copies the literal's embedded NUL and its terminating NUL along with 0xFF, so
  // lines with a broken encoding and an early end reach the reader.
  for (int i = 50; i < 20000; i += 89) garbage.replace(i, 11, "bt_str1=\xFF\x00", 11);
  WriteBytes(garbage);
  const TextTables texts = Load();
  for (const auto& t : texts.catalogue_names) EXPECT_LE(t.size(), 999u);
  for (const auto& t : texts.ui_labels) EXPECT_LE(t.size(), 999u);
  // Even in this file, catalogue entry 75 keeps its default.
  EXPECT_EQ(texts.catalogue_names[75], L"qzend");
}

TEST(LanguageFileLocation, BesideTheProgram) {
  const std::wstring program = ProgramPath();
  ASSERT_FALSE(program.empty());
  const std::wstring file = LanguageFilePath();
  const std::size_t slash = program.rfind(L'\\');
  ASSERT_NE(slash, std::wstring::npos);
  // The language file is expected in the program's own folder: the program path up to its last
  // backslash, plus \language.ini.
  EXPECT_EQ(file, program.substr(0, slash) + L"\\language.ini");
}

TEST(LanguageTexts, TrayMenuItemsAndDefault) {
  winfx::UniqueMenu menu(::CreatePopupMenu());
  ASSERT_TRUE(menu);
  ASSERT_TRUE(::AppendMenuW(menu.get(), MF_STRING, 32772, L"Property"));
  ASSERT_TRUE(::AppendMenuW(menu.get(), MF_STRING, 32771, L"Exit"));

  TextTables texts;
  texts.tray_labels = {L"Eigenschaften", L"Beenden"};
  // As the checks show, tray label 0 goes to command 32772 and label 1 to 32771. The labels are
  // replaced by command, not by position.
  ApplyTrayMenuTexts(menu.get(), TextsForWindow(texts));

  wchar_t buffer[64] = {};
  ASSERT_GT(::GetMenuStringW(menu.get(), 32772, buffer, 64, MF_BYCOMMAND), 0);
  EXPECT_EQ(std::wstring(buffer), L"Eigenschaften");
  ASSERT_GT(::GetMenuStringW(menu.get(), 32771, buffer, 64, MF_BYCOMMAND), 0);
  EXPECT_EQ(std::wstring(buffer), L"Beenden");
  // With FALSE the default item is reported by command id, and 32772 is expected to be made the
  // default.
  EXPECT_EQ(::GetMenuDefaultItem(menu.get(), FALSE, 0), 32772u);
  EXPECT_EQ(::GetMenuItemID(menu.get(), 0), 32772u);  // order and commands kept
  EXPECT_EQ(::GetMenuItemID(menu.get(), 1), 32771u);
}

}  // namespace
}  // namespace qz
