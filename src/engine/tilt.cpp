/*
 * Turns one tilt step into at most four window messages. ResolveTilt asks WindowQueries for the
 * foreground, focus, cursor and class names, picks a target by class-name rules and records
 * messages through PlanBuilder. TiltStepper then posts what was recorded.
 */
#include "engine/tilt.h"

#include <string>
#include <string_view>

#include "engine/win_codes.h"

namespace qz {
namespace {

std::wstring ClassOf(WindowQueries& windows, WindowId window) {
  // No window gives an empty class, so every class comparison below fails for it; longer names are
  // cut before comparing.
  if (window == kNoWindow) return {};
  std::wstring name = windows.ClassName(window);
  if (name.size() > kClassNameLimit) name.resize(kClassNameLimit);
  return name;
}

// Case-insensitive (ASCII) prefix test against a lower-case prefix.
bool LowerStartsWith(std::wstring_view text, std::wstring_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    wchar_t c = text[i];
    // Only the text is lowered, and only A to Z, so the prefix must already be lower-case ASCII.
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// MAKEWPARAM(low, high) and MAKELPARAM(x, y): two 16-bit halves of a 32-bit value.
std::uint32_t MakeLong(std::int32_t low, std::int32_t high) {
  // Each half is masked to 16 bits, so negatives keep their two's-complement low bits:
  // PackPoint({-5, 20}) gives 0x0014FFFB.
  return (static_cast<std::uint32_t>(low) & 0xFFFFu) |
         ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16);
}
std::intptr_t PackPoint(Point p) {
  return static_cast<std::intptr_t>(MakeLong(p.x, p.y));
}

WindowId FindHorizontalScrollBar(WindowQueries& windows, WindowId root) {
  WindowId found = kNoWindow;
  windows.ForEachDescendant(root, [&](WindowId child) {
    // Children with the vertical style bit are passed over; the first with one of the three
    // scroll-bar classes is recorded and the callback returns false for it.
    if ((windows.Style(child) & win::kSbsVert) != 0) return true;
    const std::wstring name = ClassOf(windows, child);
    if (name == L"ScrollBar" || name == L"NUIScrollbar" || name == L"TScrollBar") {
      found = child;
      return false;
    }
    return true;
  });
  return found;
}

bool IsAncestor(WindowQueries& windows, WindowId ancestor, WindowId window) {
  // Bounded walk: a broken parent chain must not loop for ever.
  WindowId p = windows.Parent(window);
  // The walk starts at the parent, so a window is never its own ancestor.
  for (int depth = 0; p != kNoWindow && depth < 4096; ++depth, p = windows.Parent(p)) {
    if (p == ancestor) return true;
  }
  return false;
}

class PlanBuilder {
 public:
  explicit PlanBuilder(TiltPlan& plan) : plan_(plan) {}
  void Post(WindowId window, std::uint32_t message, std::uint32_t wparam, std::intptr_t lparam) {
    // Posts beyond the four slots are dropped without notice; the longest plan below is two moves
    // plus two scroll messages.
    if (plan_.count < static_cast<int>(plan_.posts.size())) {
      plan_.posts[plan_.count++] = {window, message, wparam, lparam};
    }
  }

 private:
  TiltPlan& plan_;
};

}  // namespace

TiltPlan ResolveTilt(int d, TiltSource source, WindowQueries& windows) {
  TiltPlan plan;
  PlanBuilder out(plan);
  // A left step is wheel up; a right step or no step is wheel down.
  const std::int32_t left_is_up = d < 0 ? win::kWheelDelta : -win::kWheelDelta;

  const WindowId foreground = windows.Foreground();
  const Point cursor = windows.CursorPos();
  const WindowId under_cursor = windows.WindowAt(cursor);

  WindowId focus = windows.ThreadFocus(foreground);
  if (focus == kNoWindow) focus = windows.FocusByAttaching(foreground);
  const std::wstring focus_class = ClassOf(windows, focus);

  // The horizontal scroll bar that belongs to the focus window: among the descendants of its
  // parent, so that a sibling scroll bar counts as well.
  WindowId scroll_bar = kNoWindow;
  if (focus != kNoWindow) {
    const WindowId parent = windows.Parent(focus);
    scroll_bar = FindHorizontalScrollBar(windows, parent != kNoWindow ? parent : focus);
  }

  WindowId target = focus;
  WindowId scroll_param = kNoWindow;
  if (scroll_bar != kNoWindow) {
    scroll_param = scroll_bar;
    // A scroll bar inside the focus window keeps the focus as target, except under an
    // illustrator-prefixed foreground, where one Ctrl+wheel to the bar is the whole plan.
    if (IsAncestor(windows, focus, scroll_bar)) {
      if (LowerStartsWith(ClassOf(windows, foreground), L"illustrator")) {
        if (d != 0) {
          out.Post(scroll_bar, win::kWmMouseWheel, MakeLong(win::kMkControl, left_is_up), 0);
        }
        return plan;
      }
    } else {
      // A bar outside the focus window makes its parent the target, unless it is an NUIScrollbar
      // under an excel-prefixed parent or the focus class is VISIOG.
      const WindowId bar_parent = windows.Parent(scroll_bar);
      if (ClassOf(windows, scroll_bar) == L"NUIScrollbar") {
        if (!LowerStartsWith(ClassOf(windows, bar_parent), L"excel")) target = bar_parent;
      } else if (focus_class != L"VISIOG") {
        target = bar_parent;
      }
    }
  } else if ((ClassOf(windows, under_cursor) == L"TibDrawBox" && focus_class == L"TPageControl") ||
             focus_class == L"DirectUIHWND") {
    // Without a scroll bar, these class pairs aim at the window under the cursor.
    target = under_cursor;
  }

  if (target == kNoWindow) return plan;
  const std::wstring target_class = ClassOf(windows, target);
  const std::wstring parent_class = ClassOf(windows, windows.Parent(target));

  // Case-sensitive; these moves come on top of whichever branch below follows.
  if (StartsWith(target_class, L"PGL")) {
    // Applications of this family scroll on a middle-button drag.
    const Point p = windows.ToClient(target, cursor);
    // With d == 0 both moves go to the same point.
    const std::int32_t dx = d > 0 ? 10 : (d < 0 ? -10 : 0);
    out.Post(target, win::kWmMouseMove, win::kMkMButton, PackPoint(p));
    out.Post(target, win::kWmMouseMove, win::kMkMButton, PackPoint({p.x + dx, p.y}));
  }

  if (target_class == L"MozillaWindowClass") {
    if (d != 0) {
      // A device step aims at client point (2,2) of the target in screen coordinates, a wheel step
      // at the cursor.
      const Point at = source == TiltSource::kDevice ? windows.ToScreen(target, {2, 2}) : cursor;
      const std::int32_t delta = d > 0 ? win::kWheelDelta : -win::kWheelDelta;
      out.Post(target, win::kWmMouseHWheel, MakeLong(0, delta), PackPoint(at));
    }
  } else if (parent_class == L"iTunes") {
    if (d != 0 && under_cursor != kNoWindow) {
      const Point at = windows.ToScreen(under_cursor, {2, 2});
      out.Post(under_cursor, win::kWmMouseWheel, MakeLong(win::kMkShift, left_is_up),
               PackPoint(at));
    }
  } else {
    if (source == TiltSource::kWheel && scroll_bar != kNoWindow &&
        target_class == L"DirectUIHWND") {
      target = scroll_bar;
    }
    // The bar's handle, or kNoWindow when none was found.
    const auto lparam = static_cast<std::intptr_t>(scroll_param);
    if (d != 0) {
      out.Post(target, win::kWmHScroll, d < 0 ? win::kSbLineLeft : win::kSbLineRight, lparam);
    }
    // Posted even for d == 0, when it is the only scroll message.
    out.Post(target, win::kWmHScroll, win::kSbEndScroll, lparam);
  }
  return plan;
}

void TiltStepper::Step(int direction, TiltSource source) {
  // The indication comes first, also when the plan is empty.
  ui_.ShowTiltDirection(direction);
  const TiltPlan plan = ResolveTilt(direction, source, queries_);
  for (int i = 0; i < plan.count; ++i) {
    const PostedMessage& m = plan.posts[i];
    // Only the first count entries are filled; those for kNoWindow are skipped.
    if (m.window != kNoWindow) requests_.Post(m.window, m.message, m.wparam, m.lparam);
  }
}

}  // namespace qz
