// qz_target.exe: a plain window that logs every input message it receives, one line per
// message, for the end-to-end tests. Usage:
//
//   qz_target.exe --log PATH [--title TEXT] [--class NAME] [--pos X,Y] [--size W,H]
//                 [--hscroll] [--hscroll-control] [--log-moves] [--ll-hook]
//
//   --size             client area size (default 400,300); --pos: window position (default 100,100)
//   --hscroll          the window gets a standard horizontal scroll bar (WS_HSCROLL)
//   --hscroll-control  the window gets a horizontal scroll bar control as a child along its bottom
//   --log-moves        also log WM_MOUSEMOVE (off by default: moves would flood the log)
//   --ll-hook          a thread of its own installs a low-level mouse hook and logs every button
//                      event it is shown (installed last, it is called before earlier hooks)
//
// Each line is "<time> <EVENT> name=value ...", where <time> is GetSystemTimePreciseAsFileTime
// (100-ns units since 1601, the same realtime clock the host reads) taken on receipt. Every line
// is written with one WriteFile call on an unbuffered handle, so a reader sees it at once.
// Screen coordinates are virtual-desktop pixels; client coordinates are relative to the client
// area. Mouse and key lines carry extra=GetMessageExtraInfo(): 0 for hardware input, the
// injector's dwExtraInfo for SendInput. Values never contain spaces.
//
//   READY pid= hwnd= class= client=L,T,R,B window=L,T,R,B [hbar=L,T,R,B arrow=W [hctl=]]
//   KEYDOWN|KEYUP|SYSKEYDOWN|SYSKEYUP vk= scan= ext= repeat= prev= extra=
//   LBUTTONDOWN|...|XBUTTONDBLCLK [button=] x= y= keys= extra=   (client coordinates)
//   MOUSEWHEEL|MOUSEHWHEEL delta= x= y= keys= extra=
//   HSCROLL|VSCROLL code= pos= lparam=    SIZE type= w= h= client=L,T,R,B
//   ACTIVATE state= minimized=    SYSCOMMAND code=    CLOSE    EXIT    [MOUSEMOVE x= y= ...]
//   [LLHOOK msg= data= flags= extra=]   (the hook's message, mouseData, flags, dwExtraInfo)
#include <windows.h>
#include <shellapi.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>

namespace {

// Owns a kernel handle.
class KernelHandle {
 public:
  explicit KernelHandle(HANDLE h) : h_(h) {}
  ~KernelHandle() {
    if (valid()) CloseHandle(h_);
  }
  KernelHandle(const KernelHandle&) = delete;
  KernelHandle& operator=(const KernelHandle&) = delete;
  bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// Owns the argument vector of CommandLineToArgvW.
class ArgVector {
 public:
  ArgVector() : argv_(CommandLineToArgvW(GetCommandLineW(), &argc_)) {}
  ~ArgVector() {
    if (argv_ != nullptr) LocalFree(argv_);
  }
  ArgVector(const ArgVector&) = delete;
  ArgVector& operator=(const ArgVector&) = delete;
  int size() const { return argv_ != nullptr ? argc_ : 0; }
  const wchar_t* operator[](int i) const { return argv_[i]; }

 private:
  int argc_ = 0;
  LPWSTR* argv_;
};

// Owns a registered window class.
class WindowClass {
 public:
  WindowClass(HINSTANCE instance, const std::wstring& name, WNDPROC proc)
      : instance_(instance), name_(name) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;  // double clicks are logged too
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = name_.c_str();
    atom_ = RegisterClassExW(&wc);
  }
  ~WindowClass() {
    if (atom_ != 0) UnregisterClassW(name_.c_str(), instance_);
  }
  WindowClass(const WindowClass&) = delete;
  WindowClass& operator=(const WindowClass&) = delete;
  bool valid() const { return atom_ != 0; }

 private:
  HINSTANCE instance_;
  std::wstring name_;
  ATOM atom_ = 0;
};

struct Options {
  std::wstring log_path;
  std::wstring title = L"QZ Target";
  std::wstring class_name = L"QZTargetWindow";
  int x = 100, y = 100;
  int width = 400, height = 300;
  bool hscroll = false;
  bool hscroll_control = false;
  bool log_moves = false;
  bool ll_hook = false;
};

bool ParsePair(const wchar_t* text, int& a, int& b) {
  wchar_t* end = nullptr;
  long first = std::wcstol(text, &end, 10);
  if (end == text || (*end != L',' && *end != L'x')) return false;
  const wchar_t* second_text = end + 1;
  long second = std::wcstol(second_text, &end, 10);
  if (end == second_text || *end != L'\0') return false;
  a = static_cast<int>(first);
  b = static_cast<int>(second);
  return true;
}

bool ParseOptions(const ArgVector& args, Options& options) {
  for (int i = 1; i < args.size(); ++i) {
    const std::wstring arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == L"--log" && has_value) {
      options.log_path = args[++i];
    } else if (arg == L"--title" && has_value) {
      options.title = args[++i];
    } else if (arg == L"--class" && has_value) {
      options.class_name = args[++i];
    } else if (arg == L"--pos" && has_value) {
      if (!ParsePair(args[++i], options.x, options.y)) return false;
    } else if (arg == L"--size" && has_value) {
      if (!ParsePair(args[++i], options.width, options.height)) return false;
    } else if (arg == L"--hscroll") {
      options.hscroll = true;
    } else if (arg == L"--hscroll-control") {
      options.hscroll_control = true;
    } else if (arg == L"--log-moves") {
      options.log_moves = true;
    } else if (arg == L"--ll-hook") {
      options.ll_hook = true;
    } else {
      return false;
    }
  }
  return !options.log_path.empty() && options.width > 0 && options.height > 0;
}

std::uint64_t PreciseNow() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// The window and its log. One per process.
class Target {
 public:
  Target(const Options& options, HANDLE log) : options_(options), log_(log) {}

  // Writes "<time> <event> <fields>\n"; the time is taken before anything else. The window's
  // thread and the hook's thread both log: one line is written at a time.
  void Log(const char* event, const char* format = "", ...) {
    const std::uint64_t now = PreciseNow();
    char line[512];
    int used =
        std::snprintf(line, sizeof(line), "%llu %s", static_cast<unsigned long long>(now), event);
    if (format[0] != '\0' && used > 0 && used < static_cast<int>(sizeof(line)) - 2) {
      line[used++] = ' ';
      va_list args;
      va_start(args, format);
      const int more = std::vsnprintf(line + used, sizeof(line) - used - 1, format, args);
      va_end(args);
      if (more > 0) used += more;
    }
    if (used < 0) return;
    if (used > static_cast<int>(sizeof(line)) - 2) used = static_cast<int>(sizeof(line)) - 2;
    line[used++] = '\n';
    const std::lock_guard<std::mutex> hold(log_mutex_);
    DWORD written = 0;
    WriteFile(log_, line, static_cast<DWORD>(used), &written, nullptr);
  }

  LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 private:
  void LogKey(const char* event, WPARAM wp, LPARAM lp) {
    Log(event, "vk=0x%02x scan=0x%02x ext=%d repeat=%u prev=%d extra=0x%llx",
        static_cast<unsigned>(wp), static_cast<unsigned>((lp >> 16) & 0xff),
        static_cast<int>((lp >> 24) & 1), static_cast<unsigned>(lp & 0xffff),
        static_cast<int>((lp >> 30) & 1), ExtraInfo());
  }
  void LogButton(const char* event, WPARAM wp, LPARAM lp) {
    Log(event, "x=%d y=%d keys=0x%04x extra=0x%llx", static_cast<short>(LOWORD(lp)),
        static_cast<short>(HIWORD(lp)), static_cast<unsigned>(LOWORD(wp)), ExtraInfo());
  }
  void LogXButton(const char* event, WPARAM wp, LPARAM lp) {
    Log(event, "button=%u x=%d y=%d keys=0x%04x extra=0x%llx", static_cast<unsigned>(HIWORD(wp)),
        static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)),
        static_cast<unsigned>(LOWORD(wp)), ExtraInfo());
  }
  // Wheel messages carry screen coordinates (Wine 8 gives WM_MOUSEHWHEEL client coordinates).
  void LogWheel(const char* event, WPARAM wp, LPARAM lp) {
    Log(event, "delta=%d x=%d y=%d keys=0x%04x extra=0x%llx", static_cast<short>(HIWORD(wp)),
        static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)),
        static_cast<unsigned>(LOWORD(wp)), ExtraInfo());
  }
  void LogScroll(const char* event, HWND hwnd, int bar, WPARAM wp, LPARAM lp);
  void LogReady(HWND hwnd);
  static unsigned long long ExtraInfo() {
    return static_cast<unsigned long long>(GetMessageExtraInfo());
  }
  static void ClientRectOnScreen(HWND hwnd, RECT& rc) {
    GetClientRect(hwnd, &rc);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rc), 2);
  }
  void PlaceScrollControl(int width, int height) {
    if (scroll_control_ != nullptr) {
      const int bar = GetSystemMetrics(SM_CYHSCROLL);
      MoveWindow(scroll_control_, 0, height - bar, width, bar, TRUE);
    }
  }

  Options options_;
  HANDLE log_;
  std::mutex log_mutex_;
  HWND scroll_control_ = nullptr;  // child of hwnd_, destroyed with it
};

void Target::LogScroll(const char* event, HWND hwnd, int bar, WPARAM wp, LPARAM lp) {
  const int code = LOWORD(wp);
  // Move the thumb like an ordinary scrolling window, so that repeated steps are visible.
  HWND owner = lp != 0 ? reinterpret_cast<HWND>(lp) : hwnd;
  const int which = lp != 0 ? SB_CTL : bar;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  if (GetScrollInfo(owner, which, &si)) {
    int pos = si.nPos;
    switch (code) {
      case SB_LINELEFT:
        pos -= 1;
        break;
      case SB_LINERIGHT:
        pos += 1;
        break;
      case SB_PAGELEFT:
        pos -= static_cast<int>(si.nPage);
        break;
      case SB_PAGERIGHT:
        pos += static_cast<int>(si.nPage);
        break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION:
        pos = si.nTrackPos;
        break;
      default:
        break;
    }
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(owner, which, &si, TRUE);
  }
  Log(event, "code=%d pos=%u lparam=0x%llx", code, static_cast<unsigned>(HIWORD(wp)),
      static_cast<unsigned long long>(lp));
}

void Target::LogReady(HWND hwnd) {
  RECT client;
  ClientRectOnScreen(hwnd, client);
  RECT window;
  GetWindowRect(hwnd, &window);
  char bar_text[160] = "";
  if (options_.hscroll) {
    SCROLLBARINFO sbi{};
    sbi.cbSize = sizeof(sbi);
    if (GetScrollBarInfo(hwnd, OBJID_HSCROLL, &sbi)) {
      std::snprintf(bar_text, sizeof(bar_text), " hbar=%ld,%ld,%ld,%ld arrow=%d",
                    sbi.rcScrollBar.left, sbi.rcScrollBar.top, sbi.rcScrollBar.right,
                    sbi.rcScrollBar.bottom, GetSystemMetrics(SM_CXHSCROLL));
    }
  } else if (scroll_control_ != nullptr) {
    RECT rc;
    GetWindowRect(scroll_control_, &rc);
    std::snprintf(bar_text, sizeof(bar_text), " hbar=%ld,%ld,%ld,%ld arrow=%d hctl=0x%llx", rc.left,
                  rc.top, rc.right, rc.bottom, GetSystemMetrics(SM_CXHSCROLL),
                  static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(scroll_control_)));
  }
  wchar_t class_name[128] = L"";
  GetClassNameW(hwnd, class_name, 128);
  Log("READY", "pid=%lu hwnd=0x%llx class=%ls client=%ld,%ld,%ld,%ld window=%ld,%ld,%ld,%ld%s",
      GetCurrentProcessId(), static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)),
      class_name, client.left, client.top, client.right, client.bottom, window.left, window.top,
      window.right, window.bottom, bar_text);
}

LRESULT Target::OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      if (options_.hscroll_control) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        scroll_control_ =
            CreateWindowExW(0, L"SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 0, 0, 0,
                            hwnd, nullptr, nullptr, nullptr);
        PlaceScrollControl(rc.right, rc.bottom);
        SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
        SetScrollInfo(scroll_control_, SB_CTL, &si, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      LogKey("KEYDOWN", wp, lp);
      return 0;
    case WM_KEYUP:
      LogKey("KEYUP", wp, lp);
      return 0;
    case WM_SYSKEYDOWN:
      LogKey("SYSKEYDOWN", wp, lp);
      break;  // Alt+F4 still closes
    case WM_SYSKEYUP:
      LogKey("SYSKEYUP", wp, lp);
      break;
    case WM_LBUTTONDOWN:
      LogButton("LBUTTONDOWN", wp, lp);
      return 0;
    case WM_LBUTTONUP:
      LogButton("LBUTTONUP", wp, lp);
      return 0;
    case WM_LBUTTONDBLCLK:
      LogButton("LBUTTONDBLCLK", wp, lp);
      return 0;
    case WM_RBUTTONDOWN:
      LogButton("RBUTTONDOWN", wp, lp);
      return 0;
    case WM_RBUTTONUP:
      LogButton("RBUTTONUP", wp, lp);
      return 0;
    case WM_RBUTTONDBLCLK:
      LogButton("RBUTTONDBLCLK", wp, lp);
      return 0;
    case WM_MBUTTONDOWN:
      LogButton("MBUTTONDOWN", wp, lp);
      return 0;
    case WM_MBUTTONUP:
      LogButton("MBUTTONUP", wp, lp);
      return 0;
    case WM_MBUTTONDBLCLK:
      LogButton("MBUTTONDBLCLK", wp, lp);
      return 0;
    case WM_XBUTTONDOWN:
      LogXButton("XBUTTONDOWN", wp, lp);
      return TRUE;
    case WM_XBUTTONUP:
      LogXButton("XBUTTONUP", wp, lp);
      return TRUE;
    case WM_XBUTTONDBLCLK:
      LogXButton("XBUTTONDBLCLK", wp, lp);
      return TRUE;
    case WM_MOUSEWHEEL:
      LogWheel("MOUSEWHEEL", wp, lp);
      return 0;
    case WM_MOUSEHWHEEL:
      LogWheel("MOUSEHWHEEL", wp, lp);
      return TRUE;
    case WM_MOUSEMOVE:
      if (options_.log_moves) LogButton("MOUSEMOVE", wp, lp);
      return 0;
    case WM_HSCROLL:
      LogScroll("HSCROLL", hwnd, SB_HORZ, wp, lp);
      return 0;
    case WM_VSCROLL:
      LogScroll("VSCROLL", hwnd, SB_VERT, wp, lp);
      return 0;
    case WM_SIZE: {
      PlaceScrollControl(LOWORD(lp), HIWORD(lp));
      RECT client;
      ClientRectOnScreen(hwnd, client);
      Log("SIZE", "type=%u w=%u h=%u client=%ld,%ld,%ld,%ld", static_cast<unsigned>(wp),
          static_cast<unsigned>(LOWORD(lp)), static_cast<unsigned>(HIWORD(lp)), client.left,
          client.top, client.right, client.bottom);
      return 0;
    }
    case WM_ACTIVATE:
      Log("ACTIVATE", "state=%u minimized=%u", static_cast<unsigned>(LOWORD(wp)),
          static_cast<unsigned>(HIWORD(wp)));
      break;
    case WM_SYSCOMMAND:
      Log("SYSCOMMAND", "code=0x%04x", static_cast<unsigned>(wp & 0xfff0));
      // A lone Alt tap would put the window in menu mode and eat the keys that follow.
      if ((wp & 0xfff0) == SC_KEYMENU && lp == 0) return 0;
      break;
    case WM_CLOSE:
      Log("CLOSE");
      break;
    case WM_DESTROY:
      Log("EXIT");
      PostQuitMessage(0);
      return 0;
    case WM_APP:
      LogReady(hwnd);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

Target* g_hook_target = nullptr;

LRESULT CALLBACK LowLevelMouseProc(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp != WM_MOUSEMOVE) {
    const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lp);
    g_hook_target->Log("LLHOOK", "msg=0x%04x data=0x%08lx flags=0x%lx extra=0x%llx",
                       static_cast<unsigned>(wp), static_cast<unsigned long>(info->mouseData),
                       static_cast<unsigned long>(info->flags),
                       static_cast<unsigned long long>(info->dwExtraInfo));
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

// The hook's thread: installs the hook, then runs the message loop the system calls it from,
// until the process ends.
DWORD WINAPI HookThread(void* ready) {
  HHOOK hook = SetWindowsHookExW(WH_MOUSE_LL, LowLevelMouseProc, GetModuleHandleW(nullptr), 0);
  SetEvent(static_cast<HANDLE>(ready));
  if (hook == nullptr) return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  UnhookWindowsHookEx(hook);
  return 0;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* target = static_cast<Target*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(target));
  }
  auto* target = reinterpret_cast<Target*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (target == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  return target->OnMessage(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const ArgVector args;
  Options options;
  if (!ParseOptions(args, options)) return 2;

  const KernelHandle log(CreateFileW(options.log_path.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!log.valid()) return 3;

  Target target(options, log.get());
  if (options.ll_hook) {
    // READY is logged only once the hook is in place.
    g_hook_target = &target;
    const KernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const KernelHandle thread(CreateThread(nullptr, 0, HookThread, ready.get(), 0, nullptr));
    if (!ready.valid() || !thread.valid()) return 6;
    WaitForSingleObject(ready.get(), INFINITE);
  }
  const WindowClass window_class(instance, options.class_name, WindowProc);
  if (!window_class.valid()) return 4;

  DWORD style = WS_OVERLAPPEDWINDOW;
  if (options.hscroll) style |= WS_HSCROLL;
  RECT frame{0, 0, options.width, options.height};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  if (options.hscroll) frame.bottom += GetSystemMetrics(SM_CYHSCROLL);

  HWND hwnd = CreateWindowExW(0, options.class_name.c_str(), options.title.c_str(), style,
                              options.x, options.y, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, instance, &target);
  if (hwnd == nullptr) return 5;
  if (options.hscroll) {
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
    SetScrollInfo(hwnd, SB_HORZ, &si, FALSE);
  }
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  SetForegroundWindow(hwnd);
  // READY goes out once the messages of showing the window have been handled.
  PostMessageW(hwnd, WM_APP, 0, 0);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
