/*
 * Runs two threads for the running copy, one for exit requests and one for show requests. Each
 * blocks on its request event and on a shared manual-reset stop event, and Stop sets that event
 * and joins both.
 */
#include "app/win32/instance_waiters.h"

#include <utility>

#include "app/process_state.h"
#include "app/waiters.h"

namespace qz {
namespace {

// Waits for `event` or the stop event.
WaitResult WaitForRequest(HANDLE event, HANDLE stop) {
  if (!event || !stop) return WaitResult::kFailed;
  // Stop comes first because, when both are signalled, the wait reports the lowest index, so a
  // stop outranks a pending request.
  HANDLE handles[2] = {stop, event};
  switch (::WaitForMultipleObjects(2, handles, FALSE, INFINITE)) {
    case WAIT_OBJECT_0 + 1:
      return WaitResult::kSignalled;
    case WAIT_OBJECT_0:
      return WaitResult::kStopped;
    default:
      return WaitResult::kFailed;
  }
}

}  // namespace

InstanceWaiters::InstanceWaiters(HANDLE exit_event, HANDLE open_event,
                                 std::function<void()> request_exit,
                                 std::function<void()> show_window)
    : stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      request_exit_(std::move(request_exit)),
      show_window_(std::move(show_window)) {
  HANDLE stop = stop_.get();
  exit_waiter_ = std::thread([this, exit_event, stop] {
    RunExitWaiter([&] { return WaitForRequest(exit_event, stop); }, Flags().exit_requested,
                  request_exit_);
  });
  open_waiter_ = std::thread([this, open_event, stop] {
    RunOpenWaiter([&] { return WaitForRequest(open_event, stop); }, Flags().exit_requested,
                  show_window_);
  });
}

// Joining only joinable threads lets a second call, such as the destructor after an explicit Stop,
// return without joining again.
void InstanceWaiters::Stop() {
  if (stop_) ::SetEvent(stop_.get());
  if (exit_waiter_.joinable()) exit_waiter_.join();
  if (open_waiter_.joinable()) open_waiter_.join();
}

}  // namespace qz
