#include "app/switches.h"

#include <gtest/gtest.h>

#include <string>

namespace qz {
namespace {

struct Case {
  const wchar_t* line;
  bool hide, close, reset;
};

TEST(Switches, MatchesAsSubstringsAfterTheFirstCharacter) {
  const Case cases[] = {
      {L"", false, false, false},
      {L"\"C:\\Program Files\\QZ\\qzmouse.exe\"", false, false, false},
      {L"qzmouse.exe /hide", true, false, false},
      {L"qzmouse.exe /HIDE", true, false, false},
      {L"qzmouse.exe /HiDe", true, false, false},
      {L"qzmouse.exe /hidenow", true, false, false},  // a word that begins with a switch
      {L"qzmouse.exe x/closex", false, true, false},  // anywhere, also inside a word
      {L"qzmouse.exe/reset", false, false, true},     // no blank needed
      {L"qzmouse.exe /close /hide /RESET", true, true, true},
      {L"qzmouse.exe /hid /clos /rese", false, false, false},
      {L"qzmouse.exe -hide hide \\hide", false, false, false},
      {L"/close", false, false, false},  // position 0 does not count
      {L"/CLOSE /hide", true, false, false},
      {L"/close qzmouse.exe /close", false, false, false},  // only the first occurrence counts
      {L" /close", false, true, false},                     // position 1 counts
      {L"x/hide/close/reset", true, true, true},
  };
  for (const Case& c : cases) {
    const Switches s = ParseSwitches(c.line);
    EXPECT_EQ(s.hide, c.hide) << "line: " << testing::PrintToString(std::wstring(c.line));
    EXPECT_EQ(s.close, c.close);
    EXPECT_EQ(s.reset, c.reset);
  }
}

TEST(Switches, LowerCasesAsciiOnly) {
  EXPECT_EQ(LowerCaseAscii(L"AZaz09/@[`{"), L"azaz09/@[`{");
  // Non-ASCII letters stay as they are (here: A with grave, Greek capital sigma, Kelvin sign).
  EXPECT_EQ(LowerCaseAscii(L"\u00C0\u03A3\u212A"), L"\u00C0\u03A3\u212A");
}

TEST(Switches, AnyLengthAndContentIsSafe) {
  std::wstring odd = L"prog";
  odd.push_back(L'\0');
  odd += L"\x1\xFFFF\xD800\xDFFF\t\r\n/Reset";
  EXPECT_TRUE(ParseSwitches(odd).reset);

  std::wstring huge(1 << 20, L'A');  // a megacharacter of capitals
  huge += L"/HIDE";
  const Switches s = ParseSwitches(huge);
  EXPECT_TRUE(s.hide);
  EXPECT_FALSE(s.close);

  EXPECT_FALSE(ParseSwitches(std::wstring(1 << 16, L'/')).hide);
  EXPECT_TRUE(ParseSwitches(std::wstring(1 << 16, L'/') + L"close").close);
}

}  // namespace
}  // namespace qz
