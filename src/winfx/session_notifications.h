// WM_WTSSESSION_CHANGE for a window while this object lives (WTSRegisterSessionNotification,
// for the window's own session). wtsapi32.dll is not one of the DLLs the system always maps
// from its own folder, so it is loaded from there explicitly, never from the program's folder.
#pragma once

#include <windows.h>

#include "winfx/handles.h"

namespace qz::winfx {

class SessionNotifications {
 public:
  explicit SessionNotifications(HWND window);
  ~SessionNotifications();
  SessionNotifications(const SessionNotifications&) = delete;
  SessionNotifications& operator=(const SessionNotifications&) = delete;

  bool registered() const { return registered_; }

 private:
  HWND window_;
  UniqueLibrary library_;
  bool registered_ = false;
};

}  // namespace qz::winfx
