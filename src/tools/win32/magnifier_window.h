// The magnifier's window: hidden until the magnifier action shows it, hidden again by the next
// one or by its close box; it follows the pointer on two timers that run only while it shows.
#pragma once

#include <windows.h>

#include <atomic>

#include "tools/magnifier.h"
#include "program/resource.h"
#include "winfx/dialog.h"
#include "winfx/handles.h"

namespace qz::tools {

inline constexpr UINT kMagnifierTemplate = IDD_MAGNIFIER;

class zoom_dlg : public winfx::Dialog {
 public:
  // `input_activity` is set by the input-activity hook on key and mouse messages and cleared
  // here at each refresh; null where no such hook runs (then only the frame timer refreshes).
  zoom_dlg(HWND owner, std::atomic<bool>* input_activity)
      : Dialog(kMagnifierTemplate, owner), input_activity_(input_activity) {}

  // The magnifier action: hides the window when it is visible, else shows it normally. The
  // window's thread only.
  void Toggle();
  // The same from any thread: the window's thread runs it.
  void RequestToggle();

  const MagnifierModel& model() const { return model_; }

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
  // Enter and Esc reach a dialog as OK and Cancel; the window is never destroyed before exit.
  void OnOK() override { ::ShowWindow(hwnd(), SW_HIDE); }
  void OnCancel() override { ::ShowWindow(hwnd(), SW_HIDE); }

 private:
  void VisibilityChanged(bool shown);
  void OnTimer(UINT_PTR id);
  void OnPaint();

  MagnifierModel model_;
  std::atomic<bool>* input_activity_;
  winfx::UniqueBitmap capture_buffer_;
};

}  // namespace qz::tools
