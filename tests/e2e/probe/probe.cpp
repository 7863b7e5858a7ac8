// qz_probe.exe: prints what the user would see of a window, for the end-to-end tests.
//   qz_probe dump TITLE     the top-level window with that exact title and its controls
//   qz_probe popupmenu      the items of the open popup menu, with the default one marked
//   qz_probe foreground     the title of the foreground window
//   qz_probe tray           the windows inside the taskbar (the notification area's icons)
// One record per line, "key=value" fields separated by tabs, texts UTF-8.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr,
                                      0, nullptr, nullptr);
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
  std::printf("window\tvisible=%d\ticonic=%d\tforeground=%d\trect=%ld,%ld,%ld,%ld\tfocus=%d\ttext=%s\n",
              ::IsWindowVisible(w) ? 1 : 0, ::IsIconic(w) ? 1 : 0,
              ::GetForegroundWindow() == w ? 1 : 0, r.left, r.top, r.right, r.bottom,
              focus ? ::GetDlgCtrlID(focus) : 0, Utf8(WindowText(w)).c_str());
  ::EnumChildWindows(w, &PrintChild, reinterpret_cast<LPARAM>(w));
  return 0;
}

int PopupMenu() {
  HWND menu_window = ::FindWindowW(L"#32768", nullptr);
  if (!menu_window) {
    std::printf("missing\n");
    return 1;
  }
  HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(menu_window, MN_GETHMENU, 0, 0));
  if (!menu) {
    std::printf("missing\n");
    return 1;
  }
  const UINT def = ::GetMenuDefaultItem(menu, FALSE, 0);
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    const UINT id = ::GetMenuItemID(menu, i);
    std::printf("item\tid=%u\tdefault=%d\ttext=%s\n", id, id == def ? 1 : 0, Utf8(text).c_str());
  }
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int rc = 2;
  if (argc >= 3 && std::wstring(argv[1]) == L"dump") {
    rc = Dump(argv[2]);
  } else if (argc >= 2 && std::wstring(argv[1]) == L"popupmenu") {
    rc = PopupMenu();
  } else if (argc >= 2 && std::wstring(argv[1]) == L"tray") {
    rc = Tray();
  } else if (argc >= 2 && std::wstring(argv[1]) == L"foreground") {
    std::printf("foreground\ttext=%s\n", Utf8(WindowText(::GetForegroundWindow())).c_str());
    rc = 0;
  } else {
    std::fprintf(stderr, "usage: qz_probe dump TITLE | popupmenu | foreground\n");
  }
  std::fflush(stdout);
  return rc;
}
