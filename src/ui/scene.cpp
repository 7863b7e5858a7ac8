/*
 * Builds the property window's picture as display lists: DrawBaseScene gives the static scene and
 * DrawHighlight the overlay for one focused row, both laid out in 96-DPI coordinates and passed
 * through Scaled at the geometry's DPI. HighlightAreas gives the matching rectangles to invalidate
 * when a row's highlight changes. All shapes come from the same row arithmetic: row r's
 * combo-column disc sits at x = image width + 80, y = disc_top + 50·r, and its marker at
 * kButtonMarkers[r].
 */
#include "ui/scene.h"

namespace qz::ui {
namespace {

constexpr int kComboDiscSize = 24;
constexpr int kComboTextSize = 25;
constexpr int kMarkerSize = 28;
constexpr int kMarkerTextSize = 29;
constexpr int kRowPitch = 50;
constexpr Surface kOn = Surface::kCanvas;

Rect Square(int x, int y, int side) {
  return Rect::FromXYWH(x, y, side, side);
}

Point ComboDiscCorner(const SceneGeometry& g, int row) {
  // Example: with a 200-pixel-wide image and disc_top 40, row 2's disc corner is (280, 140).
  return {g.image.width + 80, g.disc_top + kRowPitch * row};
}

std::wstring RowNumber(int row) {
  // Rows are numbered from 1 on screen, so rows 0..4 read "1".."5".
  return std::to_wstring(row + 1);
}

}  // namespace

DisplayList DrawBaseScene(const SceneGeometry& g) {
  DisplayList out;
  out.push_back(FillOp{kOn, {0, 0, kSceneCacheWidth, kSceneCacheHeight}, colour::kBackground});
  // A failed image load leaves a 0 x 0 size, and then no image operation is emitted.
  if (g.image.width > 0 && g.image.height > 0)
    out.push_back(
        ImageOp{kOn, Image::kMouseImage, {0, 0, g.image.width, g.image.height}, kImageOrigin});

  // Etched separator above the button row.
  for (int i = 0; i < 4; ++i) {
    // Four one-pixel lines, apply_top-21 to apply_top-18, use kSeparator's colours from top to
    // bottom.
    const int y = g.apply_top - 21 + i;
    out.push_back(LineOp{kOn, {0, y}, {g.extent_right + 1, y}, colour::kSeparator[i], 1});
  }

  for (int row = 0; row < static_cast<int>(kButtonMarkers.size()); ++row) {
    const std::wstring n = RowNumber(row);
    const Point d = ComboDiscCorner(g, row);
    out.push_back(EllipseOp{kOn, Square(d.x, d.y, kComboDiscSize), colour::kComboDisc});
    out.push_back(
        TextOp{kOn, n, Font::kNumberFont, colour::kComboNumber, Square(d.x, d.y, kComboTextSize)});

    const Point m = kButtonMarkers[row];
    // The rings are drawn from outermost to innermost and before the marker disc, so the disc and
    // its number lie on top of them.
    out.push_back(EllipseOp{kOn, Square(m.x + 1, m.y + 2, 31), colour::kShadowRings[0]});
    out.push_back(EllipseOp{kOn, Square(m.x + 1, m.y + 2, 30), colour::kShadowRings[1]});
    out.push_back(EllipseOp{kOn, Square(m.x + 2, m.y + 2, 28), colour::kShadowRings[2]});
    out.push_back(EllipseOp{kOn, Square(m.x + 1, m.y + 1, 28), colour::kShadowRings[3]});
    out.push_back(EllipseOp{kOn, Square(m.x, m.y, kMarkerSize), colour::kMarkerDisc});
    out.push_back(TextOp{kOn, n, Font::kNumberFont, colour::kMarkerNumber,
                         Square(m.x, m.y, kMarkerTextSize)});
  }
  return Scaled(out, g.dpi);
}

DisplayList DrawHighlight(const SceneGeometry& g, int row) {
  DisplayList out;
  // Out-of-range rows give an empty list, so callers may pass -1 for "no highlight".
  if (row < 0 || row >= static_cast<int>(kButtonMarkers.size())) return out;
  const std::wstring n = RowNumber(row);
  const Point d = ComboDiscCorner(g, row);
  const Point m = kButtonMarkers[row];
  out.push_back(EllipseOp{kOn, Square(d.x, d.y, kComboDiscSize), colour::kHighlight});
  out.push_back(EllipseOp{kOn, Square(m.x, m.y, kMarkerSize), colour::kHighlight});
  out.push_back(TextOp{kOn, n, Font::kNumberFont, colour::kHighlightNumber,
                       Square(d.x, d.y, kComboTextSize)});
  out.push_back(TextOp{kOn, n, Font::kNumberFont, colour::kHighlightNumber,
                       Square(m.x, m.y, kMarkerTextSize)});
  return Scaled(out, g.dpi);
}

std::array<Rect, 2> HighlightAreas(const SceneGeometry& g, int row) {
  if (row < 0 || row >= static_cast<int>(kButtonMarkers.size())) return {};
  const int top = g.disc_top + kRowPitch * row;
  // Both rectangles reach past the drawn shapes: the disc's spans x+78..x+112 around a 24-pixel
  // disc at x+80, and the marker's spans m-2..m+40, covering the shadow rings that end at m+32.
  const Rect disc{g.image.width + 78, top - 2, g.image.width + 112, top + 32};
  const Point m = kButtonMarkers[row];
  const Rect marker{m.x - 2, m.y - 2, m.x + 40, m.y + 40};
  return {g.dpi.Px(disc), g.dpi.Px(marker)};
}

Rect SceneCopyRect(const SceneGeometry& g) {
  // The extents are widened by two pixels before scaling.
  return g.dpi.Px(Rect{0, 0, g.extent_right + 2, g.extent_bottom + 2});
}

Size SceneCacheSize(const SceneGeometry& g) {
  return g.dpi.Px(Size{kSceneCacheWidth, kSceneCacheHeight});
}

}  // namespace qz::ui
