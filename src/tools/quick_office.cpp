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

int ItemHitTest(Point client) {
  if (client.y < kItemTop || client.y > kItemBottom) return kNoItem;
  for (int i = 0; i < kQuickOfficeItemCount; ++i) {
    const int left = kItemLeft + kItemPitch * i;
    if (client.x >= left && client.x <= left + kItemSpan) return i;
  }
  return kNoItem;
}

Rect HighlightCell(int item) {
  return Rect::FromSize({kItemLeft + kItemPitch * item, kCellTop}, {kCellSize, kCellSize});
}

Point StripCorner(Point pointer) {
  Point corner{pointer.x - kPointerOffset.x, pointer.y - kPointerOffset.y};
  if (corner.x < 0 && pointer.x >= 0) corner.x = 0;
  if (corner.y < 0 && pointer.y >= 0) corner.y = 0;
  return corner;
}

QuickOfficeToggle PlanShowQuickOffice(Point pointer, bool visible) {
  return {StripCorner(pointer), !visible};
}

Rect ConfinementRect(const Rect& window) {
  return {window.left + 2, window.top + 2, window.right - 3, window.bottom - 3};
}

bool QuickOfficeModel::PointerMoved(Point client) {
  const int item = ItemHitTest(client);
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
  if (IsItem(hot_item_)) {
    const Rect cell = HighlightCell(hot_item_);
    list.push_back(CopyOp{Surface::kHighlightCanvas, Surface::kCanvas, cell, cell});
    const Rect band{0, kNameCentreY - kNameHalfBand, kStripSize.width,
                    kNameCentreY + kNameHalfBand};
    list.push_back(TextOp{Surface::kCanvas, kQuickOfficeItems[hot_item_].name, Font::kNameFont,
                          kOpaqueWhite, band});
  }
  list.push_back(CopyOp{Surface::kCanvas, Surface::kWindow, strip, strip});
  return list;
}

}  // namespace qz::tools
