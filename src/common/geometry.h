// Integer points, sizes and rectangles in pixels, as the window system uses them.
#pragma once

#include <algorithm>

namespace qz {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Left and top inside, right and bottom just outside, as in a window rectangle.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static Rect FromXYWH(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
  static Rect FromSize(Point origin, Size size) {
    return FromXYWH(origin.x, origin.y, size.width, size.height);
  }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  Rect MovedTo(int x, int y) const { return FromXYWH(x, y, Width(), Height()); }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The part two rectangles share; the all-zero rectangle when they share none.
inline Rect Intersect(const Rect& a, const Rect& b) {
  const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (r.Empty()) return {};
  return r;
}

}  // namespace qz
