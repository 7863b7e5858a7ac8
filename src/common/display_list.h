// The drawing vocabulary of every window the program paints: what a paint does, as data.
// Portable code decides every shape, coordinate and colour; each drawing backend has one
// executor (GDI for the tool windows, GDI+ for the property window's picture), and the tests
// check the lists to the pixel coordinate and colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/geometry.h"

namespace qz {

// 0xAARRGGBB.
struct Argb {
  std::uint32_t value = 0;
  constexpr std::uint8_t alpha() const { return static_cast<std::uint8_t>(value >> 24); }
  constexpr std::uint8_t red() const { return static_cast<std::uint8_t>(value >> 16); }
  constexpr std::uint8_t green() const { return static_cast<std::uint8_t>(value >> 8); }
  constexpr std::uint8_t blue() const { return static_cast<std::uint8_t>(value); }
  friend bool operator==(const Argb&, const Argb&) = default;
};
inline constexpr Argb kOpaqueBlack{0xFF000000u};
inline constexpr Argb kOpaqueWhite{0xFFFFFFFFu};

// Where an operation draws: the window itself or one of its off-screen bitmaps.
enum class Surface { kWindow, kCanvas, kHighlightCanvas, kCaptureBuffer };
inline constexpr std::size_t kSurfaceCount = 4;

// The images and fonts the lists name; each executor knows what they stand for.
enum class Image { kNormalStrip, kHotStrip, kMouseImage };
inline constexpr std::size_t kImageCount = 3;
enum class Font { kNameFont, kNumberFont };
inline constexpr std::size_t kFontCount = 2;

// Fills `rect` with a solid colour.
struct FillOp {
  Surface target;
  Rect rect;
  Argb colour;
  friend bool operator==(const FillOp&, const FillOp&) = default;
};

// Fills the ellipse inscribed in `bounds`.
struct EllipseOp {
  Surface target;
  Rect bounds;
  Argb colour;
  friend bool operator==(const EllipseOp&, const EllipseOp&) = default;
};

// A line from `from` to `to`, `pen_width` pixels wide. A level line covers the rows from its y
// down to y + pen_width - 1 (an upright one the columns from its x rightward), so that a wide
// line stays on whole pixels.
struct LineOp {
  Surface target;
  Point from;
  Point to;
  Argb colour;
  int pen_width;
  friend bool operator==(const LineOp&, const LineOp&) = default;
};

// Draws the part `source` of an image with its top-left corner at `at`, blended by its alpha.
struct ImageOp {
  Surface target;
  Image image;
  Rect source;
  Point at;
  friend bool operator==(const ImageOp&, const ImageOp&) = default;
};

// Copies `source` of one surface onto `destination` of another, pixel for pixel: when the
// sizes differ each source pixel becomes a block (no smoothing).
struct CopyOp {
  Surface from;
  Surface target;
  Rect source;
  Rect destination;
  friend bool operator==(const CopyOp&, const CopyOp&) = default;
};

// Copies the screen rectangle `screen` onto the target with its top-left corner at `at`.
struct CaptureScreenOp {
  Surface target;
  Rect screen;
  Point at;
  friend bool operator==(const CaptureScreenOp&, const CaptureScreenOp&) = default;
};

// Draws the current pointer image at its own size with its hotspot on `hotspot_at`.
struct PointerOp {
  Surface target;
  Point hotspot_at;
  friend bool operator==(const PointerOp&, const PointerOp&) = default;
};

// One line of text on a transparent background, centred in `box`.
struct TextOp {
  Surface target;
  std::wstring text;
  Font font;
  Argb colour;
  Rect box;
  friend bool operator==(const TextOp&, const TextOp&) = default;
};

using DrawOp =
    std::variant<FillOp, EllipseOp, LineOp, ImageOp, CopyOp, CaptureScreenOp, PointerOp, TextOp>;
using DisplayList = std::vector<DrawOp>;

// Top-left corner of a text of the measured size centred in `box`: horizontally at
// left + (width - text width) / 2, vertically on the box's middle line, top + height / 2,
// less half the text height (integer halves, as the platform's text metrics are integers).
inline Point TextOrigin(const Rect& box, Size text) {
  return {box.left + (box.Width() - text.width) / 2, box.top + box.Height() / 2 - text.height / 2};
}

}  // namespace qz
