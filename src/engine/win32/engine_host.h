// The engine on the system: its seams, its wake-up events, the hook and the raw-input monitor,
// owned together by the property window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/engine.h"
#include "engine/win32/raw_input_monitor.h"
#include "engine/win32/system_seams.h"
#include "settings/assignment.h"

namespace qz::engine::win32 {

// Names of the workers' wake-up events.
inline constexpr wchar_t kButtonEventName[] = L"Local\\DUrurWaitEvent";
inline constexpr wchar_t kTiltEventName[] = L"Local\\DuduVez24AWaitEventtouch";
inline constexpr wchar_t kSwitchEventName[] = L"Local\\GSWWaitEvent";

class EngineHost {
 public:
  // `window` is the property window; `ui_message` the message by which the engine's requests
  // (UiRequest in wParam) reach its thread.
  EngineHost(HWND window, UINT ui_message, const AssignmentSet& applied);
  ~EngineHost();
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;

  // On the window's thread.
  int InstallHooks();
  void RemoveHooks();

  // The workers, in the order the window's start sequence gives.
  void StartTiltWorker() { engine_.StartTiltWorker(); }
  void StartRawInputMonitor() { monitor_.Start(); }
  void StartButtonWorker() { engine_.StartButtonWorker(); }
  void StartWindowSwitchWorker() { engine_.StartWindowSwitchWorker(); }

  // Message 12180: a report of the mouse's own, handed to the button worker.
  void OnDeviceReport(std::uint8_t kind, std::uint8_t value) {
    engine_.OnDeviceReport({kind, value});
  }

  // Exit: hook removed, raw input stopped, every key and button the engine pressed released,
  // workers joined. Safe to call twice.
  void Stop();

  Engine& engine() { return engine_; }

 private:
  HWND window_;
  const AssignmentSet& applied_;
  SendInputSink input_;
  SystemSleeper sleeper_;
  ShellLauncher launcher_;
  SystemWindows windows_;
  PostedUiRequests ui_;
  EventSignal button_signal_{kButtonEventName};
  EventSignal tilt_signal_{kTiltEventName};
  EventSignal switch_signal_{kSwitchEventName};
  Engine engine_;
  RawInputMonitor monitor_{engine_};
};

}  // namespace qz::engine::win32
