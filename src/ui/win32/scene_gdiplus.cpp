/*
 * Turns the portable display lists into GDI+ flat-API calls and paints the property window's
 * picture through two off-screen bitmaps. SceneRenderer creates the number font and a centred
 * string format once. Its Execute walks a list, skips every operation not aimed at the canvas, and
 * draws fills, the mouse image, lines, ellipses and text. ScenePainter keeps a cache bitmap
 * holding the base scene and a work bitmap. Each Paint restores part of the work bitmap from the
 * cache, draws the highlight over it and copies the requested area to the screen, and Reset drops
 * both bitmaps so the next Paint rebuilds them.
 */
#include "ui/win32/scene_gdiplus.h"

#include <cstring>
#include <type_traits>
#include <variant>

#include "winfx/gdi.h"

namespace qz::ui::win32 {
namespace gp = Gdiplus::DllExports;
using Gdiplus::Ok;

namespace {

// Returns an empty owner when GDI+ cannot create the brush, so every caller tests the result
// before drawing with it.
SolidFillOwner SolidFill(Argb colour) {
  Gdiplus::GpSolidFill* brush = nullptr;
  if (gp::GdipCreateSolidFill(colour.value, &brush) != Ok) return nullptr;
  return SolidFillOwner(brush);
}

}  // namespace

// Any of the three GDI+ objects may stay empty on failure; Execute checks the font and format
// before drawing text, so a missing one silences only the numbers.
SceneRenderer::SceneRenderer(Dpi dpi) {
  const std::wstring family(kNumberFont.family);
  Gdiplus::GpFontFamily* family_raw = nullptr;
  // If the named family cannot be created, the generic sans-serif family is tried; if that fails
  // too, family_ stays empty and no font is made.
  if (gp::GdipCreateFontFamilyFromName(family.c_str(), nullptr, &family_raw) != Ok) {
    family_raw = nullptr;
    if (gp::GdipGetGenericFontFamilySansSerif(&family_raw) != Ok) family_raw = nullptr;
  }
  family_.reset(family_raw);
  if (family_) {
    Gdiplus::GpFont* font = nullptr;
    // The pixel size is multiplied by the scale factor, so at a factor of 1.5 a 12-pixel size
    // becomes 18 pixels.
    const auto size = static_cast<Gdiplus::REAL>(kNumberFont.pixel_size * dpi.Factor());
    if (gp::GdipCreateFont(family_.get(), size, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel,
                           &font) == Ok)
      font_.reset(font);
  }
  Gdiplus::GpStringFormat* format = nullptr;
  if (gp::GdipCreateStringFormat(0, LANG_NEUTRAL, &format) == Ok) {
    format_.reset(format);
    // Text is centred both across and down its box, and overlong text is cut at a word boundary.
    gp::GdipSetStringFormatAlign(format, Gdiplus::StringAlignmentCenter);
    gp::GdipSetStringFormatLineAlign(format, Gdiplus::StringAlignmentCenter);
    gp::GdipSetStringFormatTrimming(format, Gdiplus::StringTrimmingWord);
  }
}

void SceneRenderer::Execute(HDC dc, const DisplayList& list, Gdiplus::GpImage* image,
                            Size picture) const {
  // Without an image both sizes stay 0, so exact holds only for a 0 x 0 picture; image operations
  // return early in that case anyway.
  UINT image_width = 0;
  UINT image_height = 0;
  if (image) {
    gp::GdipGetImageWidth(image, &image_width);
    gp::GdipGetImageHeight(image, &image_height);
  }
  const bool exact = static_cast<int>(image_width) == picture.width &&
                     static_cast<int>(image_height) == picture.height;
  Gdiplus::GpGraphics* raw = nullptr;
  // If no GDI+ graphics object can be made on the DC, nothing in the list is drawn.
  if (gp::GdipCreateFromHDC(dc, &raw) != Ok) return;
  GraphicsOwner graphics(raw);
  gp::GdipSetSmoothingMode(raw, Gdiplus::SmoothingModeHighQuality);

  for (const DrawOp& op : list) {
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          // Operations for other surfaces are skipped here.
          if (c.target != Surface::kCanvas) return;
          if constexpr (std::is_same_v<T, FillOp>) {
            if (auto brush = SolidFill(c.colour))
              gp::GdipFillRectangleI(raw, brush.get(), c.rect.left, c.rect.top, c.rect.Width(),
                                     c.rect.Height());
          } else if constexpr (std::is_same_v<T, ImageOp>) {
            if (!image || c.image != Image::kMouseImage) return;
            // The source rectangle is in picture coordinates at the list's scale, so it is
            // multiplied by fx and fy to read from the larger rendering: with a 2048-wide image
            // and a 1024-wide picture, fx is 2 and a source left of 100 reads from pixel 200. The
            // positive-size test keeps the divisions away from zero.
            if (!exact && picture.width > 0 && picture.height > 0) {
              // The nearest rendering is larger than the scale asks: reduce it.
              const double fx = static_cast<double>(image_width) / picture.width;
              const double fy = static_cast<double>(image_height) / picture.height;
              gp::GdipSetInterpolationMode(raw, Gdiplus::InterpolationModeHighQualityBicubic);
              gp::GdipDrawImageRectRect(raw, image, static_cast<Gdiplus::REAL>(c.at.x),
                                        static_cast<Gdiplus::REAL>(c.at.y),
                                        static_cast<Gdiplus::REAL>(c.source.Width()),
                                        static_cast<Gdiplus::REAL>(c.source.Height()),
                                        static_cast<Gdiplus::REAL>(c.source.left * fx),
                                        static_cast<Gdiplus::REAL>(c.source.top * fy),
                                        static_cast<Gdiplus::REAL>(c.source.Width() * fx),
                                        static_cast<Gdiplus::REAL>(c.source.Height() * fy),
                                        Gdiplus::UnitPixel, nullptr, nullptr, nullptr);
            } else if (c.source.left == 0 && c.source.top == 0) {
              gp::GdipDrawImageRectI(raw, image, c.at.x, c.at.y, c.source.Width(),
                                     c.source.Height());
            } else {
              // Any other source part is copied one pixel per pixel from its offset in the image.
              gp::GdipDrawImageRectRectI(raw, image, c.at.x, c.at.y, c.source.Width(),
                                         c.source.Height(), c.source.left, c.source.top,
                                         c.source.Width(), c.source.Height(), Gdiplus::UnitPixel,
                                         nullptr, nullptr, nullptr);
            }
          } else if constexpr (std::is_same_v<T, LineOp>) {
            Gdiplus::GpPen* pen_raw = nullptr;
            // If the pen cannot be made, the line is skipped.
            if (gp::GdipCreatePen1(c.colour.value, static_cast<Gdiplus::REAL>(c.pen_width),
                                   Gdiplus::UnitWorld, &pen_raw) != Ok)
              return;
            PenOwner pen(pen_raw);
            // Pens of width 1 or less are drawn between the integer points unchanged.
            if (c.pen_width <= 1) {
              gp::GdipDrawLineI(raw, pen.get(), c.from.x, c.from.y, c.to.x, c.to.y);
              return;
            }
            // A wide level (upright) line covers whole rows (columns) from its y (x) on: its
            // pen is centred half a pixel per extra row further.
            const auto half = static_cast<Gdiplus::REAL>(c.pen_width - 1) / 2;
            // Worked example: a level line at y 10 with pen width 3 has half 1, so it is drawn at
            // y 11 and the centred pen covers rows 10 to 12.
            const Gdiplus::REAL dy = c.from.y == c.to.y ? half : 0;
            // An upright line is shifted in x only; a single point, where from equals to, counts
            // as level and is shifted in y only.
            const Gdiplus::REAL dx = c.from.x == c.to.x && c.from.y != c.to.y ? half : 0;
            gp::GdipDrawLine(raw, pen.get(), static_cast<Gdiplus::REAL>(c.from.x) + dx,
                             static_cast<Gdiplus::REAL>(c.from.y) + dy,
                             static_cast<Gdiplus::REAL>(c.to.x) + dx,
                             static_cast<Gdiplus::REAL>(c.to.y) + dy);
          } else if constexpr (std::is_same_v<T, EllipseOp>) {
            if (auto brush = SolidFill(c.colour))
              gp::GdipFillEllipseI(raw, brush.get(), c.bounds.left, c.bounds.top, c.bounds.Width(),
                                   c.bounds.Height());
          } else if constexpr (std::is_same_v<T, TextOp>) {
            auto brush = SolidFill(c.colour);
            // The brush is made before the checks; text in any other font, or with no font, brush
            // or format, is skipped.
            if (c.font != Font::kNumberFont || !font_ || !brush || !format_) return;
            const Gdiplus::RectF layout(static_cast<Gdiplus::REAL>(c.box.left),
                                        static_cast<Gdiplus::REAL>(c.box.top),
                                        static_cast<Gdiplus::REAL>(c.box.Width()),
                                        static_cast<Gdiplus::REAL>(c.box.Height()));
            gp::GdipDrawString(raw, c.text.c_str(), static_cast<INT>(c.text.size()), font_.get(),
                               &layout, format_.get(), brush.get());
          }
          // Copies, screen captures and the pointer belong to the tool windows' surfaces.
        },
        op);
  }
}

void ScenePainter::Paint(HDC screen, const RECT& paint, const SceneGeometry& geometry,
                         int highlight_row, const SceneRenderer& renderer,
                         Gdiplus::GpImage* image) {
  // The two memory DCs live only for this call, while the bitmaps stay in the painter between
  // paints.
  winfx::UniqueMemoryDc cache_dc(::CreateCompatibleDC(screen));
  winfx::UniqueMemoryDc work_dc(::CreateCompatibleDC(screen));
  if (!cache_dc || !work_dc) return;

  const Size picture = geometry.dpi.Px(geometry.image);
  // The bitmaps are created and released together, so they are either both present or both absent.
  if (!cache_ && !work_) {
    const Size cache = SceneCacheSize(geometry);
    cache_.Reset(::CreateCompatibleBitmap(screen, cache.width, cache.height));
    work_.Reset(::CreateCompatibleBitmap(screen, cache.width, cache.height));
    // If either allocation fails, both are released, so this paint draws nothing and the next one
    // retries the whole creation.
    if (!cache_ || !work_) {
      cache_.Reset();
      work_.Reset();
      return;
    }
    // The base scene goes into both bitmaps so that the work bitmap already holds it outside the
    // area restored on each paint.
    const DisplayList base = DrawBaseScene(geometry);
    winfx::Selection c(cache_dc.get(), cache_.get());
    winfx::Selection w(work_dc.get(), work_.get());
    renderer.Execute(cache_dc.get(), base, image, picture);
    renderer.Execute(work_dc.get(), base, image, picture);
  }

  // The bitmaps are selected again because the selections made during creation ended with that
  // block.
  winfx::Selection c(cache_dc.get(), cache_.get());
  winfx::Selection w(work_dc.get(), work_.get());
  // Restores the base scene inside SceneCopyRect before the highlight is drawn again for this
  // paint.
  const Rect copy = SceneCopyRect(geometry);
  ::BitBlt(work_dc.get(), copy.left, copy.top, copy.Width(), copy.Height(), cache_dc.get(),
           copy.left, copy.top, SRCCOPY);
  renderer.Execute(work_dc.get(), DrawHighlight(geometry, highlight_row), image, picture);
  ::BitBlt(screen, paint.left, paint.top, paint.right - paint.left + 1,
           paint.bottom - paint.top + 1, work_dc.get(), paint.left, paint.top, SRCCOPY);
}

// Emptying both bitmaps sends the next Paint down its creation path, because Paint builds them
// only when both are absent.
void ScenePainter::Reset() {
  cache_.Reset();
  work_.Reset();
}

}  // namespace qz::ui::win32
