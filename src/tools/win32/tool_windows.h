// The two tool windows of the property window, the magnifier and the Quick Office strip:
// created hidden with it, shown and hidden on request, kept until the process ends.
#pragma once

#include <windows.h>

#include <atomic>

#include "tools/win32/magnifier_window.h"
#include "tools/win32/quick_office_window.h"

namespace qz::tools {

class ToolWindows {
 public:
  // `owner` is the property window; `input_activity` as for zoom_dlg (may be null).
  ToolWindows(HWND owner, std::atomic<bool>* input_activity)
      : magnifier_(owner, input_activity), quick_office_(owner) {}

  // Creates both windows, hidden, from their templates in the program's resources. On the
  // thread that owns the property window. False when either could not be created.
  bool Create();

  // The magnifier action (37) and the Quick Office action (38). Any thread: the windows'
  // own thread carries them out.
  void ToggleMagnifier() { magnifier_.RequestToggle(); }
  void ShowQuickOffice() { quick_office_.RequestShowQuickOffice(); }

  zoom_dlg& magnifier() { return magnifier_; }
  mangf& quick_office() { return quick_office_; }

 private:
  zoom_dlg magnifier_;
  mangf quick_office_;
};

}  // namespace qz::tools
