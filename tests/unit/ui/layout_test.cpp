#include "ui/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/ui/fake_property_ports.h"
#include "settings/texts.h"

namespace qz::ui {
namespace {

// A template window 736 pixels wide whose button row stands at y = 452 in the client area.
LayoutInput TemplateAt(int left, int top) {
  LayoutInput in;
  in.window = Rect::FromXYWH(left, top, 736, 520);
  in.restore_defaults = Rect::FromXYWH(300, 330, 150, 26);
  in.ok = Rect::FromXYWH(400, 452, 80, 26);
  in.cancel = Rect::FromXYWH(490, 452, 80, 26);
  in.apply = Rect::FromXYWH(580, 452, 80, 26);
  in.mouse_control_panel = Rect::FromXYWH(20, 452, 150, 26);
  in.left_combo_client_height = 24;
  in.image_width = 180;
  return in;
}

TEST(Layout, PlacesTheControlsTheSameWhereverTheWindowStands) {
  for (const auto& [left, top] : {std::pair{0, 0}, std::pair{200, 100}, std::pair{-50, 30}}) {
    SCOPED_TRACE(testing::Message() << "window at " << left << "," << top);
    const LayoutResult r = ComputeLayout(TemplateAt(left, top));
    EXPECT_EQ(r.shift_x, 16);
    EXPECT_EQ(r.shift_y, 52);
    EXPECT_EQ(r.row_height, 25);
    EXPECT_EQ(r.disc_top, 30);
    for (int row = 0; row < 5; ++row)
      EXPECT_EQ(r.combos[row], Rect::FromXYWH(300, 30 + 50 * row, 370, 25)) << row;
    // Centred under the lists: 300 + (370 - 150 - 1) / 2.
    EXPECT_EQ(r.restore_defaults, Rect::FromXYWH(409, 290, 150, 26));
    EXPECT_EQ(r.ok, Rect::FromXYWH(384, 400, 80, 26));
    EXPECT_EQ(r.cancel, Rect::FromXYWH(474, 400, 80, 26));
    EXPECT_EQ(r.apply, Rect::FromXYWH(564, 400, 80, 26));
    EXPECT_EQ(r.mouse_control_panel, Rect::FromXYWH(20, 400, 150, 26));
    EXPECT_EQ(r.window_size, (Size{721, 469}));
    EXPECT_EQ(r.remembered, (Rect{left, top, left + 720, top + 468}));
  }
}

TEST(Layout, DiscTopCentresTheDiscsOnTheRowsRoundingTowardZero) {
  struct Case {
    int client_height;
    int row_height;
    int disc_top;
  };
  const Case cases[] = {{24, 25, 30}, {27, 28, 32}, {21, 22, 29}, {20, 21, 29}, {0, 1, 19}};
  for (const Case& c : cases) {
    LayoutInput in = TemplateAt(0, 0);
    in.left_combo_client_height = c.client_height;
    const LayoutResult r = ComputeLayout(in);
    EXPECT_EQ(r.row_height, c.row_height) << c.client_height;
    EXPECT_EQ(r.disc_top, c.disc_top) << c.client_height;
    EXPECT_EQ(r.combos[4].Height(), c.row_height) << c.client_height;
  }
}

TEST(Layout, WithoutAPictureTheListsStartAtTheLeft) {
  LayoutInput in = TemplateAt(0, 0);
  in.image_width = 0;
  const LayoutResult r = ComputeLayout(in);
  EXPECT_EQ(r.combos[0], Rect::FromXYWH(120, 30, 550, 25));
  EXPECT_EQ(r.restore_defaults.left, 120 + (550 - 150 - 1) / 2);
}

TEST(Layout, ANarrowTemplateIsWidenedAndTheButtonsMoveRight) {
  LayoutInput in = TemplateAt(0, 0);
  in.window = Rect::FromXYWH(0, 0, 700, 520);
  const LayoutResult r = ComputeLayout(in);
  EXPECT_EQ(r.shift_x, -20);
  EXPECT_EQ(r.ok.left, 420);
  EXPECT_EQ(r.mouse_control_panel.left, 20);
  EXPECT_EQ(r.window_size.width, 721);
}

TEST(Layout, SceneGeometryComesFromTheLayoutAndThePicture) {
  const LayoutResult r = ComputeLayout(TemplateAt(200, 100));
  const SceneGeometry g = SceneGeometryOf(r, {180, 400});
  EXPECT_EQ(g.image, (Size{180, 400}));
  EXPECT_EQ(g.disc_top, 30);
  EXPECT_EQ(g.extent_right, 720);
  EXPECT_EQ(g.extent_bottom, 468);
  EXPECT_EQ(g.apply_top, 400);
}

TEST(Layout, DropDownWidthIsTheWidestTextPlus28) {
  const FakeTextMeasurer measurer(7);
  TextTables texts;
  const std::vector<std::wstring> names(texts.catalogue_names.begin(),
                                        texts.catalogue_names.begin() + 75);
  // "Current window capture(snapshot)" is the widest default name: 32 characters.
  EXPECT_EQ(DropDownWidth(measurer, names), 32 * 7 + 28);

  std::vector<std::wstring> translated = names;
  translated[3] = std::wstring(300, L'W');  // a very long name from a language file
  EXPECT_EQ(DropDownWidth(measurer, translated), 300 * 7 + 28);
  EXPECT_EQ(DropDownWidth(measurer, {}), 28);
}

}  // namespace
}  // namespace qz::ui
