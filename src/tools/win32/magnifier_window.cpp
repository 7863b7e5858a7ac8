/*
 * Drives the magnifier window from Windows messages: visibility changes start or stop the two
 * timers through MagnifierModel, timer ticks ask the model whether to repaint, and each paint runs
 * MagnifierFrame's list onto the window and a capture bitmap made once at dialog start. Toggles
 * from other threads arrive as a posted private message.
 */
#include "tools/win32/magnifier_window.h"

#include "tools/win32/gdi_painter.h"
#include "winfx/gdi.h"
#include "winfx/handles.h"
#include "tools/win32/topmost.h"

namespace qz::tools {
namespace {

constexpr UINT kToggleRequest = WM_APP + 1;

}  // namespace

BOOL zoom_dlg::OnInitDialog() {
  {
    winfx::BorrowedDc dc(hwnd());
    if (dc.get()) {
      // One fixed 2048 x 2048 bitmap serves the whole life of the dialog; when it cannot be made,
      // paints do nothing.
      capture_buffer_.Reset(
          ::CreateCompatibleBitmap(dc.get(), kCaptureBufferSize.width, kCaptureBufferSize.height));
    }
  }
  ::SetWindowTextW(hwnd(), MagnifierCaption(kZoomFactor).c_str());
  KeepAboveOtherWindows(hwnd());
  // No timers yet: they start when the window first shows.
  VisibilityChanged(::IsWindowVisible(hwnd()) != FALSE);
  return TRUE;
}

void zoom_dlg::Toggle() {
  ::ShowWindow(hwnd(), ::IsWindowVisible(hwnd()) ? SW_HIDE : SW_SHOWNORMAL);
}

void zoom_dlg::RequestToggle() {
  if (hwnd()) ::PostMessageW(hwnd(), kToggleRequest, 0, 0);
}

void zoom_dlg::VisibilityChanged(bool shown) {
  switch (model_.SetShown(shown)) {
    case TimerChange::kStart:
      ::SetTimer(hwnd(), kFrameTimer.id, kFrameTimer.period_ms, nullptr);
      ::SetTimer(hwnd(), kActivityTimer.id, kActivityTimer.period_ms, nullptr);
      break;
    case TimerChange::kStop:
      ::KillTimer(hwnd(), kFrameTimer.id);
      ::KillTimer(hwnd(), kActivityTimer.id);
      break;
    case TimerChange::kNone:
      break;
  }
}

bool zoom_dlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (msg) {
    case kToggleRequest:
      Toggle();
      *result = 0;
      return true;
    case WM_WINDOWPOSCHANGED: {
      // Every way of showing or hiding the window passes here, whoever calls ShowWindow.
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      // SetShown ignores repeats, so a flag seen twice does not restart the timers.
      if (pos->flags & SWP_SHOWWINDOW) VisibilityChanged(true);
      if (pos->flags & SWP_HIDEWINDOW) VisibilityChanged(false);
      // Returns false so the dialog's default handling still runs.
      return false;
    }
    case WM_SIZING:
      model_.Sizing();
      return false;
    case WM_TIMER:
      if (wp != static_cast<WPARAM>(kFrameTimer.id) &&
          wp != static_cast<WPARAM>(kActivityTimer.id)) {
        return false;
      }
      OnTimer(wp);
      *result = 0;
      return true;
    case WM_PAINT:
      OnPaint();
      *result = 0;
      return true;
    case WM_CLOSE:
      ::ShowWindow(hwnd(), SW_HIDE);
      *result = 0;
      return true;
    default:
      return Dialog::OnMessage(msg, wp, lp, result);
  }
}

void zoom_dlg::OnTimer(UINT_PTR id) {
  POINT p{};
  ::GetCursorPos(&p);
  const bool over_self = ::WindowFromPoint(p) == hwnd();
  // Without a hook pointer the activity reads as false, so only the frame timer refreshes.
  const bool activity = input_activity_ && input_activity_->load(std::memory_order_relaxed);
  if (model_.Tick(static_cast<int>(id), over_self, activity)) {
    ::InvalidateRect(hwnd(), nullptr, FALSE);
    // The flag is cleared only when a refresh was ordered, so activity seen during the sizing
    // countdown or with the pointer over the window still counts on a later tick.
    if (input_activity_) input_activity_->store(false, std::memory_order_relaxed);
  }
}

void zoom_dlg::OnPaint() {
  winfx::PaintScope paint(hwnd());
  // Without the capture bitmap or a paint DC nothing is drawn and the window keeps its old pixels.
  if (!capture_buffer_ || !paint.dc()) return;
  POINT p{};
  ::GetCursorPos(&p);
  RECT client{};
  ::GetClientRect(hwnd(), &client);
  // The desktop spans all monitors and starts at negative coordinates when a monitor lies left of
  // or above the primary one.
  const Rect screen = Rect::FromSize(
      {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN)},
      {::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)});

  winfx::UniqueMemoryDc buffer_dc(::CreateCompatibleDC(paint.dc()));
  if (!buffer_dc) return;
  // The capture bitmap must be selected into the memory DC to serve as the capture surface;
  // GdiResources stays empty since the frame names no images or fonts.
  winfx::Selection buffer(buffer_dc.get(), capture_buffer_.get());
  if (!buffer.ok()) return;

  GdiSurfaces surfaces;
  surfaces.Set(Surface::kWindow, paint.dc());
  surfaces.Set(Surface::kCaptureBuffer, buffer_dc.get());
  ExecuteDisplayList(
      MagnifierFrame({client.right - client.left, client.bottom - client.top}, {p.x, p.y}, screen),
      surfaces, GdiResources{});
}

}  // namespace qz::tools
