/*
 * Holds the property window's control states and pending edits: the assignments for all
 * applications, each program's overrides and the wheel's scroll lines. Choose rebuilds the slot
 * lists for the chosen profile from the catalogue lists FillSlotLists made, a program's lists
 * carrying one extra first item. Most handlers edit the lists, then UpdateControls recomputes the
 * enabled state of Apply, Restore, Remove and the slot lists. OnApply stores and saves the edits
 * through the ports; Cancel and Close discard them.
 */
#include "ui/property_model.h"

#include <algorithm>
#include <utility>

#include "settings/catalogue.h"
#include "settings/catalogue_match.h"

namespace qz::ui {
namespace {

constexpr int kScrollCountItems = 100;
constexpr int kPageScrollDefaultItem = 3;  // the list's selection while "one page" is in effect

// Number of catalogue entries a list walk takes: up to the end marker, at most the walk limit
// (and never past the name table).
int CatalogueWalkLength(std::size_t names) {
  // The walk stops at the first end marker or at the smallest of the limit, the catalogue's size
  // and the name count: with 40 names it takes at most 40 entries.
  const int limit = std::min({kCatalogueWalkLimit, kCatalogueEntries, static_cast<int>(names)});
  int n = 0;
  while (n < limit && kCatalogue[n].code != action::kEndMarker) ++n;
  return n;
}

}  // namespace

// Starts with no programs, so the application list holds only the all-applications and add-program
// items.
PropertyModel::PropertyModel(AssignmentSet& applied, PropertySettingsPort& settings,
                             PropertyWindowPort& window)
    : applied_(applied), settings_(settings), window_(window) {
  // As the template starts them.
  apply_.enabled = false;
  restore_.enabled = false;
  remove_.enabled = false;
  SlotList(kLeftButton).enabled = false;
  for (int i = 0; i < kProfileLabelCount; ++i) profile_texts_[i] = kDefaultProfileLabels[i];
  FillApplicationList();
}

void PropertyModel::SetProfileTexts(const std::array<std::wstring, kProfileLabelCount>& texts) {
  profile_texts_ = texts;
  FillApplicationList();
  // Re-choosing rebuilds the chosen program's lists so their first item shows the new text.
  Choose(chosen_);
}

void PropertyModel::AdoptPrograms(std::vector<ProgramProfile> programs) {
  applied_programs_ = std::move(programs);
  programs_ = applied_programs_;
  // Choose(-1) before the refill, so the list's selection is the all-applications item; equal
  // copies mean no program edit is pending.
  Choose(-1);
  FillApplicationList();
  UpdateControls();
}

void PropertyModel::FillApplicationList() {
  application_.items.assign(1, profile_texts_[profile_text::kAllApplications]);
  application_.item_data.assign(1, kAllApplicationsItem);
  for (std::size_t i = 0; i < programs_.size(); ++i) {
    application_.items.push_back(programs_[i].name);
    application_.item_data.push_back(static_cast<std::int32_t>(i));
  }
  application_.items.push_back(profile_texts_[profile_text::kAddProgram]);
  application_.item_data.push_back(kAddProgramItem);
  // Item order is all applications, the programs by index, then add program, so profile -1 maps to
  // item 0 and program i to item i + 1.
  application_.selection = chosen_ + 1;
}

const ProgramProfile* PropertyModel::ChosenProgram() const {
  return chosen_ >= 0 ? &programs_[chosen_] : nullptr;
}

void PropertyModel::Choose(int index) {
  if (index < -1 || index >= static_cast<int>(programs_.size())) index = -1;
  if (chosen_ < 0) {
    // Leaving the all-applications view saves its selections so that returning restores them.
    for (int s = 0; s < kSlotCount; ++s) all_selection_[s] = slot_lists_[s].selection;
  }
  chosen_ = index;
  application_.selection = chosen_ + 1;
  remove_.enabled = chosen_ >= 0;
  for (int s = 0; s < kSlotCount; ++s) {
    ControlState& list = slot_lists_[s];
    const ControlState& catalogue = catalogue_lists_[s];
    if (chosen_ < 0) {
      list.items = catalogue.items;
      list.item_data = catalogue.item_data;
      list.selection = all_selection_[s];
      continue;
    }
    // A program: "As for all applications", then the catalogue's entries.
    list.items.assign(1, profile_texts_[profile_text::kAsForAll]);
    // The program's list is the catalogue shifted by one, so catalogue entry i is item i + 1.
    list.items.insert(list.items.end(), catalogue.items.begin(), catalogue.items.end());
    list.item_data.assign(1, kAsForAllItem);
    list.item_data.insert(list.item_data.end(), catalogue.item_data.begin(),
                          catalogue.item_data.end());
    list.selection = 0;
    if (const auto& a = programs_[chosen_].overrides[s]) {
      // An override that matches no catalogue entry leaves the list without selection.
      list.selection = -1;
      for (int i = 0; i < static_cast<int>(catalogue.items.size()); ++i) {
        if (EntryMatches(s, i, *a)) {
          list.selection = i + 1;
          break;
        }
      }
    }
  }
}

bool PropertyModel::OnApplicationSelChange(int selection) {
  if (selection < 0 || selection >= static_cast<int>(application_.item_data.size())) {
    application_.selection = chosen_ + 1;
    return false;
  }
  const std::int32_t data = application_.item_data[selection];
  // Adding a program keeps the current profile selected and returns true, so the caller can ask
  // for the program's name.
  if (data == kAddProgramItem) {
    application_.selection = chosen_ + 1;
    return true;
  }
  Choose(data == kAllApplicationsItem ? -1 : data);
  UpdateControls();
  UpdateFocusHighlight();
  return false;
}

bool PropertyModel::AddProgram(std::wstring_view name) {
  if (!IsValidProgramName(name)) return false;
  int index = -1;
  // A program already listed (SameProgram) is chosen again instead of added twice.
  for (std::size_t i = 0; i < programs_.size() && index < 0; ++i) {
    if (SameProgram(programs_[i].name, name)) index = static_cast<int>(i);
  }
  if (index < 0) {
    programs_.push_back({std::wstring(name), {}});
    index = static_cast<int>(programs_.size()) - 1;
    // Refilled before Choose so the new index is in range and its item exists.
    FillApplicationList();
  }
  Choose(index);
  UpdateControls();
  return true;
}

void PropertyModel::OnRemoveProgram() {
  if (chosen_ < 0) return;
  const int removed = chosen_;
  // Back to all applications before the erase, so chosen_ never points at the removed or a shifted
  // profile.
  Choose(-1);
  programs_.erase(programs_.begin() + removed);
  FillApplicationList();
  UpdateControls();
  UpdateFocusHighlight();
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
      // Every slot takes the same names; the slot's own default entry carries item data 0 and the
      // others their catalogue code.
      list.item_data.push_back(i == kSlotDefaultEntry[slot] ? 0 : kCatalogue[i].code);
      if (EntryMatches(slot, i, a)) list.selection = i;  // the last match stays selected
    }
    catalogue_lists_[slot] = list;
  }
}

void PropertyModel::InitScrollLines(std::uint32_t current_lines) {
  scroll_count_.items.clear();
  scroll_count_.item_data.clear();
  scroll_count_.selection = -1;
  for (int n = 1; n <= kScrollCountItems; ++n) {
    scroll_count_.items.push_back(std::to_wstring(n));
    scroll_count_.item_data.push_back(n);
    // Item n sits at index n - 1; a value outside 1..100 that is not page scrolling leaves no
    // selection.
    if (static_cast<std::uint32_t>(n) == current_lines) scroll_count_.selection = n - 1;
  }
  const bool page = current_lines == kWheelPageScroll;
  // Page scrolling selects the fourth item and disables the count list.
  if (page) scroll_count_.selection = kPageScrollDefaultItem;
  scroll_count_.enabled = !page;
  scroll_count_mode_.checked = !page;
  scroll_page_mode_.checked = page;
}

void PropertyModel::SetSceneGeometry(const SceneGeometry& geometry) {
  // The mutex is shared with UpdateFocusHighlight and HighlightRow, which read the geometry and
  // the highlighted row.
  std::lock_guard lock(highlight_mutex_);
  geometry_ = geometry;
}

void PropertyModel::OnSlotSelChange(int slot, int selection) {
  if (slot < 0 || slot >= kSlotCount) return;
  ControlState& list = SlotList(slot);
  list.selection = selection;
  if (list.HasSelection() && chosen_ >= 0) {
    // A program: the first entry takes the override away, the others are the catalogue's.
    auto& override_of_slot = programs_[chosen_].overrides[slot];
    // In a program's list item 0 is as for all applications and item k is catalogue entry k - 1,
    // so item 3 takes entry 2's combo.
    if (selection == 0) {
      override_of_slot.reset();
    } else {
      override_of_slot =
          ButtonAssignment{list.item_data[selection], kCatalogue[selection - 1].combo};
    }
  } else if (list.HasSelection()) {
    // In the all-applications list items and catalogue entries share indices.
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
  return scroll_lines_changed_ || programs_ != applied_programs_;
}

bool PropertyModel::MeansLeftButton(int slot) const {
  const ControlState& list = slot_lists_[slot];
  // In a program the list's selection is not consulted; the override or the all-applications edit
  // decides.
  if (chosen_ >= 0) {
    // What the button does in the program: its override, else what it does for all.
    const auto& o = programs_[chosen_].overrides[slot];
    const ButtonAssignment a = o ? *o : edited_[slot];
    // The Left slot means the left button when not remapped; any other slot when it is remapped to
    // a left click.
    return slot == kLeftButton ? a.code == action::kNotRemapped : a.code == action::kLeftClick;
  }
  if (!list.HasSelection()) return false;
  const std::int32_t data = list.item_data[list.selection];
  return data == (slot == kLeftButton ? 0 : action::kLeftClick);
}

void PropertyModel::UpdateControls() {
  apply_.enabled = HasPendingEdits();

  // The last list that means "Left Button" cannot be taken away from it. In the Left list its
  // own default (item data 0) means it; in every other list the entry with code 41 does.
  int count = 0;
  int found = -1;
  for (int s = 0; s < kSlotCount; ++s) {
    if (MeansLeftButton(s)) {
      ++count;
      found = s;
    }
  }
  for (ControlState& list : slot_lists_) list.enabled = true;
  // When only one list means the left button it is disabled, so the left button cannot be lost,
  // unless that list is Button 6th's.
  if (count == 1 && found != kButton6) slot_lists_[found].enabled = false;

  // Restore to default: for all applications, any remapped button; for a program, any override.
  bool any = false;
  for (int s = 0; s < kSlotCount; ++s) {
    any = any || (chosen_ >= 0 ? programs_[chosen_].overrides[s].has_value()
                               : edited_[s].code != action::kNotRemapped);
  }
  restore_.enabled = any;
  remove_.enabled = chosen_ >= 0;
}

void PropertyModel::SyncCombosFromApplied() {
  // Discards every pending edit: back to all applications, the applied programs and the applied
  // assignments.
  Choose(-1);
  programs_ = applied_programs_;
  FillApplicationList();
  edited_ = applied_.Snapshot();
  for (int row = 0; row < kRowCount; ++row) {
    const int slot = kRowSlot[row];
    ControlState& list = SlotList(slot);
    const ButtonAssignment& a = edited_[slot];
    // The first item that matches; without a match the selection stays as it is.
    for (int i = 0; i < static_cast<int>(list.item_data.size()); ++i) {
      // Indices match the catalogue here because Choose(-1) restored the all-applications lists;
      // only the five visible rows are resynchronised.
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
  // Only the first kSlotCount entries come from the edits; the rest keep their applied values.
  std::copy_n(edited_.begin(), kSlotCount, all.begin());
  applied_.Store(all);

  if (scroll_lines_changed_) {
    // Page scrolling unless the count mode is on with a number selected.
    std::uint32_t lines = kWheelPageScroll;
    if (scroll_count_mode_.checked && scroll_count_.HasSelection())
      lines = static_cast<std::uint32_t>(scroll_count_.item_data[scroll_count_.selection]);
    settings_.SetWheelScrollLines(lines);
  }
  scroll_lines_changed_ = false;
  applied_programs_ = programs_;
  // Always, changed or not; the programs' profiles after the settings for all applications.
  const bool saved_all = settings_.SaveAssignments(applied_);
  // Both saves run; a failure of either leaves unsaved_ set and Apply enabled, so OK retries the
  // save and stays open.
  unsaved_ = !(settings_.SavePrograms(applied_programs_) && saved_all);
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
  // Only an exit request lets the window close; otherwise it hides, as the Cancel button does.
  return exit_requested ? WindowAction::kLetClose : WindowAction::kHide;
}

void PropertyModel::OnRestoreDefaults() {
  if (chosen_ >= 0) {
    // A program's defaults are the functions for all applications.
    for (auto& o : programs_[chosen_].overrides) o.reset();
    // Choose rebuilds the lists with item 0 selected in each.
    Choose(chosen_);
    UpdateControls();
    UpdateFocusHighlight();
    return;
  }
  // The combos stay as they are; HasPendingEdits ignores them once the code is not remapped.
  for (int s = 0; s < kSlotCount; ++s) edited_[s].code = action::kNotRemapped;
  for (ControlState& list : slot_lists_) {
    // Selects the first item with data 0 in each list, the slot's default entry.
    const auto it = std::find(list.item_data.begin(), list.item_data.end(), 0);
    if (it != list.item_data.end()) list.selection = static_cast<int>(it - list.item_data.begin());
  }
  UpdateControls();
  UpdateFocusHighlight();
}

void PropertyModel::OnScrollLinesMode() {
  scroll_count_mode_.checked = true;
  scroll_count_.enabled = true;
  // Clicking the mode already in effect is no change.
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
  // Any new selection counts as a change, even the number already applied.
  apply_.enabled = true;
  scroll_lines_changed_ = true;
}

void PropertyModel::UpdateFocusHighlight() {
  std::lock_guard lock(highlight_mutex_);
  const int row = RowOfCombo(window_.FocusedControl());
  // Same row, nothing to repaint; otherwise the old row's and the new row's areas are invalidated.
  // Controls outside the rows give -1.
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
  // Controls without a state of their own, OK and Cancel among them, get a shared default state.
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
    case control::kApplicationCombo:
      return application_;
    case control::kRemoveProgram:
      return remove_;
    default:
      return kNoState;
  }
}

}  // namespace qz::ui
