/*
 * Implements the simulated clock. Every method takes the one mutex, and a sleep moves a virtual
 * millisecond counter forward instead of blocking and may be logged.
 */
#include "fakes/device/sim_clock.h"

namespace qz::fakes {

void SimClock::sleep_ms(int ms) {
  // The hook is copied under the lock and called after it is released, so a hook that calls back
  // into this clock cannot deadlock on mutex_.
  std::function<void(int)> hook;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // A zero or negative sleep leaves time unchanged but is still recorded.
    if (ms > 0) now_ms_ += static_cast<std::uint64_t>(ms);
    if (recording_) sleeps_.push_back(ms);
    hook = on_sleep_;
  }
  if (hook) hook(ms);
}

std::uint64_t SimClock::unix_seconds() {
  std::lock_guard<std::mutex> hold(mutex_);
  return unix_seconds_;
}

void SimClock::set_unix_seconds(std::uint64_t seconds) {
  std::lock_guard<std::mutex> hold(mutex_);
  unix_seconds_ = seconds;
}

std::uint64_t SimClock::now_ms() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return now_ms_;
}

std::vector<int> SimClock::sleeps() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return sleeps_;
}

int SimClock::sleep_count() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return static_cast<int>(sleeps_.size());
}

void SimClock::clear_sleeps() {
  std::lock_guard<std::mutex> hold(mutex_);
  sleeps_.clear();
}

void SimClock::set_on_sleep(std::function<void(int)> hook) {
  std::lock_guard<std::mutex> hold(mutex_);
  on_sleep_ = std::move(hook);
}

void SimClock::set_recording(bool on) {
  std::lock_guard<std::mutex> hold(mutex_);
  recording_ = on;
}

}  // namespace qz::fakes
