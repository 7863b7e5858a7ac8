// "/export FILE" and "/import FILE": every setting to and from a text file, also while a copy of
// the program runs.
#pragma once

#include <optional>
#include <string_view>

namespace qz {

// Exit codes of the two switches.
inline constexpr int kTransferDone = 0;
inline constexpr int kTransferRefused = 1;  // the file is damaged or incomplete: nothing changed
inline constexpr int kTransferFailed = 2;   // the file or the settings could not be read/written

// When the command line's first argument after the program is "/export" or "/import" (any
// case), carries it out with the file named by the next argument and returns the exit code;
// otherwise returns nothing and the program starts as usual. The outcome is written to the
// standard error (or the console of the caller); when there is neither, a failure is shown in a
// message box.
std::optional<int> RunSettingsTransfer(std::wstring_view command_line);

}  // namespace qz
