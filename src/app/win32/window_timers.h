// The property window's timers, by id: one list, so that no two parts share one.
#pragma once

#include <windows.h>

namespace qz::timer {

inline constexpr UINT_PTR kTrayMenu = 2;        // a click on the tray icon opens the menu
inline constexpr UINT_PTR kActivate = 104;      // shows the window again 2 s after the start
inline constexpr UINT_PTR kTrayFeedback = 105;  // the tilted tray icon turns back
inline constexpr UINT_PTR kStartHidden = 107;   // hides a "/hide" start, or focuses OK
inline constexpr UINT_PTR kTrayRetry = 108;     // the next try to add the tray icon

}  // namespace qz::timer
