#include "engine/win32/raw_input_monitor.h"

#include <cstring>

#include <cstdint>
#include <span>

#include "engine/raw_input.h"
#include "winfx/handles.h"

namespace qz::engine::win32 {
namespace {

constexpr wchar_t kWindowName[] = L"Window";
constexpr USHORT kVendorUsagePage = 0xFF12;
constexpr USHORT kVendorUsage = 1;
constexpr USHORT kGenericDesktopPage = 1;
constexpr USHORT kMouseUsage = 2;

struct WindowTraits {
  static HWND Invalid() { return nullptr; }
  static void Close(HWND h) { ::DestroyWindow(h); }
};
using UniqueWindow = winfx::Owned<HWND, WindowTraits>;

// The window class, unregistered when the thread ends.
class WindowClass {
 public:
  explicit WindowClass(const WNDCLASSW& wc)
      : instance_(wc.hInstance), atom_(::RegisterClassW(&wc)) {}
  ~WindowClass() {
    if (atom_ != 0) ::UnregisterClassW(MAKEINTATOM(atom_), instance_);
  }
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;

 private:
  HINSTANCE instance_;
  ATOM atom_;
};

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

LRESULT CALLBACK RawInputMonitor::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INPUT) {
    auto* self = reinterpret_cast<RawInputMonitor*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr) self->HandleRawInput(reinterpret_cast<HRAWINPUT>(lparam));
  }
  return ::DefWindowProcW(hwnd, msg, wparam, lparam);
}

void RawInputMonitor::HandleRawInput(HRAWINPUT input) {
  UINT size = 0;
  if (::GetRawInputData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0) return;
  if (size >= kMaxRawRecordSize) return;
  alignas(8) std::uint8_t buffer[kMaxRawRecordSize];
  const UINT read = ::GetRawInputData(input, RID_INPUT, buffer, &size, sizeof(RAWINPUTHEADER));
  if (read != size) return;
  engine_.OnRawInputRecord(std::span<const std::uint8_t>(buffer, read));
  MouseActivityListener* listener = listener_.load(std::memory_order_acquire);
  if (listener != nullptr && read >= raw_layout::kMouseRecordSize &&
      reinterpret_cast<const RAWINPUTHEADER*>(buffer)->dwType == RIM_TYPEMOUSE) {
    std::uint16_t button_flags = 0;
    std::memcpy(&button_flags, buffer + raw_layout::kMouseButtonFlags, sizeof button_flags);
    if (button_flags != 0) listener->OnMouseActivity();
  }
}

void RawInputMonitor::Run() {
  MSG msg;
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from here on
  thread_id_.store(::GetCurrentThreadId(), std::memory_order_release);
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = &WindowProc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kWindowName;
  const WindowClass window_class(wc);
  // A message-only window: it is never shown, and raw input needs no more than a target for
  // WM_INPUT. A top-level window would cost this thread a window on the desktop, an input
  // method window and, under Wine, an X connection of its own (nearly 1 MiB).
  const UniqueWindow window(::CreateWindowExW(0, kWindowName, kWindowName, 0, 0, 0, 0, 0,
                                              HWND_MESSAGE, nullptr, instance, nullptr));
  if (window) {
    ::SetWindowLongPtrW(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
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
