// A thread that waits for a set of events together with a stop event of its own. The destructor
// sets the stop event and joins the thread, so the thread never outlives what it calls.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>
#include <vector>

#include "winfx/handles.h"

namespace qz::winfx {

class EventWaiter {
 public:
  // What one wait ended with: the index of the signalled event in the set given to the
  // constructor, or one of these.
  static constexpr int kStopped = -1;
  static constexpr int kFailed = -2;
  using Wait = std::function<int()>;

  // Starts the thread, which runs `body` with the wait to call; `body` returns when it is done,
  // at the latest when a wait returns kStopped. The events must stay open until the waiter is
  // stopped; an empty handle in the set is never signalled.
  EventWaiter(const std::vector<HANDLE>& events, std::function<void(const Wait&)> body);
  ~EventWaiter() { Stop(); }
  EventWaiter(const EventWaiter&) = delete;
  EventWaiter& operator=(const EventWaiter&) = delete;

  // Ends the wait and joins the thread. Safe to call twice.
  void Stop();

 private:
  int WaitOnce() const;

  UniqueHandle stop_;
  std::vector<HANDLE> handles_;  // the stop event first, then the set's events that exist
  std::vector<int> indices_;     // each of those events' index in the set
  std::thread thread_;
};

}  // namespace qz::winfx
