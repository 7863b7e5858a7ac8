// baseline_tray.exe: the smallest tray program this build makes, the yardstick of the idle,
// start-up and memory measurements of qzmouse.exe. One top-level window, one tray icon, one
// message loop, and nothing else: no timers, no threads, no hooks.
//
//   baseline_tray.exe          the window is shown
//   baseline_tray.exe /hide    the window stays hidden; only the tray icon shows
//   baseline_tray.exe /close   asks the running one to end (WM_CLOSE to its window) and ends
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

#include "winfx/handles.h"

namespace {

constexpr wchar_t kClassName[] = L"QZBaselineTray";
constexpr wchar_t kCaption[] = L"QZ Baseline Tray";
constexpr UINT kTrayCallback = WM_USER + 100;
constexpr UINT kTrayIconId = 1;
UINT g_taskbar_created = 0;

struct WindowTraits {
  static HWND Invalid() { return nullptr; }
  static void Close(HWND h) {
    if (::IsWindow(h)) ::DestroyWindow(h);
  }
};
using UniqueWindow = qz::winfx::Owned<HWND, WindowTraits>;

// The window class, unregistered when the program ends.
class WindowClass {
 public:
  WindowClass(HINSTANCE instance, WNDPROC proc) : instance_(instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kClassName;
    atom_ = ::RegisterClassExW(&wc);
  }
  ~WindowClass() {
    if (atom_ != 0) ::UnregisterClassW(kClassName, instance_);
  }
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;
  bool ok() const { return atom_ != 0; }

 private:
  HINSTANCE instance_;
  ATOM atom_ = 0;
};

void AddTrayIcon(HWND hwnd) {
  NOTIFYICONDATAW tray{};
  tray.cbSize = sizeof(tray);
  tray.hWnd = hwnd;
  tray.uID = kTrayIconId;
  tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  tray.uCallbackMessage = kTrayCallback;
  tray.hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION, shared
  ::lstrcpynW(tray.szTip, kCaption, ARRAYSIZE(tray.szTip));
  ::Shell_NotifyIconW(NIM_ADD, &tray);
}

void RemoveTrayIcon(HWND hwnd) {
  NOTIFYICONDATAW tray{};
  tray.cbSize = sizeof(tray);
  tray.hWnd = hwnd;
  tray.uID = kTrayIconId;
  ::Shell_NotifyIconW(NIM_DELETE, &tray);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (g_taskbar_created != 0 && msg == g_taskbar_created) {
    AddTrayIcon(hwnd);
    return 0;
  }
  switch (msg) {
    case WM_CREATE:
      AddTrayIcon(hwnd);
      return 0;
    case WM_DESTROY:
      RemoveTrayIcon(hwnd);
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(hwnd, msg, wp, lp);
  }
}

bool HasSwitch(const wchar_t* command_line, const wchar_t* name) {
  return std::wcsstr(command_line, name) != nullptr;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  if (HasSwitch(command_line, L"/close")) {
    if (HWND running = ::FindWindowW(kClassName, nullptr)) {
      ::PostMessageW(running, WM_CLOSE, 0, 0);
    }
    return 0;
  }
  g_taskbar_created = ::RegisterWindowMessageW(L"TaskbarCreated");
  const WindowClass window_class(instance, &WindowProc);
  if (!window_class.ok()) return 1;
  const UniqueWindow window(::CreateWindowExW(0, kClassName, kCaption, WS_OVERLAPPEDWINDOW,
                                              CW_USEDEFAULT, CW_USEDEFAULT, 721, 459, nullptr,
                                              nullptr, instance, nullptr));
  if (!window) return 1;
  if (!HasSwitch(command_line, L"/hide")) {
    ::ShowWindow(window.get(), SW_SHOWNORMAL);
    ::UpdateWindow(window.get());
  }
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}
