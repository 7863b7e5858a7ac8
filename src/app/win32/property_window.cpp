#include "app/win32/property_window.h"

#include <string>

#include "app/process_state.h"
#include "app/waiters.h"
#include "app/win32/instance.h"
#include "device/power_level.h"
#include "program/resource.h"
#include "settings/win32/language_file.h"
#include "settings/win32/registry_key.h"
#include "ui/win32/property_view.h"

namespace qz {
namespace {

constexpr UINT kTrayCallback = WM_USER + 100;  // 1124
constexpr UINT kTrayIconId = 1219;
constexpr UINT kCloseRequestMessage = 12202;
constexpr UINT kDeviceReportMessage = 12180;
constexpr WPARAM kDeviceSlots = 20;
constexpr UINT kEngineRequestMessage = WM_APP + 1;  // the engine's requests to this thread
constexpr UINT_PTR kMenuTimer = 2;
constexpr UINT_PTR kActivateTimer = 104;
constexpr UINT_PTR kTrayFeedbackTimer = 105;
constexpr UINT_PTR kStartHiddenTimer = 107;

std::atomic<HWND> g_hwnd{nullptr};

// Waits for `event` or the private stop event.
WaitResult WaitForRequest(HANDLE event, HANDLE stop) {
  if (!event || !stop) return WaitResult::kFailed;
  HANDLE handles[2] = {stop, event};
  switch (::WaitForMultipleObjects(2, handles, FALSE, INFINITE)) {
    case WAIT_OBJECT_0 + 1:
      return WaitResult::kSignalled;
    case WAIT_OBJECT_0:
      return WaitResult::kStopped;
    default:
      return WaitResult::kFailed;
  }
}

}  // namespace

CVelkor_TiltDlg::CVelkor_TiltDlg()
    : Dialog(IDD_PROPERTY, nullptr),
      app_icon_(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 0, 0,
                                                LR_DEFAULTSIZE))) {}

CVelkor_TiltDlg::~CVelkor_TiltDlg() {
  StopWaiters();
  g_hwnd = nullptr;
}

BOOL CVelkor_TiltDlg::OnInitDialog() {
  HWND hwnd = this->hwnd();
  // The about box on the system menu.
  if (HMENU sys = ::GetSystemMenu(hwnd, FALSE)) {
    wchar_t about[256] = {};
    if (::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX, about, 256) > 0) {
      ::AppendMenuW(sys, MF_SEPARATOR, 0, nullptr);
      ::AppendMenuW(sys, MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  // The application icon, big and small.
  ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(app_icon_.get()));
  ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(app_icon_.get()));
  view_ = std::make_unique<ui::win32::PropertyView>(hwnd, AppliedAssignments());

  // Texts, button captions, the tray menu and the tilt event.
  LoadLanguage();
  // The number font and the mouse picture.
  view_->LoadPicture();
  // The workers' events.
  switch_event_ = CreateResetEvent(L"Local\\GSWWaitEvent");
  button_event_ = CreateResetEvent(L"Local\\DUrurWaitEvent");
  // The handle, for the workers and the hook.
  g_hwnd = hwnd;
  // The tray icon table.
  HINSTANCE inst = ::GetModuleHandleW(nullptr);
  const int tray_ids[3] = {IDI_TRAY_NORMAL, IDI_TRAY_LEFT, IDI_TRAY_RIGHT};
  for (int i = 0; i < 3; ++i) {
    tray_icons_[i].Reset(static_cast<HICON>(
        ::LoadImageW(inst, MAKEINTRESOURCEW(tray_ids[i]), IMAGE_ICON, 24, 24, 0)));
  }
  // The settings: the applied set from the registry, and the window's copy of it.
  AppliedAssignments().Clear();
  {
    RegistrySettingsKey key;
    AssignmentSet loaded_copy;
    LoadSettings(key, AppliedAssignments(), loaded_copy);
  }
  view_->AdoptLoadedSettings();
  // The tray icon, added again whenever the notification area restarts.
  taskbar_created_msg_ = ::RegisterWindowMessageW(L"TaskbarCreated");
  AddTrayIcon(0);
  // The start timers.
  ::SetTimer(hwnd, kActivateTimer, 2000, nullptr);
  ::SetTimer(hwnd, kStartHiddenTimer, 200, nullptr);
  // The slot lists.
  view_->FillSlotLists(ProcessTexts().catalogue_names);
  // The Quick Office popup and the magnifier, hidden.
  tools_ = std::make_unique<tools::ToolWindows>(hwnd, nullptr);
  tools_->Create();
  // The mouse hook; a failure leaves the buttons their system functions.
  engine_ = std::make_unique<engine::win32::EngineHost>(hwnd, kEngineRequestMessage,
                                                        AppliedAssignments());
  engine_->InstallHooks();
  device_ = std::make_unique<DeviceLink>(AppliedAssignments());
  device_->lib.set_notify_window(device::win32::ToWindowHandle(hwnd));
  // The hidden wheel-scroll controls.
  view_->InitScrollLines();
  // The workers, in this order.
  engine_->StartTiltWorker();
  engine_->StartRawInputMonitor();
  engine_->StartButtonWorker();
  StartWaiters();
  engine_->StartWindowSwitchWorker();
  // Caption, layout and size (0 x 0 when starting hidden); the reference rectangle.
  ::SetWindowTextW(hwnd, kWindowCaption);
  reference_rect_ = view_->Layout(Flags().hide_at_start.load() != 0);
  // Discard edits, select the applied entries.
  view_->SyncCombosFromApplied();
  return TRUE;
}

void CVelkor_TiltDlg::StartWaiters() {
  stop_event_.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE stop = stop_event_.get();
  exit_waiter_ = std::thread([this, stop] {
    HANDLE event = InstanceEvent();
    RunExitWaiter([&] { return WaitForRequest(event, stop); }, Flags().exit_requested,
                  [this] { RequestExit(); });
  });
  open_waiter_ = std::thread([this, stop] {
    HANDLE event = OpenEvent();
    RunOpenWaiter([&] { return WaitForRequest(event, stop); }, Flags().exit_requested,
                  [this] { ShowForSecondStart(); });
  });
}

void CVelkor_TiltDlg::LoadLanguage() {
  const WindowTexts texts = LoadLanguageFile(ProcessTexts());
  ApplyButtonCaptions(hwnd(), texts);
  tray_menu_.Reset(::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAYMENU)));
  if (HMENU popup = tray_menu_ ? ::GetSubMenu(tray_menu_.get(), 0) : nullptr) {
    ApplyTrayMenuTexts(popup, texts);
  }
  tilt_event_ = CreateResetEvent(L"Local\\DuduVez24AWaitEventtouch");
}

int CVelkor_TiltDlg::AddTrayIcon(int index) {
  tray_ = {};
  tray_.cbSize = sizeof(NOTIFYICONDATAW);
  tray_.hWnd = hwnd();
  tray_.uID = kTrayIconId;
  tray_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  tray_.uCallbackMessage = kTrayCallback;
  tray_.hIcon = tray_icons_[index].get();
  ::lstrcpynW(tray_.szTip, kWindowCaption, ARRAYSIZE(tray_.szTip));
  tray_added_ = ::Shell_NotifyIconW(NIM_ADD, &tray_) != FALSE;
  return 0;
}

int CVelkor_TiltDlg::SetTrayIcon(int index) {
  if (index < 0 || index > 2) return 0;
  tray_.hIcon = tray_icons_[index].get();
  ::Shell_NotifyIconW(NIM_MODIFY, &tray_);
  return 0;
}

void CVelkor_TiltDlg::OnTrayNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  if (wp != kTrayIconId) return;
  switch (static_cast<UINT>(lp)) {
    case WM_LBUTTONUP:
      if (!double_click_handled_) ::SetTimer(hwnd(), kMenuTimer, 500, nullptr);
      double_click_handled_ = 0;
      break;
    case WM_LBUTTONDBLCLK:
      ShowFromTray();
      double_click_handled_ = 1;
      ::KillTimer(hwnd(), kMenuTimer);
      *result = 1;
      break;
    case WM_RBUTTONUP:
      ::SetTimer(hwnd(), kMenuTimer, 10, nullptr);
      break;
    default:
      break;
  }
}

void CVelkor_TiltDlg::ShowTrayMenu() {
  ::KillTimer(hwnd(), kMenuTimer);
  POINT pt;
  ::GetCursorPos(&pt);
  // Without this the menu stays open when the user clicks elsewhere.
  ::SetForegroundWindow(hwnd());
  if (HMENU popup = tray_menu_ ? ::GetSubMenu(tray_menu_.get(), 0) : nullptr) {
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd(), nullptr);
  }
}

void CVelkor_TiltDlg::RestoreReferenceSize() {
  const int w = reference_rect_.right - reference_rect_.left + 1;
  const int h = reference_rect_.bottom - reference_rect_.top + 1;
  ::SetWindowPos(hwnd(), nullptr, (::GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                 (::GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CVelkor_TiltDlg::EnsureShowableSize() {
  // A "/hide" start is 0 x 0 until timer 107 hides it; opened before that, it must not stay so.
  RECT r{};
  if (::GetWindowRect(hwnd(), &r) && (r.right <= r.left || r.bottom <= r.top)) {
    RestoreReferenceSize();
  }
}

void CVelkor_TiltDlg::ShowFromTray() {
  Flags().hide_at_start = 0;
  EnsureShowableSize();
  ::ShowWindow(hwnd(), SW_SHOWNA);
  ::BringWindowToTop(hwnd());
  ::SetForegroundWindow(hwnd());
  ::SetFocus(Item(IDC_OK));
}

void CVelkor_TiltDlg::ShowForSecondStart() {
  HWND h = hwnd();
  Flags().hide_at_start = 0;  // a request during a "/hide" start-up: timer 107 must not hide it
  EnsureShowableSize();
  ::Sleep(100);
  ::ShowWindow(h, SW_SHOWNORMAL);
  ::Sleep(100);
  ::SetForegroundWindow(h);
  ::Sleep(100);
  ::BringWindowToTop(h);
  ::Sleep(100);
}

void CVelkor_TiltDlg::OnTimer(UINT_PTR id) {
  HWND h = hwnd();
  switch (id) {
    case kStartHiddenTimer:
      if (!::IsWindowVisible(h)) return;
      if (Flags().hide_at_start.load()) {
        ::ShowWindow(h, SW_HIDE);
        RestoreReferenceSize();
      } else {
        ::SetForegroundWindow(h);
        ::SetFocus(Item(IDC_OK));
      }
      ::KillTimer(h, kStartHiddenTimer);
      break;
    case kActivateTimer:
      // Hidden ("/hide"), there is nothing to do until the window is first shown. Rather than
      // waking the program every 2 s until then, the timer stops, and the showing starts it
      // again for the moment its next tick would have come (WM_WINDOWPOSCHANGED).
      ::KillTimer(h, kActivateTimer);
      if (::IsWindowVisible(h)) {
        ::ShowWindow(h, SW_SHOWNORMAL);
      } else {
        activate_after_show_ = true;
        activate_stopped_at_ = ::GetTickCount();
      }
      break;
    case kMenuTimer:
      ShowTrayMenu();
      break;
    case kTrayFeedbackTimer:
      SetTrayIcon(0);
      ::KillTimer(h, kTrayFeedbackTimer);
      break;
    default:
      break;
  }
}

void CVelkor_TiltDlg::RequestExit() {
  if (engine_) engine_->RemoveHooks();
  Flags().exit_requested = 1;
  if (HWND h = g_hwnd.load()) ::PostMessageW(h, WM_CLOSE, 0, 0);
}

void CVelkor_TiltDlg::OnCancel() {
  if (!Flags().exit_requested.load()) return;
  // An exit request can arrive while the tray menu is open: its loop must end too.
  ::EndMenu();
  EndDialog(IDCANCEL);
}

void CVelkor_TiltDlg::OnEngineRequest(WPARAM request, LPARAM direction) {
  using engine::win32::UiRequest;
  switch (static_cast<UiRequest>(request)) {
    case UiRequest::kToggleMagnifier:
      if (tools_) tools_->ToggleMagnifier();
      break;
    case UiRequest::kToggleQuickOffice:
      if (tools_) tools_->ShowQuickOffice();
      break;
    case UiRequest::kHidePropertyWindow:
      ::ShowWindow(hwnd(), SW_HIDE);
      break;
    case UiRequest::kTiltDirection:
      if (direction < 0) SetTrayIcon(1);
      if (direction > 0) SetTrayIcon(2);
      ::SetTimer(hwnd(), kTrayFeedbackTimer, 200, nullptr);
      break;
  }
}

void CVelkor_TiltDlg::OnPowerStep(int step) {
  if (!device_) return;
  if (auto text = device::step_power_level(device_->lib, step)) {
    ::SetDlgItemTextW(hwnd(), IDC_POWER, text->c_str());
  }
}

void CVelkor_TiltDlg::OnDestroy() {
  // Nothing the engine pressed stays down once the program is gone.
  if (engine_) engine_->Stop();
  if (tray_added_) {
    ::Shell_NotifyIconW(NIM_DELETE, &tray_);
    tray_added_ = false;
  }
  g_hwnd = nullptr;
}

void CVelkor_TiltDlg::StopWaiters() {
  if (stop_event_) ::SetEvent(stop_event_.get());
  if (exit_waiter_.joinable()) exit_waiter_.join();
  if (open_waiter_.joinable()) open_waiter_.join();
}

bool CVelkor_TiltDlg::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd == hwnd() && msg->hwnd != nullptr) {
    if (msg->message == kCloseRequestMessage) ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
    // A report of the mouse's own reader; another process can post this message too, so the
    // slot is checked and only a report the reader queued is taken.
    if (msg->message == kDeviceReportMessage && msg->wParam < kDeviceSlots && device_ && engine_) {
      device::InputEvent event;
      if (device_->lib.take_input_event(static_cast<int>(msg->wParam), &event)) {
        engine_->OnDeviceReport(event.kind, event.value);
      }
    }
  }
  // Enter is the dialog's OK, which does nothing; it never clicks the OK button. An open
  // drop-down list still takes it, to close with the entry the user picked.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
      (msg->hwnd == hwnd() || ::IsChild(hwnd(), msg->hwnd))) {
    HWND focus = ::GetFocus();
    HWND combo = focus && ::GetParent(focus) != hwnd() ? ::GetParent(focus) : focus;
    if (combo && ::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) return false;
    return true;
  }
  return false;
}

bool CVelkor_TiltDlg::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case ID_TRAY_PROPERTY:
      ShowFromTray();
      return true;
    case ID_TRAY_EXIT:
      RequestExit();
      return true;
    case IDC_LP_PLUS:
      OnPowerStep(device::kPowerUp);
      return true;
    case IDC_LP_MINUS:
      OnPowerStep(device::kPowerDown);
      return true;
    default:
      break;
  }
  if (auto action = view_->OnCommand(id, code)) {
    if (*action == ui::WindowAction::kHide) ::ShowWindow(hwnd(), SW_HIDE);
    return true;
  }
  return Dialog::OnCommand(id, code, control);
}

bool CVelkor_TiltDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (msg == kEngineRequestMessage) {
    OnEngineRequest(wp, lp);
    *result = 0;
    return true;
  }
  if (msg == kTrayCallback) {
    OnTrayNotify(wp, lp, result);
    return true;
  }
  if (taskbar_created_msg_ != 0 && msg == taskbar_created_msg_) {
    // The notification area was (re)started: the icon must be added again.
    AddTrayIcon(0);
    *result = 0;
    return true;
  }
  switch (msg) {
    case WM_TIMER:
      OnTimer(wp);
      return false;  // then the default processing
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == IDM_ABOUTBOX) {
        winfx::Dialog about(IDD_ABOUTBOX, hwnd());
        about.DoModal();
        *result = 0;
        return true;
      }
      return false;
    case WM_CLOSE:
      if (view_->OnClose(Flags().exit_requested.load() != 0) == ui::WindowAction::kLetClose) {
        return false;  // the default close processing cancels, which ends the dialog
      }
      ::ShowWindow(hwnd(), SW_HIDE);
      *result = 0;
      return true;
    case WM_PAINT:
      view_->OnPaint(app_icon_.get());
      *result = 0;
      return true;
    case WM_ERASEBKGND:
      if (::IsIconic(hwnd())) return false;
      *result = 1;  // the picture covers the whole client area
      return true;
    case WM_WINDOWPOSCHANGED:
      if (activate_after_show_ &&
          (reinterpret_cast<const WINDOWPOS*>(lp)->flags & SWP_SHOWWINDOW) != 0) {
        activate_after_show_ = false;
        const DWORD since_tick = (::GetTickCount() - activate_stopped_at_) % 2000;
        ::SetTimer(hwnd(), kActivateTimer, 2000 - since_tick, nullptr);
      }
      return Dialog::OnMessage(msg, wp, lp, result);
    case WM_DESTROY:
      OnDestroy();
      return false;
    case WM_QUERYDRAGICON:
      *result = reinterpret_cast<LRESULT>(app_icon_.get());
      return true;
    default:
      return Dialog::OnMessage(msg, wp, lp, result);
  }
}

}  // namespace qz
