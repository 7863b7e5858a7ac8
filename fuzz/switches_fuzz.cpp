// Arbitrary command lines through the switch parser.
//
// Input: the command line. A byte below 0x80 is that ASCII character, so that the corpus reads as
// text; a byte from 0x80 up is followed by two bytes that make one UTF-16 unit (little-endian),
// so any wide text can be expressed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/switches.h"
#include "fuzz_check.h"

namespace {

std::wstring Decode(const std::uint8_t* data, std::size_t size) {
  std::wstring line;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] < 0x80) {
      line.push_back(static_cast<wchar_t>(data[i]));
    } else if (i + 2 < size) {
      line.push_back(static_cast<wchar_t>(data[i + 1] | data[i + 2] << 8));
      i += 2;
    }
  }
  return line;
}

bool AsciiEqualNoCase(wchar_t c, wchar_t lower) {
  return c == lower || (c >= L'A' && c <= L'Z' && c - L'A' + L'a' == lower);
}

// The first position at which `token` (lower case) stands in `line`, letters A to Z compared
// without case and every other character exactly; npos when nowhere.
std::size_t FirstMatch(std::wstring_view line, std::wstring_view token) {
  for (std::size_t at = 0; at + token.size() <= line.size(); ++at) {
    bool match = true;
    for (std::size_t j = 0; j < token.size() && match; ++j) {
      match = AsciiEqualNoCase(line[at + j], token[j]);
    }
    if (match) return at;
  }
  return std::wstring_view::npos;
}

// A switch counts when its first occurrence is anywhere but at the very start.
bool Counts(std::wstring_view line, std::wstring_view token) {
  const std::size_t at = FirstMatch(line, token);
  return at != std::wstring_view::npos && at != 0;
}

void CheckAgainstReference(std::wstring_view line) {
  const qz::Switches s = qz::ParseSwitches(line);
  QZ_FUZZ_CHECK(s.hide == Counts(line, L"/hide"), "/hide as a reference search finds it");
  QZ_FUZZ_CHECK(s.close == Counts(line, L"/close"), "/close as a reference search finds it");
  QZ_FUZZ_CHECK(s.reset == Counts(line, L"/reset"), "/reset as a reference search finds it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::wstring line = Decode(data, size);
  CheckAgainstReference(line);

  // The lower-cased copy changes A to Z and nothing else, and keeps the length.
  const std::wstring lower = qz::LowerCaseAscii(line);
  QZ_FUZZ_CHECK(lower.size() == line.size(), "lower-casing keeps the length");
  for (std::size_t i = 0; i < line.size(); ++i) {
    const wchar_t c = line[i];
    const bool upper_ascii = c >= L'A' && c <= L'Z';
    QZ_FUZZ_CHECK(lower[i] == (upper_ascii ? c - L'A' + L'a' : c), "only A to Z are lowered");
  }

  // Case does not matter: the upper-cased line gives the same switches.
  std::wstring upper = line;
  for (wchar_t& c : upper) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  const qz::Switches s = qz::ParseSwitches(line);
  const qz::Switches u = qz::ParseSwitches(upper);
  QZ_FUZZ_CHECK(s.hide == u.hide && s.close == u.close && s.reset == u.reset,
                "upper case gives the same switches");

  // A program path in front moves a switch off position 0: then it counts wherever it stands.
  const std::wstring with_path = L"q" + line;
  const qz::Switches p = qz::ParseSwitches(with_path);
  QZ_FUZZ_CHECK(p.hide == (FirstMatch(line, L"/hide") != std::wstring_view::npos),
                "behind a path, /hide counts anywhere");
  QZ_FUZZ_CHECK(p.close == (FirstMatch(line, L"/close") != std::wstring_view::npos),
                "behind a path, /close counts anywhere");
  QZ_FUZZ_CHECK(p.reset == (FirstMatch(line, L"/reset") != std::wstring_view::npos),
                "behind a path, /reset counts anywhere");

  // More text after a line never takes away a switch the line already has.
  for (std::size_t cut : {line.size() / 2, line.size() / 3}) {
    const qz::Switches head = qz::ParseSwitches(std::wstring_view(line).substr(0, cut));
    QZ_FUZZ_CHECK(!head.hide || s.hide, "a longer line keeps /hide");
    QZ_FUZZ_CHECK(!head.close || s.close, "a longer line keeps /close");
    QZ_FUZZ_CHECK(!head.reset || s.reset, "a longer line keeps /reset");
  }
  return 0;
}
