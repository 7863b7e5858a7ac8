// The system's word that the session is back after something that can cost a program its hooks
// or its raw input without a word: a resume from sleep, an unlocked session
// (WM_WTSSESSION_CHANGE, registered for the window's own session while this object lives) and a
// changed display. wtsapi32.dll is not one of the DLLs the system always maps from its own
// folder, so it is loaded from there explicitly, never from the program's folder.
#pragma once

#include <windows.h>

#include <functional>

#include "winfx/handles.h"

namespace qz::winfx {

class SessionNotifications {
 public:
  // `on_back` runs on the window's thread after each of those notices.
  SessionNotifications(HWND window, std::function<void()> on_back);
  ~SessionNotifications();
  SessionNotifications(const SessionNotifications&) = delete;
  SessionNotifications& operator=(const SessionNotifications&) = delete;

  bool registered() const { return registered_; }

  // Calls `on_back` when the message is one of those notices, and says whether it was (it goes
  // on to the default processing all the same).
  bool OnMessage(UINT msg, WPARAM wp);

 private:
  HWND window_;
  std::function<void()> on_back_;
  UniqueLibrary library_;
  bool registered_ = false;
};

}  // namespace qz::winfx
