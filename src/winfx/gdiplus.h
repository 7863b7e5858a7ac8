// Owners of GDI+ objects and COM interfaces: each deletes its object with the matching flat-API
// call, or releases its interface.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <gdiplus.h>

#include <memory>

namespace qz::winfx {

// The delete function is a template argument, so the deleter carries no state and each owner type
// is tied to one flat-API call.
template <typename Base, Gdiplus::GpStatus(WINGDIPAPI* Delete)(Base*)>
struct GpDeleter {
  void operator()(Base* p) const {
    if (p) Delete(p);
  }
};
// T is the stored type and Base the type the delete call takes: GpSolidFill converts to GpBrush
// for GdipDeleteBrush, and GpBitmap to GpImage for GdipDisposeImage.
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

struct ComRelease {
  // Takes IUnknown so that every interface pointer converts; Release drops the one reference the
  // owner holds.
  void operator()(IUnknown* p) const {
    if (p) p->Release();
  }
};
using StreamOwner = std::unique_ptr<IStream, ComRelease>;

}  // namespace qz::winfx
