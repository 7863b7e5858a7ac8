/*
 * Binds Win32 dialog boxes to C++ objects and runs their modal loop. StaticProc links each window
 * to its Dialog through DWLP_USER from WM_INITDIALOG on, passes messages to Proc and OnMessage,
 * and unlinks the object at WM_NCDESTROY. Modeless dialogs register with the current App, so that
 * RouteToModeless can give them keyboard navigation from any message loop. DoModal runs its own
 * loop and keeps the owner disabled until EndDialog sets the ended flag. Free helpers add a system
 * menu item, end a window's owned dialogs and decide whether Enter should reach the default
 * button.
 */
#include "winfx/dialog.h"

#include <string_view>

namespace qz::winfx {

Dialog::~Dialog() {
  // The DWLP_USER link is cleared before the window is destroyed, so messages sent during
  // destruction find no pointer to this object.
  if (App* app = App::Current()) app->RemoveModeless(this);
  if (hwnd_ && ::IsWindow(hwnd_)) {
    ::SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    ::DestroyWindow(hwnd_);
  }
}

bool Dialog::Create() {
  HINSTANCE inst = ::GetModuleHandleW(nullptr);
  HWND h = ::CreateDialogParamW(inst, MAKEINTRESOURCEW(template_id_), owner_, &StaticProc,
                                reinterpret_cast<LPARAM>(this));
  if (!h) return false;
  // A dialog created by DoModal is not registered as modeless, because its own loop already calls
  // IsDialogMessage for it.
  if (!modal_running_) {
    if (App* app = App::Current()) app->AddModeless(this);
  }
  return true;
}

INT_PTR Dialog::DoModal() {
  modal_running_ = true;
  modal_ended_ = false;
  if (!Create()) {
    modal_running_ = false;
    return -1;
  }
  // The owner is re-enabled afterwards only if it was enabled before, so an owner already disabled
  // by an outer modal dialog stays disabled.
  const bool owner_was_enabled = owner_ && ::IsWindowEnabled(owner_);
  if (owner_was_enabled) ::EnableWindow(owner_, FALSE);
  // A modal dialog with a visible owner opens centred over it.
  if (owner_ && ::IsWindowVisible(owner_)) {
    RECT o{}, d{};
    ::GetWindowRect(owner_, &o);
    ::GetWindowRect(hwnd_, &d);
    // Worked example: an 800-wide owner at left 100 and a 300-wide dialog give x = 100 + 250 =
    // 350.
    const int x = o.left + ((o.right - o.left) - (d.right - d.left)) / 2;
    const int y = o.top + ((o.bottom - o.top) - (d.bottom - d.top)) / 2;
    ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // A modal dialog shows itself once it is initialised, whatever its template says.
  if (hwnd_ && !::IsWindowVisible(hwnd_)) ::ShowWindow(hwnd_, SW_SHOWNORMAL);

  MSG msg;
  while (!modal_ended_) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT ends the run; put it back for an outer loop.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // On a GetMessage error the loop stops and DoModal returns whatever modal_result_ holds.
    if (got == -1) break;
    if (PreTranslateMessage(&msg)) continue;
    if (hwnd_ && ::IsDialogMessageW(hwnd_, &msg)) continue;
    if (App* app = App::Current(); app && app->RouteToModeless(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  if (owner_was_enabled) {
    ::EnableWindow(owner_, TRUE);
    ::SetActiveWindow(owner_);
  }
  if (hwnd_) ::DestroyWindow(hwnd_);
  modal_running_ = false;
  return modal_result_;
}

void Dialog::EndDialog(INT_PTR result) {
  // Outside a modal run the window is simply destroyed.
  if (modal_running_) {
    modal_result_ = result;
    modal_ended_ = true;
    // Wake the loop in case the end came from another thread's request.
    if (hwnd_) ::PostMessageW(hwnd_, WM_NULL, 0, 0);
  } else if (hwnd_) {
    ::DestroyWindow(hwnd_);
  }
}

void AppendSystemMenuItem(HWND window, UINT command, UINT text_id) {
  HMENU sys = ::GetSystemMenu(window, FALSE);
  wchar_t text[256] = {};
  // Nothing is appended if the system menu or the resource string is missing.
  if (!sys || ::LoadStringW(::GetModuleHandleW(nullptr), text_id, text, 256) <= 0) return;
  ::AppendMenuW(sys, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(sys, MF_STRING, command, text);
}

void EndOwnedDialogs(HWND owner) {
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM param) -> BOOL {
        // Eight characters hold the dialog class name #32770 and its terminator; longer names are
        // cut short and fail the comparison.
        wchar_t name[8] = L"";
        if (::GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(param) &&
            ::GetClassNameW(window, name, 8) && std::wstring_view(name) == L"#32770") {
          // A message box with Yes and No ends only by No; every other dialog by Cancel.
          ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
          ::PostMessageW(window, WM_COMMAND, IDNO, 0);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(owner));
}

bool IsEnterForDefaultButton(HWND dialog, const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN ||
      (msg.hwnd != dialog && !::IsChild(dialog, msg.hwnd))) {
    return false;
  }
  HWND focus = ::GetFocus();
  // When focus is in a combo box's edit control, its parent is the combo, so the drop-down state
  // is asked of the combo, and Enter is refused while a list is dropped.
  HWND combo = focus && ::GetParent(focus) != dialog ? ::GetParent(focus) : focus;
  return !(combo && ::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
}

bool Dialog::PreTranslateMessage(MSG*) {
  return false;
}

bool Dialog::OnCommand(int id, int, HWND) {
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

bool Dialog::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (msg == WM_COMMAND) {
    *result = 0;
    return OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
  }
  return false;
}

INT_PTR CALLBACK Dialog::StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Dialog* self;
  // WM_INITDIALOG carries the Dialog pointer passed to CreateDialogParam; messages before it find
  // no pointer and return FALSE.
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<Dialog*>(lp);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, DWLP_USER, lp);
  } else {
    self = reinterpret_cast<Dialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
  }
  if (!self) return FALSE;
  const INT_PTR r = self->Proc(msg, wp, lp);
  // After WM_NCDESTROY the window is gone, so the link is cleared and the object leaves the
  // modeless list; the object itself is not deleted.
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
    if (App* app = App::Current()) app->RemoveModeless(self);
  }
  return r;
}

INT_PTR Dialog::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) return OnInitDialog();
  LRESULT result = 0;
  // Returning FALSE lets the default dialog processing handle the message.
  if (!OnMessage(msg, wp, lp, &result)) return FALSE;
  switch (msg) {
    // Messages whose result is the dialog procedure's return value itself.
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
      return static_cast<INT_PTR>(result);
    default:
      ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
      return TRUE;
  }
}

App::App() : instance_(::GetModuleHandleW(nullptr)) {
  // Only the most recently built App is current; a destroyed App clears current_ only while it is
  // still the one set.
  current_ = this;
}
App::~App() {
  if (current_ == this) current_ = nullptr;
}

// Fills the first empty slot; when none is empty, the dialog is not added and gets no keyboard
// routing.
void App::AddModeless(Dialog* d) {
  for (Dialog*& slot : modeless_) {
    if (!slot) {
      slot = d;
      return;
    }
  }
}

// Clears every slot holding d, so a duplicate registration is removed as well.
void App::RemoveModeless(Dialog* d) {
  for (Dialog*& slot : modeless_) {
    if (slot == d) slot = nullptr;
  }
}

bool App::RouteToModeless(MSG* msg) {
  for (Dialog* d : modeless_) {
    if (!d || !d->hwnd()) continue;
    if (d->PreTranslateMessage(msg)) return true;
    if (::IsDialogMessageW(d->hwnd(), msg)) return true;
  }
  return false;
}

}  // namespace qz::winfx
