// The one lock that serialises every exchange with every device, and the numbering of
// devices, both shared by all gmlib objects of the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace qz::device {

// Recursive: a command that holds it around a sequence of exchanges (the refresh, the
// settings commit) calls exchanges that take it again on the same thread.
class DeviceLock {
 public:
  void lock() {
    mutex_.lock();
    acquisitions_.fetch_add(1, std::memory_order_relaxed);
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
    acquisitions_.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  void unlock() { mutex_.unlock(); }
  // How often the lock was taken since start: lets a caller see that a path never took it.
  std::uint64_t acquisitions() const { return acquisitions_.load(std::memory_order_relaxed); }

 private:
  std::recursive_mutex mutex_;
  std::atomic<std::uint64_t> acquisitions_{0};
};

struct LinkShared {
  DeviceLock lock;
  // Raised to at least 3 before each use; advances modulo 254 (guarded by `lock`).
  std::uint8_t next_device_number = 1;

  // The process-wide instance; never destroyed, like the lock it holds.
  static LinkShared& process();
};

}  // namespace qz::device
