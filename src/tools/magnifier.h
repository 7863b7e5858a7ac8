// The magnifier: a small always-on-top window that shows the screen around the pointer,
// pointer included, enlarged ZoomFactor times, and follows the pointer on two timers.
#pragma once

#include <array>
#include <string>

#include "common/display_list.h"

namespace qz::tools {

inline constexpr int kZoomFactor = 2;
// The off-screen bitmap the screen is captured into; allocated once.
inline constexpr Size kCaptureBufferSize{2048, 2048};

// "Magnifier (x2)  (ratio: Ctrl+scroll)" for factor 2.
std::wstring MagnifierCaption(int zoom_factor);

struct MagnifierGeometry {
  // The screen area centred on the pointer: client size / factor + 1 in each direction, its
  // corner half of that (rounded toward zero) left of and above the pointer.
  Rect source;
  // The top-left part of `source` that the capture buffer holds.
  Size kept;
  // Where the kept part lands in the client area: at the origin, factor times its size.
  Rect destination;
  friend bool operator==(const MagnifierGeometry&, const MagnifierGeometry&) = default;
};
MagnifierGeometry MagnifierGeometryFor(Size client, Point pointer);

// One frame: black over the buffer's kept part (what lies beyond `screen` stays black), the
// visible part of the source captured at its place, the pointer image with its hotspot at the
// source's centre, the kept part stretched into the window, and black over any client area the
// buffer cannot reach. `screen` is the whole desktop in screen coordinates.
DisplayList MagnifierFrame(Size client, Point pointer, const Rect& screen);

struct MagnifierTimer {
  int id;
  int period_ms;
};
inline constexpr MagnifierTimer kFrameTimer{1, 40};
inline constexpr MagnifierTimer kActivityTimer{2, 30};
// Ticks of the frame timer without refresh after each resizing step.
inline constexpr int kSizingTicks = 5;

enum class TimerChange { kNone, kStart, kStop };

// The refresh rules. The frame timer refreshes on every tick, the activity timer only when
// input was seen since the last refresh; neither refreshes while the pointer is over the
// magnifier (its image stays frozen rather than magnifying itself) or during the countdown
// that each resizing step restarts. The timers run only while the window is shown, so that a
// hidden magnifier never wakes the program.
class MagnifierModel {
 public:
  bool shown() const { return shown_; }
  int sizing_countdown() const { return sizing_countdown_; }

  // The window was shown or hidden: whether its timers must start or stop now.
  TimerChange SetShown(bool shown);

  // The user is resizing the window.
  void Sizing() { sizing_countdown_ = kSizingTicks; }

  // A timer tick. Returns true when the window must be repainted (invalidated without erasing)
  // and the input-activity flag cleared.
  bool Tick(int timer_id, bool pointer_over_magnifier, bool input_activity);

 private:
  bool shown_ = false;
  int sizing_countdown_ = 0;
};

}  // namespace qz::tools
