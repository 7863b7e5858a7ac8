// The low-level mouse hook's one decision: swallow the event or pass it on.
#pragma once

#include <cstdint>

#include "engine/win_codes.h"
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

namespace hook_messages {
// What each message from WM_LBUTTONDOWN to WM_XBUTTONUP is about: a slot (kNever: never
// swallowed; kXButtons: decided by the mouse data) and whether it is a press.
inline constexpr int kNever = -1;
inline constexpr int kXButtons = 6;
inline constexpr std::uint32_t kFirst = win::kWmLButtonDown;
struct Meaning {
  int slot;
  bool press;
};
inline constexpr Meaning kMeanings[] = {
    {kLeftButton, true},  {kLeftButton, false},  {kNever, false},  // down, up, double click
    {kRightButton, true}, {kRightButton, false}, {kNever, false},  //
    {kWheelButton, true}, {kWheelButton, false}, {kNever, false},  //
    {kNever, false},                                               // WM_MOUSEWHEEL
    {kXButtons, true},    {kXButtons, false},                      // WM_XBUTTONDOWN, WM_XBUTTONUP
};
inline constexpr std::uint32_t kCount = sizeof(kMeanings) / sizeof(kMeanings[0]);
static_assert(kFirst + kCount - 1 == win::kWmXButtonUp);
}  // namespace hook_messages

// Inline: the hook procedure decodes every event with it.
inline HookButton HookButtonOf(std::uint32_t message, std::uint32_t mouse_data) noexcept {
  using namespace hook_messages;
  // Moves (just below the range) and everything else outside it wrap to a large index.
  const std::uint32_t index = message - kFirst;
  if (index >= kCount) return {};
  const Meaning meaning = kMeanings[index];
  int slot = meaning.slot;
  if (slot == kXButtons) {
    const std::uint32_t buttons = mouse_data >> 16;
    slot = (buttons & win::kXButton1) != 0   ? kButton4
           : (buttons & win::kXButton2) != 0 ? kButton5
                                             : kNever;
  }
  if (slot < 0) return {};
  return {slot, meaning.press};
}

}  // namespace qz
