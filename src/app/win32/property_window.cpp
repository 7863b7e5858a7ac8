#include "app/win32/property_window.h"

#include "app/process_state.h"
#include "app/win32/instance.h"
#include "program/resource.h"
#include "settings/win32/language_file.h"

namespace qz {
namespace {

constexpr UINT kCloseRequestMessage = 12202;

}  // namespace

CVelkor_TiltDlg::CVelkor_TiltDlg()
    : Dialog(IDD_PROPERTY, nullptr),
      app_icon_(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 0, 0,
                                                LR_DEFAULTSIZE))) {}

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
  // Texts, button captions and the tray menu; the number font and the mouse picture.
  view_->LoadTexts(tray_->Menu());
  view_->LoadPicture();
  // The settings: the applied set from the registry, and the window's copy of it.
  AppliedAssignments().Clear();
  view_->LoadStoredSettings();
  // The programs' profiles: the set in force follows the program in front from here on. After
  // another copy's "/import" all settings are taken again.
  profiles_ = std::make_unique<ProfileHost>(AppliedAssignments(), InForceAssignments(), [this] {
    view_->LoadStoredSettings();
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
  // The mouse hook; a failure leaves the buttons their system functions. After a sleep, a locked
  // session or a change of display the hook and the raw input are looked at again.
  engine_ = std::make_unique<engine::win32::EngineHost>(hwnd, InForceAssignments(),
                                                        static_cast<UiRequests&>(*this));
  engine_->SetMouseActivityListener(&profiles_->watch());
  engine_->InstallHooks();
  session_ = std::make_unique<winfx::SessionNotifications>(hwnd, [this] { engine_->Recheck(); });
  device_ = std::make_unique<device::win32::DeviceLink>(
      hwnd, AppliedAssignments(),
      [this](const device::InputEvent& e) { engine_->OnDeviceReport(e.kind, e.value); });
  // The hidden wheel-scroll controls.
  view_->InitScrollLines();
  // The workers, in this order.
  engine_->StartTiltWorker();
  engine_->StartRawInputMonitor();
  engine_->StartButtonWorker();
  waiters_ =
      StartInstanceWaiter([this] { RequestExit(); }, [this] { showing_->ShowForSecondStart(); });
  engine_->StartWindowSwitchWorker();
  // Caption, layout and size (0 x 0 when starting hidden); the reference rectangle.
  ::SetWindowTextW(hwnd, kWindowCaption);
  showing_->SetReference(view_->Layout(Flags().hide_at_start.load() != 0));
  // Discard edits, select the applied entries.
  view_->SyncCombosFromApplied();
  return TRUE;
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

void CVelkor_TiltDlg::OnDestroy() {
  // Nothing the engine pressed stays down once the program is gone.
  if (engine_) engine_->Stop();
  tray_.reset();  // the icon leaves the notification area with the window
  session_.reset();
  if (profiles_) profiles_->Stop();
  if (showing_) showing_->Detach();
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
      showing_->ShowFromTray();
      return true;
    case ID_TRAY_EXIT:
      RequestExit();
      return true;
    case IDC_LP_PLUS:
    case IDC_LP_MINUS:
      if (auto text =
              device_->StepPowerLevel(id == IDC_LP_PLUS ? device::kPowerUp : device::kPowerDown)) {
        ::SetDlgItemTextW(hwnd(), IDC_POWER, text->c_str());
      }
      return true;
    default:
      break;
  }
  if (auto action = view_->OnCommand(id, code)) {
    profiles_->AllApplicationsChanged();  // an Apply, perhaps
    if (*action == ui::WindowAction::kHide) ::ShowWindow(hwnd(), SW_HIDE);
    return true;
  }
  return Dialog::OnCommand(id, code, control);
}

bool CVelkor_TiltDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  *result = 0;
  if (tray_) {
    if (auto handled = tray_->OnMessage(msg, wp, lp)) {
      *result = *handled;
      return msg != WM_TIMER;  // a timer goes on to the default processing
    }
  }
  if (device_ && device_->OnReportMessage(msg, wp)) return true;
  if (auto drawn = view_->OnDrawingMessage(msg, wp, lp, app_icon_.get())) {
    *result = *drawn;
    return true;
  }
  // These go on to the default processing.
  if (showing_ && showing_->OnMessage(msg, wp, lp)) return false;
  if (session_ && session_->OnMessage(msg, wp)) return false;
  switch (msg) {
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) != IDM_ABOUTBOX) return false;
      winfx::Dialog(IDD_ABOUTBOX, hwnd()).DoModal();
      return true;
    case WM_CLOSE:
      if (view_->OnClose(Flags().exit_requested.load() != 0) == ui::WindowAction::kLetClose) {
        return false;  // the default close processing cancels, which ends the dialog
      }
      ::ShowWindow(hwnd(), SW_HIDE);
      return true;
    case WM_DPICHANGED:
      // Moved to a monitor of another scale: laid out again there, in the suggested rectangle.
      if (showing_ && lp != 0) {
        showing_->SetReference(view_->OnDpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp)));
      }
      return true;
    case WM_DESTROY:
      OnDestroy();
      return false;
    default:
      return Dialog::OnMessage(msg, wp, lp, result);
  }
}

}  // namespace qz
