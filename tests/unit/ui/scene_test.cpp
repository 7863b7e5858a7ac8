/*
 * Checks the display lists that the scene functions produce for one fixed window geometry. The
 * tests cover DrawBaseScene's full command list, DrawHighlight's repaint of a single row,
 * HighlightAreas' two repaint rectangles per row, and SceneCopyRect. PrintTo overloads make a
 * mismatched command readable in failure output. Small helpers build the expected ellipse, text
 * and line commands on the canvas, and ExpectSameList compares lists command by command. The
 * highlight-area test ties DrawHighlight to HighlightAreas by requiring that each drawn shape fits
 * inside one area.
 */
#include "ui/scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

// Readable failure messages for the display-list commands. Each printer sits in the namespace of
// its type, where GoogleTest looks for it.
namespace qz {
// A Rect prints as its two corners, so a wrong size shows up as a wrong right or bottom edge.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
namespace {
// Formats the colour's 32-bit value as eight zero-padded uppercase hex digits, so 0x0C121212
// prints as 0C121212. The 16-byte buffer holds the digits and the terminator.
std::string Hex(Argb a) {
  char out[16];
  std::snprintf(out, sizeof out, "%08X", a.value);
  return out;
}
}  // namespace
void PrintTo(const FillOp& f, std::ostream* os) {
  *os << "FillOp ";
  PrintTo(f.rect, os);
  *os << " " << Hex(f.colour);
}
void PrintTo(const ImageOp& i, std::ostream* os) {
  *os << "ImageOp " << static_cast<int>(i.image) << " ";
  PrintTo(i.source, os);
  *os << " at (" << i.at.x << "," << i.at.y << ")";
}
void PrintTo(const LineOp& l, std::ostream* os) {
  *os << "LineOp (" << l.from.x << "," << l.from.y << ")-(" << l.to.x << "," << l.to.y << ") "
      << Hex(l.colour) << " w" << l.pen_width;
}
void PrintTo(const EllipseOp& e, std::ostream* os) {
  *os << "EllipseOp ";
  PrintTo(e.bounds, os);
  *os << " " << Hex(e.colour);
}
void PrintTo(const TextOp& t, std::ostream* os) {
  *os << "TextOp \"" << std::string(t.text.begin(), t.text.end()) << "\" ";
  PrintTo(t.box, os);
  *os << " " << Hex(t.colour) << " font " << static_cast<int>(t.font);
}
}  // namespace qz

namespace qz::ui {

namespace {

// The window as the layout leaves it with a 180 x 400 picture and 24-pixel list rows.
const SceneGeometry kGeometry{{180, 400}, 30, 720, 468, 400};

// Every operation of the property window's lists draws on its canvas.
constexpr Surface kOn = Surface::kCanvas;

// Each disc is a circle, so its bounds are a square of side `side` with its top-left corner at (x,
// y).
DrawOp Ellipse(int x, int y, int side, std::uint32_t colour) {
  return EllipseOp{kOn, Rect::FromXYWH(x, y, side, side), Argb{colour}};
}
// Number labels use the number font, and their box is also square.
DrawOp Text(const wchar_t* n, int x, int y, int side, std::uint32_t colour) {
  return TextOp{kOn, n, Font::kNumberFont, Argb{colour}, Rect::FromXYWH(x, y, side, side)};
}
// Separator lines are horizontal, one pixel wide, and run from x 0 to x 721 at height y.
DrawOp Line(int y, std::uint32_t colour) {
  return LineOp{kOn, {0, y}, {721, y}, Argb{colour}, 1};
}

// The sizes are asserted first so that a length mismatch stops the test before it indexes past the
// shorter list. Each unequal command is reported with its index.
void ExpectSameList(const DisplayList& actual, const DisplayList& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "command " << i;
}

// The expected order is the background fill, the picture, four separator lines, then for each row
// the column disc and its number, followed by the marker's four shadow ellipses, the marker disc
// and its number.
TEST(Scene, BaseSceneDrawsEveryShapeAtItsPlaceInItsColour) {
  const DisplayList expected = {
      FillOp{kOn, {0, 0, 1024, 800}, Argb{0xFFC8C8C8}},
      ImageOp{kOn, Image::kMouseImage, {0, 0, 180, 400}, {30, 30}},
      Line(379, 0x40000000),
      Line(380, 0xFF000000),
      Line(381, 0xFFEBEBEB),
      Line(382, 0xFFD7D7D7),
      // Row 1: combo-column disc and number, the marker's four shadow rings, disc and number.
      Ellipse(260, 30, 24, 0x30121212),
      Text(L"1", 260, 30, 25, 0xFF000000),
      Ellipse(69, 54, 31, 0x0C121212),
      Ellipse(69, 54, 30, 0x12121212),
      Ellipse(70, 54, 28, 0x30121212),
      Ellipse(69, 53, 28, 0x40121212),
      Ellipse(68, 52, 28, 0xB4641428),
      Text(L"1", 68, 52, 29, 0xFFFFFFFF),
      // Row 2
      Ellipse(260, 80, 24, 0x30121212),
      Text(L"2", 260, 80, 25, 0xFF000000),
      Ellipse(149, 54, 31, 0x0C121212),
      Ellipse(149, 54, 30, 0x12121212),
      Ellipse(150, 54, 28, 0x30121212),
      Ellipse(149, 53, 28, 0x40121212),
      Ellipse(148, 52, 28, 0xB4641428),
      Text(L"2", 148, 52, 29, 0xFFFFFFFF),
      // Row 3
      Ellipse(260, 130, 24, 0x30121212),
      Text(L"3", 260, 130, 25, 0xFF000000),
      Ellipse(113, 84, 31, 0x0C121212),
      Ellipse(113, 84, 30, 0x12121212),
      Ellipse(114, 84, 28, 0x30121212),
      Ellipse(113, 83, 28, 0x40121212),
      Ellipse(112, 82, 28, 0xB4641428),
      Text(L"3", 112, 82, 29, 0xFFFFFFFF),
      // Row 4
      Ellipse(260, 180, 24, 0x30121212),
      Text(L"4", 260, 180, 25, 0xFF000000),
      Ellipse(23, 119, 31, 0x0C121212),
      Ellipse(23, 119, 30, 0x12121212),
      Ellipse(24, 119, 28, 0x30121212),
      Ellipse(23, 118, 28, 0x40121212),
      Ellipse(22, 117, 28, 0xB4641428),
      Text(L"4", 22, 117, 29, 0xFFFFFFFF),
      // Row 5
      Ellipse(260, 230, 24, 0x30121212),
      Text(L"5", 260, 230, 25, 0xFF000000),
      Ellipse(31, 154, 31, 0x0C121212),
      Ellipse(31, 154, 30, 0x12121212),
      Ellipse(32, 154, 28, 0x30121212),
      Ellipse(31, 153, 28, 0x40121212),
      Ellipse(30, 152, 28, 0xB4641428),
      Text(L"5", 30, 152, 29, 0xFFFFFFFF),
  };
  ExpectSameList(DrawBaseScene(kGeometry), expected);
}

// An empty picture size drops the image command, so the list goes from 46 to 45 commands. Row 1's
// disc is then at index 5, after the fill and four lines. Its x moves from 260 to 80, which is 180
// to the left, the picture's width.
TEST(Scene, WithoutAPictureTheSceneHasNoImageAndTheDiscsMoveLeft) {
  SceneGeometry g = kGeometry;
  g.image = {0, 0};
  const DisplayList list = DrawBaseScene(g);
  for (const DrawOp& c : list) EXPECT_FALSE(std::holds_alternative<ImageOp>(c));
  ASSERT_EQ(list.size(), 45u);
  EXPECT_EQ(list[5], Ellipse(80, 30, 24, 0x30121212));
  EXPECT_EQ(list[6], Text(L"1", 80, 30, 25, 0xFF000000));
}

TEST(Scene, HighlightPaintsTheRowsDiscAndMarkerRed) {
  struct Case {
    int row;
    DisplayList expected;
  };
  // A valid row repaints its column disc and marker in opaque red and then both numbers in white.
  // Rows -1 and 5 lie outside 0 to 4 and give empty lists.
  const Case cases[] = {
      {0,
       {Ellipse(260, 30, 24, 0xFFFF1E28), Ellipse(68, 52, 28, 0xFFFF1E28),
        Text(L"1", 260, 30, 25, 0xFFFFFFFF), Text(L"1", 68, 52, 29, 0xFFFFFFFF)}},
      {3,
       {Ellipse(260, 180, 24, 0xFFFF1E28), Ellipse(22, 117, 28, 0xFFFF1E28),
        Text(L"4", 260, 180, 25, 0xFFFFFFFF), Text(L"4", 22, 117, 29, 0xFFFFFFFF)}},
      {4,
       {Ellipse(260, 230, 24, 0xFFFF1E28), Ellipse(30, 152, 28, 0xFFFF1E28),
        Text(L"5", 260, 230, 25, 0xFFFFFFFF), Text(L"5", 30, 152, 29, 0xFFFFFFFF)}},
      {-1, {}},
      {5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ExpectSameList(DrawHighlight(kGeometry, c.row), c.expected);
  }
}

TEST(Scene, HighlightAreasCoverTheDiscAndTheMarkerOfEachRow) {
  struct Case {
    int row;
    Rect disc;
    Rect marker;
  };
  // The areas are given as left, top, right, bottom: the column disc first, then the marker.
  const Case cases[] = {
      {0, {258, 28, 292, 62}, {66, 50, 108, 92}},     {1, {258, 78, 292, 112}, {146, 50, 188, 92}},
      {2, {258, 128, 292, 162}, {110, 80, 152, 122}}, {3, {258, 178, 292, 212}, {20, 115, 62, 157}},
      {4, {258, 228, 292, 262}, {28, 150, 70, 192}},
  };
  for (const Case& c : cases) {
    const auto areas = HighlightAreas(kGeometry, c.row);
    EXPECT_EQ(areas[0], c.disc) << c.row;
    EXPECT_EQ(areas[1], c.marker) << c.row;
    // Every shape the highlight draws lies inside the areas that are repainted.
    for (const DrawOp& op : DrawHighlight(kGeometry, c.row)) {
      // Highlight lists hold only ellipses and text, so any other command is treated as a TextOp.
      // Another command type would make std::get throw.
      Rect r = std::holds_alternative<EllipseOp>(op) ? std::get<EllipseOp>(op).bounds
                                                     : std::get<TextOp>(op).box;
      // A shape counts as inside only when a single area contains it whole; spanning both areas
      // does not count.
      const bool inside = [&] {
        for (const Rect& a : areas)
          if (r.left >= a.left && r.top >= a.top && r.right <= a.right && r.bottom <= a.bottom)
            return true;
        return false;
      }();
      EXPECT_TRUE(inside) << c.row;
    }
  }
}

TEST(Scene, NoRowHasNoHighlightArea) {
  // Out-of-range rows yield default-constructed Rects for every area.
  for (int row : {-1, 5})
    for (const Rect& r : HighlightAreas(kGeometry, row)) EXPECT_EQ(r, Rect{}) << row;
}

TEST(Scene, ThePaintCopiesTheRememberedWindowArea) {
  // The copied rect is 2 pixels wider and taller than the geometry's 720 by 468.
  EXPECT_EQ(SceneCopyRect(kGeometry), (Rect{0, 0, 722, 470}));
}

}  // namespace
}  // namespace qz::ui
