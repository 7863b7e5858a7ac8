/*
 * ParseSwitches lower-cases the line once, then searches it for each switch separately, so one
 * switch never affects another.
 */
#include "app/switches.h"

namespace qz {

std::wstring LowerCaseAscii(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return out;
}

namespace {

bool FoundAfterStart(std::wstring_view line, std::wstring_view token) {
  // Only the first occurrence counts: "/close x /close" finds it at 0 and gives false.
  const std::size_t at = line.find(token);
  return at != std::wstring_view::npos && at != 0;
}

}  // namespace

Switches ParseSwitches(std::wstring_view command_line) {
  const std::wstring line = LowerCaseAscii(command_line);
  Switches s;
  s.hide = FoundAfterStart(line, L"/hide");
  s.close = FoundAfterStart(line, L"/close");
  s.reset = FoundAfterStart(line, L"/reset");
  return s;
}

}  // namespace qz
