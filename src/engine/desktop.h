// Seams to the desktop's windows: what the engine asks about them and what it asks of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/geometry.h"

namespace qz {

// A window handle's value; 0 is no window.
using WindowId = std::uintptr_t;
inline constexpr WindowId kNoWindow = 0;

// Questions about the desktop's windows. None of them waits on the application that owns a
// window. A question about no window, or one that fails, gives the empty answer (kNoWindow,
// "", 0, false).
class WindowQueries {
 public:
  virtual ~WindowQueries() = default;
  virtual WindowId Foreground() = 0;
  virtual Point CursorPos() = 0;
  virtual WindowId WindowAt(Point screen) = 0;
  // The keyboard focus of the thread that owns `foreground`, as that thread's GUI state tells.
  virtual WindowId ThreadFocus(WindowId foreground) = 0;
  // The same, found by joining this thread's input state to that thread's for one look.
  virtual WindowId FocusByAttaching(WindowId foreground) = 0;
  virtual WindowId Parent(WindowId window) = 0;
  // At most 99 characters.
  virtual std::wstring ClassName(WindowId window) = 0;
  virtual std::uint32_t Style(WindowId window) = 0;
  virtual bool IsVisible(WindowId window) = 0;
  // Every descendant of `root` (children, their children, ...) until `visit` returns false.
  virtual void ForEachDescendant(WindowId root, const std::function<bool(WindowId)>& visit) = 0;
  virtual Point ToClient(WindowId window, Point screen) = 0;
  virtual Point ToScreen(WindowId window, Point client) = 0;
};

// Requests to windows, all asynchronous: a hung application never holds up the caller.
class WindowRequests {
 public:
  virtual ~WindowRequests() = default;
  virtual void Post(WindowId window, std::uint32_t message, std::uintptr_t wparam,
                    std::intptr_t lparam) = 0;
  virtual void ShowAsync(WindowId window, int show_command) = 0;
};

// Requests to the program's own windows. Each is posted to the property window's thread and
// done there; the caller never waits for it.
class UiRequests {
 public:
  virtual ~UiRequests() = default;
  virtual void ToggleMagnifier() = 0;
  virtual void ToggleQuickOffice() = 0;
  virtual void HidePropertyWindow() = 0;
  // Tray icon for a tilt step: left (d < 0) or right (d > 0), back to normal 200 ms after the
  // last step; d = 0 changes no icon but restarts that time.
  virtual void ShowTiltDirection(int direction) = 0;
};

// Starts a program, a shell folder or a URL (no owner window, no directory, shown normally).
// `verb` and `parameters` may be null. The result is not looked at.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual void Start(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters) = 0;
  // The system directory, without a trailing separator; empty when it cannot be told.
  virtual std::wstring SystemDirectory() = 0;
};

// Starts one of the system's own programs (calc.exe, cmd.exe, RUNDLL32.EXE …) by its full path
// in the system directory, never by its bare name, which the shell would first look for in the
// current directory. Starts nothing when the system directory cannot be told.
void StartSystemProgram(Launcher& launcher, const wchar_t* name, const wchar_t* parameters);

}  // namespace qz
