#include "engine/hook_filter.h"

#include "engine/win_codes.h"

namespace qz {
namespace {

// Slot of each message from WM_LBUTTONDOWN to WM_XBUTTONUP; -1 never swallowed, kXButtons
// decided by the mouse data.
constexpr int kNever = -1;
constexpr int kXButtons = 6;
constexpr int kFirstMessage = static_cast<int>(win::kWmLButtonDown);
constexpr int kSlotOfMessage[] = {
    kLeftButton,  kLeftButton,  kNever,  // down, up, double click
    kRightButton, kRightButton, kNever,  //
    kWheelButton, kWheelButton, kNever,  //
    kNever,                              // WM_MOUSEWHEEL
    kXButtons,    kXButtons,             // WM_XBUTTONDOWN, WM_XBUTTONUP
};
constexpr std::uint32_t kMessageCount = sizeof(kSlotOfMessage) / sizeof(kSlotOfMessage[0]);
static_assert(kFirstMessage + kMessageCount - 1 == win::kWmXButtonUp);

}  // namespace

bool HookSwallows(int hook_code, std::uint32_t message, std::uint32_t mouse_data,
                  std::uintptr_t extra_info, const AssignmentSet& applied) noexcept {
  if (hook_code != win::kHcAction || extra_info == kInjectedMarker) return false;
  // Moves (just below the range) and everything else outside it wrap to a large index.
  const std::uint32_t index = message - static_cast<std::uint32_t>(kFirstMessage);
  if (index >= kMessageCount) return false;
  const int slot = kSlotOfMessage[index];
  if (slot < 0) return false;
  if (slot != kXButtons) return applied.Code(slot) != action::kNotRemapped;
  const std::uint32_t buttons = mouse_data >> 16;
  return ((buttons & win::kXButton1) != 0 && applied.Code(kButton4) != action::kNotRemapped) ||
         ((buttons & win::kXButton2) != 0 && applied.Code(kButton5) != action::kNotRemapped);
}

HookButton HookButtonOf(std::uint32_t message, std::uint32_t mouse_data) noexcept {
  const std::uint32_t index = message - static_cast<std::uint32_t>(kFirstMessage);
  if (index >= kMessageCount) return {};
  int slot = kSlotOfMessage[index];
  if (slot == kXButtons) {
    const std::uint32_t buttons = mouse_data >> 16;
    slot = (buttons & win::kXButton1) != 0   ? kButton4
           : (buttons & win::kXButton2) != 0 ? kButton5
                                             : kNever;
  }
  if (slot < 0) return {};
  const bool press = message == win::kWmLButtonDown || message == win::kWmRButtonDown ||
                     message == win::kWmMButtonDown || message == win::kWmXButtonDown;
  return {slot, press};
}

}  // namespace qz
