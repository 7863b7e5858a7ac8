#include "engine/hook_watch.h"

#include "engine/hook_filter.h"
#include "engine/win_codes.h"

namespace qz {

bool HookWatch::Decide(int hook_code, std::uint32_t message, std::uint32_t mouse_data,
                       std::uintptr_t extra_info, const AssignmentSet& applied) noexcept {
  const HookButton button = HookButtonOf(message, mouse_data);
  if (hook_code != win::kHcAction || extra_info == kInjectedMarker || button.slot < 0 ||
      button.slot >= kWatchedSlots) {
    return false;
  }
  if (!button.press) {
    return press_swallowed_[button.slot].exchange(false, std::memory_order_relaxed);
  }
  const bool swallow = HookSwallows(hook_code, message, mouse_data, extra_info, applied);
  press_swallowed_[button.slot].store(swallow, std::memory_order_relaxed);
  if (swallow) swallowed_[button.slot].fetch_add(1, std::memory_order_release);
  return swallow;
}

void HookWatch::OnRawRelease(int slot) {
  if (slot < 0 || slot >= kWatchedSlots) return;
  // The hook may be ahead (the raw-input thread was slow and the hook has already swallowed
  // later presses), never behind.
  const std::uint32_t swallowed = swallowed_[slot].load(std::memory_order_acquire);
  const std::uint32_t expected = expected_[slot] + 1;
  const bool lost = static_cast<std::int32_t>(swallowed - expected) < 0;
  // After a loss the count starts afresh from what the hook has.
  expected_[slot] = lost ? swallowed : expected;
  if (!lost) return;
  losses_.fetch_add(1, std::memory_order_relaxed);
  HookRepairer* repairer = repairer_.load(std::memory_order_acquire);
  if (repairer != nullptr && !pending_.exchange(true, std::memory_order_acq_rel)) {
    repairer->RequestHookRepair();
  }
}

std::uint32_t HookWatch::SwallowedPresses(int slot) const {
  if (slot < 0 || slot >= kWatchedSlots) return 0;
  return swallowed_[slot].load(std::memory_order_acquire);
}

}  // namespace qz
