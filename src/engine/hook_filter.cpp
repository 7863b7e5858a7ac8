/*
 * Decides whether the mouse hook swallows an event by looking up the message's slot in kMeanings;
 * a standard button is swallowed when its slot is remapped, and an X button message when any set
 * button bit belongs to a remapped slot.
 */
#include "engine/hook_filter.h"

#include "engine/win_codes.h"

namespace qz {

bool HookSwallows(int hook_code, std::uint32_t message, std::uint32_t mouse_data,
                  std::uintptr_t extra_info, const AssignmentSet& applied) noexcept {
  using namespace hook_messages;
  if (hook_code != win::kHcAction || extra_info == kInjectedMarker) return false;
  // Messages below kFirst wrap to a large unsigned index and so fail the bound check.
  const std::uint32_t index = message - kFirst;
  if (index >= kCount) return false;
  const int slot = kMeanings[index].slot;
  if (slot < 0) return false;
  if (slot != kXButtons) return applied.Code(slot) != action::kNotRemapped;
  const std::uint32_t buttons = mouse_data >> 16;
  return ((buttons & win::kXButton1) != 0 && applied.Code(kButton4) != action::kNotRemapped) ||
         ((buttons & win::kXButton2) != 0 && applied.Code(kButton5) != action::kNotRemapped);
}

}  // namespace qz
