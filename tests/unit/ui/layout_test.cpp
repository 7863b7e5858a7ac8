#include "ui/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "common/dpi.h"
#include "fakes/ui/fake_property_ports.h"
#include "settings/texts.h"
#include "ui/scene.h"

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
    // The profile row above the first list: the label between the picture and the lists, the
    // Remove button's right edge in line with the lists'.
    EXPECT_EQ(r.application_label, (Rect{188, 2, 292, 27}));
    EXPECT_EQ(r.application, (Rect{300, 2, 582, 27}));
    EXPECT_EQ(r.remove_program, (Rect{590, 2, 670, 27}));
    EXPECT_LT(r.application.bottom, r.combos[0].top);
    EXPECT_LT(r.application_label.bottom, r.disc_top);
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

// -- display scales: the layout and the picture as pure functions of the DPI, the 96-DPI layout
// scaled edge by edge (the template above is the one at 96 DPI) ------------------------------

struct Expected {
  int dpi;
  Rect combo0;
  Rect combo4;
  Rect restore;
  Rect ok;
  Rect apply;
  Size window;
  Rect disc0;    // the combo-column disc of row 1
  Rect marker4;  // the marker of row 5
  int separator_top;
  int separator_bottom;  // one past the last row any separator line touches
  Rect disc_area0;       // the highlight areas of row 1
  Rect marker_area0;
  Size cache;
};

// Written by hand from the 96-DPI numbers times 1, 1.25, 1.5 and 2, halves rounded up.
const Expected kTable[] = {
    {96,
     {300, 30, 670, 55},
     {300, 230, 670, 255},
     {409, 290, 559, 316},
     {384, 400, 464, 426},
     {564, 400, 644, 426},
     {721, 469},
     {260, 30, 284, 54},
     {30, 152, 58, 180},
     379,
     383,
     {258, 28, 292, 62},
     {66, 50, 108, 92},
     {1024, 800}},
    {120,
     {375, 38, 838, 69},
     {375, 288, 838, 319},
     {511, 363, 699, 395},
     {480, 500, 580, 533},
     {705, 500, 805, 533},
     {901, 586},
     {325, 38, 355, 68},
     {38, 190, 73, 225},
     474,
     479,
     {323, 35, 365, 78},
     {83, 63, 135, 115},
     {1280, 1000}},
    {144,
     {450, 45, 1005, 83},
     {450, 345, 1005, 383},
     {614, 435, 839, 474},
     {576, 600, 696, 639},
     {846, 600, 966, 639},
     {1082, 704},
     {390, 45, 426, 81},
     {45, 228, 87, 270},
     569,
     575,
     {387, 42, 438, 93},
     {99, 75, 162, 138},
     {1536, 1200}},
    {192,
     {600, 60, 1340, 110},
     {600, 460, 1340, 510},
     {818, 580, 1118, 632},
     {768, 800, 928, 852},
     {1128, 800, 1288, 852},
     {1442, 938},
     {520, 60, 568, 108},
     {60, 304, 116, 360},
     758,
     766,
     {516, 56, 584, 124},
     {132, 100, 216, 184},
     {2048, 1600}},
};

// The rows a level line covers: from its y down, pen_width rows.
std::pair<int, int> RowsOf(const LineOp& line) {
  return {line.from.y, line.from.y + line.pen_width};
}

TEST(LayoutScale, LayoutDiscsSeparatorAndHighlightAreasAtEachDpi) {
  for (const Expected& e : kTable) {
    SCOPED_TRACE(testing::Message() << e.dpi << " DPI");
    const Dpi dpi(e.dpi);
    const ScaledLayout layout = ComputeLayoutAt(TemplateAt(0, 0), dpi);
    EXPECT_EQ(layout.at96.combos[0], (Rect{300, 30, 670, 55})) << "the 96-DPI layout";

    const LayoutResult& r = layout.placed;
    EXPECT_EQ(r.combos[0], e.combo0);
    EXPECT_EQ(r.combos[4], e.combo4);
    EXPECT_EQ(r.restore_defaults, e.restore);
    EXPECT_EQ(r.ok, e.ok);
    EXPECT_EQ(r.apply, e.apply);
    EXPECT_EQ(r.window_size, e.window);
    // Shown after a hidden start, the window takes the remembered rectangle plus one pixel.
    EXPECT_EQ((Size{r.remembered.Width() + 1, r.remembered.Height() + 1}), e.window);

    const SceneGeometry g = SceneGeometryOf(layout.at96, {180, 400}, dpi);
    const DisplayList base = DrawBaseScene(g);
    std::vector<Rect> ellipses;
    int sep_top = 1 << 20;
    int sep_bottom = -1;
    int covered = 0;
    for (const DrawOp& op : base) {
      if (const auto* el = std::get_if<EllipseOp>(&op)) ellipses.push_back(el->bounds);
      if (const auto* line = std::get_if<LineOp>(&op)) {
        const auto [top, bottom] = RowsOf(*line);
        sep_top = std::min(sep_top, top);
        sep_bottom = std::max(sep_bottom, bottom);
        covered += bottom - top;
        EXPECT_EQ(line->to.x, dpi.Px(721)) << "the lines reach the window's right edge";
      }
      if (const auto* image = std::get_if<ImageOp>(&op)) {
        EXPECT_EQ(image->at, dpi.Px(Point{30, 30}));
        EXPECT_EQ(image->source, dpi.Px(Rect{0, 0, 180, 400})) << "the picture at the scale";
      }
    }
    ASSERT_EQ(ellipses.size(), 30u);
    EXPECT_EQ(ellipses[0], e.disc0);
    EXPECT_EQ(ellipses[4 * 6 + 5], e.marker4);
    EXPECT_EQ(sep_top, e.separator_top);
    EXPECT_EQ(sep_bottom, e.separator_bottom);
    EXPECT_EQ(covered, sep_bottom - sep_top) << "the four lines neither overlap nor leave a gap";
    // The separator stays between the pictures' rows and the buttons.
    EXPECT_LT(sep_bottom, r.apply.top);

    const auto areas = HighlightAreas(g, 0);
    EXPECT_EQ(areas[0], e.disc_area0);
    EXPECT_EQ(areas[1], e.marker_area0);
    EXPECT_EQ(SceneCacheSize(g), e.cache);
  }
}

TEST(LayoutScale, DiscsStayOnTheirListsAndTheHighlightCoversWhatItRepaints) {
  for (int value : {96, 120, 144, 168, 192}) {
    SCOPED_TRACE(testing::Message() << value << " DPI");
    const Dpi dpi(value);
    const ScaledLayout layout = ComputeLayoutAt(TemplateAt(0, 0), dpi);
    const SceneGeometry g = SceneGeometryOf(layout.at96, {180, 400}, dpi);
    for (int row = 0; row < 5; ++row) {
      const DisplayList hot = DrawHighlight(g, row);
      ASSERT_EQ(hot.size(), 4u);
      const Rect disc = std::get<EllipseOp>(hot[0]).bounds;
      const Rect marker = std::get<EllipseOp>(hot[1]).bounds;
      const Rect list = layout.placed.combos[row];
      // Disc and list share their middle line within one pixel of rounding.
      EXPECT_LE(std::abs((disc.top + disc.bottom) - (list.top + list.bottom)), 2) << row;
      EXPECT_EQ(disc.Width(), disc.Height()) << "a disc stays round, row " << row;
      const auto areas = HighlightAreas(g, row);
      for (const auto& [shape, area] : {std::pair{disc, areas[0]}, std::pair{marker, areas[1]}}) {
        EXPECT_EQ(Intersect(shape, area), shape) << "row " << row;
      }
      for (const DrawOp& op : hot) {
        if (const auto* text = std::get_if<TextOp>(&op)) {
          EXPECT_TRUE(Intersect(text->box, areas[0]) == text->box ||
                      Intersect(text->box, areas[1]) == text->box)
              << "row " << row;
        }
      }
    }
  }
}

TEST(LayoutScale, TemplatePositionsComeBackToTheirPlaceAt96Dpi) {
  // The system maps dialog units with the font's average character: x * base / 4, y * base / 8.
  const auto map = [](int du, int base, int per) { return (du * base + per / 2) / per; };
  struct Case {
    Size now;
    Size at96;
  };
  // The font's character does not grow exactly with the scale (7 x 14 at 96 DPI).
  const Case cases[] = {
      {{7, 14}, {7, 14}}, {{9, 18}, {7, 14}}, {{10, 21}, {7, 14}}, {{15, 29}, {7, 14}}};
  const Rect template_du{267, 301, 317, 315};  // the OK button in dialog units
  for (const Case& c : cases) {
    const DialogBase base{c.now, c.at96};
    const Rect now{map(template_du.left, c.now.width, 4), map(template_du.top, c.now.height, 8),
                   map(template_du.right, c.now.width, 4),
                   map(template_du.bottom, c.now.height, 8)};
    const Rect at96{map(template_du.left, 7, 4), map(template_du.top, 14, 8),
                    map(template_du.right, 7, 4), map(template_du.bottom, 14, 8)};
    EXPECT_EQ(base.At96(now), at96) << c.now.width << "x" << c.now.height;
  }
}

TEST(LayoutScale, PixelsRoundHalvesAwayFromZeroAndComeBack) {
  const Dpi d120(120);
  EXPECT_EQ(d120.Px(2), 3);    // 2.5
  EXPECT_EQ(d120.Px(-2), -3);  // a monitor left of the primary one
  EXPECT_EQ(d120.PenPx(1), 2);
  EXPECT_EQ(Dpi(144).PenPx(2), 3);
  EXPECT_EQ(Dpi(0), Dpi());  // no scale reported: 96 DPI
  for (int value : {96, 120, 144, 192})
    for (int v = -300; v <= 1100; ++v) ASSERT_EQ(Dpi(value).Unscale(Dpi(value).Px(v)), v) << value;
  EXPECT_EQ(RenderingPercent(Dpi(96)), 100);
  EXPECT_EQ(RenderingPercent(Dpi(120)), 150);
  EXPECT_EQ(RenderingPercent(Dpi(144)), 150);
  EXPECT_EQ(RenderingPercent(Dpi(168)), 200);
  EXPECT_EQ(RenderingPercent(Dpi(288)), 200);
}

}  // namespace
}  // namespace qz::ui
