/*
 * Implements the auto-reset signal as one flag under a mutex; each notification goes out after
 * unlocking.
 */
#include "engine/signal.h"

namespace qz {

void LocalSignal::Raise() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    raised_ = true;
  }
  cv_.notify_one();
}

bool LocalSignal::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return raised_ || closed_; });
  // Closing wins over a pending raise.
  if (closed_) return false;
  raised_ = false;
  return true;
}

void LocalSignal::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  cv_.notify_all();
}

}  // namespace qz
