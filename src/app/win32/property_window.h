// The property window: the program's one top-level window. It composes the parts of the running
// program (the tray, the instance waiters, the engine host, the device link, the view and the
// tool windows), starts them in their order and routes the window's messages to them.
#pragma once

#include <windows.h>

#include <memory>

#include "app/win32/instance_waiters.h"
#include "app/win32/profile_host.h"
#include "app/win32/tray.h"
#include "app/win32/window_showing.h"
#include "device/win32/device_link.h"
#include "engine/win32/engine_host.h"
#include "tools/win32/tool_windows.h"
#include "ui/win32/property_view.h"
#include "winfx/dialog.h"
#include "winfx/handles.h"
#include "winfx/session_notifications.h"

namespace qz {

class CVelkor_TiltDlg : public winfx::Dialog {
 public:
  CVelkor_TiltDlg();
  ~CVelkor_TiltDlg() override;

  // The exit sequence: hooks removed, ExitRequested set, WM_CLOSE posted. Any thread.
  void RequestExit();

  bool PreTranslateMessage(MSG* msg) override;

  // Ends the waiter threads; called by startup after the modal run, before it closes the
  // instance events the waiters wait on.
  void StopWaiters();

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnOK() override {}
  void OnCancel() override;

 private:
  void OnDestroy();
  // The settings for all applications from the registry, into the applied set and the view.
  void LoadAllApplications();
  void OnEngineRequest(WPARAM request, LPARAM direction);

  winfx::UniqueIcon app_icon_;

  std::unique_ptr<ui::win32::PropertyView> view_;
  std::unique_ptr<WindowShowing> showing_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<device::win32::DeviceLink> device_;
  std::unique_ptr<ProfileHost> profiles_;
  std::unique_ptr<engine::win32::EngineHost> engine_;
  std::unique_ptr<tools::ToolWindows> tools_;
  std::unique_ptr<winfx::SessionNotifications> session_;
  std::unique_ptr<InstanceWaiters> waiters_;
};

}  // namespace qz
