// The low-level mouse hook's one decision: swallow the event or pass it on.
#pragma once

#include <cstdint>

#include "settings/assignment.h"

namespace qz {

// True when the hook must swallow the event (return 1 without calling the next hook).
//
// Only the press and release messages of the standard buttons of a remapped slot are
// swallowed: left, right and middle by their slots' codes, X buttons by the button bits in the
// high word of `mouse_data` (X button 1 is Button 4th, X button 2 is Button 5th). Moves, wheels
// and double-click messages always pass, and so does every event that carries kInjectedMarker.
// Button 6th has no standard message. The codes are read at the moment of the call, so a new
// assignment takes effect with the next event.
//
// Runs inside every mouse event of the desktop: a few compares and one or two atomic loads, no
// allocation, no lock, no wait.
bool HookSwallows(int hook_code, std::uint32_t message, std::uint32_t mouse_data,
                  std::uintptr_t extra_info, const AssignmentSet& applied) noexcept;

// The button that a press or release message of a standard button is about: its slot (-1 for
// every other message, double clicks included) and whether it is the press. An X button message
// names X button 1 (Button 4th) if its mouse data has that bit, else X button 2 (Button 5th).
struct HookButton {
  int slot = -1;
  bool press = false;
};
HookButton HookButtonOf(std::uint32_t message, std::uint32_t mouse_data) noexcept;

}  // namespace qz
