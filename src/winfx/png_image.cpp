/*
 * Copies a PNG resource into a movable global memory block, wraps the block in a stream and has
 * GDI+ build a bitmap from it; the image keeps both the bitmap and the block. Each failing step
 * returns an empty image, and on those paths the block's owner frees the block.
 */
#include "winfx/png_image.h"

#include <cstring>

namespace qz::winfx {
namespace gp = Gdiplus::DllExports;
using Gdiplus::Ok;

PngImage PngImage::FromResource(HMODULE module, int id) {
  PngImage out;
  HRSRC res = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
  if (!res) return out;
  const DWORD size = ::SizeofResource(module, res);
  if (size == 0) return out;
  HGLOBAL loaded = ::LoadResource(module, res);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data) return out;

  // CreateStreamOnHGlobal needs a block from GlobalAlloc, which the resource's memory is not,
  // hence the copy.
  UniqueGlobalMemory block(::GlobalAlloc(GMEM_MOVEABLE, size));
  if (!block) return out;
  void* dest = ::GlobalLock(block.get());
  if (!dest) return out;
  std::memcpy(dest, data, size);
  ::GlobalUnlock(block.get());

  IStream* raw_stream = nullptr;
  // FALSE: releasing the stream leaves the block to us.
  if (FAILED(::CreateStreamOnHGlobal(block.get(), FALSE, &raw_stream))) return out;
  StreamOwner stream(raw_stream);
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromStream(stream.get(), &bitmap) != Ok || !bitmap) return out;
  out.bitmap_.reset(bitmap);
  out.block_ = std::move(block);
  return out;
}

SIZE PngImage::size() const {
  UINT w = 0;
  UINT h = 0;
  if (!bitmap_ || gp::GdipGetImageWidth(bitmap_.get(), &w) != Ok ||
      gp::GdipGetImageHeight(bitmap_.get(), &h) != Ok)
    return {};
  return {static_cast<LONG>(w), static_cast<LONG>(h)};
}

HICON PngImage::ToIcon() const {
  HICON icon = nullptr;
  // The caller owns the new icon and destroys it with DestroyIcon, for instance through a
  // UniqueIcon.
  if (!bitmap_ || gp::GdipCreateHICONFromBitmap(bitmap_.get(), &icon) != Ok) return nullptr;
  return icon;
}

}  // namespace qz::winfx
