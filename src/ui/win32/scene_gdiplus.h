// Executes the property window's display lists with GDI+, and paints the window's picture
// double-buffered from a cached base scene. GDI+ must have been started by the application.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <gdiplus.h>

#include <memory>

#include "ui/scene.h"
#include "winfx/handles.h"

namespace qz::ui::win32 {

// Owners of GDI+ objects: each deletes its object with the matching flat-API call.
template <typename Base, Gdiplus::GpStatus(WINGDIPAPI* Delete)(Base*)>
struct GpDeleter {
  void operator()(Base* p) const {
    if (p) Delete(p);
  }
};
template <typename T, typename Base, Gdiplus::GpStatus(WINGDIPAPI* Delete)(Base*)>
using GpOwner = std::unique_ptr<T, GpDeleter<Base, Delete>>;

using GraphicsOwner =
    GpOwner<Gdiplus::GpGraphics, Gdiplus::GpGraphics, &Gdiplus::DllExports::GdipDeleteGraphics>;
using SolidFillOwner =
    GpOwner<Gdiplus::GpSolidFill, Gdiplus::GpBrush, &Gdiplus::DllExports::GdipDeleteBrush>;
using PenOwner = GpOwner<Gdiplus::GpPen, Gdiplus::GpPen, &Gdiplus::DllExports::GdipDeletePen>;
using FontFamilyOwner = GpOwner<Gdiplus::GpFontFamily, Gdiplus::GpFontFamily,
                                &Gdiplus::DllExports::GdipDeleteFontFamily>;
using FontOwner = GpOwner<Gdiplus::GpFont, Gdiplus::GpFont, &Gdiplus::DllExports::GdipDeleteFont>;
using StringFormatOwner = GpOwner<Gdiplus::GpStringFormat, Gdiplus::GpStringFormat,
                                  &Gdiplus::DllExports::GdipDeleteStringFormat>;
using BitmapOwner =
    GpOwner<Gdiplus::GpBitmap, Gdiplus::GpImage, &Gdiplus::DllExports::GdipDisposeImage>;

using winfx::UniqueGlobalMemory;

// A PNG decoded from the program's resources (type "PNG"). GDI+ decodes from the memory
// block lazily, so the block lives as long as the bitmap.
class PngImage {
 public:
  PngImage() = default;
  // Empty when the resource is missing or cannot be decoded.
  static PngImage FromResource(HMODULE module, int id);

  Gdiplus::GpBitmap* get() const { return bitmap_.get(); }
  explicit operator bool() const { return bitmap_ != nullptr; }
  Size size() const;  // 0 x 0 when empty

 private:
  UniqueGlobalMemory block_;  // declared first: destroyed after the bitmap
  BitmapOwner bitmap_;
};

// The font and string format of the numbers, created once (NumberFont), and the executor.
class SceneRenderer {
 public:
  SceneRenderer();  // "Arial", or the generic sans-serif family when it is missing
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Runs the commands on the device context with high-quality smoothing. DrawImage draws
  // `image`; without one it draws nothing. Status codes are not reported.
  void Execute(HDC dc, const DisplayList& list, Gdiplus::GpImage* image) const;

 private:
  Gdiplus::GpFont* FontFor(const FontSpec& spec, FontOwner& scratch) const;

  FontFamilyOwner family_;
  FontOwner font_;
  StringFormatOwner format_;
};

// The scene cache and the work bitmap (1024 x 800), created at the first paint. The base
// scene is drawn once into both; each paint copies the cached scene to the work bitmap,
// draws the highlight over it and copies the painted part to the screen.
class ScenePainter {
 public:
  // `paint` is the area the window asked to be painted, in client coordinates.
  void Paint(HDC screen, const RECT& paint, const SceneGeometry& geometry, int highlight_row,
             const SceneRenderer& renderer, Gdiplus::GpImage* image);

 private:
  winfx::UniqueBitmap cache_;
  winfx::UniqueBitmap work_;
};

}  // namespace qz::ui::win32
