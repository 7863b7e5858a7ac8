// The tool windows' templates ask to be kept above other windows (DS_SYSMODAL). Windows turns
// that style into the topmost band; Wine keeps the style and leaves the window in the normal
// band, where the next window the user activates covers the magnifier or the strip. Setting
// the band explicitly gives the same result everywhere.
#pragma once

#include <windows.h>

namespace qz::tools {

inline void KeepAboveOtherWindows(HWND hwnd) {
  ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace qz::tools
