#include "tools/quick_office.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::tools {
namespace {

TEST(QuickOfficeCorner, SitsLeftOfAndAboveThePointerRaisedToZeroOnlyForAPointerInside) {
  struct Row {
    Point pointer;
    Point corner;
  };
  const Row rows[] = {
      {{500, 400}, {380, 368}},
      {{50, 10}, {0, 0}},
      {{120, 32}, {0, 0}},
      {{121, 31}, {1, 0}},
      {{130, 20}, {10, 0}},
      // Nothing holds the strip inside the right or bottom edge of a 1024 x 768 screen.
      {{1020, 760}, {900, 728}},
      {{1023, 767}, {903, 735}},
      // A pointer on a monitor left of or above the primary one keeps the negative corner.
      {{-100, 50}, {-220, 18}},
      {{-100, 10}, {-220, 0}},
      {{50, -10}, {0, -42}},
      {{-1, -1}, {-121, -33}},
  };
  for (const Row& r : rows) {
    const Point c = StripCorner(r.pointer);
    EXPECT_EQ(c, r.corner) << r.pointer.x << "," << r.pointer.y << " -> " << c.x << "," << c.y;
  }
}

TEST(QuickOfficeToggle, ShowsAndConfinesWhenHiddenHidesWhenShown) {
  const QuickOfficeToggle open = PlanShowQuickOffice({500, 400}, /*visible=*/false);
  EXPECT_TRUE(open.show);
  EXPECT_EQ(open.corner, (Point{380, 368}));
  const Rect window = Rect::FromSize(open.corner, kStripSize);
  EXPECT_EQ(window, (Rect{380, 368, 620, 432}));
  // 2 pixels off the left and top, 3 off the right and bottom.
  EXPECT_EQ(ConfinementRect(window), (Rect{382, 370, 617, 429}));

  const QuickOfficeToggle close = PlanShowQuickOffice({700, 300}, /*visible=*/true);
  EXPECT_FALSE(close.show);
  EXPECT_EQ(close.corner, (Point{580, 268}));
}

TEST(QuickOfficeHitTest, SymbolsIncludeBothEndsAndGapsGiveNoItem) {
  struct Row {
    Point p;
    int item;
  };
  const Row rows[] = {
      {{14, 8}, 0},        {{46, 40}, 0},       {{13, 20}, kNoItem},  {{47, 20}, kNoItem},
      {{50, 20}, kNoItem}, {{57, 20}, kNoItem}, {{58, 20}, 1},        {{90, 20}, 1},
      {{102, 24}, 2},      {{134, 24}, 2},      {{146, 24}, 3},       {{178, 24}, 3},
      {{190, 8}, 4},       {{222, 40}, 4},      {{223, 40}, kNoItem}, {{239, 24}, kNoItem},
      {{30, 7}, kNoItem},  {{30, 41}, kNoItem}, {{120, 53}, kNoItem}, {{0, 0}, kNoItem},
  };
  for (const Row& r : rows) EXPECT_EQ(ItemHitTest(r.p), r.item) << r.p.x << "," << r.p.y;

  // Every column between two symbols, at every height of the symbols.
  for (int gap = 0; gap < kQuickOfficeItemCount - 1; ++gap) {
    for (int x = 47 + 44 * gap; x <= 57 + 44 * gap; ++x) {
      for (int y = 8; y <= 40; ++y) ASSERT_EQ(ItemHitTest({x, y}), kNoItem) << x << "," << y;
    }
  }
}

TEST(QuickOfficeModel, MovingLightsItemsAndOnlyAChangeAsksForARepaint) {
  QuickOfficeModel m;
  EXPECT_EQ(m.hot_item(), kNoItem);
  EXPECT_TRUE(m.PointerMoved({30, 20}));
  EXPECT_EQ(m.hot_item(), 0);
  EXPECT_FALSE(m.PointerMoved({40, 30}));  // still Access
  EXPECT_TRUE(m.PointerMoved({52, 20}));   // into the gap: highlight and name go
  EXPECT_EQ(m.hot_item(), kNoItem);
  EXPECT_FALSE(m.PointerMoved({55, 20}));
  EXPECT_TRUE(m.PointerMoved({60, 20}));
  EXPECT_EQ(m.hot_item(), 1);
}

TEST(QuickOfficeModel, ClickStartsTheLitItemsProgramAndNothingOutsideTheSymbols) {
  struct Row {
    Point p;
    const wchar_t* program;
  };
  const Row rows[] = {
      {{30, 24}, L"MSACCESS.exe"},  {{74, 24}, L"EXCEL.exe"},    {{118, 24}, L"WINWORD.exe"},
      {{162, 24}, L"POWERPNT.exe"}, {{206, 24}, L"OUTLOOK.exe"}, {{52, 24}, nullptr},
      {{120, 50}, nullptr},         {{5, 5}, nullptr},           {{230, 60}, nullptr},
  };
  for (const Row& r : rows) {
    QuickOfficeModel m;
    m.PointerMoved({118, 24});  // lit before, so that a stale item would show
    m.PointerMoved(r.p);
    const wchar_t* started = m.ProgramForClick();
    if (r.program == nullptr) {
      EXPECT_EQ(started, nullptr) << r.p.x << "," << r.p.y;
    } else {
      ASSERT_NE(started, nullptr) << r.p.x << "," << r.p.y;
      EXPECT_EQ(std::wstring(started), r.program);
    }
  }
}

TEST(QuickOfficePaint, LitItemGetsItsHighlightCellAndItsNameCentredOnLine53) {
  QuickOfficeModel m;
  m.PointerMoved({160, 30});  // PowerPoint
  const Rect strip{0, 0, 240, 64};
  const Rect cell{146, 6, 178, 38};
  const DisplayList expected{
      ImageOp{Surface::kCanvas, Image::kNormalStrip, strip, {0, 0}},
      ImageOp{Surface::kHighlightCanvas, Image::kHotStrip, strip, {0, 0}},
      CopyOp{Surface::kHighlightCanvas, Surface::kCanvas, cell, cell},
      TextOp{Surface::kCanvas,
             L"Office PowerPoint",
             Font::kNameFont,
             Argb{0xFFFFFFFF},
             {0, 43, 240, 63}},
      CopyOp{Surface::kCanvas, Surface::kWindow, strip, strip},
  };
  EXPECT_EQ(m.Paint(), expected);

  m.PointerMoved({100, 30});  // gap: the plain strip only
  const DisplayList plain{expected[0], expected[1], expected[4]};
  EXPECT_EQ(m.Paint(), plain);
}

TEST(QuickOfficePaint, HighlightCellsAre32PixelSquaresAt44PixelPitch) {
  for (int i = 0; i < kQuickOfficeItemCount; ++i) {
    EXPECT_EQ(HighlightCell(i), (Rect{14 + 44 * i, 6, 46 + 44 * i, 38})) << i;
  }
}

TEST(TextOrigin, CentresHorizontallyInTheBoxAndVerticallyOnItsMiddleLine) {
  struct Row {
    Size text;
    Point origin;
  };
  // The name band of the strip: the text's top is 53 - height / 2, its left (240 - width) / 2.
  const Rect band{0, 43, 240, 63};
  const Row rows[] = {
      {{100, 16}, {70, 45}},
      {{101, 15}, {69, 46}},
      {{0, 0}, {120, 53}},
      {{250, 16}, {-5, 45}},  // wider than the strip: overhangs both sides alike
  };
  for (const Row& r : rows) {
    EXPECT_EQ(TextOrigin(band, r.text), r.origin) << r.text.width << "x" << r.text.height;
  }
  EXPECT_EQ(TextOrigin({10, 20, 30, 40}, {4, 6}), (Point{18, 27}));
}

}  // namespace
}  // namespace qz::tools

namespace qz::tools {
namespace {

TEST(QuickOfficeScale, SizeCornerConfinementAndCellsFollowTheScale) {
  struct Case {
    int dpi;
    Size strip;
    Point corner;                   // for the pointer at (500, 400)
    Rect confine;                   // of the strip's window at that corner
    int first_column, last_column;  // of item 1, both included
  };
  const Case cases[] = {
      {96, {240, 64}, {380, 368}, {382, 370, 617, 429}, 58, 90},
      {120, {300, 80}, {350, 360}, {353, 363, 646, 436}, 73, 113},
      {144, {360, 96}, {320, 352}, {323, 355, 675, 443}, 87, 136},
      {192, {480, 128}, {260, 336}, {264, 340, 734, 458}, 116, 181},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " DPI");
    const Dpi dpi(c.dpi);
    EXPECT_EQ(StripSize(dpi), c.strip);
    const QuickOfficeToggle plan = PlanShowQuickOffice({500, 400}, false, dpi);
    EXPECT_EQ(plan.corner, c.corner);
    EXPECT_EQ(ConfinementRect(Rect::FromSize(plan.corner, c.strip), dpi), c.confine);
    const int middle = dpi.Px(24);
    EXPECT_EQ(ItemHitTest({c.first_column - 1, middle}, dpi), kNoItem);
    EXPECT_EQ(ItemHitTest({c.first_column, middle}, dpi), 1);
    EXPECT_EQ(ItemHitTest({c.last_column, middle}, dpi), 1);
    EXPECT_EQ(ItemHitTest({c.last_column + 1, middle}, dpi), kNoItem);
    EXPECT_EQ(ItemHitTest({c.first_column, dpi.Px(8) - 1}, dpi), kNoItem);
    EXPECT_EQ(ItemHitTest({c.first_column, dpi.Px(41) - 1}, dpi), 1);

    // The lit cell is copied at its scaled place and the window gets the whole scaled strip.
    QuickOfficeModel model;
    model.SetDpi(dpi);
    EXPECT_TRUE(model.PointerMoved({c.first_column, middle}));
    const DisplayList list = model.Paint();
    const auto& cell = std::get<CopyOp>(list[2]);
    EXPECT_EQ(cell.source, dpi.Px(HighlightCell(1)));
    EXPECT_EQ(std::get<CopyOp>(list.back()).destination, Rect::FromSize({0, 0}, c.strip));
  }
}

}  // namespace
}  // namespace qz::tools
