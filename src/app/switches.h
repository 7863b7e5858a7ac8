// The command-line switches "/hide", "/close" and "/reset".
#pragma once

#include <string>
#include <string_view>

namespace qz {

struct Switches {
  bool hide = false;   // start with the property window hidden
  bool close = false;  // tell a running instance to exit; show nothing
  bool reset = false;  // delete the settings key before anything reads it
};

// A copy of `text` with the ASCII letters A to Z lower-cased. Every other character,
// non-ASCII letters included, is kept as it is: the switches are ASCII, and a fixed rule
// keeps the outcome independent of the user's locale.
std::wstring LowerCaseAscii(std::wstring_view text);

// Reads the switches from the whole command line (program path first). Each switch is
// searched for as a plain substring of the lower-cased line, so case does not matter and a
// word that begins with a switch ("/hidenow") counts. Only the first occurrence of each
// switch is examined, and it counts only when it does not start at position 0: a line that
// begins with "/close" (no program path in front) does not request closing, even if
// "/close" appears again later.
Switches ParseSwitches(std::wstring_view command_line);

}  // namespace qz
