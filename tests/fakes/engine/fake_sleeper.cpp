/*
 * A virtual-clock sleeper: Pause adds to a counter at once, then runs each action due by the new
 * time, earliest first, with equal times in the order At queued them.
 */
#include "fakes/engine/fake_sleeper.h"

#include <utility>

namespace qz::fakes {

void FakeSleeper::Pause(int milliseconds) {
  std::function<void()> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += milliseconds;
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Each action is taken out under the lock but run outside it, so it may call At or Now
      // without deadlock, and one it schedules for a time already reached runs in this same pause.
      if (scheduled_.empty() || scheduled_.begin()->first > now_) return;
      due = std::move(scheduled_.begin()->second);
      scheduled_.erase(scheduled_.begin());
    }
    due();
  }
}

void FakeSleeper::At(long time_ms, std::function<void()> action) {
  std::lock_guard<std::mutex> lock(mutex_);
  scheduled_.emplace(time_ms, std::move(action));
}

long FakeSleeper::Now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

}  // namespace qz::fakes
