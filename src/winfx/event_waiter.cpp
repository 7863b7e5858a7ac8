#include "winfx/event_waiter.h"

#include <utility>

namespace qz::winfx {

EventWaiter::EventWaiter(const std::vector<HANDLE>& events, std::function<void(const Wait&)> body)
    : stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  handles_.push_back(stop_.get());
  for (size_t i = 0; i < events.size(); ++i) {
    if (!events[i]) continue;
    handles_.push_back(events[i]);
    indices_.push_back(static_cast<int>(i));
  }
  thread_ = std::thread([this, body = std::move(body)] { body([this] { return WaitOnce(); }); });
}

int EventWaiter::WaitOnce() const {
  if (!stop_) return kFailed;  // a wait that could never be stopped is not begun
  // The stop event comes first: when it and a request are both signalled, the stop wins.
  const DWORD result = ::WaitForMultipleObjects(static_cast<DWORD>(handles_.size()),
                                                handles_.data(), FALSE, INFINITE);
  if (result == WAIT_OBJECT_0) return kStopped;
  const DWORD index = result - WAIT_OBJECT_0 - 1;
  return index < indices_.size() ? indices_[index] : kFailed;
}

void EventWaiter::Stop() {
  if (stop_) ::SetEvent(stop_.get());
  if (thread_.joinable()) thread_.join();
}

}  // namespace qz::winfx
