// A wake-up that cannot be missed, between a producer thread and one waiting worker.
#pragma once

#include <condition_variable>
#include <mutex>

namespace qz {

// Auto-reset semantics: a Raise() while nobody waits is kept until the next Wait(), and
// several raises before a Wait() wake it once. The worker therefore drains its work after every
// wake-up and never loses a request that came while it was busy. A Wait() may also return once
// without a new raise (the platform's signal looks once more after its deferred reset): a
// drained worker then finds nothing to do. Close() ends all waiting for good: Wait() returns
// false from then on.
class Signal {
 public:
  virtual ~Signal() = default;
  virtual void Raise() = 0;
  // Blocks until raised (true, the raise is consumed) or closed (false).
  virtual bool Wait() = 0;
  virtual void Close() = 0;
};

// The portable signal: a flag under a mutex and a condition variable.
class LocalSignal final : public Signal {
 public:
  void Raise() override;
  bool Wait() override;
  void Close() override;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool raised_ = false;
  bool closed_ = false;
};

}  // namespace qz
