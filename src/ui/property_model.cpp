#include "ui/property_model.h"

#include <algorithm>

#include "settings/catalogue.h"
#include "settings/catalogue_match.h"

namespace qz::ui {
namespace {

constexpr int kScrollCountItems = 100;
constexpr int kPageScrollDefaultItem = 3;  // the list's selection while "one page" is in effect

// Number of catalogue entries a list walk takes: up to the end marker, at most the walk limit
// (and never past the name table).
int CatalogueWalkLength(std::size_t names) {
  const int limit = std::min({kCatalogueWalkLimit, kCatalogueEntries, static_cast<int>(names)});
  int n = 0;
  while (n < limit && kCatalogue[n].code != action::kEndMarker) ++n;
  return n;
}

}  // namespace

PropertyModel::PropertyModel(AssignmentSet& applied, PropertySettingsPort& settings,
                             PropertyWindowPort& window)
    : applied_(applied), settings_(settings), window_(window) {
  // As the template starts them.
  apply_.enabled = false;
  restore_.enabled = false;
  SlotList(kLeftButton).enabled = false;
}

void PropertyModel::AdoptLoadedSettings() {
  edited_ = applied_.Snapshot();
  bool any = false;
  for (int s = 0; s < kSlotCount; ++s) any = any || edited_[s].code != action::kNotRemapped;
  restore_.enabled = any;
}

void PropertyModel::FillSlotLists(std::span<const std::wstring> names) {
  const int length = CatalogueWalkLength(names.size());
  for (int slot : kFillOrder) {
    ControlState& list = SlotList(slot);
    const ButtonAssignment a = applied_.Read(slot);
    list.items.assign(names.begin(), names.begin() + length);
    list.item_data.clear();
    list.selection = -1;
    for (int i = 0; i < length; ++i) {
      list.item_data.push_back(i == kSlotDefaultEntry[slot] ? 0 : kCatalogue[i].code);
      if (EntryMatches(slot, i, a)) list.selection = i;  // the last match stays selected
    }
  }
}

void PropertyModel::InitScrollLines(std::uint32_t current_lines) {
  scroll_count_.items.clear();
  scroll_count_.item_data.clear();
  scroll_count_.selection = -1;
  for (int n = 1; n <= kScrollCountItems; ++n) {
    scroll_count_.items.push_back(std::to_wstring(n));
    scroll_count_.item_data.push_back(n);
    if (static_cast<std::uint32_t>(n) == current_lines) scroll_count_.selection = n - 1;
  }
  const bool page = current_lines == kWheelPageScroll;
  if (page) scroll_count_.selection = kPageScrollDefaultItem;
  scroll_count_.enabled = !page;
  scroll_count_mode_.checked = !page;
  scroll_page_mode_.checked = page;
}

void PropertyModel::SetSceneGeometry(const SceneGeometry& geometry) {
  std::lock_guard lock(highlight_mutex_);
  geometry_ = geometry;
}

void PropertyModel::OnSlotSelChange(int slot, int selection) {
  if (slot < 0 || slot >= kSlotCount) return;
  ControlState& list = SlotList(slot);
  list.selection = selection;
  if (list.HasSelection()) {
    edited_[slot] = {list.item_data[selection], kCatalogue[selection].combo};
  } else {
    list.selection = -1;  // a list without selection leaves the edited entry as it is
  }
  UpdateControls();
  UpdateFocusHighlight();
}

bool PropertyModel::HasPendingEdits() const {
  for (int s = 0; s < kSlotCount; ++s) {
    const ButtonAssignment a = applied_.Read(s);
    const ButtonAssignment& e = edited_[s];
    if (a.code != e.code) return true;
    if (a.code == action::kKeyCombo && a.combo != e.combo) return true;
  }
  return scroll_lines_changed_;
}

void PropertyModel::UpdateControls() {
  apply_.enabled = HasPendingEdits();

  // The last list that means "Left Button" cannot be taken away from it. In the Left list its
  // own default (item data 0) means it; in every other list the entry with code 41 does.
  int count = 0;
  int found = -1;
  for (int s = 0; s < kSlotCount; ++s) {
    const ControlState& list = slot_lists_[s];
    if (!list.HasSelection()) continue;
    const std::int32_t data = list.item_data[list.selection];
    const std::int32_t means_left = s == kLeftButton ? 0 : action::kLeftClick;
    if (data == means_left) {
      ++count;
      found = s;
    }
  }
  for (ControlState& list : slot_lists_) list.enabled = true;
  if (count == 1 && found != kButton6) slot_lists_[found].enabled = false;

  bool any = false;
  for (int s = 0; s < kSlotCount; ++s) any = any || edited_[s].code != action::kNotRemapped;
  restore_.enabled = any;
}

void PropertyModel::SyncCombosFromApplied() {
  edited_ = applied_.Snapshot();
  for (int row = 0; row < kRowCount; ++row) {
    const int slot = kRowSlot[row];
    ControlState& list = SlotList(slot);
    const ButtonAssignment& a = edited_[slot];
    // The first item that matches; without a match the selection stays as it is.
    for (int i = 0; i < static_cast<int>(list.item_data.size()); ++i) {
      const bool match = a.code == action::kNotRemapped
                             ? list.item_data[i] == 0
                             : list.item_data[i] == a.code && kCatalogue[i].combo == a.combo;
      if (match) {
        list.selection = i;
        break;
      }
    }
  }
  UpdateControls();
}

bool PropertyModel::OnApply() {
  apply_.enabled = false;
  AssignmentArray all = applied_.Snapshot();
  std::copy_n(edited_.begin(), kSlotCount, all.begin());
  applied_.Store(all);

  if (scroll_lines_changed_) {
    std::uint32_t lines = kWheelPageScroll;
    if (scroll_count_mode_.checked && scroll_count_.HasSelection())
      lines = static_cast<std::uint32_t>(scroll_count_.item_data[scroll_count_.selection]);
    settings_.SetWheelScrollLines(lines);
  }
  scroll_lines_changed_ = false;
  // Always, changed or not.
  unsaved_ = !settings_.SaveAssignments(applied_);
  if (unsaved_) apply_.enabled = true;
  return !unsaved_;
}

WindowAction PropertyModel::OnOK() {
  apply_.enabled = false;
  if ((HasPendingEdits() || unsaved_) && !OnApply()) return WindowAction::kStay;
  return WindowAction::kHide;
}

WindowAction PropertyModel::OnCancelButton() {
  SyncCombosFromApplied();
  return WindowAction::kHide;
}

WindowAction PropertyModel::OnClose(bool exit_requested) {
  SyncCombosFromApplied();
  return exit_requested ? WindowAction::kLetClose : WindowAction::kHide;
}

void PropertyModel::OnRestoreDefaults() {
  for (int s = 0; s < kSlotCount; ++s) edited_[s].code = action::kNotRemapped;
  for (ControlState& list : slot_lists_) {
    const auto it = std::find(list.item_data.begin(), list.item_data.end(), 0);
    if (it != list.item_data.end()) list.selection = static_cast<int>(it - list.item_data.begin());
  }
  UpdateControls();
  UpdateFocusHighlight();
}

void PropertyModel::OnScrollLinesMode() {
  scroll_count_mode_.checked = true;
  scroll_count_.enabled = true;
  if (scroll_page_mode_.checked) {
    apply_.enabled = true;
    scroll_lines_changed_ = true;
  }
  scroll_page_mode_.checked = false;
}

void PropertyModel::OnScrollPageMode() {
  if (scroll_count_mode_.checked) {
    apply_.enabled = true;
    scroll_lines_changed_ = true;
  }
  scroll_count_mode_.checked = false;
  scroll_count_.enabled = false;
  scroll_page_mode_.checked = true;
}

void PropertyModel::OnScrollCountChange(int selection) {
  scroll_count_.selection = selection;
  if (!scroll_count_.HasSelection()) scroll_count_.selection = -1;
  apply_.enabled = true;
  scroll_lines_changed_ = true;
}

void PropertyModel::UpdateFocusHighlight() {
  std::lock_guard lock(highlight_mutex_);
  const int row = RowOfCombo(window_.FocusedControl());
  if (row == highlight_row_) return;
  if (highlight_row_ != -1)
    for (const Rect& r : HighlightAreas(geometry_, highlight_row_)) window_.InvalidateArea(r);
  highlight_row_ = row;
  if (row != -1)
    for (const Rect& r : HighlightAreas(geometry_, row)) window_.InvalidateArea(r);
}

int PropertyModel::HighlightRow() const {
  std::lock_guard lock(highlight_mutex_);
  return highlight_row_;
}

const ControlState& PropertyModel::Control(int control_id) const {
  static const ControlState kNoState;
  const int slot = SlotOfCombo(control_id);
  if (slot >= 0) return slot_lists_[slot];
  switch (control_id) {
    case control::kApply:
      return apply_;
    case control::kRestoreDefaults:
      return restore_;
    case control::kScrollCountMode:
      return scroll_count_mode_;
    case control::kScrollCount:
      return scroll_count_;
    case control::kScrollPageMode:
      return scroll_page_mode_;
    default:
      return kNoState;
  }
}

}  // namespace qz::ui
