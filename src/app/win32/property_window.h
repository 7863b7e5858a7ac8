// The property window: the program's one top-level window and the hub of the process.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <thread>

#include "winfx/dialog.h"
#include "device/gmlib.h"
#include "device/win32/hid_win32.h"
#include "app/win32/profile_host.h"
#include "engine/win32/engine_host.h"
#include "tools/win32/tool_windows.h"
#include "settings/assignment.h"
#include "ui/win32/property_view.h"
#include "winfx/handles.h"

namespace qz {

class CVelkor_TiltDlg : public winfx::Dialog {
 public:
  CVelkor_TiltDlg();
  ~CVelkor_TiltDlg() override;

  // The exit sequence: hooks removed, ExitRequested set, WM_CLOSE posted. Any thread.
  void RequestExit();
  // Shows, raises and activates the window (tray double click, "Property").
  void ShowFromTray();
  // The open waiter's show sequence for a second start of the program.
  void ShowForSecondStart();
  // Switches the tray icon to table position 0 (normal), 1 (left) or 2 (right).
  int SetTrayIcon(int index);
  // The magnifier and the Quick Office popup (null before initialisation).
  tools::ToolWindows* Tools() { return tools_.get(); }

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
  int AddTrayIcon(int index);
  void OnTrayNotify(WPARAM wp, LPARAM lp, LRESULT* result);
  void ShowTrayMenu();
  void OnTimer(UINT_PTR id);
  void StartWaiters();
  // Centres the window on the primary screen at the reference rectangle's size.
  void RestoreReferenceSize();
  void EnsureShowableSize();
  void OnDestroy();
  void LoadLanguage();

  winfx::UniqueIcon app_icon_;
  winfx::UniqueIcon tray_icons_[3];
  winfx::UniqueMenu tray_menu_;
  NOTIFYICONDATAW tray_{};
  bool tray_added_ = false;
  int double_click_handled_ = 0;
  // Timer 104 found the window hidden and stopped at this tick count; the next showing starts it
  // again on the same 2-second beat.
  bool activate_after_show_ = false;
  DWORD activate_stopped_at_ = 0;
  RECT reference_rect_{};
  UINT taskbar_created_msg_ = 0;

  winfx::UniqueHandle switch_event_;  // "Local\GSWWaitEvent"
  winfx::UniqueHandle button_event_;  // "Local\DUrurWaitEvent"
  winfx::UniqueHandle tilt_event_;    // "Local\DuduVez24AWaitEventtouch"
  winfx::UniqueHandle stop_event_;    // private: ends the waiters at exit

  // The device link: nothing fills its table in normal operation; the hidden power buttons
  // and message 12180 reach it.
  struct DeviceLink {
    explicit DeviceLink(const AssignmentSet& applied) : lib(hid, clock, poster, applied) {}
    device::win32::Win32HidAccess hid;
    device::win32::Win32Clock clock;
    device::win32::Win32WindowPoster poster;
    device::gmlib lib;
  };
  void OnEngineRequest(WPARAM request, LPARAM direction);
  void OnPowerStep(int step);

  std::unique_ptr<ui::win32::PropertyView> view_;
  std::unique_ptr<DeviceLink> device_;
  std::unique_ptr<ProfileHost> profiles_;
  std::unique_ptr<engine::win32::EngineHost> engine_;
  std::unique_ptr<tools::ToolWindows> tools_;

  std::thread exit_waiter_;
  std::thread open_waiter_;
};

}  // namespace qz
