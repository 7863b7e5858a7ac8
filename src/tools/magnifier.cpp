/*
 * Computes magnifier frames as display lists and holds the rules for when the window repaints.
 * MagnifierGeometryFor sizes the captured screen area from the client size and pointer, and
 * MagnifierFrame turns it into capture, pointer, stretch and black-fill operations. MagnifierModel
 * tracks visibility and a resize countdown; SetShown runs on each show and hide to start or stop
 * the timers, and Tick decides per tick whether to repaint.
 */
#include "tools/magnifier.h"

#include <algorithm>

namespace qz::tools {

std::wstring MagnifierCaption(int zoom_factor) {
  return L"Magnifier (x" + std::to_wstring(zoom_factor) + L")  (ratio: Ctrl+scroll)";
}

MagnifierGeometry MagnifierGeometryFor(Size client, Point pointer) {
  // Example: client 300 x 200 and pointer (500, 400) give w 151 and h 101, source (425, 350) sized
  // 151 x 101, kept 151 x 101 and destination 302 x 202 at the origin.
  const int w = client.width / kZoomFactor + 1;
  const int h = client.height / kZoomFactor + 1;
  const Size kept{std::min(w, kCaptureBufferSize.width), std::min(h, kCaptureBufferSize.height)};
  return {Rect::FromSize({pointer.x - w / 2, pointer.y - h / 2}, {w, h}), kept,
          Rect::FromSize({0, 0}, {kZoomFactor * kept.width, kZoomFactor * kept.height})};
}

DisplayList MagnifierFrame(Size client, Point pointer, const Rect& screen) {
  const MagnifierGeometry g = MagnifierGeometryFor(client, pointer);
  const Rect kept_buffer = Rect::FromSize({0, 0}, g.kept);
  DisplayList list{FillOp{Surface::kCaptureBuffer, kept_buffer, kOpaqueBlack}};

  const Rect kept_screen = Rect::FromSize({g.source.left, g.source.top}, g.kept);
  // Parts of the source off the desktop are not captured; the capture lands at its own offset
  // inside the buffer, so a source starting at x -10 with the desktop at 0 captures into buffer x
  // 10.
  const Rect visible = Intersect(kept_screen, screen);
  if (!visible.Empty()) {
    list.push_back(CaptureScreenOp{Surface::kCaptureBuffer,
                                   visible,
                                   {visible.left - g.source.left, visible.top - g.source.top}});
  }
  list.push_back(PointerOp{Surface::kCaptureBuffer, {g.source.Width() / 2, g.source.Height() / 2}});
  list.push_back(CopyOp{Surface::kCaptureBuffer, Surface::kWindow, kept_buffer, g.destination});

  // Beyond twice the buffer's size the window would keep stale pixels.
  if (client.width > g.destination.right) {
    list.push_back(FillOp{
        Surface::kWindow, {g.destination.right, 0, client.width, client.height}, kOpaqueBlack});
  }
  if (client.height > g.destination.bottom) {
    list.push_back(FillOp{Surface::kWindow,
                          {0, g.destination.bottom, g.destination.right, client.height},
                          kOpaqueBlack});
  }
  return list;
}

TimerChange MagnifierModel::SetShown(bool shown) {
  if (shown == shown_) return TimerChange::kNone;
  shown_ = shown;
  // A countdown cannot outlive a hidden spell: the window is not resized while hidden, and
  // when it shows again it follows the pointer at once.
  sizing_countdown_ = 0;
  return shown ? TimerChange::kStart : TimerChange::kStop;
}

bool MagnifierModel::Tick(int timer_id, bool pointer_over_magnifier, bool input_activity) {
  if (!shown_) return false;
  // Computed before the decrement: with the countdown at 1 a frame tick still skips the refresh,
  // and only the next one refreshes.
  const bool free_to_refresh = sizing_countdown_ == 0 && !pointer_over_magnifier;
  if (timer_id == kFrameTimer.id) {
    if (sizing_countdown_ > 0) --sizing_countdown_;
    return free_to_refresh;
  }
  if (timer_id == kActivityTimer.id) return free_to_refresh && input_activity;
  return false;
}

}  // namespace qz::tools
