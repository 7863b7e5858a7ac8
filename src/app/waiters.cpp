#include "app/waiters.h"

namespace qz {

void RunExitWaiter(const std::function<WaitResult()>& wait, const std::atomic<int>& exit_requested,
                   const std::function<void()>& request_exit) {
  if (wait() != WaitResult::kSignalled) return;
  if (exit_requested.load() != 0) return;
  request_exit();
}

void RunOpenWaiter(const std::function<WaitResult()>& wait, const std::atomic<int>& exit_requested,
                   const std::function<void()>& show_window) {
  while (wait() == WaitResult::kSignalled) {
    if (exit_requested.load() != 0) return;
    show_window();
  }
}

}  // namespace qz
