/*
 * Executes display lists on GDI device contexts. ExecuteDisplayList visits each operation in
 * order, looks up the device context of its target surface, skips the operation when there is
 * none, and hands it to one helper per operation type; images and fonts come from GdiResources by
 * enum index. The helpers put back the clip, stretch mode, text colour and background mode they
 * change.
 */
#include "tools/win32/gdi_painter.h"

#include <string>
#include <type_traits>

#include "winfx/gdi.h"
#include "winfx/handles.h"

namespace qz::tools {
namespace {

// COLORREF has no alpha, so the colour's alpha byte plays no part in GDI drawing.
COLORREF ToColorRef(Argb c) {
  return RGB(c.red(), c.green(), c.blue());
}

RECT ToRect(const Rect& r) {
  return RECT{r.left, r.top, r.right, r.bottom};
}

void Fill(HDC dc, const FillOp& op) {
  winfx::UniqueBrush brush(::CreateSolidBrush(ToColorRef(op.colour)));
  if (!brush) return;
  const RECT r = ToRect(op.rect);
  ::FillRect(dc, &r, brush.get());
}

void FillEllipse(HDC dc, const EllipseOp& op) {
  winfx::UniqueBrush brush(::CreateSolidBrush(ToColorRef(op.colour)));
  if (!brush) return;
  winfx::Selection selected_brush(dc, brush.get());
  winfx::Selection no_outline(dc, ::GetStockObject(NULL_PEN));
  // Without an outline GDI leaves the right and bottom edges out: one more pixel each way.
  ::Ellipse(dc, op.bounds.left, op.bounds.top, op.bounds.right + 1, op.bounds.bottom + 1);
}

void DrawLine(HDC dc, const LineOp& op) {
  winfx::UniquePen pen(::CreatePen(PS_SOLID, op.pen_width, ToColorRef(op.colour)));
  if (!pen) return;
  winfx::Selection selected(dc, pen.get());
  // GDI leaves a line's last pixel out; drawn back again, both ends are in, as with GDI+.
  ::MoveToEx(dc, op.from.x, op.from.y, nullptr);
  ::LineTo(dc, op.to.x, op.to.y);
  ::LineTo(dc, op.from.x, op.from.y);
}

void DrawImage(HDC dc, const ImageOp& op, const GdiResources& res) {
  const auto index = static_cast<std::size_t>(op.image);
  const HICON icon = res.images[index];
  if (!icon) return;
  // Example: source (32, 0, 64, 32) at (100, 10) clips to (100, 10, 132, 42) and draws the image
  // at (68, 10), so only its columns 32 to 63 show.
  const Size size = res.image_sizes[index];
  // Only the part `source` may show: clip to where it lands, draw the whole image shifted.
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, op.at.x, op.at.y, op.at.x + op.source.Width(),
                      op.at.y + op.source.Height());
  ::DrawIconEx(dc, op.at.x - op.source.left, op.at.y - op.source.top, icon, size.width, size.height,
               0, nullptr, DI_NORMAL);
  ::RestoreDC(dc, saved);
}

void Copy(HDC to, HDC from, const CopyOp& op) {
  const Rect& s = op.source;
  const Rect& d = op.destination;
  // Equal sizes take a plain BitBlt; a difference in either dimension goes through StretchBlt.
  if (s.Width() == d.Width() && s.Height() == d.Height()) {
    ::BitBlt(to, d.left, d.top, d.Width(), d.Height(), from, s.left, s.top, SRCCOPY);
    return;
  }
  // Each source pixel becomes a block: no smoothing.
  const int old_mode = ::SetStretchBltMode(to, COLORONCOLOR);
  ::StretchBlt(to, d.left, d.top, d.Width(), d.Height(), from, s.left, s.top, s.Width(), s.Height(),
               SRCCOPY);
  ::SetStretchBltMode(to, old_mode);
}

void CaptureScreen(HDC dc, const CaptureScreenOp& op) {
  // The source is a device context borrowed for the null window; without one the capture is
  // skipped and the target keeps what it had.
  winfx::BorrowedDc screen(nullptr);
  if (!screen.get()) return;
  ::BitBlt(dc, op.at.x, op.at.y, op.screen.Width(), op.screen.Height(), screen.get(),
           op.screen.left, op.screen.top, SRCCOPY);
}

void DrawPointer(HDC dc, const PointerOp& op) {
  CURSORINFO info{};
  info.cbSize = sizeof(info);
  // A hidden pointer, or none, draws nothing.
  if (!::GetCursorInfo(&info) || !(info.flags & CURSOR_SHOWING) || !info.hCursor) return;
  ICONINFO icon{};
  if (!::GetIconInfo(info.hCursor, &icon)) return;
  // GetIconInfo hands back bitmaps the caller must delete; these wrappers free both on return, the
  // colour one being null for monochrome pointers.
  const winfx::UniqueBitmap mask(icon.hbmMask);
  // The hotspot lands on hotspot_at: an arrow with hotspot (0, 0) and hotspot_at (75, 50) is drawn
  // at (75, 50); zero width and height draw it at its own size.
  const winfx::UniqueBitmap colour(icon.hbmColor);
  ::DrawIconEx(dc, op.hotspot_at.x - static_cast<int>(icon.xHotspot),
               op.hotspot_at.y - static_cast<int>(icon.yHotspot), info.hCursor, 0, 0, 0, nullptr,
               DI_NORMAL | DI_COMPAT);
}

void PaintText(HDC dc, const TextOp& op, const GdiResources& res) {
  const HFONT font = res.fonts[static_cast<std::size_t>(op.font)];
  winfx::Selection selected(dc, font);
  SIZE extent{};
  const int length = static_cast<int>(op.text.size());
  // Text that cannot be measured is not drawn.
  if (!::GetTextExtentPoint32W(dc, op.text.c_str(), length, &extent)) return;
  // Example: box (0, 43, 240, 63) and text 100 x 16 give origin (70, 45): 0 + (240 - 100) / 2, and
  // 43 + 10 - 8.
  const Point origin =
      TextOrigin(op.box, {static_cast<int>(extent.cx), static_cast<int>(extent.cy)});
  const int old_mode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF old_colour = ::SetTextColor(dc, ToColorRef(op.colour));
  ::TextOutW(dc, origin.x, origin.y, op.text.c_str(), length);
  ::SetTextColor(dc, old_colour);
  ::SetBkMode(dc, old_mode);
}

}  // namespace

void ExecuteDisplayList(const DisplayList& list, const GdiSurfaces& surfaces,
                        const GdiResources& resources) {
  for (const DrawOp& op : list) {
    std::visit(
        [&](const auto& o) {
          using T = std::decay_t<decltype(o)>;
          // An operation whose target surface has no device context is skipped; a copy also needs
          // its source surface's.
          const HDC dc = surfaces.Get(o.target);
          if (!dc) return;
          if constexpr (std::is_same_v<T, FillOp>) {
            Fill(dc, o);
          } else if constexpr (std::is_same_v<T, EllipseOp>) {
            FillEllipse(dc, o);
          } else if constexpr (std::is_same_v<T, LineOp>) {
            DrawLine(dc, o);
          } else if constexpr (std::is_same_v<T, ImageOp>) {
            DrawImage(dc, o, resources);
          } else if constexpr (std::is_same_v<T, CopyOp>) {
            if (const HDC from = surfaces.Get(o.from)) Copy(dc, from, o);
          } else if constexpr (std::is_same_v<T, CaptureScreenOp>) {
            CaptureScreen(dc, o);
          } else if constexpr (std::is_same_v<T, PointerOp>) {
            DrawPointer(dc, o);
          } else if constexpr (std::is_same_v<T, TextOp>) {
            PaintText(dc, o, resources);
          }
        },
        op);
  }
}

}  // namespace qz::tools
