// The engine put together: what the Win32 layer calls from the hook, the raw-input monitor
// and the property window's thread, and the three worker threads it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>

#include "engine/commands.h"
#include "engine/desktop.h"
#include "engine/dispatcher.h"
#include "engine/hook_filter.h"
#include "engine/hook_watch.h"
#include "engine/injection.h"
#include "engine/raw_input.h"
#include "engine/report_queue.h"
#include "engine/signal.h"
#include "engine/tilt.h"
#include "engine/window_switcher.h"
#include "settings/assignment.h"

namespace qz {

struct EngineSeams {
  InputSink& input;
  Sleeper& sleeper;
  Launcher& launcher;
  WindowQueries& queries;
  WindowRequests& requests;
  UiRequests& ui;
};

// The wake-ups of the three workers (auto-reset, see Signal).
struct EngineSignals {
  Signal& buttons;        // button worker: reports queued
  Signal& tilt;           // tilt worker: notches stored
  Signal& window_switch;  // window-switching worker: a press
};

class Engine final : private ButtonActions {
 public:
  Engine(const AssignmentSet& applied, const EngineSeams& seams, const EngineSignals& signals,
         std::size_t queue_capacity = ReportQueue::kDefaultCapacity);
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Raw-input monitor's thread: one call per record read (any size; 1000 bytes or more are
  // ignored).
  void OnRawInputRecord(std::span<const std::uint8_t> record) { intake_.OnRecord(record); }
  // Property window's thread: a report of the mouse's own (message 12180). Queued for the button
  // worker, so this thread never runs an action.
  void OnDeviceReport(DeviceReport report) { queue_.Push(report); }

  // The workers, each started once, in the order the caller chooses.
  void StartTiltWorker();
  void StartButtonWorker();
  void StartWindowSwitchWorker();

  // Dispatches every queued report on the calling thread (the button worker's body).
  void RunQueuedReports();

  // For exit and hook removal: stops the button worker (queued reports are dropped), ends every
  // key, button and switching that a press started (Shift and Alt come up), stops the other
  // workers and joins them. Safe to call twice; the destructor calls it.
  void Stop();

  Dispatcher& dispatcher() { return dispatcher_; }
  CommandPerformer& commands() { return commands_; }
  RawInputIntake& intake() { return intake_; }
  // The hook's decision and the check that the hook is still installed.
  HookWatch& hook_watch() { return hook_watch_; }
  ReportQueue& queue() { return queue_; }
  TiltMailbox& tilt() { return tilt_; }
  WindowSwitcher& switcher() { return switcher_; }

 private:
  // ButtonActions
  void KeyCombo(const qz::KeyCombo& combo, bool down) override;
  void MouseButton(ActionCode code, bool down) override;
  void DoubleClick() override;
  void Command(ActionCode code, bool down) override;
  void Tilt(int direction) override;

  void RunTiltWorker();

  EngineSignals signals_;
  Injector injector_;
  WindowSwitcher switcher_;
  CommandPerformer commands_;
  TiltStepper stepper_;
  Dispatcher dispatcher_;
  ReportQueue queue_;
  TiltMailbox tilt_;
  HookWatch hook_watch_;
  RawInputIntake intake_;
  std::thread button_worker_;
  std::thread tilt_worker_;
  std::thread switch_worker_;
};

}  // namespace qz
