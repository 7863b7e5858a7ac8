// Executes the property window's display lists with GDI+, and paints the window's picture
// double-buffered from a cached base scene. GDI+ must have been started by the application.
#pragma once

#include <windows.h>

#include "ui/scene.h"
#include "winfx/gdiplus.h"
#include "winfx/handles.h"
#include "winfx/png_image.h"

namespace qz::ui::win32 {

using winfx::BitmapOwner;
using winfx::FontFamilyOwner;
using winfx::FontOwner;
using winfx::GraphicsOwner;
using winfx::PenOwner;
using winfx::SolidFillOwner;
using winfx::StringFormatOwner;
using winfx::UniqueGlobalMemory;

using winfx::PngImage;

// The font and string format of the numbers, created once (NumberFont), and the executor.
class SceneRenderer {
 public:
  // "Arial" (or the generic sans-serif family when it is missing) at NumberFont's size at `dpi`.
  explicit SceneRenderer(Dpi dpi);
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // The GDI+ executor: runs the operations on Surface::kCanvas on the device context with
  // high-quality smoothing. Image::kMouseImage is `image`; without one it draws nothing. Text is
  // in Font::kNumberFont, centred in its box and trimmed at word boundaries. Status codes are not
  // reported. `picture` is the mouse picture's size at the scale the list was made for: an
  // image rendered for exactly that size is copied pixel for pixel, a larger rendering (the
  // nearest one made) is reduced to it.
  void Execute(HDC dc, const DisplayList& list, Gdiplus::GpImage* image, Size picture) const;

 private:
  FontFamilyOwner family_;
  FontOwner font_;
  StringFormatOwner format_;
};

// The scene cache and the work bitmap (1024 x 800 at 96 DPI, scaled), created at the first
// paint, and again after Reset (a new display scale). The base
// scene is drawn once into both; each paint copies the cached scene to the work bitmap,
// draws the highlight over it and copies the painted part to the screen.
class ScenePainter {
 public:
  // `paint` is the area the window asked to be painted, in client coordinates.
  void Paint(HDC screen, const RECT& paint, const SceneGeometry& geometry, int highlight_row,
             const SceneRenderer& renderer, Gdiplus::GpImage* image);
  void Reset();

 private:
  winfx::UniqueBitmap cache_;
  winfx::UniqueBitmap work_;
};

}  // namespace qz::ui::win32
