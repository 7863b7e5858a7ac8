// The running instance's side of the instance protocol: one thread waits for the exit request
// ("Local\QZ4D"), one serves show requests ("Local\QZ4D_OPEN"), each also waiting on a private
// stop event. The destructor stops and joins them, so no waiter outlives what it calls.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>

#include "winfx/handles.h"

namespace qz {

class InstanceWaiters {
 public:
  // Starts both threads. The events stay open until the waiters are stopped.
  InstanceWaiters(HANDLE exit_event, HANDLE open_event, std::function<void()> request_exit,
                  std::function<void()> show_window);
  ~InstanceWaiters() { Stop(); }
  InstanceWaiters(const InstanceWaiters&) = delete;
  InstanceWaiters& operator=(const InstanceWaiters&) = delete;

  // Ends both waiters and joins them. Safe to call twice.
  void Stop();

 private:
  winfx::UniqueHandle stop_;
  std::function<void()> request_exit_;
  std::function<void()> show_window_;
  std::thread exit_waiter_;
  std::thread open_waiter_;
};

}  // namespace qz
