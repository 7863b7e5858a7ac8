// Integer rectangles and sizes in pixels, as the window system uses them.
#pragma once

namespace qz::ui {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are exclusive, as in a window rectangle.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  static Rect FromXYWH(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
  Rect MovedTo(int x, int y) const { return FromXYWH(x, y, Width(), Height()); }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace qz::ui
