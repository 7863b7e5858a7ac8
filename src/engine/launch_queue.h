// Launches on a thread of their own. Starting a program can take seconds (the shell resolves
// the file, asks its handlers, maybe a network path); the button worker must never wait for
// that, nor must the exit. The program gives the engine this queue as its launcher.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/desktop.h"

namespace qz {

class LaunchQueue final : public Launcher {
 public:
  // At most this many launches wait; a press beyond them starts nothing.
  static constexpr std::size_t kMaxWaiting = 16;

  // `launcher` runs the launches on the queue's thread, one at a time, in order. The queue and
  // its thread share it, so a launch that outlasts Stop and the queue still has it.
  explicit LaunchQueue(std::shared_ptr<Launcher> launcher);
  ~LaunchQueue() override;
  LaunchQueue(const LaunchQueue&) = delete;
  LaunchQueue& operator=(const LaunchQueue&) = delete;

  // Queues the launch and returns at once. The thread starts with the first launch.
  void Start(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters) override;
  // The wrapped launcher's, on the calling thread.
  std::wstring SystemDirectory() override { return state_->launcher->SystemDirectory(); }
  // Drops what waits and ends the thread without waiting for a launch in progress (the thread
  // then ends when that launch returns). Safe to call twice.
  void Stop();

 private:
  struct Request {
    std::wstring verb, file, parameters;
    bool has_verb = false, has_parameters = false;
  };
  struct State {
    explicit State(std::shared_ptr<Launcher> l) : launcher(std::move(l)) {}
    const std::shared_ptr<Launcher> launcher;
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<Request> waiting;  // under mutex
    bool busy = false;            // under mutex: a launch runs
    bool closed = false;          // under mutex
  };
  static void Run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;  // under state_->mutex until Stop
};

}  // namespace qz
