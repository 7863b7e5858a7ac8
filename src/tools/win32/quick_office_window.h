// The Quick Office strip's window: a hidden borderless popup shown at the pointer on demand.
#pragma once

#include <windows.h>

#include "tools/quick_office.h"
#include "program/resource.h"
#include "winfx/dialog.h"
#include "winfx/handles.h"

namespace qz::tools {

inline constexpr UINT kQuickOfficeTemplate = IDD_QUICKOFFICE;
inline constexpr UINT kNormalStripIcon = IDI_QO_STRIP;
inline constexpr UINT kHotStripIcon = IDI_QO_STRIP_HOT;

class mangf : public winfx::Dialog {
 public:
  explicit mangf(HWND owner) : Dialog(kQuickOfficeTemplate, owner) {}

  // The toggle of the Quick Office action: moves the strip to the pointer, then shows it and
  // holds the pointer inside it, or hides it and frees the pointer. The window's thread only.
  void ShowQuickOffice();
  // The same from any thread: the window's thread runs it.
  void RequestShowQuickOffice();

  const QuickOfficeModel& model() const { return model_; }

  // Esc closes the strip.
  bool PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
  // Enter and Esc reach a dialog as OK and Cancel; the strip is never destroyed before exit.
  void OnOK() override { HideAndRelease(); }
  void OnCancel() override { HideAndRelease(); }

 private:
  void HideAndRelease();
  // Holds the pointer in the shown strip. Also on each activation, and while the strip is in
  // front it keeps checking: the system drops the confinement when the foreground moves (under
  // Wine, to any other thread, also after the strip's own activation; on Windows, at a desktop
  // switch).
  void Confine();
  void KeepConfined();
  // Frees the pointer if the strip holds it: on every hide, deactivation and destroy, so that
  // no confinement outlives the strip on the screen (exit, Win+M, the owner minimised).
  void Release();
  void OnPaint();
  void OnLeftButtonDown();

  QuickOfficeModel model_;
  winfx::UniqueFont name_font_;
  winfx::UniqueIcon normal_strip_;
  winfx::UniqueIcon hot_strip_;
  winfx::UniqueBitmap canvas_;
  winfx::UniqueBitmap highlight_canvas_;
  Dpi dpi_;
  bool confined_ = false;  // the strip set the pointer's confinement
};

}  // namespace qz::tools
