// qz_probe.exe: prints what the user would see of a window, for the end-to-end tests.
//   qz_probe dump TITLE     the top-level window with that exact title and its controls
//   qz_probe popupmenu      the open popup menu's window
//   qz_probe foreground     the title of the foreground window
//   qz_probe activate TITLE brings the window titled TITLE to the front
//   qz_probe msgtext CLASS  the text of the message-only window of class CLASS
//   qz_probe tray           the windows inside the taskbar (the notification area's icons)
//   qz_probe windows        every top-level window: owner process, class, state, rectangles
//   qz_probe droplist       the open drop-down list of a combo box and its visible items
//   qz_probe cursor         the pointer's position and the rectangle it is confined to
//   qz_probe keys VK...     whether each virtual key is down (the system's async key state)
//   qz_probe post CLASS NAME   posts the registered message NAME to the window of class CLASS
//                              (a message-only window, else a top-level one)
//   qz_probe send TITLE MESSAGE WPARAM   sends a message (numbers, 0x for hex) to the window
//                                        titled TITLE and waits until it was handled
//   qz_probe hide HWND      hides the window as the system hides the popups of a minimised
//                           owner: SetWindowPos, activating nothing
// One record per line, "key=value" fields separated by tabs, texts UTF-8.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                        nullptr);
  for (char& c : out) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

std::wstring WindowText(HWND h) {
  wchar_t buf[1024];
  const int n = ::GetWindowTextW(h, buf, 1024);
  return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::wstring ClassOf(HWND h) {
  wchar_t buf[256];
  const int n = ::GetClassNameW(h, buf, 256);
  return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::wstring ComboItem(HWND combo, LRESULT index) {
  const LRESULT len = ::SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
  if (len < 0) return {};
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  ::SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(len));
  return text;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM parent) {
  if (::GetParent(child) != reinterpret_cast<HWND>(parent)) return TRUE;
  RECT r{};
  ::GetWindowRect(child, &r);
  const std::wstring cls = ClassOf(child);
  std::printf("control\tid=%d\tclass=%s\tvisible=%d\tenabled=%d\trect=%ld,%ld,%ld,%ld\ttext=%s",
              ::GetDlgCtrlID(child), Utf8(cls).c_str(), ::IsWindowVisible(child) ? 1 : 0,
              ::IsWindowEnabled(child) ? 1 : 0, r.left, r.top, r.right, r.bottom,
              Utf8(WindowText(child)).c_str());
  if (cls == L"ComboBox") {
    const LRESULT count = ::SendMessageW(child, CB_GETCOUNT, 0, 0);
    const LRESULT sel = ::SendMessageW(child, CB_GETCURSEL, 0, 0);
    std::printf("\tcount=%lld\tsel=%lld\tseltext=%s\titem0=%s", static_cast<long long>(count),
                static_cast<long long>(sel), sel >= 0 ? Utf8(ComboItem(child, sel)).c_str() : "",
                count > 0 ? Utf8(ComboItem(child, 0)).c_str() : "");
  } else if (cls == L"Button") {
    std::printf("\tchecked=%d", static_cast<int>(::SendMessageW(child, BM_GETCHECK, 0, 0)));
  }
  std::printf("\n");
  return TRUE;
}

int Dump(const wchar_t* title) {
  HWND w = ::FindWindowW(nullptr, title);
  if (!w) {
    std::printf("missing\n");
    return 1;
  }
  RECT r{};
  ::GetWindowRect(w, &r);
  HWND focus = nullptr;
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (::GetGUIThreadInfo(::GetWindowThreadProcessId(w, nullptr), &info)) focus = info.hwndFocus;
  std::printf(
      "window\tvisible=%d\ticonic=%d\tforeground=%d\trect=%ld,%ld,%ld,%ld\tfocus=%d\ttext=%s\n",
      ::IsWindowVisible(w) ? 1 : 0, ::IsIconic(w) ? 1 : 0, ::GetForegroundWindow() == w ? 1 : 0,
      r.left, r.top, r.right, r.bottom, focus ? ::GetDlgCtrlID(focus) : 0,
      Utf8(WindowText(w)).c_str());
  ::EnumChildWindows(w, &PrintChild, reinterpret_cast<LPARAM>(w));
  return 0;
}

// Menus belong to the process that made them, so another process sees only the menu's window.
int PopupMenu() {
  HWND menu_window = ::FindWindowW(L"#32768", nullptr);
  if (!menu_window || !::IsWindowVisible(menu_window)) {
    std::printf("missing\n");
    return 1;
  }
  RECT r{};
  ::GetWindowRect(menu_window, &r);
  std::printf("menu\trect=%ld,%ld,%ld,%ld\n", r.left, r.top, r.right, r.bottom);
  return 0;
}

BOOL CALLBACK PrintTrayChild(HWND child, LPARAM) {
  RECT r{};
  ::GetWindowRect(child, &r);
  std::printf("tray\tclass=%s\tvisible=%d\trect=%ld,%ld,%ld,%ld\ttext=%s\n",
              Utf8(ClassOf(child)).c_str(), ::IsWindowVisible(child) ? 1 : 0, r.left, r.top,
              r.right, r.bottom, Utf8(WindowText(child)).c_str());
  return TRUE;
}

int Tray() {
  HWND taskbar = ::FindWindowW(L"Shell_TrayWnd", nullptr);
  if (!taskbar) {
    std::printf("missing\n");
    return 1;
  }
  ::EnumChildWindows(taskbar, &PrintTrayChild, 0);
  return 0;
}

std::wstring ExeOf(DWORD pid) {
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return {};
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  const bool ok = ::QueryFullProcessImageNameW(process, 0, path, &size) != FALSE;
  ::CloseHandle(process);
  if (!ok) return {};
  const std::wstring full(path, size);
  const size_t slash = full.find_last_of(L"\\/");
  return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

BOOL CALLBACK PrintTopLevel(HWND w, LPARAM) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(w, &pid);
  RECT r{};
  ::GetWindowRect(w, &r);
  RECT c{};
  ::GetClientRect(w, &c);
  ::MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&c), 2);
  const LONG_PTR style = ::GetWindowLongPtrW(w, GWL_STYLE);
  const LONG_PTR ex = ::GetWindowLongPtrW(w, GWL_EXSTYLE);
  std::printf(
      "top\thwnd=%llu\tpid=%lu\texe=%s\tclass=%s\tstyle=0x%llx\texstyle=0x%llx\tvisible=%d\t"
      "iconic=%d\ttopmost=%d\tforeground=%d\trect=%ld,%ld,%ld,%ld\tclient=%ld,%ld,%ld,%ld\t"
      "text=%s\n",
      static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(w)), pid, Utf8(ExeOf(pid)).c_str(),
      Utf8(ClassOf(w)).c_str(), static_cast<unsigned long long>(static_cast<ULONG_PTR>(style)),
      static_cast<unsigned long long>(static_cast<ULONG_PTR>(ex)), ::IsWindowVisible(w) ? 1 : 0,
      ::IsIconic(w) ? 1 : 0, (ex & WS_EX_TOPMOST) ? 1 : 0, ::GetForegroundWindow() == w ? 1 : 0,
      r.left, r.top, r.right, r.bottom, c.left, c.top, c.right, c.bottom,
      Utf8(WindowText(w)).c_str());
  return TRUE;
}

BOOL CALLBACK CollectDropLists(HWND w, LPARAM out) {
  if (::IsWindowVisible(w) && ClassOf(w) == L"ComboLBox") {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
  }
  return TRUE;
}

int DropList() {
  std::vector<HWND> lists;
  ::EnumWindows(&CollectDropLists, reinterpret_cast<LPARAM>(&lists));
  if (lists.empty()) {
    std::printf("missing\n");
    return 1;
  }
  for (HWND list : lists) {
    RECT r{};
    ::GetWindowRect(list, &r);
    RECT c{};
    ::GetClientRect(list, &c);
    const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    const LRESULT top = ::SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    std::printf("list\trect=%ld,%ld,%ld,%ld\tcount=%lld\ttop=%lld\tsel=%lld\n", r.left, r.top,
                r.right, r.bottom, static_cast<long long>(count), static_cast<long long>(top),
                static_cast<long long>(::SendMessageW(list, LB_GETCURSEL, 0, 0)));
    for (LRESULT i = top; i >= 0 && i < count; ++i) {
      RECT item{};
      if (::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(&item)) == LB_ERR ||
          item.top >= c.bottom) {
        break;
      }
      if (item.bottom > c.bottom) break;  // only items shown whole
      ::MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&item), 2);
      const LRESULT len = ::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
      std::wstring text(len > 0 ? static_cast<size_t>(len) + 1 : 1, L'\0');
      if (len > 0) {
        ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(text.data()));
      }
      text.resize(len > 0 ? static_cast<size_t>(len) : 0);
      std::printf("item\tindex=%lld\trect=%ld,%ld,%ld,%ld\ttext=%s\n", static_cast<long long>(i),
                  item.left, item.top, item.right, item.bottom, Utf8(text).c_str());
    }
  }
  return 0;
}

int Cursor() {
  POINT p{};
  ::GetCursorPos(&p);
  RECT clip{};
  ::GetClipCursor(&clip);
  std::printf("cursor\tpos=%ld,%ld\tclip=%ld,%ld,%ld,%ld\n", p.x, p.y, clip.left, clip.top,
              clip.right, clip.bottom);
  return 0;
}

int PostRegistered(const wchar_t* window_class, const wchar_t* message_name) {
  HWND w = ::FindWindowExW(HWND_MESSAGE, nullptr, window_class, nullptr);
  if (w == nullptr) w = ::FindWindowW(window_class, nullptr);
  const UINT message = ::RegisterWindowMessageW(message_name);
  const BOOL posted = w != nullptr && message != 0 && ::PostMessageW(w, message, 0, 0);
  std::printf("post\thwnd=%llu\tmessage=%u\tposted=%d\n",
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(w)), message,
              posted ? 1 : 0);
  return posted ? 0 : 1;
}

// Sends `message` with `wparam` to the top-level window titled `title` and waits until it was
// handled, as the system sends its notifications.
int Send(const wchar_t* title, UINT message, WPARAM wparam) {
  HWND w = ::FindWindowW(nullptr, title);
  DWORD_PTR result = 0;
  const BOOL sent = w != nullptr &&
                    ::SendMessageTimeoutW(w, message, wparam, 0, SMTO_NORMAL, 20000, &result) != 0;
  std::printf("send\thwnd=%llu\tmessage=%u\tsent=%d\n",
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(w)), message,
              sent ? 1 : 0);
  return sent ? 0 : 1;
}

// Chooses entry `index` of the drop-down list `id` of the dialog titled `title` and tells the
// dialog as the list tells it of a user's choice; works for a list the window keeps hidden too.
int Select(const wchar_t* title, int id, int index) {
  HWND w = ::FindWindowW(nullptr, title);
  HWND list = w != nullptr ? ::GetDlgItem(w, id) : nullptr;
  DWORD_PTR result = 0;
  const BOOL done =
      list != nullptr &&
      ::SendMessageTimeoutW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_NORMAL, 20000,
                            &result) != 0 &&
      static_cast<LRESULT>(result) == index &&
      ::SendMessageTimeoutW(w, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(list), SMTO_NORMAL, 20000, &result) != 0;
  std::printf("select\tdone=%d\n", done ? 1 : 0);
  return done ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int rc = 2;
  if (argc >= 3 && std::wstring(argv[1]) == L"dump") {
    rc = Dump(argv[2]);
  } else if (argc >= 2 && std::wstring(argv[1]) == L"popupmenu") {
    rc = PopupMenu();
  } else if (argc >= 2 && std::wstring(argv[1]) == L"tray") {
    rc = Tray();
  } else if (argc >= 2 && std::wstring(argv[1]) == L"windows") {
    rc = ::EnumWindows(&PrintTopLevel, 0) ? 0 : 1;
  } else if (argc >= 2 && std::wstring(argv[1]) == L"droplist") {
    rc = DropList();
  } else if (argc >= 2 && std::wstring(argv[1]) == L"cursor") {
    rc = Cursor();
  } else if (argc >= 3 && std::wstring(argv[1]) == L"keys") {
    for (int i = 2; i < argc; ++i) {
      const int vk = static_cast<int>(std::wcstol(argv[i], nullptr, 0));
      std::printf("key\tvk=%d\tdown=%d\n", vk, (::GetAsyncKeyState(vk) & 0x8000) ? 1 : 0);
    }
  } else if (argc >= 4 && std::wstring(argv[1]) == L"post") {
    rc = PostRegistered(argv[2], argv[3]);
  } else if (argc >= 5 && std::wstring(argv[1]) == L"send") {
    rc = Send(argv[2], static_cast<UINT>(std::wcstoul(argv[3], nullptr, 0)),
              static_cast<WPARAM>(std::wcstoul(argv[4], nullptr, 0)));
  } else if (argc >= 5 && std::wstring(argv[1]) == L"select") {
    rc = Select(argv[2], static_cast<int>(std::wcstol(argv[3], nullptr, 0)),
                static_cast<int>(std::wcstol(argv[4], nullptr, 0)));
  } else if (argc >= 3 && std::wstring(argv[1]) == L"msgtext") {
    HWND w = ::FindWindowExW(HWND_MESSAGE, nullptr, argv[2], nullptr);
    std::printf("msgtext\tfound=%d\ttext=%s\n", w != nullptr ? 1 : 0, Utf8(WindowText(w)).c_str());
    rc = w != nullptr ? 0 : 1;
  } else if (argc >= 3 && std::wstring(argv[1]) == L"activate") {
    // Brings a window to the front without moving the pointer, as a keyboard switch would.
    HWND w = ::FindWindowW(nullptr, argv[2]);
    const BOOL done = w != nullptr && ::SetForegroundWindow(w);
    std::printf("activate\tdone=%d\n", done ? 1 : 0);
    rc = done ? 0 : 1;
  } else if (argc >= 3 && std::wstring(argv[1]) == L"hide") {
    HWND w = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(argv[2], nullptr, 0)));
    const BOOL done = ::IsWindow(w) && ::SetWindowPos(w, nullptr, 0, 0, 0, 0,
                                                      SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE |
                                                          SWP_NOSIZE | SWP_NOZORDER);
    std::printf("hide\tdone=%d\n", done ? 1 : 0);
    rc = done ? 0 : 1;
  } else if (argc >= 2 && std::wstring(argv[1]) == L"foreground") {
    std::printf("foreground\ttext=%s\n", Utf8(WindowText(::GetForegroundWindow())).c_str());
    rc = 0;
  } else {
    std::fprintf(stderr,
                 "usage: qz_probe dump TITLE | popupmenu | foreground | tray | windows | droplist "
                 "| cursor | post CLASS NAME | send TITLE MESSAGE WPARAM | select TITLE ID INDEX "
                 "| activate TITLE | hide HWND "
                 "| msgtext CLASS\n");
  }
  std::fflush(stdout);
  return rc;
}
