/*
 * Tests ResolveTilt, which looks at the fake desktop and chooses both the window that gets a
 * horizontal step and the messages posted to it, and TiltStepper, which reports the direction to
 * the UI and then posts that plan. The fixture builds a foreground frame and puts the cursor at
 * (500, 300). Focus adds a child and makes it the thread's focus. Plan copies only the first count
 * posts out of the returned TiltPlan. Each test then adds the windows that a single targeting rule
 * depends on.
 */
#include "engine/tilt.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/win_codes.h"
#include "fakes/engine/fake_desktop.h"

namespace qz {
namespace {

using namespace win;
using Posts = std::vector<PostedMessage>;

// Step directions passed to ResolveTilt; 0 means no direction and yields at most the end-of-scroll
// message.
constexpr int kLeft = -1;
constexpr int kRight = 1;

// The recipient gets the scroll request in wParam and the chosen scroll bar in lParam; a bar of 0
// means the window scrolls itself.
PostedMessage HScroll(WindowId to, std::uint32_t request, WindowId bar) {
  return {to, kWmHScroll, request, static_cast<std::intptr_t>(bar)};
}
// Masking each coordinate to 16 bits keeps negatives in two's complement, e.g. (-8, 702) packs as
// 0xFFF8 in the low word and 702 in the high word.
std::intptr_t Packed(std::int32_t x, std::int32_t y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(x) & 0xFFFF) |
                                    (static_cast<std::uint32_t>(y) & 0xFFFF) << 16);
}
// wParam of a wheel message: key state in the low word, signed delta in the high word.
std::uintptr_t Wheel(std::uint32_t keys, std::int32_t delta) {
  // The signed delta is shifted through uint32, so Wheel(kMkShift, -120) puts 0xFF88 in the high
  // word.
  return (static_cast<std::uint32_t>(delta) << 16) | keys;
}

// A top-level frame with a focus child; each test adds what its rule needs.
class TiltTest : public ::testing::Test {
 protected:
  TiltTest() {
    frame = desktop.Add(L"Frame");
    desktop.foreground = frame;
    desktop.cursor = {500, 300};
  }
  // The parent defaults to the frame, so the new focus window is a child of the foreground window.
  WindowId Focus(const wchar_t* class_name, WindowId parent = kNoWindow) {
    const WindowId w = desktop.Add(class_name, parent == kNoWindow ? frame : parent);
    desktop.thread_focus = w;
    return w;
  }
  Posts Plan(int d, TiltSource source = TiltSource::kWheel) {
    const TiltPlan plan = ResolveTilt(d, source, desktop);
    return {plan.posts.begin(), plan.posts.begin() + plan.count};
  }
  fakes::FakeDesktop desktop;
  WindowId frame;
};

// The bar is created without kSbsVert, which makes it horizontal; only that bar is passed as
// lParam, and the focus window is the recipient.
TEST_F(TiltTest, ScrollBarInsideTheFocusWindowIsTheParameter) {
  const WindowId focus = Focus(L"Edit");
  desktop.Add(L"ScrollBar", focus, kSbsVert);  // a vertical bar is never chosen
  const WindowId bar = desktop.Add(L"ScrollBar", focus);
  EXPECT_EQ(Plan(kRight),
            (Posts{HScroll(focus, kSbLineRight, bar), HScroll(focus, kSbEndScroll, bar)}));
  EXPECT_EQ(Plan(kLeft),
            (Posts{HScroll(focus, kSbLineLeft, bar), HScroll(focus, kSbEndScroll, bar)}));
  // No step direction: only the end of scrolling.
  EXPECT_EQ(Plan(0), (Posts{HScroll(focus, kSbEndScroll, bar)}));
}

// Neither a vertical TScrollBar nor a Static child counts as a bar, so lParam stays 0.
TEST_F(TiltTest, WithoutAScrollBarTheFocusWindowScrollsItsOwn) {
  const WindowId focus = Focus(L"SysListView32");
  desktop.Add(L"TScrollBar", focus, kSbsVert);
  desktop.Add(L"Static", focus);
  EXPECT_EQ(Plan(kRight),
            (Posts{HScroll(focus, kSbLineRight, 0), HScroll(focus, kSbEndScroll, 0)}));
}

// attached_focus is used only when thread_focus is empty; with neither set, even a TibDrawBox
// under the cursor gets nothing.
TEST_F(TiltTest, FocusFoundByAttachingWhenTheThreadStateHasNone) {
  const WindowId focus = desktop.Add(L"Edit", frame);
  desktop.attached_focus = focus;
  EXPECT_EQ(Plan(kLeft), (Posts{HScroll(focus, kSbLineLeft, 0), HScroll(focus, kSbEndScroll, 0)}));
  desktop.attached_focus = kNoWindow;
  desktop.under_cursor = desktop.Add(L"TibDrawBox", frame);
  EXPECT_EQ(Plan(kLeft), Posts{});  // no focus window: nothing to scroll
}

// Each row builds its own desktop, with the bar in a pane that is a sibling of the focus window;
// to_focus states whether the step goes to the focus window or to that pane.
TEST_F(TiltTest, ScrollBarsOutsideTheFocusWindowByClass) {
  struct Row {
    const char* name;
    const wchar_t* focus_class;
    const wchar_t* bar_class;
    const wchar_t* bar_parent_class;
    bool to_focus;  // else to the scroll bar's parent
  };
  const Row rows[] = {
      {"plain sibling bar", L"Edit", L"ScrollBar", L"Pane", false},
      {"focus of class VISIOG", L"VISIOG", L"ScrollBar", L"Pane", true},
      {"NUIScrollbar in another pane", L"Grid", L"NUIScrollbar", L"NetUIHWND", false},
      {"NUIScrollbar in an excel pane", L"Grid", L"NUIScrollbar", L"EXCEL<", true},
      {"NUIScrollbar wins over VISIOG", L"VISIOG", L"NUIScrollbar", L"Pane", false},
  };
  for (const Row& row : rows) {
    fakes::FakeDesktop d;
    d.foreground = d.Add(L"Frame");
    const WindowId pane = d.Add(row.bar_parent_class, d.foreground);
    d.thread_focus = d.Add(row.focus_class, d.foreground);
    const WindowId bar = d.Add(row.bar_class, pane);
    const WindowId to = row.to_focus ? d.thread_focus : pane;
    const TiltPlan plan = ResolveTilt(kRight, TiltSource::kWheel, d);
    EXPECT_EQ(Posts(plan.posts.begin(), plan.posts.begin() + plan.count),
              (Posts{HScroll(to, kSbLineRight, bar), HScroll(to, kSbEndScroll, bar)}))
        << row.name;
  }
}

// With an illustrator frame class, one Ctrl-wheel message goes to the bar, with -120 for a right
// step and +120 for a left step.
TEST_F(TiltTest, IllustratorGetsCtrlWheelOnTheScrollBar) {
  desktop.Get(frame).class_name = L"illustrator";
  const WindowId focus = Focus(L"Canvas");
  const WindowId bar = desktop.Add(L"ScrollBar", focus);
  for (const wchar_t* name : {L"illustrator", L"IllustratorMainWindow"}) {
    desktop.Get(frame).class_name = name;
    EXPECT_EQ(Plan(kRight), (Posts{{bar, kWmMouseWheel, Wheel(kMkControl, -120), 0}}));
    EXPECT_EQ(Plan(kLeft), (Posts{{bar, kWmMouseWheel, Wheel(kMkControl, 120), 0}}));
  }
  // Only for a bar inside the focus window.
  desktop.Get(bar).parent = frame;
  // With the bar moved directly under the frame, the plain rule applies and the bar's parent, the
  // frame, gets the HScroll pair.
  EXPECT_EQ(Plan(kRight),
            (Posts{HScroll(frame, kSbLineRight, bar), HScroll(frame, kSbEndScroll, bar)}));
}

// A TibDrawBox under the cursor takes the step from a TPageControl focus; a DirectUIHWND focus
// yields to any window under the cursor.
TEST_F(TiltTest, WithoutAScrollBarTheWindowUnderTheCursorMayBeTheTarget) {
  const WindowId under = desktop.Add(L"TibDrawBox", frame);
  desktop.under_cursor = under;
  Focus(L"TPageControl");
  EXPECT_EQ(Plan(kRight),
            (Posts{HScroll(under, kSbLineRight, 0), HScroll(under, kSbEndScroll, 0)}));
  Focus(L"DirectUIHWND");
  desktop.under_cursor = desktop.Add(L"Static", frame);
  EXPECT_EQ(Plan(kLeft), (Posts{HScroll(desktop.under_cursor, kSbLineLeft, 0),
                                HScroll(desktop.under_cursor, kSbEndScroll, 0)}));
  desktop.under_cursor = kNoWindow;  // nothing under the cursor: no target, nothing posted
  EXPECT_EQ(Plan(kLeft), Posts{});
  // under_cursor is still kNoWindow here, so the TPageControl focus scrolls itself.
  const WindowId page = Focus(L"TPageControl");  // without TibDrawBox under the cursor
  EXPECT_EQ(Plan(kLeft), (Posts{HScroll(page, kSbLineLeft, 0), HScroll(page, kSbEndScroll, 0)}));
}

// The drag points are the cursor minus the window origin: (500, 300) - (100, 50) = (400, 250). The
// second move shifts x by +10 for right, -10 for left and 0 for no direction.
TEST_F(TiltTest, PglTargetsGetAMiddleButtonDragFirst) {
  const WindowId focus = Focus(L"PGLView");
  desktop.Get(focus).origin = {100, 50};
  const std::uintptr_t mb = kMkMButton;
  EXPECT_EQ(Plan(kRight), (Posts{{focus, kWmMouseMove, mb, Packed(400, 250)},
                                 {focus, kWmMouseMove, mb, Packed(410, 250)},
                                 HScroll(focus, kSbLineRight, 0),
                                 HScroll(focus, kSbEndScroll, 0)}));
  EXPECT_EQ(Plan(kLeft)[1], (PostedMessage{focus, kWmMouseMove, mb, Packed(390, 250)}));
  EXPECT_EQ(Plan(0)[1], (PostedMessage{focus, kWmMouseMove, mb, Packed(400, 250)}));
}

// The sign is the reverse of the Illustrator case: right is +120. A wheel step carries the cursor
// position, while a device step carries the window origin plus 2, i.e. (102, 52).
TEST_F(TiltTest, MozillaWindowsGetTheHorizontalWheel) {
  const WindowId focus = Focus(L"MozillaWindowClass");
  desktop.Get(focus).origin = {100, 50};
  EXPECT_EQ(Plan(kRight), (Posts{{focus, kWmMouseHWheel, Wheel(0, 120), Packed(500, 300)}}));
  EXPECT_EQ(Plan(kLeft, TiltSource::kDevice),
            (Posts{{focus, kWmMouseHWheel, Wheel(0, -120), Packed(102, 52)}}));
  EXPECT_EQ(Plan(0, TiltSource::kDevice), Posts{});
}

// The Shift-wheel goes to the iTunes child under the cursor, not to the focus window, at its
// origin plus (2, 2).
TEST_F(TiltTest, ITunesChildrenGetShiftWheelUnderTheCursor) {
  const WindowId app = desktop.Add(L"iTunes", frame);
  Focus(L"iTunesList", app);
  const WindowId under = desktop.Add(L"iTunesTrack", app);
  desktop.Get(under).origin = {-10, 700};  // negative coordinates keep their 16 bits
  desktop.under_cursor = under;
  EXPECT_EQ(Plan(kRight), (Posts{{under, kWmMouseWheel, Wheel(kMkShift, -120), Packed(-8, 702)}}));
  EXPECT_EQ(Plan(kLeft), (Posts{{under, kWmMouseWheel, Wheel(kMkShift, 120), Packed(-8, 702)}}));
  desktop.under_cursor = kNoWindow;
  EXPECT_EQ(Plan(kLeft), Posts{});
}

// For a wheel step the bar itself receives the HScroll pair; for a device step it goes to the
// focus window with the bar as lParam.
TEST_F(TiltTest, DirectUiTargetsHandTheWheelStepToTheScrollBarItself) {
  const WindowId focus = Focus(L"DirectUIHWND");
  const WindowId bar = desktop.Add(L"ScrollBar", focus);
  EXPECT_EQ(Plan(kRight),
            (Posts{HScroll(bar, kSbLineRight, bar), HScroll(bar, kSbEndScroll, bar)}));
  EXPECT_EQ(Plan(kRight, TiltSource::kDevice),
            (Posts{HScroll(focus, kSbLineRight, bar), HScroll(focus, kSbEndScroll, bar)}));
}

// Each Step appends one UI request and its posts in call order; a zero step posts only the
// end-of-scroll message.
TEST(TiltStepper, ShowsTheDirectionAndPostsThePlan) {
  fakes::FakeDesktop desktop;
  fakes::RecordingUi ui;
  desktop.foreground = desktop.Add(L"Frame");
  desktop.thread_focus = desktop.Add(L"Edit", desktop.foreground);
  TiltStepper stepper(desktop, desktop, ui);
  stepper.Step(kRight, TiltSource::kWheel);
  stepper.Step(kLeft, TiltSource::kDevice);
  stepper.Step(0, TiltSource::kDevice);
  EXPECT_EQ(ui.Requests(), (std::vector<std::string>{"tilt right", "tilt left", "tilt none"}));
  const WindowId f = desktop.thread_focus;
  EXPECT_EQ(desktop.posts, (Posts{HScroll(f, kSbLineRight, 0), HScroll(f, kSbEndScroll, 0),
                                  HScroll(f, kSbLineLeft, 0), HScroll(f, kSbEndScroll, 0),
                                  HScroll(f, kSbEndScroll, 0)}));
}

}  // namespace
}  // namespace qz
