// The property window: the program's one top-level window. It composes the parts of the running
// program (the tray, the instance waiter, the engine host, the device link, the view and the
// tool windows), starts them in their order and routes the window's messages to them.
#pragma once

#include <windows.h>

#include <memory>

#include "app/win32/profile_host.h"
#include "app/win32/tray.h"
#include "app/win32/window_showing.h"
#include "device/win32/device_link.h"
#include "engine/win32/engine_host.h"
#include "tools/win32/tool_windows.h"
#include "ui/win32/property_view.h"
#include "winfx/dialog.h"
#include "winfx/event_waiter.h"
#include "winfx/handles.h"
#include "winfx/session_notifications.h"

namespace qz {

class CVelkor_TiltDlg : public winfx::Dialog, private UiRequests {
 public:
  CVelkor_TiltDlg();

  // The exit sequence: hooks removed, ExitRequested set, WM_CLOSE posted. Any thread.
  void RequestExit();

  bool PreTranslateMessage(MSG* msg) override;

  // Ends the instance waiter; called by startup after the modal run, before it closes the
  // instance events the waiter waits on.
  void StopWaiters() { waiters_.reset(); }

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnOK() override {}
  void OnCancel() override;

 private:
  // The engine's requests, on the window's thread (one can still be queued after the tray has
  // gone with the window).
  void ToggleMagnifier() override { tools_->ToggleMagnifier(); }
  void ToggleQuickOffice() override { tools_->ShowQuickOffice(); }
  void HidePropertyWindow() override { ::ShowWindow(hwnd(), SW_HIDE); }
  void ShowTiltDirection(int direction) override {
    if (tray_) tray_->ShowTiltFeedback(direction);
  }

  void OnDestroy();

  winfx::UniqueIcon app_icon_;

  std::unique_ptr<ui::win32::PropertyView> view_;
  std::unique_ptr<WindowShowing> showing_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<device::win32::DeviceLink> device_;
  std::unique_ptr<ProfileHost> profiles_;
  std::unique_ptr<engine::win32::EngineHost> engine_;
  std::unique_ptr<tools::ToolWindows> tools_;
  std::unique_ptr<winfx::SessionNotifications> session_;
  std::unique_ptr<winfx::EventWaiter> waiters_;  // last, so that it ends before what it calls
};

}  // namespace qz
