// A window that records the messages posted to it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "device/hid_access.h"

namespace qz::fakes {

struct PostedMessage {
  device::WindowHandle window = 0;
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  friend bool operator==(const PostedMessage&, const PostedMessage&) = default;
};

class RecordingPoster : public device::WindowPoster {
 public:
  bool post(device::WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
            std::intptr_t lparam) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (refuse_) return false;
    messages_.push_back({window, message, wparam, lparam});
    changed_.notify_all();
    return true;
  }

  std::vector<PostedMessage> messages() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return messages_;
  }
  void clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    messages_.clear();
  }
  // A full message queue: posts fail.
  void set_refuse(bool refuse) {
    std::lock_guard<std::mutex> hold(mutex_);
    refuse_ = refuse;
  }
  // Waits until `count` messages have arrived; false if they have not after a generous
  // safety limit (a hang would otherwise stop the whole test run).
  bool wait_for(std::size_t count) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, std::chrono::seconds(20),
                             [&] { return messages_.size() >= count; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<PostedMessage> messages_;
  bool refuse_ = false;
};

}  // namespace qz::fakes
