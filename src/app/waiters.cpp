/*
 * Loops on wait(), reading exit_requested before each action, so nothing new starts once the exit
 * has begun.
 */
#include "app/waiters.h"

namespace qz {

void RunInstanceWaiter(const std::function<InstanceWake()>& wait,
                       const std::atomic<int>& exit_requested,
                       const std::function<void()>& request_exit,
                       const std::function<void()>& show_window) {
  for (;;) {
    switch (wait()) {
      case InstanceWake::kExitRequest:
        // A late exit request still ends the waiter but never calls request_exit again.
        if (exit_requested.load() == 0) request_exit();
        return;
      case InstanceWake::kShowRequest:
        if (exit_requested.load() != 0) return;
        show_window();
        break;
      case InstanceWake::kStopped:
      case InstanceWake::kFailed:
        return;
    }
  }
}

}  // namespace qz
