// The running instance's side of the instance protocol: the exit and show waiters.
#pragma once

#include <atomic>
#include <functional>

namespace qz {

enum class WaitResult {
  kSignalled,  // the awaited request arrived
  kStopped,    // the program is ending: leave the loop
  kFailed,     // the wait itself failed (for example, the event could not be created)
};

// Waits for one exit request and performs the exit sequence. A failed wait ends the waiter
// without acting; a wake-up after the exit has begun does nothing.
void RunExitWaiter(const std::function<WaitResult()>& wait, const std::atomic<int>& exit_requested,
                   const std::function<void()>& request_exit);

// Serves every show request for the life of the program: one show per request, none after
// the exit has begun, and none when the wait fails.
void RunOpenWaiter(const std::function<WaitResult()>& wait, const std::atomic<int>& exit_requested,
                   const std::function<void()>& show_window);

}  // namespace qz
