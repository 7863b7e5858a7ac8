/*
 * Makes the Engine itself the dispatcher's ButtonActions, forwarding keys, mouse buttons and
 * double clicks to the injector, command codes to the CommandPerformer and device tilts to the
 * stepper. Reports reach the dispatcher through the queue on the button worker, wheel tilts
 * through the mailbox on the tilt worker, and switching runs on the switcher's own worker.
 */
#include "engine/engine.h"

namespace qz {

// Members are built in declaration order, so switcher_, queue_, tilt_ and hook_watch_ exist before
// commands_ and intake_ receive them.
Engine::Engine(const AssignmentSet& applied, const EngineSeams& seams, const EngineSignals& signals,
               std::size_t queue_capacity)
    : signals_(signals),
      injector_(seams.input, seams.sleeper),
      switcher_(seams.input, seams.sleeper, signals.window_switch),
      commands_(seams.launcher, seams.queries, seams.requests, seams.ui, switcher_),
      stepper_(seams.queries, seams.requests, seams.ui),
      dispatcher_(applied, *this),
      queue_(signals.buttons, queue_capacity),
      tilt_(signals.tilt),
      intake_(applied, queue_, tilt_, &hook_watch_) {}

Engine::~Engine() {
  Stop();
}

void Engine::KeyCombo(const qz::KeyCombo& combo, bool down) {
  injector_.SendKeyCombo(combo, down);
}
void Engine::MouseButton(ActionCode code, bool down) {
  injector_.SendMouseButton(code, down);
}
void Engine::DoubleClick() {
  injector_.SendDoubleClick();
}
void Engine::Command(ActionCode code, bool down) {
  if (down) {
    commands_.Perform(code);
  } else {
    commands_.Release(code);
  }
}
void Engine::Tilt(int direction) {
  stepper_.Step(direction, TiltSource::kDevice);
}

void Engine::RunQueuedReports() {
  while (const auto report = queue_.TryPop()) dispatcher_.DispatchReport(*report);
}

void Engine::RunTiltWorker() {
  while (signals_.tilt.Wait()) {
    const std::int32_t notches = tilt_.Take();
    // Only the sign of the stored notches counts: 3 gives one step right, -2 one step left, 0
    // none.
    if (notches != 0) stepper_.Step(notches > 0 ? 1 : -1, TiltSource::kWheel);
  }
}

void Engine::StartTiltWorker() {
  if (!tilt_worker_.joinable()) tilt_worker_ = std::thread([this] { RunTiltWorker(); });
}

void Engine::StartButtonWorker() {
  if (button_worker_.joinable()) return;
  // Set before the thread exists so the hook's decision already counts on a running worker.
  hook_watch_.SetPerforming(true);
  button_worker_ = std::thread([this] {
    while (signals_.buttons.Wait()) RunQueuedReports();
    // Ended (exit, or a wake-up that cannot wait): from now on nothing performs a remapped
    // button, so the hook must not swallow one.
    hook_watch_.SetPerforming(false);
  });
}

void Engine::StartWindowSwitchWorker() {
  if (!switch_worker_.joinable()) switch_worker_ = std::thread([this] { switcher_.RunWorker(); });
}

void Engine::Stop() {
  signals_.buttons.Close();
  if (button_worker_.joinable()) button_worker_.join();
  // With the button worker joined, no dispatch can run alongside; releases run before
  // switcher_.Close, so a held Next or Prev window still reaches switcher_.Stop.
  dispatcher_.ReleaseAll();
  switcher_.Close();
  if (switch_worker_.joinable()) switch_worker_.join();
  signals_.tilt.Close();
  if (tilt_worker_.joinable()) tilt_worker_.join();
}

}  // namespace qz
