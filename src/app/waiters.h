// The running instance's side of the instance protocol: one waiter serves both requests.
#pragma once

#include <atomic>
#include <functional>

namespace qz {

// What one wait for an instance request ended with.
enum class InstanceWake {
  kExitRequest,  // "Local\QZ4D": a "/close" start
  kShowRequest,  // "Local\QZ4D_OPEN": a second start
  kStopped,      // the program is ending: leave the loop
  kFailed,       // the wait itself failed
};

// Serves the instance requests for the life of the program: one show per show request and none
// after the exit has begun; the first exit request performs the exit sequence (unless the exit
// has begun already) and ends the waiter. A stop or a failed wait ends it without acting. A
// request that arrives while a show is under way is not lost: the requesting start repeats it
// until it sees the effect.
void RunInstanceWaiter(const std::function<InstanceWake()>& wait,
                       const std::atomic<int>& exit_requested,
                       const std::function<void()>& request_exit,
                       const std::function<void()>& show_window);

}  // namespace qz
