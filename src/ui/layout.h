// The property window's start-up layout: where the controls go once the dialog font is set,
// how large the window becomes, and the numbers the drawing depends on. Pure: the dialog
// reads the inputs from its template and applies the outputs.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "common/geometry.h"
#include "ui/scene.h"

namespace qz::ui {

inline constexpr int kWindowWidthSpan = 720;  // right - left of the remembered rectangle

struct LayoutInput {
  Rect window;  // the window's rectangle on the screen, as the template made it
  // Client rectangles of the controls as the template placed them.
  Rect restore_defaults;
  Rect ok;
  Rect cancel;
  Rect apply;
  Rect mouse_control_panel;
  int left_combo_client_height = 0;  // measured after the dialog font is set
  int image_width = 0;               // MouseImage's width, 0 without a picture
};

struct LayoutResult {
  int shift_x = 0;  // how much wider than 721 pixels the template window was
  int shift_y = 0;  // how far the button row moves up
  int row_height = 0;
  int disc_top = 0;
  std::array<Rect, 5> combos;  // the visible slot combo boxes, by row (client coordinates)
  Rect restore_defaults;       // client rectangles of the moved controls
  Rect ok;
  Rect cancel;
  Rect apply;
  Rect mouse_control_panel;
  Size window_size;  // the window's final size; its position stays
  Rect remembered;   // screen rectangle: right = left + 720, bottom raised by shift_y
};

// The layout is computed relative to the window's own position, so it holds wherever the
// template put the window (the numbers are the same as for a window at the screen origin).
LayoutResult ComputeLayout(const LayoutInput& in);

// What the scene needs from the layout and the picture.
SceneGeometry SceneGeometryOf(const LayoutResult& layout, Size image);

// Measures the width in pixels of a text as the window's device context draws it.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual int TextWidth(std::wstring_view text) const = 0;
};

// Drop-down width of the slot lists: the widest item text plus 28 pixels.
int DropDownWidth(const TextMeasurer& measurer, std::span<const std::wstring> texts);

}  // namespace qz::ui
