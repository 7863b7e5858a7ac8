#include "engine/win32/raw_input_monitor.h"

#include <cstdint>
#include <span>

#include "engine/raw_input.h"
#include "winfx/message_window.h"

namespace qz::engine::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"QZ Mouse raw input";
constexpr USHORT kVendorUsagePage = 0xFF12;
constexpr USHORT kVendorUsage = 1;
constexpr USHORT kGenericDesktopPage = 1;
constexpr USHORT kMouseUsage = 2;

// The two raw-input registrations, removed again before the window goes.
class Registrations {
 public:
  explicit Registrations(HWND target) {
    RAWINPUTDEVICE devices[2] = {
        {kVendorUsagePage, kVendorUsage, RIDEV_INPUTSINK, target},
        {kGenericDesktopPage, kMouseUsage, RIDEV_INPUTSINK, target},
    };
    registered_ = ::RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE)) != FALSE;
  }
  ~Registrations() {
    if (!registered_) return;
    RAWINPUTDEVICE devices[2] = {
        {kVendorUsagePage, kVendorUsage, RIDEV_REMOVE, nullptr},
        {kGenericDesktopPage, kMouseUsage, RIDEV_REMOVE, nullptr},
    };
    ::RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE));
  }
  Registrations(const Registrations&) = delete;
  Registrations& operator=(const Registrations&) = delete;
  bool ok() const { return registered_; }

 private:
  bool registered_ = false;
};

}  // namespace

void RawInputMonitor::Start() {
  if (thread_.joinable()) return;
  stop_.store(false);
  thread_ = std::thread([this] { Run(); });
}

void RawInputMonitor::Stop() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  // The thread publishes its id once its message queue exists, first thing.
  while (thread_id_.load(std::memory_order_acquire) == 0) ::Sleep(1);
  ::PostThreadMessageW(thread_id_.load(), WM_QUIT, 0, 0);
  thread_.join();
  thread_id_.store(0);
}

void RawInputMonitor::HandleRawInput(HRAWINPUT input) {
  UINT size = 0;
  if (::GetRawInputData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0) return;
  if (size >= kMaxRawRecordSize) return;
  alignas(8) std::uint8_t buffer[kMaxRawRecordSize];
  const UINT read = ::GetRawInputData(input, RID_INPUT, buffer, &size, sizeof(RAWINPUTHEADER));
  if (read != size) return;
  engine_.OnRawInputRecord(std::span<const std::uint8_t>(buffer, read));
}

void RawInputMonitor::Run() {
  MSG msg;
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from here on
  thread_id_.store(::GetCurrentThreadId(), std::memory_order_release);
  const winfx::MessageOnlyWindow window(
      kWindowClass, [this](UINT message, WPARAM, LPARAM lp, LRESULT*) {
        if (message == WM_INPUT) HandleRawInput(reinterpret_cast<HRAWINPUT>(lp));
        return false;  // WM_INPUT goes on to DefWindowProcW, which frees the record
      });
  const Registrations registrations(window.get());
  if (!registrations.ok()) ::MessageBoxW(nullptr, L"error", nullptr, MB_OK);
  while (!stop_.load(std::memory_order_acquire)) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1 || msg.message == WM_QUIT) break;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace qz::engine::win32
