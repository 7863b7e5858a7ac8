/*
 * Holds the Quick Office strip's layout and behaviour without window calls: hit testing, the
 * opening corner, the confinement margins and the paint as a display list. QuickOfficeModel keeps
 * the lit item and the Dpi given to SetDpi; PointerMoved hit-tests scaled client points, and Paint
 * builds at 96-DPI coordinates and scales the whole list at the end.
 */
#include "tools/quick_office.h"

namespace qz::tools {
namespace {

constexpr int kItemPitch = 44;
constexpr int kItemLeft = 14;
constexpr int kItemSpan = 32;  // last column of an item, counted from its first
constexpr int kItemTop = 8;
constexpr int kItemBottom = 40;  // included
constexpr int kCellTop = 6;
constexpr int kCellSize = 32;
// Half the height of the band the name is centred in; only its middle line matters.
constexpr int kNameHalfBand = 10;

bool IsItem(int item) {
  return item >= 0 && item < kQuickOfficeItemCount;
}

}  // namespace

int ItemHitTest(Point client, Dpi dpi) {
  // Each upper bound is the scaled start of the row or column after the last one, so all the
  // pixels the inclusive 96-DPI end scales to stay inside the item.
  if (client.y < dpi.Px(kItemTop) || client.y >= dpi.Px(kItemBottom + 1)) return kNoItem;
  for (int i = 0; i < kQuickOfficeItemCount; ++i) {
    const int left = kItemLeft + kItemPitch * i;
    if (client.x >= dpi.Px(left) && client.x < dpi.Px(left + kItemSpan + 1)) return i;
  }
  return kNoItem;
}

Rect HighlightCell(int item) {
  return Rect::FromSize({kItemLeft + kItemPitch * item, kCellTop}, {kCellSize, kCellSize});
}

Point StripCorner(Point pointer, Dpi dpi) {
  const Point offset = dpi.Px(kPointerOffset);
  Point corner{pointer.x - offset.x, pointer.y - offset.y};
  // Example: pointer (50, 10) gives (-70, -22), raised to (0, 0); pointer (-50, 10) keeps x at
  // -170 and gets y 0.
  if (corner.x < 0 && pointer.x >= 0) corner.x = 0;
  if (corner.y < 0 && pointer.y >= 0) corner.y = 0;
  return corner;
}

QuickOfficeToggle PlanShowQuickOffice(Point pointer, bool visible, Dpi dpi) {
  return {StripCorner(pointer, dpi), !visible};
}

Rect ConfinementRect(const Rect& window, Dpi dpi) {
  const int near = dpi.Px(2);
  const int far = dpi.Px(3);
  return {window.left + near, window.top + near, window.right - far, window.bottom - far};
}

bool QuickOfficeModel::PointerMoved(Point client) {
  const int item = ItemHitTest(client, dpi_);
  // The same item again, kNoItem to kNoItem included, needs no repaint.
  if (item == hot_item_) return false;
  hot_item_ = item;
  return true;
}

const wchar_t* QuickOfficeModel::ProgramForClick() const {
  return IsItem(hot_item_) ? kQuickOfficeItems[hot_item_].program : nullptr;
}

DisplayList QuickOfficeModel::Paint() const {
  const Rect strip = Rect::FromSize({0, 0}, kStripSize);
  DisplayList list{
      ImageOp{Surface::kCanvas, Image::kNormalStrip, strip, {0, 0}},
      ImageOp{Surface::kHighlightCanvas, Image::kHotStrip, strip, {0, 0}},
  };
  // Without a lit item the canvas shows only the normal strip and no name.
  if (IsItem(hot_item_)) {
    const Rect cell = HighlightCell(hot_item_);
    list.push_back(CopyOp{Surface::kHighlightCanvas, Surface::kCanvas, cell, cell});
    const Rect band{0, kNameCentreY - kNameHalfBand, kStripSize.width,
                    kNameCentreY + kNameHalfBand};
    list.push_back(TextOp{Surface::kCanvas, kQuickOfficeItems[hot_item_].name, Font::kNameFont,
                          kOpaqueWhite, band});
  }
  list.push_back(CopyOp{Surface::kCanvas, Surface::kWindow, strip, strip});
  return Scaled(list, dpi_);
}

}  // namespace qz::tools
