// The engine on the system: its seams, its wake-up events, the hook and the raw-input monitor,
// owned together by the property window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/engine.h"
#include "engine/hook_watch.h"
#include "engine/launch_queue.h"
#include "engine/win32/raw_input_monitor.h"
#include "engine/win32/system_seams.h"
#include "settings/assignment.h"
#include "winfx/message_window.h"

namespace qz::engine::win32 {

// Names of the workers' wake-up events.
inline constexpr wchar_t kButtonEventName[] = L"Local\\DUrurWaitEvent";
inline constexpr wchar_t kTiltEventName[] = L"Local\\DuduVez24AWaitEventtouch";
inline constexpr wchar_t kSwitchEventName[] = L"Local\\GSWWaitEvent";

// A registered window message, posted by a test to the host's window (a message-only window of
// the class kHostWindowClass): the host removes the mouse hook without telling the rest of the
// program, as the system does with a hook it finds too slow. The program must notice and
// install the hook again. Any process could post it, so the host listens for it only when the
// end-to-end harness started the program with kDropHookSwitch set to "1" in its environment;
// otherwise the message is not even registered.
inline constexpr wchar_t kHostWindowClass[] = L"QZ Mouse engine host";
inline constexpr wchar_t kDropHookMessageName[] =
    L"QZ Mouse end-to-end test: drop the mouse hook behind the program's back 6c1f0e2b";
inline constexpr wchar_t kDropHookSwitch[] = L"QZ_MOUSE_E2E_DROP_HOOK";

class EngineHost final : private HookRepairer {
 public:
  // On the window's thread. `window` is the property window; `window_side` carries out the
  // engine's requests to the program's windows, on this thread (they are posted to the host's
  // own window, which lives here).
  EngineHost(HWND window, const AssignmentSet& applied, UiRequests& window_side);
  ~EngineHost() override;
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;

  // On the window's thread: installs the hook and watches over it; a hook that the system
  // removes is installed again there (the raw-input side notices, and posts the request to the
  // host's window, which lives on this thread). -1 when the hook could not be installed (the
  // failure is traced; the buttons keep their system functions), else 0.
  int InstallHooks();
  // Any thread: the hook is removed for good (exit).
  void RemoveHooks();
  // On the window's thread, after the system resumed, the session was unlocked or the display
  // changed, any of which can cost a program its hook or its raw input without a word: the
  // hook is installed again (a new one first, while it is wanted; whether the system still
  // calls the old one cannot be asked) and missing raw-input registrations are renewed.
  void Recheck();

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
  // workers joined; waiting launches dropped, one in progress not waited for. Safe to call
  // twice.
  void Stop();

  Engine& engine() { return engine_; }
  // Told of every mouse button and wheel event (see RawInputMonitor).
  void SetMouseActivityListener(MouseActivityListener* listener) {
    monitor_.SetActivityListener(listener);
  }

 private:
  // HookRepairer, from the raw-input thread: posted to the host's window.
  void RequestHookRepair() override;
  // The host window's messages, on the window's thread.
  bool OnHostMessage(UINT msg, WPARAM wp, LPARAM lp);

  HWND window_;
  const AssignmentSet& applied_;
  UiRequests& window_side_;
  UINT drop_hook_message_ = 0;            // 0: the test aid is off
  winfx::MessageOnlyWindow host_window_;  // before the seams that post to it
  SendInputSink input_;
  SystemSleeper sleeper_;
  LaunchQueue launcher_{std::make_shared<ShellLauncher>()};  // launches off the button worker
  SystemWindows windows_;
  PostedUiRequests ui_;
  EventSignal button_signal_{kButtonEventName};
  EventSignal tilt_signal_{kTiltEventName};
  EventSignal switch_signal_{kSwitchEventName};
  Engine engine_;
  RawInputMonitor monitor_{engine_};
};

}  // namespace qz::engine::win32
