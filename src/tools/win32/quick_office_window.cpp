/*
 * Runs the Quick Office strip's window: at dialog start it sizes itself, its font, strip images
 * and two canvases for the window's DPI; on request it moves to the pointer and shows or hides;
 * while shown and active it holds the pointer with ClipCursor. The confined_ flag ties Confine,
 * KeepConfined and Release together, the hold timer running only while it is set; hiding,
 * deactivation, minimising and destruction each release the pointer.
 */
#include "tools/win32/quick_office_window.h"

#include <shellapi.h>
#include <windowsx.h>

#include "tools/win32/gdi_painter.h"
#include "winfx/dpi.h"
#include "winfx/gdi.h"
#include "winfx/png_image.h"
#include "winfx/handles.h"
#include "tools/win32/topmost.h"

namespace qz::tools {
namespace {

// Posted by RequestShowQuickOffice so the show or hide runs on the window's thread.
constexpr UINT kShowRequest = WM_APP + 1;
constexpr UINT_PTR kHoldTimer = 1;  // while the strip holds the pointer
// How often, while the pointer is held, the clip rectangle is checked and put back.
constexpr UINT kHoldCheckMs = 100;

RECT ConfinementOf(HWND strip, Dpi dpi) {
  RECT w{};
  ::GetWindowRect(strip, &w);
  const Rect confine = ConfinementRect({w.left, w.top, w.right, w.bottom}, dpi);
  return RECT{confine.left, confine.top, confine.right, confine.bottom};
}

// The strip drawn for the display scale: the 100 % icon, or the PNG rendered for 150 % or
// 200 % (the nearest one made; DrawIconEx reduces it to the scale's size where they differ).
HICON LoadStrip(bool hot, Dpi dpi) {
  const HMODULE module = ::GetModuleHandleW(nullptr);
  const int percent = RenderingPercent(dpi);
  // Scales other than 100 % try a PNG first, 150 % its own and any other the 200 % one; a PNG that
  // fails to load or convert falls back to the 100 % icon.
  if (percent != 100) {
    const int id = percent == 150 ? (hot ? IDR_QO_STRIP_HOT_PNG_150 : IDR_QO_STRIP_PNG_150)
                                  : (hot ? IDR_QO_STRIP_HOT_PNG_200 : IDR_QO_STRIP_PNG_200);
    if (HICON icon = winfx::PngImage::FromResource(module, id).ToIcon()) return icon;
  }
  const UINT id = hot ? kHotStripIcon : kNormalStripIcon;
  return static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, kStripSize.width,
                                         kStripSize.height, LR_DEFAULTCOLOR));
}

}  // namespace

BOOL mangf::OnInitDialog() {
  // The Dpi is read once here; model, font, images and canvases all follow it.
  dpi_ = Dpi(winfx::WindowDpi(hwnd()));
  model_.SetDpi(dpi_);
  const Size size = StripSize(dpi_);
  LOGFONTW lf{};
  lf.lfHeight = dpi_.Px(kNameFontSpec.height);
  lf.lfWeight = kNameFontSpec.weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = kNameFontSpec.antialiased ? ANTIALIASED_QUALITY : DEFAULT_QUALITY;
  ::lstrcpynW(lf.lfFaceName, kNameFontSpec.family, LF_FACESIZE);
  name_font_.Reset(::CreateFontIndirectW(&lf));
  normal_strip_.Reset(LoadStrip(false, dpi_));
  hot_strip_.Reset(LoadStrip(true, dpi_));
  {
    winfx::BorrowedDc dc(hwnd());
    if (dc.get()) {
      // Canvases are made at the scaled strip size; without a window DC they stay empty and paints
      // do nothing.
      canvas_.Reset(::CreateCompatibleBitmap(dc.get(), size.width, size.height));
      highlight_canvas_.Reset(::CreateCompatibleBitmap(dc.get(), size.width, size.height));
    }
  }
  ::SetWindowPos(hwnd(), nullptr, 0, 0, size.width, size.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  KeepAboveOtherWindows(hwnd());
  return TRUE;
}

void mangf::ShowQuickOffice() {
  POINT p{};
  ::GetCursorPos(&p);
  const QuickOfficeToggle plan = PlanShowQuickOffice({p.x, p.y}, ::IsWindowVisible(hwnd()), dpi_);
  ::SetWindowPos(hwnd(), nullptr, plan.corner.x, plan.corner.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The move happens before either branch, so even hiding leaves the window at the new corner.
  if (!plan.show) {
    HideAndRelease();
    return;
  }
  ::ShowWindow(hwnd(), SW_SHOWNORMAL);
  // Confine comes after ShowWindow because it does nothing for a hidden window.
  Confine();
}

void mangf::Confine() {
  if (!::IsWindowVisible(hwnd()) || ::IsIconic(hwnd())) return;
  const RECT clip = ConfinementOf(hwnd(), dpi_);
  // The hold timer starts only when ClipCursor succeeded; a failure leaves the pointer free and
  // confined_ false.
  confined_ = ::ClipCursor(&clip) != FALSE;
  if (confined_) ::SetTimer(hwnd(), kHoldTimer, kHoldCheckMs, nullptr);
}

void mangf::KeepConfined() {
  // The clip is put back only while this window is foreground; as the clip is system-wide and can
  // be replaced elsewhere, each check compares it with the wanted rectangle and reapplies it only
  // on a difference.
  if (!confined_ || ::GetForegroundWindow() != hwnd()) return;
  const RECT want = ConfinementOf(hwnd(), dpi_);
  RECT now{};
  if (::GetClipCursor(&now) && ::EqualRect(&now, &want)) return;
  ::ClipCursor(&want);
}

void mangf::Release() {
  // A second call returns here, leaving alone a clip set elsewhere after the release.
  if (!confined_) return;
  confined_ = false;
  ::KillTimer(hwnd(), kHoldTimer);
  ::ClipCursor(nullptr);
}

void mangf::RequestShowQuickOffice() {
  if (hwnd()) ::PostMessageW(hwnd(), kShowRequest, 0, 0);
}

void mangf::HideAndRelease() {
  ::ShowWindow(hwnd(), SW_HIDE);
  Release();
}

bool mangf::PreTranslateMessage(MSG* msg) {
  // Esc in the strip or any of its children hides it and frees the pointer; returning true marks
  // the message handled.
  if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->wParam == VK_ESCAPE &&
      hwnd() && (msg->hwnd == hwnd() || ::IsChild(hwnd(), msg->hwnd))) {
    HideAndRelease();
    return true;
  }
  return false;
}

bool mangf::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  switch (msg) {
    case kShowRequest:
      ShowQuickOffice();
      *result = 0;
      return true;
    case WM_PAINT:
      OnPaint();
      *result = 0;
      return true;
    case WM_MOUSEMOVE:
      if (model_.PointerMoved({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})) {
        ::InvalidateRect(hwnd(), nullptr, FALSE);
      }
      return false;
    case WM_LBUTTONDOWN:
      OnLeftButtonDown();
      return false;
    case WM_CLOSE:
      HideAndRelease();
      *result = 0;
      return true;
    case WM_TIMER:
      if (wp != kHoldTimer) return false;
      KeepConfined();
      *result = 0;
      return true;
    case WM_ACTIVATE:
      // Losing activation frees the pointer; regaining it clips again.
      if (LOWORD(wp) == WA_INACTIVE) {
        Release();
      } else {
        Confine();
      }
      return Dialog::OnMessage(msg, wp, lp, result);
    case WM_WINDOWPOSCHANGED:
      // Each position change checks visibility, which catches hiding and minimising however they
      // happen.
      if (!::IsWindowVisible(hwnd()) || ::IsIconic(hwnd())) Release();
      return Dialog::OnMessage(msg, wp, lp, result);
    case WM_DESTROY:
      Release();
      return Dialog::OnMessage(msg, wp, lp, result);
    default:
      return Dialog::OnMessage(msg, wp, lp, result);
  }
}

void mangf::OnLeftButtonDown() {
  // A program that cannot be started goes unreported; the strip closes all the same.
  if (const wchar_t* program = model_.ProgramForClick()) {
    ::ShellExecuteW(nullptr, nullptr, program, nullptr, nullptr, SW_SHOWNORMAL);
  }
  HideAndRelease();
}

void mangf::OnPaint() {
  winfx::PaintScope paint(hwnd());
  if (!canvas_ || !highlight_canvas_ || !paint.dc()) return;
  winfx::UniqueMemoryDc canvas_dc(::CreateCompatibleDC(paint.dc()));
  winfx::UniqueMemoryDc highlight_dc(::CreateCompatibleDC(paint.dc()));
  if (!canvas_dc || !highlight_dc) return;
  winfx::Selection canvas(canvas_dc.get(), canvas_.get());
  winfx::Selection highlight(highlight_dc.get(), highlight_canvas_.get());
  winfx::Selection font(canvas_dc.get(), name_font_.get());

  GdiSurfaces surfaces;
  surfaces.Set(Surface::kWindow, paint.dc());
  surfaces.Set(Surface::kCanvas, canvas_dc.get());
  surfaces.Set(Surface::kHighlightCanvas, highlight_dc.get());
  GdiResources resources;
  resources.images[static_cast<std::size_t>(Image::kNormalStrip)] = normal_strip_.get();
  resources.images[static_cast<std::size_t>(Image::kHotStrip)] = hot_strip_.get();
  // Both strip images are drawn at the scaled strip size, whatever size a PNG was rendered at.
  resources.image_sizes.fill(StripSize(dpi_));
  resources.fonts[static_cast<std::size_t>(Font::kNameFont)] = name_font_.get();
  ExecuteDisplayList(model_.Paint(), surfaces, resources);
}

}  // namespace qz::tools
