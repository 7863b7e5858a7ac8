// The property window's picture as display lists on its canvas: portable code decides every
// shape, coordinate and colour; the Win32 side only executes them (GDI+, high-quality
// smoothing, antialiased text).
#pragma once

#include <array>
#include <string_view>

#include "common/display_list.h"
#include "common/dpi.h"
#include "common/geometry.h"

namespace qz::ui {

namespace colour {
inline constexpr Argb kBackground{0xFFC8C8C8};
inline constexpr Argb kComboDisc{0x30121212};
inline constexpr Argb kComboNumber{0xFF000000};
inline constexpr std::array<Argb, 4> kShadowRings = {
    Argb{0x0C121212}, Argb{0x12121212}, Argb{0x30121212}, Argb{0x40121212}};  // outer to inner
inline constexpr Argb kMarkerDisc{0xB4641428};
inline constexpr Argb kMarkerNumber{0xFFFFFFFF};
inline constexpr Argb kHighlight{0xFFFF1E28};
inline constexpr Argb kHighlightNumber{0xFFFFFFFF};
inline constexpr std::array<Argb, 4> kSeparator = {
    Argb{0x40000000}, Argb{0xFF000000}, Argb{0xFFEBEBEB}, Argb{0xFFD7D7D7}};  // top to bottom
}  // namespace colour

// Font::kNumberFont, the font of the numbers: "Arial", regular, 16 pixels; the executor falls
// back to the generic sans-serif family when "Arial" is missing.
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

// What the scene depends on, fixed by the start-up layout. Every number is at 96 DPI; the
// lists and rectangles below come out at `dpi` (each 96-DPI rectangle scaled edge by edge),
// and the executor draws the numbers at NumberFont's size times the scale.
struct SceneGeometry {
  Size image;             // MouseImage's size; 0 x 0 when it could not be loaded
  int disc_top = 0;       // vertical origin of the combo-column discs
  int extent_right = 0;   // right edge of the remembered window rectangle, window-relative
  int extent_bottom = 0;  // bottom edge of the remembered window rectangle, window-relative
  int apply_top = 0;      // the Apply button's top in client coordinates
  Dpi dpi = Dpi();        // the scale the lists and rectangles are produced at
};

// The static picture, drawn once into the scene cache (Surface::kCanvas, as every operation of
// the property window's lists; Image::kMouseImage is the mouse picture).
DisplayList DrawBaseScene(const SceneGeometry& g);

// The overlay of the focused row (0..4); empty for -1 or any other value.
DisplayList DrawHighlight(const SceneGeometry& g, int row);

// The two rectangles to invalidate (without erasing) when `row` gains or loses the highlight:
// its combo-column disc and its marker. Empty rectangles for a row outside 0..4.
std::array<Rect, 2> HighlightAreas(const SceneGeometry& g, int row);

// The part of the cached scene copied to the work bitmap at each paint.
Rect SceneCopyRect(const SceneGeometry& g);

// The size of each scene cache bitmap (1024 x 800 at 96 DPI).
Size SceneCacheSize(const SceneGeometry& g);

}  // namespace qz::ui
