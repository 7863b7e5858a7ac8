// A sleeper on a virtual clock: pauses advance the time at once, and actions scheduled for a
// time run inside the pause that reaches it.
#pragma once

#include <functional>
#include <map>
#include <mutex>

#include "engine/injection.h"

namespace qz::fakes {

class FakeSleeper final : public Sleeper {
 public:
  void Pause(int milliseconds) override;
  // Runs `action` during the first pause that reaches `time_ms`.
  void At(long time_ms, std::function<void()> action);
  long Now() const;

 private:
  mutable std::mutex mutex_;
  long now_ = 0;
  std::multimap<long, std::function<void()>> scheduled_;
};

}  // namespace qz::fakes
