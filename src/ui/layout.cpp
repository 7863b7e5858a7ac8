/*
 * Computes the property window's start-up layout at 96 DPI, scales it edge by edge to a display
 * DPI, and maps template pixels back to 96 DPI through dialog units.
 */
#include "ui/layout.h"

#include <algorithm>

namespace qz::ui {

LayoutResult ComputeLayout(const LayoutInput& in) {
  LayoutResult out;
  const int window_width = in.window.Width();
  // How far the template window exceeds the 720-pixel span; a template width of 740 gives 20,
  // which moves OK, Cancel and Apply left.
  out.shift_x = window_width - kWindowWidthSpan;

  out.row_height = in.left_combo_client_height + 1;
  // Centres a 24-pixel disc on the row, 30 down: a row height of 26 gives (26 - 24) / 2 + 30 = 31.
  out.disc_top = (out.row_height - 24) / 2 + 30;

  const int combo_x = in.image_width + 120;
  // The lists end 50 pixels short of the span: a picture 200 wide puts them at x 320, 350 wide.
  const int combo_width = kWindowWidthSpan - in.image_width - 170;
  for (int row = 0; row < static_cast<int>(out.combos.size()); ++row)
    out.combos[row] = Rect::FromXYWH(combo_x, 30 + 50 * row, combo_width, out.row_height);

  // The profile row, in the band above the first list, clear of the discs and the picture.
  out.application_label = Rect{in.image_width + kProfileRowGap, kProfileRowTop,
                               combo_x - kProfileRowGap, kProfileRowTop + out.row_height};
  out.remove_program = Rect::FromXYWH(combo_x + combo_width - kRemoveProgramWidth, kProfileRowTop,
                                      kRemoveProgramWidth, out.row_height);
  out.application = Rect{combo_x, kProfileRowTop, out.remove_program.left - kProfileRowGap,
                         kProfileRowTop + out.row_height};

  // Centres the Restore button under the lists at y 290.
  const int restore_x = combo_x + (combo_width - in.restore_defaults.Width() - 1) / 2;
  out.restore_defaults = in.restore_defaults.MovedTo(restore_x, 290);

  // Raises the button row so OK's top lands at 400; the control-panel button rises equally but
  // keeps its x.
  out.shift_y = in.ok.top - 400;
  const auto shift_both = [&](const Rect& r) {
    return r.MovedTo(r.left - out.shift_x, r.top - out.shift_y);
  };
  out.apply = shift_both(in.apply);
  out.ok = shift_both(in.ok);
  out.cancel = shift_both(in.cancel);
  out.mouse_control_panel = in.mouse_control_panel.MovedTo(
      in.mouse_control_panel.left, in.mouse_control_panel.top - out.shift_y);

  // The window counts its width and height inclusively: right - left + 1.
  out.window_size = {kWindowWidthSpan + 1, in.window.Height() - out.shift_y + 1};
  out.remembered = {in.window.left, in.window.top, in.window.left + kWindowWidthSpan,
                    in.window.bottom - out.shift_y};
  return out;
}

LayoutResult Scaled(LayoutResult at96, Dpi dpi) {
  at96.ForEachRect([&](Rect& r) { r = dpi.Px(r); });
  at96.shift_x = dpi.Px(at96.shift_x);
  at96.shift_y = dpi.Px(at96.shift_y);
  at96.row_height = dpi.Px(at96.row_height);
  at96.disc_top = dpi.Px(at96.disc_top);
  at96.window_size = dpi.Px(at96.window_size);
  // The remembered rectangle counts inclusively, one less than the window's size, at any scale.
  at96.remembered.right = at96.remembered.left + at96.window_size.width - 1;
  at96.remembered.bottom = at96.remembered.top + at96.window_size.height - 1;
  return at96;
}

ScaledLayout ComputeLayoutAt(const LayoutInput& at96, Dpi dpi) {
  ScaledLayout out;
  out.at96 = ComputeLayout(at96);
  out.placed = Scaled(out.at96, dpi);
  return out;
}

namespace {

// a * b / c rounded half away from zero, as the system's MulDiv.
int MulDiv(int a, int b, int c) {
  if (c == 0) return a;
  const long long n = static_cast<long long>(a) * b;
  const long long half = (c > 0 ? c : -c) / 2;
  // With a positive divisor, 7 * 1 / 2 gives (7 + 1) / 2 = 4 and -7 * 1 / 2 gives -4.
  const long long q = n >= 0 ? (n + half) / c : -((-n + half) / c);
  return static_cast<int>(c > 0 ? q : -q);
}

}  // namespace

int DialogBase::X(int px) const {
  // Horizontally a base width is 4 dialog units: with now.width 9 and at96.width 7, 90 pixels
  // become 40 units and then 70 pixels.
  return MulDiv(MulDiv(px, 4, now.width), at96.width, 4);
}

int DialogBase::Y(int px) const {
  // Vertically a base height is 8 units: 100 pixels at height 20 become 40 units, and those 80
  // pixels at height 16.
  return MulDiv(MulDiv(px, 8, now.height), at96.height, 8);
}

Rect DialogBase::At96(const Rect& r) const {
  return {X(r.left), Y(r.top), X(r.right), Y(r.bottom)};
}

SceneGeometry SceneGeometryOf(const LayoutResult& layout, Size image, Dpi dpi) {
  SceneGeometry g;
  g.dpi = dpi;
  g.image = image;
  g.disc_top = layout.disc_top;
  g.extent_right = layout.remembered.Width();
  g.extent_bottom = layout.remembered.Height();
  g.apply_top = layout.apply.top;
  return g;
}

int DropDownWidth(const TextMeasurer& measurer, std::span<const std::wstring> texts) {
  int widest = 0;
  for (const std::wstring& t : texts) widest = std::max(widest, measurer.TextWidth(t));
  // The widest text plus 28; no texts give 28.
  return widest + 28;
}

}  // namespace qz::ui
