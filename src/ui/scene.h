// The property window's picture as a display list: portable code decides every shape,
// coordinate and colour; the Win32 side only executes the commands (GDI+, high-quality
// smoothing, antialiased text).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/geometry.h"

namespace qz::ui {

using Argb = std::uint32_t;  // alpha in the top byte

namespace colour {
inline constexpr Argb kBackground = 0xFFC8C8C8;
inline constexpr Argb kComboDisc = 0x30121212;
inline constexpr Argb kComboNumber = 0xFF000000;
inline constexpr std::array<Argb, 4> kShadowRings = {0x0C121212, 0x12121212, 0x30121212,
                                                     0x40121212};  // outer to inner
inline constexpr Argb kMarkerDisc = 0xB4641428;
inline constexpr Argb kMarkerNumber = 0xFFFFFFFF;
inline constexpr Argb kHighlight = 0xFFFF1E28;
inline constexpr Argb kHighlightNumber = 0xFFFFFFFF;
inline constexpr std::array<Argb, 4> kSeparator = {0x40000000, 0xFF000000, 0xFFEBEBEB,
                                                   0xFFD7D7D7};  // top to bottom
}  // namespace colour

// The font of the numbers: "Arial", regular, 16 pixels; the executor falls back to the
// generic sans-serif family when "Arial" is missing.
struct FontSpec {
  std::wstring_view family = L"Arial";
  float pixel_size = 16.0f;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};
inline constexpr FontSpec kNumberFont{};

// Top-left corners of the five marker discs on the picture, by row.
inline constexpr std::array<Point, 5> kButtonMarkers = {
    Point{68, 52}, Point{148, 52}, Point{112, 82}, Point{22, 117}, Point{30, 152}};

inline constexpr int kSceneCacheWidth = 1024;
inline constexpr int kSceneCacheHeight = 800;
inline constexpr Point kImageOrigin = {30, 30};

// What the scene depends on, fixed by the start-up layout.
struct SceneGeometry {
  Size image;             // MouseImage's size; 0 x 0 when it could not be loaded
  int disc_top = 0;       // vertical origin of the combo-column discs
  int extent_right = 0;   // right edge of the remembered window rectangle, window-relative
  int extent_bottom = 0;  // bottom edge of the remembered window rectangle, window-relative
  int apply_top = 0;      // the Apply button's top in client coordinates
};

// Display-list vocabulary.
struct FillRect {
  Rect rect;
  Argb colour;
  friend bool operator==(const FillRect&, const FillRect&) = default;
};
// MouseImage drawn at (x, y) in its own size.
struct DrawImage {
  Rect rect;
  friend bool operator==(const DrawImage&, const DrawImage&) = default;
};
struct DrawLine {
  Point from;
  Point to;
  Argb colour;
  int pen_width;
  friend bool operator==(const DrawLine&, const DrawLine&) = default;
};
// The ellipse inscribed in `bounds`.
struct FillEllipse {
  Rect bounds;
  Argb colour;
  friend bool operator==(const FillEllipse&, const FillEllipse&) = default;
};
// Text centred horizontally and vertically in `layout`, trimmed at word boundaries.
struct DrawCentredText {
  std::wstring text;
  Rect layout;
  Argb colour;
  FontSpec font;
  friend bool operator==(const DrawCentredText&, const DrawCentredText&) = default;
};

using DrawCommand = std::variant<FillRect, DrawImage, DrawLine, FillEllipse, DrawCentredText>;
using DisplayList = std::vector<DrawCommand>;

// The static picture, drawn once into the scene cache.
DisplayList DrawBaseScene(const SceneGeometry& g);

// The overlay of the focused row (0..4); empty for -1 or any other value.
DisplayList DrawHighlight(const SceneGeometry& g, int row);

// The two rectangles to invalidate (without erasing) when `row` gains or loses the highlight:
// its combo-column disc and its marker. Empty rectangles for a row outside 0..4.
std::array<Rect, 2> HighlightAreas(const SceneGeometry& g, int row);

// The part of the cached scene copied to the work bitmap at each paint.
Rect SceneCopyRect(const SceneGeometry& g);

}  // namespace qz::ui
