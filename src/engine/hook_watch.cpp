#include "engine/hook_watch.h"

#include "engine/hook_filter.h"
#include "engine/win_codes.h"

namespace qz {

bool HookWatch::Decide(int hook_code, std::uint32_t message, std::uint32_t mouse_data,
                       std::uintptr_t extra_info, const AssignmentSet& applied) noexcept {
  if (hook_code != win::kHcAction || extra_info == kInjectedMarker) return false;
  const HookButton button = HookButtonOf(message, mouse_data);
  if (button.slot < 0 || button.slot >= kWatchedSlots) return false;
  // Only the hook's thread writes the per-slot state, so plain loads and stores do: a locked
  // read-modify-write would cost more than the whole rest of the decision.
  std::atomic<bool>& press_swallowed = press_swallowed_[button.slot];
  if (!button.press) {
    const bool swallow = press_swallowed.load(std::memory_order_relaxed);
    press_swallowed.store(false, std::memory_order_relaxed);
    return swallow;
  }
  // The press's own slot decides, the slot its release is paired by.
  const bool swallow = applied.Code(button.slot) != action::kNotRemapped &&
                       performing_.load(std::memory_order_acquire);
  press_swallowed.store(swallow, std::memory_order_relaxed);
  if (swallow) {
    std::atomic<std::uint32_t>& swallowed = swallowed_[button.slot];
    swallowed.store(swallowed.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }
  return swallow;
}

void HookWatch::OnRawRelease(int slot) {
  if (slot < 0 || slot >= kWatchedSlots) return;
  // The hook may be ahead (the raw-input thread was slow and the hook has already swallowed
  // later presses), never behind.
  const std::uint32_t swallowed = swallowed_[slot].load(std::memory_order_acquire);
  if (!performing_.load(std::memory_order_acquire)) {
    expected_[slot] = swallowed;  // passed on purpose, not lost
    return;
  }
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
