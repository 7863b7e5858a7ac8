// The property window's picture drawn by the real GDI+: the display lists executed into a
// 32-bit memory bitmap, then read back pixel by pixel. What the portable scene says (shapes,
// places, colours, centred numbers) must be what lands in the bitmap.
#include <windows.h>
#include <objbase.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "ui/scene.h"
#include "tools/win32/gdi_painter.h"
#include "ui/win32/scene_gdiplus.h"
#include "winfx/handles.h"

// In the namespace of Rect, where GoogleTest looks for it.
namespace qz {
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
}  // namespace qz

namespace qz::ui {
namespace win32 {
namespace {

// The window as the start-up layout leaves it: a 180 x 400 picture, list rows from y = 30,
// the Apply button's top at y = 400.
const SceneGeometry kGeometry{{180, 400}, 30, 720, 468, 400};
constexpr int kWidth = kSceneCacheWidth;
constexpr int kHeight = kSceneCacheHeight;

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

Rgb Opaque(Argb c) {
  return {c.red(), c.green(), c.blue()};
}

// `layer` drawn over `under` with its own alpha (source-over).
Rgb Over(Rgb under, Argb layer) {
  const double a = static_cast<double>(layer.alpha()) / 255.0;
  const Rgb s = Opaque(layer);
  auto mix = [a](int u, int v) { return static_cast<int>(std::lround(u * (1.0 - a) + v * a)); };
  return {mix(under.r, s.r), mix(under.g, s.g), mix(under.b, s.b)};
}

// GDI+ rounds its blends its own way: a channel may differ by a step or two.
::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance = 3) {
  if (std::abs(actual.r - expected.r) <= tolerance &&
      std::abs(actual.g - expected.g) <= tolerance && std::abs(actual.b - expected.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual << " is not within " << tolerance << " of " << expected;
}

class GdiplusRun {
 public:
  GdiplusRun() {
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
  }
  ~GdiplusRun() {
    if (token_) Gdiplus::GdiplusShutdown(token_);
  }
  GdiplusRun(const GdiplusRun&) = delete;
  GdiplusRun& operator=(const GdiplusRun&) = delete;
  bool ok() const { return token_ != 0; }

 private:
  ULONG_PTR token_ = 0;
};

// A top-down 32-bit DIB selected into a memory device context, readable after GdiFlush.
class Canvas {
 public:
  explicit Canvas(std::uint32_t fill) : dc_(::CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_.Reset(::CreateDIBSection(dc_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    bits_ = static_cast<std::uint32_t*>(bits);
    if (bits_) {
      for (int i = 0; i < kWidth * kHeight; ++i) bits_[i] = fill;
      previous_ = ::SelectObject(dc_.get(), bitmap_.get());
    }
  }
  ~Canvas() {
    if (previous_) ::SelectObject(dc_.get(), previous_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool ok() const { return dc_ && bits_ && previous_; }
  HDC dc() const { return dc_.get(); }
  Rgb At(int x, int y) const {
    ::GdiFlush();
    const std::uint32_t p = bits_[y * kWidth + x];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
  }

  // Bounding box of the pixels in `area` that `pick` selects; empty when none does.
  template <typename Pick>
  Rect BoundsOf(const Rect& area, Pick pick) const {
    Rect box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (pick(At(x, y))) {
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1);
          box.bottom = std::max(box.bottom, y + 1);
        }
    return box.right > box.left ? box : Rect{};
  }

 private:
  winfx::UniqueMemoryDc dc_;
  winfx::UniqueBitmap bitmap_;
  std::uint32_t* bits_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// A 180 x 400 stand-in for the mouse picture: opaque blue in its upper half, fully transparent
// in its lower half.
constexpr Argb kPictureBlue{0xFF2040C0};
class Picture {
 public:
  Picture() : pixels_(180 * 400) {
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 180; ++x)
        pixels_[y * 180 + x] = y < 200 ? kPictureBlue.value : 0x00FF00FFu;
    Gdiplus::GpBitmap* raw = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromScan0(180, 400, 180 * 4, PixelFormat32bppARGB,
                                                       reinterpret_cast<BYTE*>(pixels_.data()),
                                                       &raw) == Gdiplus::Ok)
      bitmap_.reset(raw);
  }
  Gdiplus::GpImage* get() const { return bitmap_.get(); }

 private:
  std::vector<std::uint32_t> pixels_;  // the bitmap reads them: declared first, freed last
  BitmapOwner bitmap_;
};

constexpr Rgb kBackground{200, 200, 200};
constexpr Rgb kRed{255, 30, 40};

Rect ComboDisc(int row) {
  return Rect::FromXYWH(260, 30 + 50 * row, 24, 24);
}
Rect Marker(int row) {
  return Rect::FromXYWH(kButtonMarkers[row].x, kButtonMarkers[row].y, 28, 28);
}
Point Centre(const Rect& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
// A point inside the disc, left of its number.
Point DiscSample(const Rect& r) {
  return {Centre(r).x - 8, Centre(r).y};
}

// Points 2 pixels inside the circle inscribed in `r`, left, right, above and below its
// centre, and the points just outside it on the left and above.
struct DiscProbe {
  std::vector<Point> inside;
  std::vector<Point> outside;
};
DiscProbe ProbeDisc(const Rect& r) {
  const Point c = Centre(r);
  return {{{r.left + 2, c.y}, {r.right - 3, c.y}, {c.x, r.top + 2}, {c.x, r.bottom - 3}},
          {{r.left - 1, c.y}, {c.x, r.top - 1}}};
}

Rect Grown(const Rect& r) {
  return {r.left - 4, r.top - 4, r.right + 4, r.bottom + 4};
}

// What was drawn covers `expected` to a pixel: the same size, the same centre.
void ExpectDrawnAt(const Rect& drawn, const Rect& expected) {
  EXPECT_NEAR(drawn.Width(), expected.Width(), 1.5) << ::testing::PrintToString(drawn);
  EXPECT_NEAR(drawn.Height(), expected.Height(), 1.5) << ::testing::PrintToString(drawn);
  EXPECT_NEAR((drawn.left + drawn.right) / 2.0, (expected.left + expected.right) / 2.0, 0.75)
      << ::testing::PrintToString(drawn);
  EXPECT_NEAR((drawn.top + drawn.bottom) / 2.0, (expected.top + expected.bottom) / 2.0, 0.75)
      << ::testing::PrintToString(drawn);
}

bool Dark(const Rgb& c) {
  return c.r < 90 && c.g < 90 && c.b < 90;
}
bool White(const Rgb& c) {
  return c.r > 225 && c.g > 225 && c.b > 225;
}

class SceneGdiplus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gdiplus_ = new GdiplusRun; }
  static void TearDownTestSuite() {
    delete gdiplus_;
    gdiplus_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(gdiplus_->ok()); }

  static GdiplusRun* gdiplus_;
};
GdiplusRun* SceneGdiplus::gdiplus_ = nullptr;

TEST_F(SceneGdiplus, BaseSceneLandsInTheBitmapAsTheListSaysIt) {
  Canvas canvas(0xFFFF00FFu);
  ASSERT_TRUE(canvas.ok());
  Picture picture;
  ASSERT_NE(picture.get(), nullptr);
  SceneRenderer renderer{Dpi()};
  renderer.Execute(canvas.dc(), DrawBaseScene(kGeometry), picture.get(), kGeometry.image);

  // The background covers the whole cache, to its last pixel.
  EXPECT_EQ(canvas.At(5, 5), kBackground);
  EXPECT_EQ(canvas.At(kWidth - 1, kHeight - 1), kBackground);
  EXPECT_EQ(canvas.At(700, 600), kBackground);

  // The picture at (30, 30) in its own size, its transparency kept.
  EXPECT_EQ(canvas.At(30, 100), Opaque(kPictureBlue));
  EXPECT_EQ(canvas.At(209, 100), Opaque(kPictureBlue));
  EXPECT_EQ(canvas.At(29, 100), kBackground);
  EXPECT_EQ(canvas.At(210, 100), kBackground);
  EXPECT_EQ(canvas.At(190, 300), kBackground) << "transparent half of the picture";

  // The etched separator: four one-pixel lines above the Apply button, across the window.
  const int a = kGeometry.apply_top;
  for (int x : {0, 400, 720}) {
    EXPECT_TRUE(Near(canvas.At(x, a - 22), kBackground)) << "x " << x;
    EXPECT_TRUE(Near(canvas.At(x, a - 21), Over(kBackground, Argb{0x40000000}))) << "x " << x;
    EXPECT_TRUE(Near(canvas.At(x, a - 20), {0, 0, 0})) << "x " << x;
    EXPECT_TRUE(Near(canvas.At(x, a - 19), {235, 235, 235})) << "x " << x;
    EXPECT_TRUE(Near(canvas.At(x, a - 18), {215, 215, 215})) << "x " << x;
    EXPECT_TRUE(Near(canvas.At(x, a - 17), kBackground)) << "x " << x;
  }
  EXPECT_EQ(canvas.At(760, a - 20), kBackground) << "the lines end at the window's right edge";

  const Rgb disc = Over(kBackground, colour::kComboDisc);
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(::testing::Message() << "row " << row + 1);
    // The combo-column disc: the translucent dark blended over the background, round.
    const Rect d = ComboDisc(row);
    const Point ds = DiscSample(d);
    EXPECT_TRUE(Near(canvas.At(ds.x, ds.y), disc));
    const DiscProbe probe = ProbeDisc(d);
    for (const Point& p : probe.inside) EXPECT_TRUE(Near(canvas.At(p.x, p.y), disc));
    for (const Point& p : probe.outside) EXPECT_EQ(canvas.At(p.x, p.y), kBackground);
    EXPECT_EQ(canvas.At(d.left, d.top), kBackground) << "corner of the disc's square";
    ExpectDrawnAt(canvas.BoundsOf(Grown(d), [](const Rgb& c) { return c != kBackground; }), d);
    // Its number in black, centred in the disc.
    const Rect digit = canvas.BoundsOf(d, Dark);
    ASSERT_NE(digit, Rect{}) << "no number drawn";
    EXPECT_NEAR((digit.left + digit.right) / 2.0, Centre(d).x, 2.5);
    EXPECT_NEAR((digit.top + digit.bottom) / 2.0, Centre(d).y, 2.5);
    EXPECT_GE(digit.Height(), 9) << "a 16-pixel figure";

    // The marker: four shadow rings and the marker disc, blended over what lies beneath.
    const Rect m = Marker(row);
    const Point ms = DiscSample(m);
    Rgb under = kBackground;
    if (ms.x >= 30 && ms.x < 210 && ms.y >= 30 && ms.y < 230) under = Opaque(kPictureBlue);
    Rgb expected = under;
    for (Argb ring : colour::kShadowRings) expected = Over(expected, ring);
    expected = Over(expected, colour::kMarkerDisc);
    EXPECT_TRUE(Near(canvas.At(ms.x, ms.y), expected, 4));
    // Its number in white, centred in the marker.
    const Rect figure = canvas.BoundsOf(m, White);
    ASSERT_NE(figure, Rect{}) << "no number drawn on the marker";
    EXPECT_NEAR((figure.left + figure.right) / 2.0, Centre(m).x, 2.5);
    EXPECT_NEAR((figure.top + figure.bottom) / 2.0, Centre(m).y, 2.5);
  }
}

TEST_F(SceneGdiplus, HighlightPaintsTheRowOpaqueRedWithAWhiteNumber) {
  Canvas canvas(0xFFFF00FFu);
  ASSERT_TRUE(canvas.ok());
  SceneRenderer renderer{Dpi()};
  renderer.Execute(canvas.dc(), DrawBaseScene(kGeometry), nullptr, kGeometry.image);
  const Rgb before = canvas.At(DiscSample(ComboDisc(3)).x, DiscSample(ComboDisc(3)).y);
  renderer.Execute(canvas.dc(), DrawHighlight(kGeometry, 2), nullptr, kGeometry.image);

  for (const Rect& r : {ComboDisc(2), Marker(2)}) {
    const DiscProbe probe = ProbeDisc(r);
    for (const Point& p : probe.inside) EXPECT_EQ(canvas.At(p.x, p.y), kRed);
    for (const Point& p : probe.outside) EXPECT_NE(canvas.At(p.x, p.y), kRed);
    ExpectDrawnAt(canvas.BoundsOf(Grown(r), [](const Rgb& c) { return c == kRed; }), r);
    const Rect figure = canvas.BoundsOf(r, White);
    ASSERT_NE(figure, Rect{});
    EXPECT_NEAR((figure.left + figure.right) / 2.0, Centre(r).x, 2.5);
    EXPECT_NEAR((figure.top + figure.bottom) / 2.0, Centre(r).y, 2.5);
  }
  // Other rows keep their base look.
  EXPECT_EQ(canvas.At(DiscSample(ComboDisc(3)).x, DiscSample(ComboDisc(3)).y), before);
  EXPECT_NE(canvas.At(DiscSample(Marker(1)).x, DiscSample(Marker(1)).y), kRed);
}

TEST_F(SceneGdiplus, PainterOverlaysOnlyTheCurrentRowOnTheCachedScene) {
  // The painter's target stands in for the window: it starts magenta, so whatever the paint
  // did not copy stays magenta.
  Canvas screen(0xFFFF00FFu);
  ASSERT_TRUE(screen.ok());
  SceneRenderer renderer{Dpi()};
  ScenePainter painter;
  const RECT all{0, 0, 722, 470};

  painter.Paint(screen.dc(), all, kGeometry, 0, renderer, nullptr);
  const Point disc1 = DiscSample(ComboDisc(0));
  const Point marker1 = DiscSample(Marker(0));
  const Point disc2 = DiscSample(ComboDisc(1));
  const Point marker2 = DiscSample(Marker(1));
  EXPECT_EQ(screen.At(disc1.x, disc1.y), kRed);
  EXPECT_EQ(screen.At(marker1.x, marker1.y), kRed);
  const Rgb disc2_base = screen.At(disc2.x, disc2.y);
  const Rgb marker2_base = screen.At(marker2.x, marker2.y);
  EXPECT_NE(disc2_base, kRed);
  EXPECT_NE(marker2_base, kRed);
  // The paint rectangle is copied with one more column and row.
  EXPECT_EQ(screen.At(722, 100), kBackground);
  EXPECT_EQ(screen.At(723, 100), (Rgb{255, 0, 255}));

  // The focus moves to row 2: the cached scene brings row 1 back to its base look.
  painter.Paint(screen.dc(), all, kGeometry, 1, renderer, nullptr);
  EXPECT_EQ(screen.At(disc2.x, disc2.y), kRed);
  EXPECT_EQ(screen.At(marker2.x, marker2.y), kRed);
  EXPECT_TRUE(Near(screen.At(disc1.x, disc1.y), Over(kBackground, colour::kComboDisc)));
  EXPECT_NE(screen.At(marker1.x, marker1.y), kRed);

  // No row focused: every disc in its base look; only the invalidated area is copied.
  const Rect area = HighlightAreas(kGeometry, 1)[0];
  painter.Paint(screen.dc(), RECT{area.left, area.top, area.right, area.bottom}, kGeometry, -1,
                renderer, nullptr);
  EXPECT_EQ(screen.At(disc2.x, disc2.y), disc2_base);
  EXPECT_EQ(screen.At(marker2.x, marker2.y), kRed) << "outside the painted area";
}

// One vocabulary, two executors: GDI (the tool windows') draws an ellipse and a line of a list
// where GDI+ (the property window's) draws them, so either window can use every operation; a
// line takes in both its end points.
TEST_F(SceneGdiplus, BothExecutorsDrawEllipsesAndLinesWhereTheListSays) {
  const DisplayList list = {
      EllipseOp{Surface::kCanvas, {40, 40, 80, 70}, Argb{0xFFFF0000}},
      LineOp{Surface::kCanvas, {10, 100}, {90, 100}, Argb{0xFF000000}, 1},
  };
  auto red = [](const Rgb& c) { return c.r > 200 && c.g < 60 && c.b < 60; };
  Canvas by_gdiplus(0xFFFFFFFFu);
  Canvas by_gdi(0xFFFFFFFFu);
  ASSERT_TRUE(by_gdiplus.ok() && by_gdi.ok());
  SceneRenderer(Dpi(96)).Execute(by_gdiplus.dc(), list, nullptr, {});
  tools::GdiSurfaces surfaces;
  surfaces.Set(Surface::kCanvas, by_gdi.dc());
  tools::ExecuteDisplayList(list, surfaces, {});
  for (const Canvas* canvas : {&by_gdiplus, &by_gdi}) {
    ExpectDrawnAt(canvas->BoundsOf({0, 0, 120, 90}, red), {40, 40, 80, 70});
    EXPECT_EQ(canvas->BoundsOf({0, 90, 120, 110}, Dark), (Rect{10, 100, 91, 101}));
  }
}

TEST_F(SceneGdiplus, AtAScaleTheSeparatorRowsAreWholeAndTheDiscsScaled) {
  // The four separator lines at y = 379 to 382 (96 DPI) cover the scaled band row by row: a
  // line two rows wide paints both rows in its colour, never half of three.
  struct Case {
    int dpi;
    int first_row;
    std::array<int, 4> rows;  // how many rows each line covers, top to bottom
  };
  const Case cases[] = {
      {120, 474, {1, 1, 2, 1}}, {144, 569, {1, 2, 1, 2}}, {192, 758, {2, 2, 2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " DPI");
    SceneGeometry g = kGeometry;
    g.dpi = Dpi(c.dpi);
    if (g.dpi.Px(kGeometry.apply_top) > kHeight) continue;  // beyond this canvas
    Canvas canvas(0xFFFF00FFu);
    ASSERT_TRUE(canvas.ok());
    SceneRenderer renderer{g.dpi};
    renderer.Execute(canvas.dc(), DrawBaseScene(g), nullptr, g.dpi.Px(g.image));
    const int x = 10;
    EXPECT_EQ(canvas.At(x, c.first_row - 1), kBackground);
    int row = c.first_row;
    for (int line = 0; line < 4; ++line) {
      const Rgb want = Over(kBackground, colour::kSeparator[line]);
      for (int i = 0; i < c.rows[line]; ++i, ++row)
        EXPECT_TRUE(Near(canvas.At(x, row), want)) << row;
    }
    EXPECT_EQ(canvas.At(x, row), kBackground) << row;

    // The first combo-column disc is filled at its scaled place, clear of its scaled edge.
    const Rect disc = g.dpi.Px(Rect::FromXYWH(260, 30, 24, 24));
    EXPECT_TRUE(Near(canvas.At(disc.left + 3, (disc.top + disc.bottom) / 2),
                     Over(kBackground, colour::kComboDisc)));
    EXPECT_EQ(canvas.At(disc.left - 2, (disc.top + disc.bottom) / 2), kBackground);
  }
}

}  // namespace
}  // namespace win32
}  // namespace qz::ui
