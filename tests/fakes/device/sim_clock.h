// A clock whose sleeps return at once: they advance a virtual time and are recorded, so that
// timing is checked exactly and tests, fuzzers and benchmarks never really wait.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "device/hid_access.h"

namespace qz::fakes {

class SimClock : public device::Clock {
 public:
  void sleep_ms(int ms) override;
  std::uint64_t unix_seconds() override;
  std::uint64_t elapsed_ms() override { return now_ms(); }

  void set_unix_seconds(std::uint64_t seconds);
  std::uint64_t now_ms() const;
  std::vector<int> sleeps() const;
  int sleep_count() const;
  void clear_sleeps();
  // Called after each sleep, outside the clock's lock (for handshakes with other threads).
  void set_on_sleep(std::function<void(int ms)> hook);
  // Stops recording sleeps (a long run would otherwise grow the record without bound).
  void set_recording(bool on);

 private:
  mutable std::mutex mutex_;
  std::uint64_t now_ms_ = 0;
  std::uint64_t unix_seconds_ = 0x5F5E1000;
  bool recording_ = true;
  std::vector<int> sleeps_;
  std::function<void(int)> on_sleep_;
};

}  // namespace qz::fakes
