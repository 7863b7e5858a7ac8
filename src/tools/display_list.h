// The drawing vocabulary of the tool windows: what a paint does, as data. The windows only
// execute these operations; the tests check them to the pixel coordinate and colour.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/geometry.h"

namespace qz::tools {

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

// Where an operation draws: the window itself or one of the off-screen bitmaps.
enum class Surface { kWindow, kCanvas, kHighlightCanvas, kCaptureBuffer };

enum class Image { kNormalStrip, kHotStrip };

enum class Font { kNameFont };

// Fills `rect` with a solid colour.
struct FillOp {
  Surface target;
  Rect rect;
  Argb colour;
  friend bool operator==(const FillOp&, const FillOp&) = default;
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

// One line of text on a transparent background, placed by TextOrigin within `box`.
struct TextOp {
  Surface target;
  std::wstring text;
  Font font;
  Argb colour;
  Rect box;
  friend bool operator==(const TextOp&, const TextOp&) = default;
};

using DrawOp = std::variant<FillOp, ImageOp, CopyOp, CaptureScreenOp, PointerOp, TextOp>;
using DisplayList = std::vector<DrawOp>;

// Top-left corner of a text of the measured size centred in `box`: horizontally at
// left + (width - text width) / 2, vertically on the box's middle line, top + height / 2,
// less half the text height (integer halves, as the platform's text metrics are integers).
Point TextOrigin(const Rect& box, Size text);

}  // namespace qz::tools
