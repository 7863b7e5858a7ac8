// Keeping the low-level mouse hook alive: the hook's decision press by press, and the raw-input
// side's check that the hook is still there.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "settings/assignment.h"

namespace qz {

// Installs the mouse hook again on the thread that owns it. Only posts a request to that
// thread; never waits.
class HookRepairer {
 public:
  virtual ~HookRepairer() = default;
  virtual void RequestHookRepair() = 0;
};

// The system removes a low-level hook that keeps it waiting too long, and tells nobody: from
// then on the remapped buttons do their system function as well as their assigned one. The hook
// and the raw-input side both see every press of a standard button, so each can vouch for the
// other:
//
// - The hook counts, per slot, the presses it swallows (Decide).
// - The raw-input side counts, per slot, the presses of remapped buttons it has seen released,
//   and at each release checks that the hook's count has kept up (OnRawRelease). The system
//   calls the hook for a press before it passes on the next event of the mouse, the release, so
//   an installed hook has counted the press by then; it may be ahead (the raw-input thread is
//   behind), never behind. If it is behind, the hook is gone (or was skipped): the watch asks
//   the repairer to install it again, once, until the window's thread reports the repair done
//   (Repaired), and the raw-input side's count starts afresh from the hook's.
//
// The click that reveals the loss has reached the applications; the next one is swallowed again.
//
// Decide also pairs each release with its press: a release is swallowed exactly when the hook
// swallowed that button's last press. An application that saw a press (the button was not
// remapped yet, or the hook was missing) thus also sees its release, and none is left with a
// button held down when an assignment changes, or the hook comes back, while the button is down.
class HookWatch {
 public:
  // The hook procedure's decision: true to swallow the event. Runs on the hook's thread inside
  // every mouse event of the desktop: atomic loads and stores only, no lock, no wait.
  bool Decide(int hook_code, std::uint32_t message, std::uint32_t mouse_data,
              std::uintptr_t extra_info, const AssignmentSet& applied) noexcept;

  // The raw-input thread: a press of `slot` (Left Button to Button 5th) that the raw-input side
  // took as a press of a remapped button has been released.
  void OnRawRelease(int slot);

  // The hook is installed on purpose (at start; `repairer` must outlive the watch or the next
  // Watch call). A loss noticed from now on is reported to `repairer`.
  void Watch(HookRepairer* repairer) { repairer_.store(repairer, std::memory_order_release); }
  // The hook is removed on purpose (exit): losses are no longer reported.
  void Unwatch() { Watch(nullptr); }
  // The window's thread, once it has installed the hook again: the next loss is reported again.
  void Repaired() { pending_.store(false, std::memory_order_release); }
  // Whether something performs the remapped buttons (the button worker runs). While nothing
  // does, no press is swallowed: the buttons keep their system functions rather than doing
  // nothing, and the raw-input side takes the presses the hook let pass for no loss.
  void SetPerforming(bool performing) { performing_.store(performing, std::memory_order_release); }

  std::uint32_t SwallowedPresses(int slot) const;
  // How many releases revealed a missing hook.
  std::uint64_t Losses() const { return losses_.load(std::memory_order_relaxed); }

  // Button 6th has no system message: only the first five slots are watched.
  static constexpr int kWatchedSlots = 5;

 private:
  // Written on the hook's thread only.
  std::array<std::atomic<std::uint32_t>, kWatchedSlots> swallowed_{};  // the hook's counts
  std::array<std::atomic<bool>, kWatchedSlots> press_swallowed_{};     // the hook's own
  std::array<std::uint32_t, kWatchedSlots> expected_{};                // raw-input thread's own
  std::atomic<HookRepairer*> repairer_{nullptr};
  std::atomic<bool> pending_{false};
  std::atomic<bool> performing_{true};
  std::atomic<std::uint64_t> losses_{0};
};

}  // namespace qz
