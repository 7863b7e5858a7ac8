/*
 * These tests cover exporting settings to a text file and importing them back. FormatSettingsText
 * writes the all-applications buttons and each program section, with a trailing "; ..." naming the
 * key combination. EncodeUtf16File and DecodeUtf16File wrap the text as UTF-16 little-endian with
 * a byte-order mark. ParseSettingsText returns either AllSettings or a SettingsTextError whose
 * message gives the reason and, where shown, the line. The tests check the round trip, lenient
 * reading of hand-written files, and refusal of cut or damaged text.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace qz {
namespace {

// The sample reaches the value extremes (INT_MIN, INT_MAX, all-ones modifiers). It includes a
// program name with non-Latin letters, brackets and a semicolon, and a program with no overrides.
AllSettings Sample() {
  AllSettings s;
  s.all[kLeftButton] = {0, {0, 0}};
  s.all[kRightButton] = {41, {7, 8}};
  s.all[kWheelButton] = {INT_MIN, {0xFFFFFFFFu, 0x80000000u}};
  s.all[kButton4] = {1, {0, 0xE051}};  // PageDown
  s.all[kButton5] = {-2, {0, 0}};
  s.all[kButton6] = {INT_MAX, {0, 0x12345678}};
  ProgramProfile a{L"Target A.exe", {}};
  a.overrides[kButton4] = ButtonAssignment{1, {1, 0x2E}};  // Ctrl-C
  a.overrides[kLeftButton] = ButtonAssignment{0, {0, 0}};
  // The round trip below shows that "[", "]" and ";" inside a program name are read back as part
  // of the name.
  ProgramProfile b{L"\u0444\u0430\u0439\u043b [1];x.exe", {}};
  b.overrides[kButton6] = ButtonAssignment{21, {0, 0}};
  s.programs = {a, b, ProgramProfile{L"nothing.exe", {}}};
  return s;
}

// A refused text adds a test failure and returns empty settings, so the calling test keeps running
// and reports its own mismatch as well.
AllSettings Parsed(std::wstring_view text) {
  auto result = ParseSettingsText(text);
  if (auto* error = std::get_if<SettingsTextError>(&result)) {
    ADD_FAILURE() << "refused: " << std::string(error->message.begin(), error->message.end());
    return {};
  }
  return std::get<AllSettings>(result);
}

// An empty result means the text was accepted, which is why tests compare the refusal with L"".
std::wstring Refusal(std::wstring_view text) {
  auto result = ParseSettingsText(text);
  if (auto* error = std::get_if<SettingsTextError>(&result)) return error->message;
  return L"";
}

TEST(SettingsFile, RoundTripThroughTheFileBytes) {
  const std::wstring text = FormatSettingsText(Sample());
  // In a button line the code is written in decimal, and the modifiers and key in hexadecimal with
  // a "0x" prefix.
  EXPECT_NE(text.find(L"B4 = 1, 0x1, 0x2E"), std::wstring::npos);
  EXPECT_NE(text.find(L"; Ctrl-C\r\n"), std::wstring::npos);
  EXPECT_NE(text.find(L"; PageDown\r\n"), std::wstring::npos);
  EXPECT_NE(text.find(L"[Program Target A.exe]\r\n"), std::wstring::npos);

  const std::vector<std::uint8_t> bytes = EncodeUtf16File(text);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  EXPECT_EQ(bytes[2], 'Q');
  EXPECT_EQ(bytes[3], 0);
  const auto decoded = DecodeUtf16File(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, text);
  EXPECT_EQ(Parsed(*decoded), Sample());

  // Empty settings, with no programs, must also survive formatting and parsing.
  AllSettings empty;
  EXPECT_EQ(Parsed(FormatSettingsText(empty)), empty);
}

// The parser accepts bare "\n" line ends, blank lines, leading blanks, tabs around commas, and
// buttons in any order. It reads decimal or hex numbers, ignores trailing "; comment" text, and
// accepts an empty program section.
TEST(SettingsFile, WrittenByHandIsReadToo) {
  const AllSettings s = Parsed(
      L"\n  QZ Mouse settings\nversion = 1\n[All applications]\n"
      L"B6=0\t,0,0\nB5 = 0, 0, 0\nB4 = 0x1, 0x0, 57425 ; comment\nMB = 0,0,0\nRB = 0,0,0\n"
      L"LB = -2, 0, 0\n[Program a.exe]\n\n[End]\n\n");
  EXPECT_EQ(s.all[kLeftButton].code, -2);
  EXPECT_EQ(s.all[kButton4], (ButtonAssignment{1, {0, 0xE051}}));
  ASSERT_EQ(s.programs.size(), 1u);
  EXPECT_EQ(s.programs[0].name, L"a.exe");
}

// Every prefix of a valid file is refused, up to the one ending in "[En" three characters into the
// end line. A missing end line therefore always shows that the file was cut.
TEST(SettingsFile, AFileCutShortAnywhereIsRefused) {
  const std::wstring text = FormatSettingsText(Sample());
  // Every cut before the end line, at a line end or in the middle of a line.
  const std::size_t end_line = text.rfind(L"[End]");
  for (std::size_t cut = 0; cut <= end_line + 3; ++cut) {
    EXPECT_NE(Refusal(text.substr(0, cut)), L"") << "cut at " << cut;
  }
}

TEST(SettingsFile, DamagedFilesAreRefusedWithTheirReason) {
  const std::wstring head = L"QZ Mouse settings\r\nversion = 1\r\n[All applications]\r\n";
  const std::wstring buttons =
      L"LB = 0, 0, 0\r\nRB = 0, 0, 0\r\nMB = 0, 0, 0\r\nB4 = 0, 0, 0\r\nB5 = 0, 0, 0\r\n"
      L"B6 = 0, 0, 0\r\n";
  const std::wstring end = L"[End]\r\n";
  // The baseline must be accepted, so that each refusal below comes only from that row's change.
  ASSERT_EQ(Refusal(head + buttons + end), L"");

  struct Row {
    std::wstring text;
    std::wstring reason;  // a part of the message
  };
  const Row rows[] = {
      {L"QZ Mouse setting\r\n" + head.substr(19) + buttons + end, L"line 1: this is not"},
      {L"QZ Mouse settings\r\nversion = 2\r\n[All applications]\r\n" + buttons + end,
       L"line 2: expected \"version = 1\""},
      {head + buttons.substr(14) + end, L"button LB is missing"},
      {head + buttons + L"B4 = 1, 0, 0\r\n" + end, L"line 10: button B4 given twice"},
      {head + buttons + L"B7 = 1, 0, 0\r\n" + end, L"unknown button \"B7\""},
      {head + buttons + L"B4 1, 0, 0\r\n" + end, L"expected \"BUTTON = ...\""},
      {head + buttons + L"[Program a.exe]\r\nB4 = 1, 0\r\n" + end, L"expected three numbers"},
      {head + buttons + L"[Program a.exe]\r\nB4 = 1, 0, 0, 0\r\n" + end, L"expected three"},
      {head + buttons + L"[Program a.exe]\r\nB4 = 1, 0x100000000, 0\r\n" + end, L"too large"},
      {head + buttons + L"[Program a.exe]\r\nB4 = 2147483648, 0, 0\r\n" + end, L"too large"},
      {head + buttons + L"[Program a.exe]\r\nB4 = 1, -1, 0\r\n" + end, L"malformed"},
      {head + buttons + L"[Program a.exe]\r\nB4 = 1, , 0\r\n" + end, L"malformed"},
      {head + buttons + L"[Program a.exe]\r\nB4 = one, 0, 0\r\n" + end, L"malformed"},
      {head + buttons + L"[Program a.exe]\r\nB4 = 1, 0, 0\r\nB4 = 1, 0, 0\r\n" + end,
       L"line 12: button B4 given twice"},
      {head + buttons + L"[Program a.exe]\r\n[Program A.EXE]\r\n" + end, L"listed twice"},
      {head + buttons + L"[Program a\\b.exe]\r\n" + end, L"is not a program file name"},
      {head + buttons + L"[Program ]\r\n" + end, L"is not a program file name"},
      {head + buttons + L"[Programs a.exe]\r\n" + end, L"unknown section"},
      {head + buttons + end + L"LB = 0, 0, 0\r\n", L"text after the end line"},
      {head + buttons, L"ends before its end line"},
      {head + buttons + std::wstring(L"LB\0 = 0", 7) + L"\r\n" + end, L"NUL"},
      {L"", L"ends before"},
  };
  for (const Row& r : rows) {
    const std::wstring why = Refusal(r.text);
    EXPECT_NE(why.find(r.reason), std::wstring::npos)
        << std::string(r.reason.begin(), r.reason.end())
        << " / got: " << std::string(why.begin(), why.end());
  }
}

// Decoding needs the FF FE mark and an even byte count. The mark alone gives empty text, and each
// following pair is read low byte first, so 44 04 gives U+0444.
TEST(SettingsFile, OnlyUtf16LittleEndianWithItsMarkIsDecoded) {
  using Bytes = std::vector<std::uint8_t>;
  EXPECT_FALSE(DecodeUtf16File(Bytes{}));
  EXPECT_FALSE(DecodeUtf16File(Bytes{'Q', 'Z'}));                 // 8-bit text
  EXPECT_FALSE(DecodeUtf16File(Bytes{0xFE, 0xFF, 0, 'Q'}));       // big-endian
  EXPECT_FALSE(DecodeUtf16File(Bytes{0xFF, 0xFE, 'Q', 0, 'Z'}));  // odd length
  EXPECT_EQ(DecodeUtf16File(Bytes{0xFF, 0xFE}), std::wstring());
  EXPECT_EQ(DecodeUtf16File(Bytes{0xFF, 0xFE, 0x44, 0x04}), std::wstring(L"\u0444"));
}

}  // namespace
}  // namespace qz
