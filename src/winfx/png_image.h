// Pictures stored as PNG resources, decoded with GDI+ (which the application must have started).
#pragma once

#include <windows.h>

#include "winfx/gdiplus.h"
#include "winfx/handles.h"

namespace qz::winfx {

// A PNG decoded from the program's resources (type "PNG"). GDI+ decodes from the memory
// block lazily, so the block lives as long as the bitmap.
class PngImage {
 public:
  PngImage() = default;
  // Empty when the resource is missing or cannot be decoded.
  static PngImage FromResource(HMODULE module, int id);

  Gdiplus::GpBitmap* get() const { return bitmap_.get(); }
  // An icon of the picture's own size with its alpha (null when empty or on failure).
  HICON ToIcon() const;
  explicit operator bool() const { return bitmap_ != nullptr; }
  SIZE size() const;  // 0 x 0 when empty

 private:
  UniqueGlobalMemory block_;  // declared first: destroyed after the bitmap
  BitmapOwner bitmap_;
};

}  // namespace qz::winfx
