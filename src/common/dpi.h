// Display scale. Every position and size the program writes down is in pixels at 96 dots per
// inch (100 %); at another scale each one is multiplied by dpi / 96 here, edge by edge, with
// one rounding rule (halves away from zero), so that things which meet at 96 DPI still meet:
// a rectangle's right edge is the scaled right edge, never the scaled left edge plus a
// separately rounded width.
#pragma once

#include <algorithm>
#include <type_traits>
#include <variant>

#include "common/display_list.h"
#include "common/geometry.h"

namespace qz {

inline constexpr int kBaseDpi = 96;

class Dpi {
 public:
  constexpr Dpi() = default;
  constexpr explicit Dpi(int dpi) : dpi_(dpi > 0 ? dpi : kBaseDpi) {}

  constexpr int value() const { return dpi_; }
  constexpr bool IsBase() const { return dpi_ == kBaseDpi; }
  constexpr double Factor() const { return static_cast<double>(dpi_) / kBaseDpi; }

  // A 96-DPI length or coordinate at this scale.
  constexpr int Px(int v) const { return Round(v, dpi_, kBaseDpi); }
  // A length at this scale back at 96 DPI (the inverse of Px for every scale of 100 % or more).
  constexpr int Unscale(int v) const { return Round(v, kBaseDpi, dpi_); }
  // A line width: never thinner than the scaled width, so that stacked lines leave no gap.
  constexpr int PenPx(int w) const { return (w * dpi_ + kBaseDpi - 1) / kBaseDpi; }

  constexpr Point Px(Point p) const { return {Px(p.x), Px(p.y)}; }
  constexpr Size Px(Size s) const { return {Px(s.width), Px(s.height)}; }
  constexpr Rect Px(const Rect& r) const {
    return {Px(r.left), Px(r.top), Px(r.right), Px(r.bottom)};
  }
  constexpr Rect Unscale(const Rect& r) const {
    return {Unscale(r.left), Unscale(r.top), Unscale(r.right), Unscale(r.bottom)};
  }

  friend constexpr bool operator==(Dpi, Dpi) = default;

 private:
  static constexpr int Round(int v, int num, int den) {
    const long long n = static_cast<long long>(v) * num;
    return static_cast<int>(n >= 0 ? (n + den / 2) / den : -((-n + den / 2) / den));
  }
  int dpi_ = kBaseDpi;
};

// A display list written at 96 DPI, at `dpi`: every rectangle and point scaled edge by edge,
// slanted line widths by PenPx. Images keep their names; the executor draws the rendering made for
// the scale (an image's `source` is then in the scaled picture's pixels). Text keeps its font name;
// the executor creates the font at the scale.
inline DisplayList Scaled(const DisplayList& list, Dpi dpi) {
  if (dpi.IsBase()) return list;
  DisplayList out;
  out.reserve(list.size());
  for (const DrawOp& op : list) {
    out.push_back(std::visit(
        [&](auto c) -> DrawOp {
          using T = decltype(c);
          if constexpr (std::is_same_v<T, FillOp>) {
            c.rect = dpi.Px(c.rect);
          } else if constexpr (std::is_same_v<T, EllipseOp>) {
            c.bounds = dpi.Px(c.bounds);
          } else if constexpr (std::is_same_v<T, LineOp>) {
            // A level or upright line is the band of rows (columns) it covers, scaled as one:
            // stacked lines stay stacked, without gaps or overlaps.
            const bool level = c.from.y == c.to.y;
            const bool upright = c.from.x == c.to.x;
            const int across = level ? c.from.y : c.from.x;
            const int width = dpi.Px(across + c.pen_width) - dpi.Px(across);
            c.from = dpi.Px(c.from);
            c.to = dpi.Px(c.to);
            if (level) {
              c.from.y = c.to.y = dpi.Px(across);
            } else if (upright) {
              c.from.x = c.to.x = dpi.Px(across);
            }
            c.pen_width = (level || upright) ? std::max(width, 1) : dpi.PenPx(c.pen_width);
          } else if constexpr (std::is_same_v<T, ImageOp>) {
            c.source = dpi.Px(c.source);
            c.at = dpi.Px(c.at);
          } else if constexpr (std::is_same_v<T, CopyOp>) {
            c.source = dpi.Px(c.source);
            c.destination = dpi.Px(c.destination);
          } else if constexpr (std::is_same_v<T, CaptureScreenOp>) {
            c.screen = dpi.Px(c.screen);
            c.at = dpi.Px(c.at);
          } else if constexpr (std::is_same_v<T, PointerOp>) {
            c.hotspot_at = dpi.Px(c.hotspot_at);
          } else if constexpr (std::is_same_v<T, TextOp>) {
            c.box = dpi.Px(c.box);
          }
          return c;
        },
        op));
  }
  return out;
}

// Which of the renderings made for 100 %, 150 % and 200 % serves a scale: the smallest that is
// at least as large (so a picture is only ever reduced, never enlarged), 200 % above that.
inline constexpr int RenderingPercent(Dpi dpi) {
  if (dpi.value() <= kBaseDpi) return 100;
  if (dpi.value() <= kBaseDpi * 3 / 2) return 150;
  return 200;
}

}  // namespace qz
