#include "engine/launch_queue.h"

namespace qz {

LaunchQueue::LaunchQueue(std::shared_ptr<Launcher> launcher)
    : state_(std::make_shared<State>(std::move(launcher))) {}

LaunchQueue::~LaunchQueue() {
  Stop();
}

void LaunchQueue::Start(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->closed || state_->waiting.size() >= kMaxWaiting) return;
  Request request;
  request.has_verb = verb != nullptr;
  request.has_parameters = parameters != nullptr;
  if (verb) request.verb = verb;
  if (file) request.file = file;
  if (parameters) request.parameters = parameters;
  state_->waiting.push_back(std::move(request));
  if (!thread_.joinable()) thread_ = std::thread(&LaunchQueue::Run, state_);
  state_->cv.notify_one();
}

void LaunchQueue::Stop() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->closed = true;
  state_->waiting.clear();
  const bool busy = state_->busy;
  std::thread thread = std::move(thread_);
  lock.unlock();
  state_->cv.notify_one();
  if (!thread.joinable()) return;
  // An idle thread ends at once; a launch in progress is not waited for. The thread owns its
  // share of the state and of the launcher, so it ends cleanly whenever that launch returns.
  if (busy) {
    thread.detach();
  } else {
    thread.join();
  }
}

void LaunchQueue::Run(const std::shared_ptr<State>& state) {
  std::unique_lock<std::mutex> lock(state->mutex);
  for (;;) {
    state->cv.wait(lock, [&] { return state->closed || !state->waiting.empty(); });
    if (state->closed) return;
    const Request request = std::move(state->waiting.front());
    state->waiting.pop_front();
    state->busy = true;
    lock.unlock();
    state->launcher->Start(request.has_verb ? request.verb.c_str() : nullptr, request.file.c_str(),
                           request.has_parameters ? request.parameters.c_str() : nullptr);
    lock.lock();
    state->busy = false;
  }
}

}  // namespace qz
