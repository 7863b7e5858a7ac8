/*
 * Adapts the portable engine's seams to Win32: synthetic input through SendInput, launches through
 * ShellExecuteW, window queries and posts on HWNDs, UI requests posted as a window message, and
 * wake-ups on an event. Compile-time checks tie the engine's own copies of system constants and
 * RAWINPUT offsets to the real headers, so a mismatch stops the build instead of misreading
 * records. A WindowId and an HWND convert by reinterpreting the value, so any WindowId the engine
 * passes in is used as a handle as it stands.
 */
#include "engine/win32/system_seams.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstddef>

#include "engine/raw_input.h"
#include "engine/win_codes.h"
#include "winfx/trace.h"

namespace qz::engine::win32 {
namespace {

// The portable engine's copies of the system's numbers and layouts must match the system's.
static_assert(win::kHcAction == HC_ACTION);
static_assert(win::kWmClose == WM_CLOSE && win::kWmHScroll == WM_HSCROLL);
static_assert(win::kWmMouseMove == WM_MOUSEMOVE && win::kWmLButtonDown == WM_LBUTTONDOWN &&
              win::kWmLButtonUp == WM_LBUTTONUP && win::kWmLButtonDblClk == WM_LBUTTONDBLCLK &&
              win::kWmRButtonDown == WM_RBUTTONDOWN && win::kWmRButtonUp == WM_RBUTTONUP &&
              win::kWmMButtonDown == WM_MBUTTONDOWN && win::kWmMButtonUp == WM_MBUTTONUP &&
              win::kWmMouseWheel == WM_MOUSEWHEEL && win::kWmXButtonDown == WM_XBUTTONDOWN &&
              win::kWmXButtonUp == WM_XBUTTONUP && win::kWmXButtonDblClk == WM_XBUTTONDBLCLK &&
              win::kWmMouseHWheel == WM_MOUSEHWHEEL);
static_assert(win::kMkShift == MK_SHIFT && win::kMkControl == MK_CONTROL &&
              win::kMkMButton == MK_MBUTTON);
static_assert(win::kXButton1 == XBUTTON1 && win::kXButton2 == XBUTTON2);
static_assert(win::kWheelDelta == WHEEL_DELTA);
static_assert(win::kSbLineLeft == SB_LINELEFT && win::kSbLineRight == SB_LINERIGHT &&
              win::kSbEndScroll == SB_ENDSCROLL && win::kSbsVert == SBS_VERT);
static_assert(win::kRimTypeMouse == RIM_TYPEMOUSE && win::kRimTypeKeyboard == RIM_TYPEKEYBOARD &&
              win::kRimTypeHid == RIM_TYPEHID);
static_assert(win::kRiMouseLeftDown == RI_MOUSE_LEFT_BUTTON_DOWN &&
              win::kRiMouseLeftUp == RI_MOUSE_LEFT_BUTTON_UP &&
              win::kRiMouseRightDown == RI_MOUSE_RIGHT_BUTTON_DOWN &&
              win::kRiMouseRightUp == RI_MOUSE_RIGHT_BUTTON_UP &&
              win::kRiMouseMiddleDown == RI_MOUSE_MIDDLE_BUTTON_DOWN &&
              win::kRiMouseMiddleUp == RI_MOUSE_MIDDLE_BUTTON_UP &&
              win::kRiMouseButton4Down == RI_MOUSE_BUTTON_4_DOWN &&
              win::kRiMouseButton4Up == RI_MOUSE_BUTTON_4_UP &&
              win::kRiMouseButton5Down == RI_MOUSE_BUTTON_5_DOWN &&
              win::kRiMouseButton5Up == RI_MOUSE_BUTTON_5_UP &&
              win::kRiMouseWheel == RI_MOUSE_WHEEL && win::kRiMouseHWheel == RI_MOUSE_HWHEEL);
static_assert(win::kKeyEventExtendedKey == KEYEVENTF_EXTENDEDKEY &&
              win::kKeyEventKeyUp == KEYEVENTF_KEYUP &&
              win::kKeyEventUnicode == KEYEVENTF_UNICODE &&
              win::kKeyEventScanCode == KEYEVENTF_SCANCODE);
static_assert(win::kMouseEventLeftDown == MOUSEEVENTF_LEFTDOWN &&
              win::kMouseEventLeftUp == MOUSEEVENTF_LEFTUP &&
              win::kMouseEventRightDown == MOUSEEVENTF_RIGHTDOWN &&
              win::kMouseEventRightUp == MOUSEEVENTF_RIGHTUP &&
              win::kMouseEventMiddleDown == MOUSEEVENTF_MIDDLEDOWN &&
              win::kMouseEventMiddleUp == MOUSEEVENTF_MIDDLEUP &&
              win::kMouseEventXDown == MOUSEEVENTF_XDOWN && win::kMouseEventXUp == MOUSEEVENTF_XUP);
static_assert(win::kSwShowNormal == SW_SHOWNORMAL && win::kSwShowMaximized == SW_SHOWMAXIMIZED &&
              win::kSwMinimize == SW_MINIMIZE);

// The raw-input monitor reads button flags and the mouse record size through these raw_layout
// values on a copied record, so each offset and size must equal the system's layout for this
// build's pointer size.
static_assert(raw_layout::kHeaderSize == sizeof(RAWINPUTHEADER));
static_assert(raw_layout::kTypeOffset == offsetof(RAWINPUT, header.dwType));
static_assert(raw_layout::kMouseButtonFlags == offsetof(RAWINPUT, data.mouse.usButtonFlags));
static_assert(raw_layout::kMouseButtonData == offsetof(RAWINPUT, data.mouse.usButtonData));
static_assert(raw_layout::kMouseExtraInfo == offsetof(RAWINPUT, data.mouse.ulExtraInformation));
static_assert(raw_layout::kMouseRecordSize == sizeof(RAWINPUTHEADER) + sizeof(RAWMOUSE));
static_assert(raw_layout::kHidSizeOffset == offsetof(RAWINPUT, data.hid.dwSizeHid));
static_assert(raw_layout::kHidCountOffset == offsetof(RAWINPUT, data.hid.dwCount));
static_assert(raw_layout::kHidDataOffset == offsetof(RAWINPUT, data.hid.bRawData));

HWND H(WindowId id) {
  return reinterpret_cast<HWND>(id);
}
WindowId Id(HWND hwnd) {
  return reinterpret_cast<WindowId>(hwnd);
}

}  // namespace

void SendInputSink::Send(const InputRecord& record) {
  // Zero-initialised, so fields left unset here, such as the time and the mouse coordinates, stay
  // 0.
  INPUT input{};
  if (record.type == InputRecord::Type::kKeyboard) {
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = record.keyboard.vk;
    input.ki.wScan = record.keyboard.scan;
    input.ki.dwFlags = record.keyboard.flags;
    input.ki.dwExtraInfo = static_cast<ULONG_PTR>(::GetMessageExtraInfo());
    // A scan-code record names its key by the scan code alone. Windows then ignores wVk and
    // finds the virtual key itself; Wine takes wVk as it stands, and a key sent with none
    // reaches the application as key 0 (no Ctrl in the key state, no shortcut). So the record
    // also carries the virtual key that the keyboard layout gives the scan code.
    if ((record.keyboard.flags & KEYEVENTF_SCANCODE) != 0 && record.keyboard.vk == 0 &&
        record.keyboard.scan != 0) {
      // The extended flag marks an E0-prefixed key, and MAPVK_VSC_TO_VK_EX expects that prefix in
      // the high byte: scan 0x1D with the flag becomes 0xE01D before mapping, while a scan that
      // already has a high byte is left as it is.
      UINT scan = record.keyboard.scan;
      if ((record.keyboard.flags & KEYEVENTF_EXTENDEDKEY) != 0 && (scan & 0xFF00u) == 0) {
        scan |= 0xE000u;
      }
      input.ki.wVk = static_cast<WORD>(::MapVirtualKeyW(scan, MAPVK_VSC_TO_VK_EX));
    }
  } else {
    input.type = INPUT_MOUSE;
    input.mi.mouseData = record.mouse.mouse_data;
    input.mi.dwFlags = record.mouse.flags;
    // The engine's extra information passes through unchanged, so the marker it sets stays visible
    // to the hook and the raw-input side.
    input.mi.dwExtraInfo = record.mouse.extra_info;
  }
  ::SendInput(1, &input, sizeof(INPUT));
}

void ShellLauncher::Start(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters) {
  // ShellExecuteW may hand the file to a shell extension, which needs a single-threaded
  // apartment on the calling thread (the launch queue's).
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ::ShellExecuteW(nullptr, verb, file, parameters, nullptr, SW_SHOWNORMAL);
  // S_FALSE, meaning the thread already had an apartment, counts as success and must be balanced;
  // a failure, such as a different apartment mode, must not be.
  if (SUCCEEDED(com)) ::CoUninitialize();
}

std::wstring ShellLauncher::SystemDirectory() {
  wchar_t directory[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(directory, MAX_PATH);
  // 0 means failure, and a length of MAX_PATH or more means the buffer was too small, since the
  // call then returns the size it needs; both give an empty string.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(directory, length);
}

WindowId SystemWindows::Foreground() {
  return Id(::GetForegroundWindow());
}

Point SystemWindows::CursorPos() {
  POINT p{};
  if (!::GetCursorPos(&p)) return {};
  return {p.x, p.y};
}

WindowId SystemWindows::WindowAt(Point screen) {
  return Id(::WindowFromPoint(POINT{screen.x, screen.y}));
}

WindowId SystemWindows::ThreadFocus(WindowId foreground) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = ::GetWindowThreadProcessId(H(foreground), nullptr);
  // When the thread's GUI information cannot be read, there is no focus to report.
  if (!::GetGUIThreadInfo(thread, &info)) return kNoWindow;
  return Id(info.hwndFocus);
}

WindowId SystemWindows::FocusByAttaching(WindowId foreground) {
  const DWORD thread = ::GetWindowThreadProcessId(H(foreground), nullptr);
  const DWORD self = ::GetCurrentThreadId();
  // GetFocus answers only for the calling thread's input state, so thread 0 or this thread itself
  // needs no attaching.
  if (thread == 0 || thread == self) return Id(::GetFocus());
  // Attaching shares the input state, so GetFocus returns the other thread's focus, and the detach
  // that follows undoes it; if attaching fails, GetFocus answers for this thread alone.
  const bool attached = ::AttachThreadInput(self, thread, TRUE) != FALSE;
  const HWND focus = ::GetFocus();
  if (attached) ::AttachThreadInput(self, thread, FALSE);
  return Id(focus);
}

WindowId SystemWindows::Parent(WindowId window) {
  return window == kNoWindow ? kNoWindow : Id(::GetParent(H(window)));
}

std::wstring SystemWindows::ClassName(WindowId window) {
  // Room for 99 characters and the terminator; GetClassNameW returns 0 on failure, which gives an
  // empty string.
  wchar_t name[100] = {};
  if (window == kNoWindow) return {};
  const int length = ::GetClassNameW(H(window), name, 100);
  return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::uint32_t SystemWindows::Style(WindowId window) {
  // GetWindowLongW returns the style as a signed LONG; the cast keeps its bits.
  return static_cast<std::uint32_t>(::GetWindowLongW(H(window), GWL_STYLE));
}

bool SystemWindows::IsVisible(WindowId window) {
  return ::IsWindowVisible(H(window)) != FALSE;
}

void SystemWindows::ForEachDescendant(WindowId root, const std::function<bool(WindowId)>& visit) {
  if (root == kNoWindow) return;
  ::EnumChildWindows(
      H(root),
      [](HWND child, LPARAM context) -> BOOL {
        // The context is the address of `visit`, which stays valid because EnumChildWindows calls
        // back before it returns; a false from the visitor stops the enumeration.
        const auto& callback = *reinterpret_cast<const std::function<bool(WindowId)>*>(context);
        return callback(Id(child)) ? TRUE : FALSE;
      },
      reinterpret_cast<LPARAM>(&visit));
}

Point SystemWindows::ToClient(WindowId window, Point screen) {
  POINT p{screen.x, screen.y};
  ::ScreenToClient(H(window), &p);
  return {p.x, p.y};
}

Point SystemWindows::ToScreen(WindowId window, Point client) {
  POINT p{client.x, client.y};
  ::ClientToScreen(H(window), &p);
  return {p.x, p.y};
}

void SystemWindows::Post(WindowId window, std::uint32_t message, std::uintptr_t wparam,
                         std::intptr_t lparam) {
  ::PostMessageW(H(window), message, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam));
}

void SystemWindows::ShowAsync(WindowId window, int show_command) {
  ::ShowWindowAsync(H(window), show_command);
}

EventSignal::EventSignal(const wchar_t* name) : event_(::CreateEventW(nullptr, TRUE, FALSE, name)) {
  // The name can be taken by an object of another type (any process of the user can create
  // one). No other process needs the engine's wake-ups, so an unnamed event serves as well.
  if (!event_) {
    winfx::TraceFailure(L"CreateEventW of a named wake-up", ::GetLastError());
    // The fallback keeps manual reset and an initially clear state, so Wait behaves the same on
    // either event.
    event_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event_) winfx::TraceFailure(L"CreateEventW of an unnamed wake-up", ::GetLastError());
  }
}

void EventSignal::Raise() {
  if (event_) ::SetEvent(event_.get());
}

bool EventSignal::Wait() {
  // A closed signal, or one without an event, never blocks, so the waiter's loop ends.
  if (!event_ || closed_.load(std::memory_order_acquire)) return false;
  if (reset_owed_) {
    reset_owed_ = false;
    ::ResetEvent(event_.get());
    return true;  // the look after the reset
  }
  // Any result other than the event being set, such as a failed wait, ends the waiter.
  if (::WaitForSingleObject(event_.get(), INFINITE) != WAIT_OBJECT_0) return false;
  // Close sets the event to wake the waiter, and this check makes that wake-up end the waiting
  // instead of counting as a raise.
  if (closed_.load(std::memory_order_acquire)) return false;
  reset_owed_ = true;
  return true;
}

void EventSignal::Close() {
  // The flag is stored before the event is set, so the waiter that the event wakes sees closed_.
  closed_.store(true, std::memory_order_release);
  if (event_) ::SetEvent(event_.get());
}

void PostedUiRequests::Deliver(WPARAM request, LPARAM lparam, UiRequests& target) {
  switch (static_cast<UiRequest>(request)) {
    case UiRequest::kToggleMagnifier:
      target.ToggleMagnifier();
      break;
    case UiRequest::kToggleQuickOffice:
      target.ToggleQuickOffice();
      break;
    case UiRequest::kHidePropertyWindow:
      target.HidePropertyWindow();
      break;
    case UiRequest::kTiltDirection:
      target.ShowTiltDirection(static_cast<int>(lparam));
      break;
  }
}

}  // namespace qz::engine::win32
