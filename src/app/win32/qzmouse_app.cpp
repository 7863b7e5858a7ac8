#include "app/win32/qzmouse_app.h"

#include <windows.h>
#include <gdiplus.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/instance_request.h"
#include "app/process_state.h"
#include "app/switches.h"
#include "app/win32/instance.h"
#include "app/win32/property_window.h"
#include "app/win32/settings_transfer.h"
#include "settings/win32/registry_key.h"

namespace qz {
namespace {

// GDI+ for the life of the program; every GDI+ object is released before it shuts down.
class GdiplusSession {
 public:
  GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback, background thread
    if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
  }
  ~GdiplusSession() {
    if (token_) Gdiplus::GdiplusShutdown(token_);
  }
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;

 private:
  ULONG_PTR token_ = 0;
};

// The running copy, seen from a second start.
class SystemRunningCopy final : public RunningCopy {
 public:
  bool Present() override {
    return winfx::UniqueHandle(::OpenEventW(SYNCHRONIZE, FALSE, kInstanceEventName)).get() !=
           nullptr;
  }
  void AllowForeground() override { ::AllowSetForegroundWindow(ASFW_ANY); }
  void PulseShow() override { Pulse(kOpenEventName); }
  void PulseClose() override { Pulse(kInstanceEventName); }
  bool WindowShown() override {
    HWND h = ::FindWindowW(L"#32770", kWindowCaption);
    RECT r{};
    return h && ::IsWindowVisible(h) && !::IsIconic(h) && ::GetWindowRect(h, &r) &&
           r.right > r.left && r.bottom > r.top && ::GetForegroundWindow() == h;
  }
  std::uint32_t NowMs() override { return static_cast<std::uint32_t>(::GetTickCount64()); }
  void PauseMs(std::uint32_t ms) override { ::Sleep(ms); }

 private:
  static void Pulse(const wchar_t* name) {
    winfx::UniqueHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, name));
    if (event) ::PulseEvent(event.get());
  }
};

}  // namespace

bool CVelkor_TiltApp::InitInstance() {
  // "/export" and "/import" do their work and end, whether or not a copy runs.
  if (const std::optional<int> code = RunSettingsTransfer(::GetCommandLineW())) {
    ::ExitProcess(static_cast<UINT>(*code));
  }
  GdiplusSession gdiplus;

  const Switches switches = ParseSwitches(::GetCommandLineW());
  if (switches.hide) Flags().hide_at_start = 1;
  if (switches.reset) DeleteSettingsKey();
  EnsureSettingsKey();

  bool existed = false;
  winfx::UniqueHandle instance_event = CreateResetEvent(kInstanceEventName, &existed);
  if (existed) {
    instance_event.Reset();  // so that the name goes with the running copy
    SystemRunningCopy copy;
    if (switches.close) {
      RequestClose(copy);
    } else {
      RequestShow(copy);
    }
    return false;
  }
  winfx::UniqueHandle open_event = CreateResetEvent(kOpenEventName);
  SetInstanceEvents(instance_event.get(), open_event.get());

  if (!switches.close) {
    // The window object (and every GDI+ object it holds) is gone before GDI+ shuts down.
    auto window = std::make_unique<CVelkor_TiltDlg>();
    window->DoModal();
    window->StopWaiters();
  }
  SetInstanceEvents(nullptr, nullptr);
  return false;
}

}  // namespace qz
