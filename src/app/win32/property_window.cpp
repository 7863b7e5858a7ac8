#include "app/win32/property_window.h"

#include "app/process_state.h"
#include "app/win32/instance.h"
#include "app/win32/profile_host.h"
#include "program/resource.h"
#include "settings/win32/language_file.h"
#include "settings/win32/registry_key.h"

namespace qz {
namespace {

constexpr UINT kCloseRequestMessage = 12202;
constexpr UINT kEngineRequestMessage = WM_APP + 1;  // the engine's requests to this thread

}  // namespace

CVelkor_TiltDlg::CVelkor_TiltDlg()
    : Dialog(IDD_PROPERTY, nullptr),
      app_icon_(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 0, 0,
                                                LR_DEFAULTSIZE))) {}

CVelkor_TiltDlg::~CVelkor_TiltDlg() {
  StopWaiters();
}

BOOL CVelkor_TiltDlg::OnInitDialog() {
  HWND hwnd = this->hwnd();
  winfx::AppendSystemMenuItem(hwnd, IDM_ABOUTBOX, IDS_ABOUTBOX);  // the about box
  // The application icon, big and small.
  ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(app_icon_.get()));
  ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(app_icon_.get()));
  view_ = std::make_unique<ui::win32::PropertyView>(
      hwnd, AppliedAssignments(), [this](const std::vector<ProgramProfile>& programs) {
        if (profiles_) profiles_->SetPrograms(programs);
      });
  tray_ = std::make_unique<Tray>(hwnd, kWindowCaption, [this] { showing_->ShowFromTray(); });
  // Texts, button captions and the tray menu.
  const WindowTexts texts = LoadLanguageFile(ProcessTexts());
  ApplyButtonCaptions(hwnd, texts);
  view_->SetProfileTexts(ProcessTexts());
  if (HMENU popup = tray_->Menu()) ApplyTrayMenuTexts(popup, texts);
  // The number font and the mouse picture.
  view_->LoadPicture();
  // The settings: the applied set from the registry, and the window's copy of it.
  AppliedAssignments().Clear();
  LoadAllApplications();
  // The programs' profiles: the set in force follows the program in front from here on. After
  // another copy's "/import" all settings are taken again.
  profiles_ = std::make_unique<ProfileHost>(AppliedAssignments(), InForceAssignments(), [this] {
    LoadAllApplications();
    view_->AdoptPrograms(profiles_->programs());
    view_->SyncCombosFromApplied();
  });
  view_->AdoptPrograms(profiles_->programs());
  tray_->SetIcon(0);
  // The start timers.
  showing_ = std::make_unique<WindowShowing>(hwnd, IDC_OK);
  // The slot lists.
  view_->FillSlotLists(ProcessTexts().catalogue_names);
  // The Quick Office popup and the magnifier, hidden.
  tools_ = std::make_unique<tools::ToolWindows>(hwnd, nullptr);
  tools_->Create();
  // The mouse hook; a failure leaves the buttons their system functions.
  engine_ = std::make_unique<engine::win32::EngineHost>(hwnd, kEngineRequestMessage,
                                                        InForceAssignments());
  engine_->SetMouseActivityListener(&profiles_->watch());
  engine_->InstallHooks();
  session_ = std::make_unique<winfx::SessionNotifications>(hwnd);
  device_ = std::make_unique<device::win32::DeviceLink>(hwnd, AppliedAssignments());
  // The hidden wheel-scroll controls.
  view_->InitScrollLines();
  // The workers, in this order.
  engine_->StartTiltWorker();
  engine_->StartRawInputMonitor();
  engine_->StartButtonWorker();
  waiters_ = std::make_unique<InstanceWaiters>(
      InstanceEvent(), OpenEvent(), [this] { RequestExit(); },
      [this] { showing_->ShowForSecondStart(); });
  engine_->StartWindowSwitchWorker();
  // Caption, layout and size (0 x 0 when starting hidden); the reference rectangle.
  ::SetWindowTextW(hwnd, kWindowCaption);
  showing_->SetReference(view_->Layout(Flags().hide_at_start.load() != 0));
  // Discard edits, select the applied entries.
  view_->SyncCombosFromApplied();
  return TRUE;
}

void CVelkor_TiltDlg::LoadAllApplications() {
  RegistrySettingsKey key;
  AssignmentSet loaded_copy;
  LoadSettings(key, AppliedAssignments(), loaded_copy);
  view_->AdoptLoadedSettings();
}

void CVelkor_TiltDlg::RequestExit() {
  if (engine_) engine_->RemoveHooks();
  Flags().exit_requested = 1;
  if (HWND h = showing_ ? showing_->window() : nullptr) ::PostMessageW(h, WM_CLOSE, 0, 0);
}

void CVelkor_TiltDlg::OnCancel() {
  if (!Flags().exit_requested.load()) return;
  // An exit request can arrive while the tray menu or a dialog of the window is open: their
  // loops must end too.
  ::EndMenu();
  winfx::EndOwnedDialogs(hwnd());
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
      if (tray_) tray_->ShowTiltFeedback(static_cast<long>(direction));
      break;
  }
}

void CVelkor_TiltDlg::OnDestroy() {
  // Nothing the engine pressed stays down once the program is gone.
  if (engine_) engine_->Stop();
  tray_.reset();  // the icon leaves the notification area with the window
  session_.reset();
  if (profiles_) profiles_->Stop();
  if (showing_) showing_->Detach();
}

void CVelkor_TiltDlg::StopWaiters() {
  if (waiters_) waiters_->Stop();
}

bool CVelkor_TiltDlg::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd == hwnd() && msg->hwnd != nullptr) {
    if (msg->message == kCloseRequestMessage) ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
  }
  // Enter is the dialog's OK, which does nothing; it never clicks the OK button.
  return winfx::IsEnterForDefaultButton(hwnd(), *msg);
}

bool CVelkor_TiltDlg::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case ID_TRAY_PROPERTY:
      if (showing_) showing_->ShowFromTray();
      return true;
    case ID_TRAY_EXIT:
      RequestExit();
      return true;
    case IDC_LP_PLUS:
    case IDC_LP_MINUS:
      if (auto text = device_ ? device_->StepPowerLevel(id == IDC_LP_PLUS ? device::kPowerUp
                                                                          : device::kPowerDown)
                              : std::nullopt) {
        ::SetDlgItemTextW(hwnd(), IDC_POWER, text->c_str());
      }
      return true;
    default:
      break;
  }
  if (auto action = view_->OnCommand(id, code)) {
    if (profiles_) profiles_->AllApplicationsChanged();  // an Apply, perhaps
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
  if (tray_) {
    if (auto handled = tray_->OnMessage(msg, wp, lp)) {
      *result = *handled;
      return msg != WM_TIMER;  // a timer goes on to the default processing
    }
  }
  if (device_ && device_->OnReportMessage(msg, wp, [this](const device::InputEvent& e) {
        if (engine_) engine_->OnDeviceReport(e.kind, e.value);
      })) {
    *result = 0;
    return true;
  }
  if (auto drawn = view_->OnDrawingMessage(msg, wp, lp, app_icon_.get())) {
    *result = *drawn;
    return true;
  }
  if (showing_ && showing_->OnMessage(msg, wp, lp)) return false;  // then the default processing
  if ((msg == WM_POWERBROADCAST && wp == PBT_APMRESUMEAUTOMATIC) ||
      (msg == WM_WTSSESSION_CHANGE && wp == WTS_SESSION_UNLOCK) || msg == WM_DISPLAYCHANGE) {
    // A sleep, a locked session or a change of display can cost the program its hook or its
    // raw input without a word.
    if (engine_) engine_->Recheck();
    return false;
  }
  switch (msg) {
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) != IDM_ABOUTBOX) return false;
      winfx::Dialog(IDD_ABOUTBOX, hwnd()).DoModal();
      *result = 0;
      return true;
    case WM_CLOSE:
      if (view_->OnClose(Flags().exit_requested.load() != 0) == ui::WindowAction::kLetClose) {
        return false;  // the default close processing cancels, which ends the dialog
      }
      ::ShowWindow(hwnd(), SW_HIDE);
      *result = 0;
      return true;
    case WM_DPICHANGED:
      // Moved to a monitor of another scale: laid out again there, in the suggested rectangle.
      if (showing_ && lp != 0) {
        showing_->SetReference(view_->OnDpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp)));
      }
      *result = 0;
      return true;
    case WM_DESTROY:
      OnDestroy();
      return false;
    default:
      return Dialog::OnMessage(msg, wp, lp, result);
  }
}

}  // namespace qz
