// The Quick Office strip: a borderless 240 x 64 popup with five office program symbols that
// opens at the pointer, holds the pointer inside itself, lights the symbol under the pointer
// with its name, and starts the program of the symbol clicked.
#pragma once

#include <array>

#include "common/display_list.h"
#include "common/dpi.h"

namespace qz::tools {

inline constexpr Size kStripSize{240, 64};
inline constexpr int kQuickOfficeItemCount = 5;
inline constexpr int kNoItem = -1;

struct QuickOfficeItem {
  const wchar_t* name;     // shown under the strip while the symbol is lit
  const wchar_t* program;  // started through the shell's application registration
};

// In strip order, left to right.
inline constexpr std::array<QuickOfficeItem, kQuickOfficeItemCount> kQuickOfficeItems{{
    {L"Office Access", L"MSACCESS.exe"},
    {L"Office Excel", L"EXCEL.exe"},
    {L"Office Word", L"WINWORD.exe"},
    {L"Office PowerPoint", L"POWERPNT.exe"},
    {L"Office Outlook", L"OUTLOOK.exe"},
}};

// The font of the item names.
struct FontSpec {
  const wchar_t* family;
  int height;  // negative: character height in pixels, as the platform's LOGFONT
  int weight;
  bool antialiased;
};
inline constexpr FontSpec kNameFontSpec{L"Lucida Sans", -14, 400, true};

// The strip's window sits this far left of and above the pointer when it opens.
inline constexpr Point kPointerOffset{120, 32};
// The name's vertical centre line in client coordinates.
inline constexpr int kNameCentreY = 53;

// At a display scale every number here is the 96-DPI one scaled (common/dpi.h): the strip's
// size, the pointer offset, the cells, the name's band and font, the confinement margins.
inline Size StripSize(Dpi dpi) {
  return dpi.Px(kStripSize);
}

// Client point -> item index 0..4, or kNoItem. Item i takes x from 14 + 44i to 46 + 44i and
// y from 8 to 40, both ends included; the 11-pixel gaps between symbols belong to no item. At
// another scale the pixels of those columns and rows scaled.
int ItemHitTest(Point client, Dpi dpi = Dpi());

// The 32 x 32 cell of item i that is lit: its square at (14 + 44i, 6).
Rect HighlightCell(int item);

// What ShowQuickOffice does for a pointer position and the strip's current visibility: the
// window always moves to `corner` (keeping size and z-order); then it either shows and holds
// the pointer inside ConfinementRect of its window rectangle, or hides and frees the pointer.
struct QuickOfficeToggle {
  Point corner;
  bool show = false;
  friend bool operator==(const QuickOfficeToggle&, const QuickOfficeToggle&) = default;
};
QuickOfficeToggle PlanShowQuickOffice(Point pointer, bool visible, Dpi dpi = Dpi());

// The strip's top-left corner for a pointer position: 120 left of and 32 above the pointer,
// each coordinate raised to 0 when the pointer's own coordinate is not negative (a pointer on
// a monitor left of or above the primary one keeps the negative corner). There is no clamp at
// the right or bottom edge: the strip may reach past them.
Point StripCorner(Point pointer, Dpi dpi = Dpi());

// The rectangle the pointer is held in: the window rectangle less 2 pixels at the left and top
// and 3 at the right and bottom.
Rect ConfinementRect(const Rect& window, Dpi dpi = Dpi());

// The strip's state between messages: the lit item. It survives hiding, so that the strip
// shows the item lit last time until the pointer moves.
class QuickOfficeModel {
 public:
  int hot_item() const { return hot_item_; }
  void SetDpi(Dpi dpi) { dpi_ = dpi; }

  // The pointer moved to a client point. Returns true when the lit item changed and the
  // strip must be repainted.
  bool PointerMoved(Point client);

  // A left click anywhere in the strip: the program of the lit item, or nullptr when no item
  // is lit. The strip hides and frees the pointer in either case.
  const wchar_t* ProgramForClick() const;

  // The paint: both strips into their canvases, the lit item's cell copied from the
  // highlight canvas and its name in white centred under it, then the canvas to the window.
  DisplayList Paint() const;

 private:
  int hot_item_ = kNoItem;
  Dpi dpi_;
};

}  // namespace qz::tools
