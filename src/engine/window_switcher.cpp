/*
 * Turns button presses into an Alt+Tab session on a worker thread. Start raises a press count
 * packed with a stop bit in control_ and wakes the worker, which holds Alt (and Shift when going
 * backward), sends one Tab per unserved press, and repeats a Tab while the button stays held; it
 * releases the keys once Stop sets the bit.
 */
#include "engine/window_switcher.h"

namespace qz {
namespace {

constexpr int kTabHoldMs = 10;
constexpr int kPollMs = 10;
constexpr int kPolls = 47;

}  // namespace

void WindowSwitcher::Start(int direction) {
  direction_.store(direction, std::memory_order_relaxed);
  std::uint32_t control = control_.load(std::memory_order_relaxed);
  // Clearing the stop bit in the same exchange as the count lets a new press continue a session
  // that a Stop just ended.
  while (!control_.compare_exchange_weak(control, (control + 2) & ~kStopBit,
                                         std::memory_order_acq_rel, std::memory_order_relaxed)) {
  }
  wake_.Raise();
}

void WindowSwitcher::Stop() {
  control_.fetch_or(kStopBit, std::memory_order_acq_rel);
}

void WindowSwitcher::Close() {
  Stop();
  wake_.Close();
}

void WindowSwitcher::RunWorker() {
  while (wake_.Wait()) RunOwedSessions();
}

void WindowSwitcher::RunOwedSessions() {
  while (Presses(control_.load(std::memory_order_acquire)) != served_) RunSession();
}

void WindowSwitcher::Key(std::uint16_t scan, bool down) {
  sink_.Send(InputRecord::Key(ScanKey(scan, down)));
}

void WindowSwitcher::Tab() {
  Key(kScanTab, true);
  sleeper_.Pause(kTabHoldMs);
  Key(kScanTab, false);
}

void WindowSwitcher::RunSession() {
  std::uint32_t control = control_.load(std::memory_order_acquire);
  const bool backward = direction_.load(std::memory_order_relaxed) == kSwitchBackward;
  Key(kScanLeftAlt, true);
  if (backward) Key(kScanLeftShift, true);
  for (;;) {
    // One Tab for each press not yet served; one when the poll ran out with the button held.
    const std::uint32_t presses = Presses(control);
    const std::uint32_t tabs = presses != served_ ? presses - served_ : 1;
    served_ = presses;
    for (std::uint32_t i = 0; i < tabs; ++i) Tab();

    bool stop = false;
    // 47 polls of 10 ms give about 470 ms between repeated Tabs while the button is held.
    for (int poll = 0; poll < kPolls; ++poll) {
      sleeper_.Pause(kPollMs);
      control = control_.load(std::memory_order_acquire);
      if (Presses(control) != served_) break;  // a new press: its Tab at once
      if ((control & kStopBit) != 0) {
        stop = true;
        break;
      }
    }
    if (stop) break;
  }
  if (backward) Key(kScanLeftShift, false);
  Key(kScanLeftAlt, false);
}

}  // namespace qz
