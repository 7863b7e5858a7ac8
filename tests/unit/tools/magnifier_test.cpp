/*
 * These tests cover the magnifier apart from the platform. MagnifierGeometryFor picks a screen
 * area around the pointer and a destination twice its size. MagnifierFrame builds the frame as a
 * display list: fill the 2048-pixel capture buffer black, capture the on-screen part, draw the
 * pointer, stretch the result to the window, and blacken any window area left over. MagnifierModel
 * starts and stops the timers through SetShown. Sizing holds refreshes for kSizingTicks frame
 * ticks, and Tick decides whether a timer tick refreshes.
 */
#include "tools/magnifier.h"

#include <gtest/gtest.h>

namespace qz::tools {
namespace {

const Rect kScreen{0, 0, 1024, 768};

TEST(MagnifierCaption, NamesTheFactorWithTwoBlanksBeforeTheHint) {
  EXPECT_EQ(MagnifierCaption(kZoomFactor), L"Magnifier (x2)  (ratio: Ctrl+scroll)");
  EXPECT_EQ(MagnifierCaption(3), L"Magnifier (x3)  (ratio: Ctrl+scroll)");
}

// Each source side is client/2 + 1, and its left edge is pointer minus half that width. For client
// 302 the width is 152, so the left edge is 500 - 76 = 424. "kept" is the source clipped to 2048
// pixels, and the destination is twice "kept".
TEST(MagnifierGeometry, SourceIsHalfTheClientPlusOneCentredOnThePointer) {
  struct Row {
    Size client;
    Point pointer;
    Rect source;
    Size kept;
    Rect destination;
  };
  const Row rows[] = {
      {{300, 200}, {500, 400}, {425, 350, 576, 451}, {151, 101}, {0, 0, 302, 202}},
      {{301, 201}, {500, 400}, {425, 350, 576, 451}, {151, 101}, {0, 0, 302, 202}},
      {{302, 202}, {500, 400}, {424, 349, 576, 451}, {152, 102}, {0, 0, 304, 204}},
      {{0, 0}, {10, 10}, {10, 10, 11, 11}, {1, 1}, {0, 0, 2, 2}},
      // Up to 4095 pixels the source fits the 2048-pixel buffer.
      {{4094, 4095}, {3000, 3000}, {1976, 1976, 4024, 4024}, {2048, 2048}, {0, 0, 4096, 4096}},
      // From 4096 on the buffer keeps only the source's top-left 2048 x 2048 pixels.
      {{4096, 300}, {3000, 500}, {1976, 425, 4025, 576}, {2048, 151}, {0, 0, 4096, 302}},
      {{6000, 5000}, {3000, 3000}, {1500, 1750, 4501, 4251}, {2048, 2048}, {0, 0, 4096, 4096}},
  };
  for (const Row& r : rows) {
    const MagnifierGeometry g = MagnifierGeometryFor(r.client, r.pointer);
    SCOPED_TRACE(testing::Message() << r.client.width << "x" << r.client.height);
    EXPECT_EQ(g.source, r.source);
    EXPECT_EQ(g.kept, r.kept);
    EXPECT_EQ(g.destination, r.destination);
  }
}

// The pointer is drawn at its offset from the source corner: 500 - 425 = 75 and 400 - 350 = 50.
TEST(MagnifierFrame, CapturesAroundThePointerAndStretchesToTwiceTheSize) {
  const DisplayList expected{
      FillOp{Surface::kCaptureBuffer, {0, 0, 151, 101}, Argb{0xFF000000}},
      CaptureScreenOp{Surface::kCaptureBuffer, {425, 350, 576, 451}, {0, 0}},
      PointerOp{Surface::kCaptureBuffer, {75, 50}},
      CopyOp{Surface::kCaptureBuffer, Surface::kWindow, {0, 0, 151, 101}, {0, 0, 302, 202}},
  };
  EXPECT_EQ(MagnifierFrame({300, 200}, {500, 400}, kScreen), expected);
}

// Near the corner the source starts at 10 - 75 = -65 and 5 - 50 = -45. The capture is clipped to
// the screen and placed at offset (65, 45) in the buffer.
TEST(MagnifierFrame, SourceBeyondTheScreenStaysBlack) {
  // Near the top-left corner only the on-screen part is captured, at its place in the buffer;
  // the black fill shows elsewhere. The pointer still lands in the centre.
  const DisplayList top_left = MagnifierFrame({300, 200}, {10, 5}, kScreen);
  ASSERT_EQ(top_left.size(), 4u);
  EXPECT_EQ(top_left[1],
            DrawOp(CaptureScreenOp{Surface::kCaptureBuffer, {0, 0, 86, 56}, {65, 45}}));
  EXPECT_EQ(top_left[2], DrawOp(PointerOp{Surface::kCaptureBuffer, {75, 50}}));

  const DisplayList bottom_right = MagnifierFrame({300, 200}, {1020, 760}, kScreen);
  EXPECT_EQ(bottom_right[1],
            DrawOp(CaptureScreenOp{Surface::kCaptureBuffer, {945, 710, 1024, 768}, {0, 0}}));

  // A desktop that starts left of the primary monitor.
  const DisplayList left_monitor = MagnifierFrame({300, 200}, {-1270, 100}, {-1280, 0, 1024, 768});
  EXPECT_EQ(left_monitor[1],
            DrawOp(CaptureScreenOp{Surface::kCaptureBuffer, {-1280, 50, -1194, 151}, {65, 0}}));
}

TEST(MagnifierFrame, ClientBeyondTwiceTheBufferIsClippedAndBlackenedOutside) {
  const Rect big_screen{0, 0, 8000, 8000};
  // The source here is 2501 pixels wide, starting at 1750, but only the kept 2048 columns are
  // captured (1750 to 3798). The window beyond the 4096-pixel destination is filled black.
  const DisplayList wide = MagnifierFrame({5000, 300}, {3000, 500}, big_screen);
  const DisplayList expected_wide{
      FillOp{Surface::kCaptureBuffer, {0, 0, 2048, 151}, Argb{0xFF000000}},
      CaptureScreenOp{Surface::kCaptureBuffer, {1750, 425, 3798, 576}, {0, 0}},
      PointerOp{Surface::kCaptureBuffer, {1250, 75}},
      CopyOp{Surface::kCaptureBuffer, Surface::kWindow, {0, 0, 2048, 151}, {0, 0, 4096, 302}},
      FillOp{Surface::kWindow, {4096, 0, 5000, 300}, Argb{0xFF000000}},
  };
  EXPECT_EQ(wide, expected_wide);

  // When both sides exceed 4096, a right strip and a bottom strip are filled, making six
  // operations.
  const DisplayList both = MagnifierFrame({4100, 4097}, {3000, 3000}, big_screen);
  ASSERT_EQ(both.size(), 6u);
  EXPECT_EQ(
      both[3],
      DrawOp(CopyOp{
          Surface::kCaptureBuffer, Surface::kWindow, {0, 0, 2048, 2048}, {0, 0, 4096, 4096}}));
  EXPECT_EQ(both[4], DrawOp(FillOp{Surface::kWindow, {4096, 0, 4100, 4097}, Argb{0xFF000000}}));
  EXPECT_EQ(both[5], DrawOp(FillOp{Surface::kWindow, {0, 4096, 4096, 4097}, Argb{0xFF000000}}));

  // 4095 pixels still fit: twice the 2048-pixel source covers them.
  EXPECT_EQ(MagnifierFrame({4095, 4095}, {3000, 3000}, big_screen).size(), 4u);
}

// Ticks the frame timer with the pointer elsewhere until the countdown reaches `left`.
void CountDownTo(MagnifierModel& m, int left) {
  // Sizing restarts the countdown at kSizingTicks, so `left` must not be above that.
  m.Sizing();
  while (m.sizing_countdown() > left) m.Tick(kFrameTimer.id, false, false);
}

// SetShown reports kStart or kStop only when the state changes; repeating the same state gives
// kNone.
TEST(MagnifierTimers, RunOnlyWhileShown) {
  MagnifierModel m;
  EXPECT_FALSE(m.shown());
  EXPECT_EQ(m.SetShown(false), TimerChange::kNone);
  EXPECT_EQ(m.SetShown(true), TimerChange::kStart);
  EXPECT_EQ(m.SetShown(true), TimerChange::kNone);
  EXPECT_EQ(m.SetShown(false), TimerChange::kStop);
  EXPECT_EQ(m.SetShown(false), TimerChange::kNone);
  // A tick still queued when the timers stopped refreshes nothing.
  EXPECT_FALSE(m.Tick(kFrameTimer.id, false, true));
  EXPECT_FALSE(m.Tick(kActivityTimer.id, false, true));
  EXPECT_EQ(kFrameTimer.period_ms, 40);
  EXPECT_EQ(kActivityTimer.period_ms, 30);
}

// A frame tick during a countdown lowers it and does not refresh, even when it reaches 0. Activity
// ticks and unknown timer ids leave the countdown alone. Outside a countdown, a frame tick
// refreshes, and an activity tick refreshes only with activity. No tick refreshes while the
// pointer is over the magnifier.
TEST(MagnifierTimers, RefreshRulesByCountdownPointerAndActivity) {
  struct Row {
    int timer;
    int countdown;
    bool over_magnifier;
    bool activity;
    bool refresh;
    int countdown_after;
  };
  const int frame = kFrameTimer.id;
  const int activity = kActivityTimer.id;
  const Row rows[] = {
      {frame, 0, false, false, true, 0},   {frame, 0, false, true, true, 0},
      {frame, 0, true, true, false, 0},    {frame, 3, false, true, false, 2},
      {frame, 1, false, false, false, 0},  {frame, 2, true, false, false, 1},
      {activity, 0, false, true, true, 0}, {activity, 0, false, false, false, 0},
      {activity, 0, true, true, false, 0}, {activity, 2, false, true, false, 2},
      {7, 0, false, true, false, 0},       {7, 2, false, true, false, 2},
  };
  for (const Row& r : rows) {
    MagnifierModel m;
    m.SetShown(true);
    CountDownTo(m, r.countdown);
    SCOPED_TRACE(testing::Message() << "timer " << r.timer << " countdown " << r.countdown
                                    << " over " << r.over_magnifier << " act " << r.activity);
    EXPECT_EQ(m.Tick(r.timer, r.over_magnifier, r.activity), r.refresh);
    EXPECT_EQ(m.sizing_countdown(), r.countdown_after);
  }
}

// Activity ticks during the countdown neither refresh nor count it down, so held counts only frame
// ticks.
TEST(MagnifierTimers, EachResizingStepHoldsRefreshForFiveFrameTicks) {
  MagnifierModel m;
  m.SetShown(true);
  m.Sizing();
  m.Tick(kFrameTimer.id, false, false);
  m.Tick(kFrameTimer.id, false, false);
  m.Sizing();  // a further step starts the countdown afresh
  int held = 0;
  while (m.sizing_countdown() > 0) {
    ASSERT_FALSE(m.Tick(kActivityTimer.id, false, true));
    ASSERT_FALSE(m.Tick(kFrameTimer.id, false, false));
    // This bound stops the loop if the countdown never reaches zero.
    ASSERT_LT(++held, 100);
  }
  EXPECT_EQ(held, kSizingTicks);
  EXPECT_TRUE(m.Tick(kActivityTimer.id, false, true));
  EXPECT_TRUE(m.Tick(kFrameTimer.id, false, false));
}

TEST(MagnifierTimers, ShowingAgainFollowsThePointerAtOnce) {
  // With the timers stopped while hidden a countdown would otherwise survive the hidden spell.
  MagnifierModel m;
  m.SetShown(true);
  m.Sizing();
  m.SetShown(false);
  m.SetShown(true);
  // SetShown(true) clears the countdown, so the very next frame tick refreshes.
  EXPECT_EQ(m.sizing_countdown(), 0);
  EXPECT_TRUE(m.Tick(kFrameTimer.id, false, false));
}

}  // namespace
}  // namespace qz::tools
