// The property window's start-up layout: where the controls go once the dialog font is set,
// how large the window becomes, and the numbers the drawing depends on. Pure: the dialog
// reads the inputs from its template and applies the outputs.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "common/dpi.h"
#include "common/geometry.h"
#include "ui/scene.h"

namespace qz::ui {

inline constexpr int kWindowWidthSpan = 720;  // right - left of the remembered rectangle
inline constexpr int kProfileRowTop = 2;      // the profile row, above the first slot list
inline constexpr int kRemoveProgramWidth = 80;
inline constexpr int kProfileRowGap = 8;  // between the label, the list and the Remove button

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

  // Every rectangle of the input, for code that treats them all alike (scaling).
  template <class F>
  void ForEachRect(F&& f) {
    for (Rect* r : {&window, &restore_defaults, &ok, &cancel, &apply, &mouse_control_panel}) f(*r);
  }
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
  // The profile row above the slot lists: the label "Application", the profile list (its
  // left edge and the Remove button's right edge in line with the slot lists).
  Rect application_label;
  Rect application;
  Rect remove_program;
  Size window_size;  // the window's final size; its position stays
  Rect remembered;   // screen rectangle: right = left + 720, bottom raised by shift_y

  // Every rectangle of the result, for code that treats them all alike (scaling).
  template <class F>
  void ForEachRect(F&& f) {
    for (Rect& r : combos) f(r);
    for (Rect* r : {&restore_defaults, &ok, &cancel, &apply, &mouse_control_panel,
                    &application_label, &application, &remove_program, &remembered})
      f(*r);
  }
};

// The layout is computed relative to the window's own position, so it holds wherever the
// template put the window (the numbers are the same as for a window at the screen origin).
LayoutResult ComputeLayout(const LayoutInput& in);

// The layout at a display scale: the written layout is in pixels at 96 DPI, so it is computed
// from the template as it comes out at 96 DPI and every rectangle, length and size of the result
// is scaled edge by edge. At 96 DPI `placed` is ComputeLayout itself.
struct ScaledLayout {
  LayoutResult at96;    // what the scene is drawn from
  LayoutResult placed;  // what the window applies at `dpi`
};
LayoutResult Scaled(LayoutResult at96, Dpi dpi);
ScaledLayout ComputeLayoutAt(const LayoutInput& at96, Dpi dpi);

// A dialog template's positions are in dialog units, which follow the average character size
// of its font; at another scale that size does not grow exactly with the scale, so a position
// measured there is taken back to dialog units with the size there and out again with the
// size at 96 DPI (each step rounded as the system maps dialog units). `base` is the width and
// height of the font's average character.
struct DialogBase {
  Size now;
  Size at96;
  int X(int px) const;
  int Y(int px) const;
  Rect At96(const Rect& r) const;
};

// What the scene needs from the layout and the picture.
// `layout` is the 96-DPI layout and `image` the picture's 96-DPI size; the scene is drawn at `dpi`.
SceneGeometry SceneGeometryOf(const LayoutResult& layout, Size image, Dpi dpi = Dpi());

// Measures the width in pixels of a text as the window's device context draws it.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual int TextWidth(std::wstring_view text) const = 0;
};

// Drop-down width of the slot lists: the widest item text plus 28 pixels.
int DropDownWidth(const TextMeasurer& measurer, std::span<const std::wstring> texts);

}  // namespace qz::ui
