/*
 * Tests the model behind the button-settings window: it keeps an edited copy of the six slot
 * assignments beside the applied AssignmentSet, fills and enables the window's controls, and saves
 * through FakePropertySettings while asking FakePropertyWindow to repaint. Each test drives it as
 * the window would, by starting it from stored settings, sending selection, button and focus
 * events, then reading control states, the edited array, the applied set and the fake's recorded
 * calls. Apply and OK copy edits into the applied set and save, while Cancel and Close put every
 * list back to what was applied. Program profiles add per-program overrides; a program's slot
 * lists carry an extra first item, so every catalogue index shows one place lower.
 */
#include "ui/property_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/ui/fake_property_ports.h"
#include "settings/catalogue.h"
#include "settings/texts.h"

namespace qz::ui {
namespace {

using Call = FakePropertySettings::Call;

// Catalogue indices used below.
constexpr int kNoFunctionItem = 0;
constexpr int kLeftButtonItem = 1;
constexpr int kRightButtonItem = 2;
constexpr int kDoubleClickItem = 6;
// Page Down and Page Up carry the same action code and differ only in their key combination, which
// makes them a test of whether the edit comparison looks at keys too.
constexpr int kPageDownItem = 7;
constexpr int kPageUpItem = 8;
constexpr int kMyComputerItem = 39;
constexpr int kCtrlAItem = 56;
constexpr int kCtrlCItem = 58;
constexpr int kCtrlSItem = 69;

// Builds the assignment a catalogue entry stands for, its code paired with its key combination, so
// expectations need not spell out codes and keys.
ButtonAssignment EntryAssignment(int index) {
  return {kCatalogue[index].code, kCatalogue[index].combo};
}

// Brings the model up the way the window's start sequence does, from stored settings.
class PropertyModelTest : public ::testing::Test {
 protected:
  // The calls run in the window's start order: the store is filled before the model adopts it, and
  // the lists are filled before they are synced to the applied set. Calling Start again on the
  // same fixture restarts from the given stored array, which the looping tests rely on; it does
  // not clear settings.calls, so tests that count calls per case clear it themselves.
  void Start(const AssignmentArray& stored = {}, std::uint32_t wheel_lines = 3) {
    applied.Store(stored);
    model.AdoptLoadedSettings();
    model.FillSlotLists(texts.catalogue_names);
    model.InitScrollLines(wheel_lines);
    model.SetSceneGeometry(geometry);
    model.SyncCombosFromApplied();
  }

  // A selection of -1 means the list shows no entry.
  int Selection(int slot) const { return model.Control(kSlotCombo[slot]).selection; }
  bool Enabled(int control_id) const { return model.Control(control_id).enabled; }
  // The item is an index into the list as shown, so in a program's list catalogue entry i is item
  // i + 1.
  void Choose(int slot, int item) { model.OnSlotSelChange(slot, item); }

  TextTables texts;
  AssignmentSet applied;
  FakePropertySettings settings;
  FakePropertyWindow window;
  // The geometry the 96-DPI template layout gives, so the repaint rectangles expected below are
  // that layout's highlight areas.
  SceneGeometry geometry{{180, 400}, 30, 720, 468, 400};
  // Declared last because it is built with references to applied, settings and window, and members
  // are initialised in declaration order.
  PropertyModel model{applied, settings, window};
};

TEST_F(PropertyModelTest, FreshSettingsShowEachSlotsDefaultWithTheLeftListLocked) {
  Start();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const ControlState& list = model.Control(kSlotCombo[slot]);
    ASSERT_EQ(list.items.size(), static_cast<size_t>(kCatalogueSize)) << slot;
    EXPECT_EQ(list.items[kCtrlCItem], L"Ctrl-C");
    // Item data is 0 for the slot's own default entry and the catalogue code for every other
    // entry, so choosing the default stores code 0.
    EXPECT_EQ(list.selection, kSlotDefaultEntry[slot]) << slot;
    for (int i = 0; i < kCatalogueSize; ++i) {
      const std::int32_t expected = i == kSlotDefaultEntry[slot] ? 0 : kCatalogue[i].code;
      EXPECT_EQ(list.item_data[i], expected) << "slot " << slot << " item " << i;
    }
    // Only the Left list starts disabled: it is the sole holder of a left click, and taking that
    // away is refused.
    EXPECT_EQ(list.enabled, slot != kLeftButton) << slot;
  }
  EXPECT_FALSE(Enabled(control::kApply));
  EXPECT_FALSE(Enabled(control::kRestoreDefaults));
  // Starting reads settings but neither saves nor changes the wheel value.
  EXPECT_EQ(settings.calls.size(), 0u);
}

TEST_F(PropertyModelTest, ListsShowTranslatedNames) {
  // Only the names that were replaced change; item 1 keeps its English name, and an empty
  // translation is shown empty.
  texts.catalogue_names[0] = L"Keine Funktion";
  texts.catalogue_names[74] = L"";
  Start();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const ControlState& list = model.Control(kSlotCombo[slot]);
    EXPECT_EQ(list.items[0], L"Keine Funktion") << slot;
    EXPECT_EQ(list.items[1], L"Left Button") << slot;
    EXPECT_EQ(list.items[74], L"") << slot;
  }
}

TEST_F(PropertyModelTest, ChoosingAnEntryStoresItsCodeOrZeroForTheSlotsDefault) {
  struct Case {
    int slot;
    int item;
    ButtonAssignment expected;
  };
  // Code 0 is stored only for the entry that is the slot's own default. Right Button in the Right
  // list gives 0, while No function in the Left list is not that list's default and stores
  // kNoFunction.
  const Case cases[] = {
      {kButton6, kNoFunctionItem, {0, {}}},
      {kLeftButton, kNoFunctionItem, {action::kNoFunction, {}}},
      {kRightButton, kLeftButtonItem, {action::kLeftClick, {}}},
      {kRightButton, kRightButtonItem, {0, {}}},
      {kButton4, kCtrlCItem, {action::kKeyCombo, {1, 0x2E}}},
      {kButton5, kMyComputerItem, {action::kMyComputer, {128, 0x12}}},
  };
  for (const Case& c : cases) {
    Start();
    Choose(c.slot, c.item);
    EXPECT_EQ(model.Edited()[c.slot], c.expected) << c.slot << "/" << c.item;
    // Choosing changes only the edited copy; the applied set still reads as empty.
    EXPECT_EQ(applied.Read(c.slot), ButtonAssignment{}) << "only Apply changes the engine's set";
  }
}

TEST_F(PropertyModelTest, ALostSelectionLeavesTheEditedEntry) {
  Start();
  Choose(kButton4, kCtrlCItem);
  // A selection of -1, as a list reports when it loses its selection, keeps the last edit, so
  // Apply stays enabled because the edit still differs from what was applied.
  Choose(kButton4, -1);
  EXPECT_EQ(model.Edited()[kButton4], EntryAssignment(kCtrlCItem));
  EXPECT_EQ(Selection(kButton4), -1);
  EXPECT_TRUE(Enabled(control::kApply));
}

TEST_F(PropertyModelTest, StoredSettingsSelectTheirEntryOrNothing) {
  struct Case {
    const char* what;
    int slot;
    ButtonAssignment stored;
    int selection;
  };
  // Key entries share code 1 and are told apart by their combination; a combination no entry
  // carries selects nothing. Left Button's own code selects nothing in the Left list because that
  // item's data is 0, and by the same rule a stored kNoFunction selects nothing in the Button 6th
  // list.
  const Case cases[] = {
      {"Ctrl-A", kButton4, {1, {1, 0x1E}}, kCtrlAItem},
      {"Ctrl-S", kButton4, {1, {1, 0x1F}}, kCtrlSItem},
      {"unknown key combination", kButton4, {1, {1, 0x99}}, -1},
      {"code no entry carries", kButton5, {action::kDocuments, {}}, -1},
      {"Left Button's own code in the Left list", kLeftButton, {action::kLeftClick, {}}, -1},
      {"No function in the Left list", kLeftButton, {action::kNoFunction, {}}, kNoFunctionItem},
      {"Left Button in the Right list", kRightButton, {action::kLeftClick, {}}, kLeftButtonItem},
      {"stored 0 in Button 6th", kButton6, {0, {}}, kNoFunctionItem},
      {"stored -2 in Button 6th", kButton6, {action::kNoFunction, {}}, -1},
  };
  for (const Case& c : cases) {
    AssignmentArray stored{};
    stored[c.slot] = c.stored;
    Start(stored);
    EXPECT_EQ(Selection(c.slot), c.selection) << c.what;
    EXPECT_EQ(model.Edited()[c.slot], c.stored) << c.what;
    EXPECT_FALSE(Enabled(control::kApply)) << c.what;
    // Restore to default is offered exactly when a code other than 0 is applied for the slot.
    EXPECT_EQ(Enabled(control::kRestoreDefaults), c.stored.code != 0) << c.what;
  }
}

// Filling compares only the code for entries other than keys; discarding the edits also
// compares the key combination and, without a match, leaves the list as it is.
TEST_F(PropertyModelTest, FillingAndDiscardingMatchByTheirOwnRules) {
  AssignmentArray stored{};
  // Sync is left out here to see what filling alone selects: the code is matched without the
  // combination, so My Computer is found.
  stored[kButton5] = {action::kMyComputer, {0, 0}};  // saved without the entry's combination
  applied.Store(stored);
  model.AdoptLoadedSettings();
  model.FillSlotLists(texts.catalogue_names);
  EXPECT_EQ(Selection(kButton5), kMyComputerItem);

  Choose(kButton5, kDoubleClickItem);
  EXPECT_TRUE(Enabled(control::kApply));
  // Discarding the edit compares the combination as well, finds no entry for the stored one, and
  // leaves Double click selected; the edited value and the Apply state still go back to the
  // applied ones.
  model.SyncCombosFromApplied();
  EXPECT_EQ(Selection(kButton5), kDoubleClickItem);
  EXPECT_EQ(model.Edited()[kButton5], stored[kButton5]);
  EXPECT_FALSE(Enabled(control::kApply));
}

TEST_F(PropertyModelTest, TheLastLeftButtonCannotBeTakenAway) {
  Start();
  EXPECT_FALSE(Enabled(control::kLeftCombo));

  // With two holders of a left click, either one may give it up, so every list is enabled.
  Choose(kRightButton, kLeftButtonItem);  // two holders
  for (int slot = 0; slot < kSlotCount; ++slot) EXPECT_TRUE(Enabled(kSlotCombo[slot])) << slot;

  // Disabling follows whichever list is now the only holder, here the Right list.
  Choose(kLeftButton, kDoubleClickItem);  // the Right list is now the only holder
  EXPECT_FALSE(Enabled(control::kRightCombo));
  EXPECT_TRUE(Enabled(control::kLeftCombo));

  Choose(kLeftButton, kLeftButtonItem);  // back to two
  EXPECT_TRUE(Enabled(control::kRightCombo));
  Choose(kRightButton, kRightButtonItem);
  EXPECT_FALSE(Enabled(control::kLeftCombo));
}

TEST_F(PropertyModelTest, NoVisibleListIsLockedWhenNoneOrOnlyTheHiddenOneHoldsLeftButton) {
  AssignmentArray stored{};
  // No function in the Left list leaves no visible holder, so nothing is locked. A left click in
  // the hidden Button 6th list does not lock any list either.
  stored[kLeftButton] = {action::kNoFunction, {}};
  Start(stored);
  for (int slot = 0; slot < kSlotCount; ++slot) EXPECT_TRUE(Enabled(kSlotCombo[slot])) << slot;

  stored[kButton6] = {action::kLeftClick, {}};
  Start(stored);
  for (int slot = 0; slot < kSlotCount; ++slot) EXPECT_TRUE(Enabled(kSlotCombo[slot])) << slot;
}

TEST_F(PropertyModelTest, PageDownToPageUpEnablesApplyAndOkSavesIt) {
  AssignmentArray stored{};
  stored[kButton4] = EntryAssignment(kPageDownItem);
  Start(stored);
  EXPECT_EQ(Selection(kButton4), kPageDownItem);
  EXPECT_FALSE(Enabled(control::kApply));

  // The code stays the same, so Apply is enabled only because the key differs too; the applied set
  // still holds Page Down until OK.
  Choose(kButton4, kPageUpItem);  // same code 1, other key
  EXPECT_TRUE(Enabled(control::kApply));
  EXPECT_EQ(applied.Read(kButton4), EntryAssignment(kPageDownItem));

  // OK applies, saves the edited array once and hides the window.
  EXPECT_EQ(model.OnOK(), WindowAction::kHide);
  EXPECT_FALSE(Enabled(control::kApply));
  EXPECT_EQ(applied.Read(kButton4), EntryAssignment(kPageUpItem));
  ASSERT_EQ(settings.calls.size(), 1u);
  EXPECT_EQ(settings.calls[0].kind, Call::kSaveAssignments);
  EXPECT_EQ(settings.calls[0].saved[kButton4], EntryAssignment(kPageUpItem));
}

// A save that fails (the store cannot be written) leaves the window open with the edits, and
// Apply enabled to try again; the next save that works ends it as usual.
TEST_F(PropertyModelTest, AFailedSaveKeepsTheWindowOpenWithTheEdits) {
  Start();
  Choose(kButton4, kPageUpItem);
  settings.save_fails = true;
  // Each attempt is counted by the fake: the failed OK, the failed Apply and the OK that works
  // make three saves. OnApply returns false when the save fails.
  EXPECT_EQ(model.OnOK(), WindowAction::kStay);
  EXPECT_TRUE(Enabled(control::kApply));
  EXPECT_EQ(Selection(kButton4), kPageUpItem);
  EXPECT_FALSE(model.OnApply());
  EXPECT_TRUE(Enabled(control::kApply));
  settings.save_fails = false;
  EXPECT_EQ(model.OnOK(), WindowAction::kHide);
  EXPECT_FALSE(Enabled(control::kApply));
  EXPECT_EQ(settings.SaveCount(), 3);
  EXPECT_EQ(settings.calls.back().saved[kButton4], EntryAssignment(kPageUpItem));
}

TEST_F(PropertyModelTest, OkWithoutEditsSavesNothingButApplyAlwaysSaves) {
  Start();
  // OK skips saving when nothing differs from what was applied, while each Apply saves even with
  // no edits.
  EXPECT_EQ(model.OnOK(), WindowAction::kHide);
  EXPECT_EQ(settings.SaveCount(), 0);
  model.OnApply();
  model.OnApply();
  EXPECT_EQ(settings.SaveCount(), 2);
}

TEST_F(PropertyModelTest, ApplyCopiesTheSixSlotsOnly) {
  Start();
  // Apply copies the edited values, whatever they are, into the first kSlotCount entries.
  Choose(kLeftButton, kNoFunctionItem);  // not allowed by the guard in the window, but the rule
  Choose(kButton6, kCtrlAItem);          // of Apply does not depend on it
  model.OnApply();
  const AssignmentArray now = applied.Snapshot();
  EXPECT_EQ(now[kLeftButton], ButtonAssignment({action::kNoFunction, {}}));
  EXPECT_EQ(now[kButton6], EntryAssignment(kCtrlAItem));
  // The entries past the six slots stay as they were, empty here.
  for (int i = kSlotCount; i < kAssignmentEntries; ++i) EXPECT_EQ(now[i], ButtonAssignment{});
  EXPECT_FALSE(Enabled(control::kApply));
  // Restore becomes available because the applied set now holds codes other than 0.
  EXPECT_TRUE(Enabled(control::kRestoreDefaults));
}

TEST_F(PropertyModelTest, CancelAndCloseDiscardEveryEdit) {
  AssignmentArray stored{};
  stored[kRightButton] = EntryAssignment(kCtrlCItem);
  // Each pass starts afresh from the same stored array. Way 0 is the Cancel button and way 1 is
  // Close, which lets the window close only when the program is exiting and otherwise hides it.
  for (bool exit_requested : {false, true}) {
    for (int way = 0; way < 2; ++way) {
      Start(stored);
      Choose(kRightButton, kPageUpItem);
      Choose(kWheelButton, kDoubleClickItem);
      Choose(kButton4, kNoFunctionItem);
      Choose(kButton5, kLeftButtonItem);
      Choose(kLeftButton, kCtrlSItem);
      const WindowAction action = way == 0 ? model.OnCancelButton() : model.OnClose(exit_requested);
      const WindowAction expected =
          way == 1 && exit_requested ? WindowAction::kLetClose : WindowAction::kHide;
      EXPECT_EQ(action, expected);
      // Every list returns to its applied entry, including the Left list, which is locked again as
      // sole holder.
      EXPECT_EQ(Selection(kLeftButton), kLeftButtonItem);
      EXPECT_EQ(Selection(kRightButton), kCtrlCItem);
      EXPECT_EQ(Selection(kWheelButton), kSlotDefaultEntry[kWheelButton]);
      EXPECT_EQ(Selection(kButton4), kSlotDefaultEntry[kButton4]);
      EXPECT_EQ(Selection(kButton5), kSlotDefaultEntry[kButton5]);
      EXPECT_EQ(model.Edited(), applied.Snapshot());
      EXPECT_FALSE(Enabled(control::kApply));
      EXPECT_FALSE(Enabled(control::kLeftCombo));
      EXPECT_EQ(settings.SaveCount(), 0);
    }
  }
}

TEST_F(PropertyModelTest, RestoreToDefaultEnablesApplyOnlyWhenSomethingWasApplied) {
  AssignmentArray stored{};
  stored[kButton4] = EntryAssignment(kCtrlCItem);
  Start(stored);
  EXPECT_TRUE(Enabled(control::kRestoreDefaults));
  Choose(kButton6, kCtrlAItem);

  // Restoring sets each slot's code to 0 and selects its default entry, but leaves the stored key
  // combinations and the applied set alone.
  model.OnRestoreDefaults();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    EXPECT_EQ(Selection(slot), kSlotDefaultEntry[slot]) << slot;
    EXPECT_EQ(model.Edited()[slot].code, 0) << slot;
  }
  // Masks and keys are left as they were.
  EXPECT_EQ(model.Edited()[kButton4].combo, kCatalogue[kCtrlCItem].combo);
  EXPECT_EQ(model.Edited()[kButton6].combo, kCatalogue[kCtrlAItem].combo);
  // Apply is enabled because the restored codes differ from the applied Ctrl-C; Restore is
  // disabled because no edited code remains non-zero.
  EXPECT_TRUE(Enabled(control::kApply));
  EXPECT_FALSE(Enabled(control::kRestoreDefaults));
  EXPECT_FALSE(Enabled(control::kLeftCombo));
  EXPECT_EQ(settings.SaveCount(), 0);
  EXPECT_EQ(applied.Read(kButton4), EntryAssignment(kCtrlCItem));

  // Nothing applied: restoring an edit only returns to the applied state.
  Start();
  Choose(kButton5, kCtrlAItem);
  EXPECT_TRUE(Enabled(control::kRestoreDefaults));
  model.OnRestoreDefaults();
  // Apply follows a comparison with the applied set rather than the fact that a restore happened:
  // here the restore only undoes the Ctrl-A edit.
  EXPECT_FALSE(Enabled(control::kApply));
  EXPECT_FALSE(Enabled(control::kRestoreDefaults));
}

TEST_F(PropertyModelTest, WheelScrollControlsStartFromTheSystemValue) {
  Start({}, 3);
  EXPECT_TRUE(model.Control(control::kScrollCountMode).checked);
  EXPECT_FALSE(model.Control(control::kScrollPageMode).checked);
  EXPECT_TRUE(Enabled(control::kScrollCount));
  const ControlState& count = model.Control(control::kScrollCount);
  // The count list holds 1 to 100, with item data equal to the shown number and selection one
  // below the line count: 3 lines selects item 2.
  ASSERT_EQ(count.items.size(), 100u);
  EXPECT_EQ(count.items[99], L"100");
  EXPECT_EQ(count.item_data[99], 100);
  EXPECT_EQ(count.selection, 2);

  PropertyModel paged{applied, settings, window};
  // The page value checks the page option and disables the count list, which shows item 3, the 4
  // lines that switching back to the line mode gives.
  paged.InitScrollLines(kWheelPageScroll);
  EXPECT_FALSE(paged.Control(control::kScrollCountMode).checked);
  EXPECT_TRUE(paged.Control(control::kScrollPageMode).checked);
  EXPECT_FALSE(paged.Control(control::kScrollCount).enabled);
  EXPECT_EQ(paged.Control(control::kScrollCount).selection, 3);
}

TEST_F(PropertyModelTest, WheelScrollChangesAreAppliedBeforeSaving) {
  struct Case {
    const char* what;
    std::uint32_t start;
    void (*change)(PropertyModel&);
    std::uint32_t expected;
  };
  // A new count is the item index plus one, so item 9 gives 10 lines. Starting at 150, more than
  // the list holds, a change to no selection still marks the value changed and saves
  // kWheelPageScroll.
  const Case cases[] = {
      {"count to page", 3, [](PropertyModel& m) { m.OnScrollPageMode(); }, kWheelPageScroll},
      {"page to count", kWheelPageScroll, [](PropertyModel& m) { m.OnScrollLinesMode(); }, 4},
      {"new count", 3, [](PropertyModel& m) { m.OnScrollCountChange(9); }, 10},
      {"count mode without a selection", 150, [](PropertyModel& m) { m.OnScrollCountChange(-1); },
       kWheelPageScroll},
  };
  for (const Case& c : cases) {
    settings.calls.clear();
    Start({}, c.start);
    c.change(model);
    EXPECT_TRUE(model.ScrollLinesChanged()) << c.what;
    EXPECT_TRUE(Enabled(control::kApply)) << c.what;
    EXPECT_EQ(model.OnOK(), WindowAction::kHide);
    ASSERT_EQ(settings.calls.size(), 2u) << c.what;
    // OK sets the system wheel value before saving the assignments and then clears the changed
    // flag, so the next Apply saves only the assignments.
    EXPECT_EQ(settings.calls[0].kind, Call::kSetWheelScrollLines) << c.what;
    EXPECT_EQ(settings.calls[0].lines, c.expected) << c.what;
    EXPECT_EQ(settings.calls[1].kind, Call::kSaveAssignments) << c.what;
    EXPECT_FALSE(model.ScrollLinesChanged()) << c.what;

    settings.calls.clear();
    model.OnApply();  // the flag is cleared: the next Apply only saves
    ASSERT_EQ(settings.calls.size(), 1u) << c.what;
    EXPECT_EQ(settings.calls[0].kind, Call::kSaveAssignments) << c.what;
  }
}

TEST_F(PropertyModelTest, ChoosingTheModeAlreadyInEffectChangesNothing) {
  Start({}, 3);
  // Choosing the mode already in effect leaves the flag clear and Apply disabled.
  model.OnScrollLinesMode();
  EXPECT_FALSE(model.ScrollLinesChanged());
  EXPECT_FALSE(Enabled(control::kApply));

  Start({}, kWheelPageScroll);
  model.OnScrollPageMode();
  EXPECT_FALSE(model.ScrollLinesChanged());
  EXPECT_FALSE(Enabled(control::kApply));
}

TEST_F(PropertyModelTest, FocusMovesTheHighlightAndInvalidatesBothRows) {
  Start();
  EXPECT_EQ(model.HighlightRow(), -1);

  window.focused = control::kLeftCombo;
  model.UpdateFocusHighlight();
  EXPECT_EQ(model.HighlightRow(), 0);
  // The first highlight has no earlier row to clear, so only row 0's disc area and marker area are
  // invalidated.
  EXPECT_THAT(window.invalidated,
              ::testing::ElementsAre(Rect{258, 28, 292, 62}, Rect{66, 50, 108, 92}));

  // Tab from the Left list to the Right one.
  window.invalidated.clear();
  window.focused = control::kRightCombo;
  model.UpdateFocusHighlight();
  EXPECT_EQ(model.HighlightRow(), 1);
  // Moving the highlight invalidates the old row's two areas, then the new row's. Disc areas step
  // 50 pixels down per row (28 + 50 = 78), while the markers move 80 pixels right.
  EXPECT_THAT(window.invalidated,
              ::testing::ElementsAre(Rect{258, 28, 292, 62}, Rect{66, 50, 108, 92},
                                     Rect{258, 78, 292, 112}, Rect{146, 50, 188, 92}));

  window.invalidated.clear();
  model.UpdateFocusHighlight();  // no change, no repaint
  // An unchanged focus gives no repaint.
  EXPECT_TRUE(window.invalidated.empty());

  window.focused = control::kButton5Combo;  // row 4 on screen
  model.UpdateFocusHighlight();
  // Screen rows do not follow slot order: Button 5th is on row 3 and Button 4th on row 4.
  EXPECT_EQ(model.HighlightRow(), 3);

  window.invalidated.clear();
  window.focused = control::kButton6Combo;  // hidden: no row
  model.UpdateFocusHighlight();
  EXPECT_EQ(model.HighlightRow(), -1);
  // Focus on the hidden list clears the highlight and repaints only row 3's areas: disc top 28 +
  // 150 = 178 and the marker area at 20, 115.
  EXPECT_THAT(window.invalidated,
              ::testing::ElementsAre(Rect{258, 178, 292, 212}, Rect{20, 115, 62, 157}));
}

TEST_F(PropertyModelTest, SelectionChangeAndRestoreFollowTheFocus) {
  Start();
  window.focused = control::kButton4Combo;
  Choose(kButton4, kCtrlCItem);
  // A selection change rereads the focus, so the highlight lands on Button 4th's row.
  EXPECT_EQ(model.HighlightRow(), 4);

  window.focused = control::kRestoreDefaults;
  // With focus on the Restore button, the restore leaves no highlighted row.
  model.OnRestoreDefaults();
  EXPECT_EQ(model.HighlightRow(), -1);
}

TEST_F(PropertyModelTest, ControlsWithoutBehaviourHaveNoState) {
  Start();
  const ControlState& ok = model.Control(control::kOk);
  // A control the model gives no behaviour reads as enabled with no items.
  EXPECT_TRUE(ok.enabled);
  EXPECT_TRUE(ok.items.empty());
}

// --- Programs' profiles ---

ProgramProfile Profile(std::wstring name, int slot = -1, ButtonAssignment a = {}) {
  // A slot of -1 adds no override; otherwise the one slot gets the given assignment.
  ProgramProfile p{std::move(name), {}};
  if (slot >= 0) p.overrides[slot] = a;
  return p;
}

class ProfileEditingTest : public PropertyModelTest {
 protected:
  // The stored settings: Button 4th gives PageDown for all; notepad.exe makes it Ctrl-C.
  void StartWithProfiles() {
    AssignmentArray all{};
    all[kButton4] = EntryAssignment(kPageDownItem);
    // The all-applications set is stored first, then the programs are adopted and the lists synced
    // again so that the profile list is built with them.
    Start(all);
    model.AdoptPrograms(
        {Profile(L"notepad.exe", kButton4, EntryAssignment(kCtrlCItem)), Profile(L"calc.exe")});
    model.SyncCombosFromApplied();
  }
  const ControlState& Applications() const { return model.Control(control::kApplicationCombo); }
  // OnApplicationSelChange returns true only when the window must ask for a program, so every
  // ordinary choice expects false.
  void ChooseProfile(int item) { EXPECT_FALSE(model.OnApplicationSelChange(item)); }
};

TEST_F(ProfileEditingTest, TheProfileListShowsAllApplicationsTheProgramsAndAddProgram) {
  StartWithProfiles();
  EXPECT_EQ(Applications().items, (std::vector<std::wstring>{L"All applications", L"notepad.exe",
                                                             L"calc.exe", L"Add program\u2026"}));
  // Program items carry their index in the programs vector, and the first and last items carry
  // their own markers.
  EXPECT_EQ(Applications().item_data,
            (std::vector<std::int32_t>{kAllApplicationsItem, 0, 1, kAddProgramItem}));
  EXPECT_EQ(Applications().selection, 0);
  EXPECT_FALSE(Enabled(control::kRemoveProgram));
  EXPECT_EQ(model.Control(kSlotCombo[kButton4]).items[0], L"No function");
  EXPECT_EQ(Selection(kButton4), kPageDownItem);

  // Choosing "Add program…" asks for a program and leaves the list where it was.
  ChooseProfile(1);
  // Choosing "Add program…" returns true and leaves the earlier selection in the list.
  EXPECT_TRUE(model.OnApplicationSelChange(3));
  EXPECT_EQ(Applications().selection, 1);
}

TEST_F(ProfileEditingTest, AProgramsListsStartWithAsForAllAndShowItsOverrides) {
  StartWithProfiles();
  ChooseProfile(1);
  EXPECT_TRUE(Enabled(control::kRemoveProgram));
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const ControlState& list = model.Control(kSlotCombo[slot]);
    ASSERT_EQ(list.items.size(), static_cast<size_t>(kCatalogueSize + 1)) << slot;
    EXPECT_EQ(list.items[0], L"As for all applications");
    EXPECT_EQ(list.item_data[0], kAsForAllItem);
    EXPECT_EQ(list.items[kCtrlCItem + 1], L"Ctrl-C");
    // A slot the program does not override selects item 0, and Ctrl-C shows at its catalogue index
    // plus one.
    EXPECT_EQ(list.selection, slot == kButton4 ? kCtrlCItem + 1 : 0) << slot;
  }
  EXPECT_TRUE(Enabled(control::kRestoreDefaults));  // the program overrides a button
  EXPECT_FALSE(Enabled(control::kApply));

  // Back to all applications: the catalogue and its selections again.
  ChooseProfile(0);
  // Returning to all applications restores the plain catalogue of kCatalogueSize items and the
  // all-applications selections.
  EXPECT_EQ(model.Control(kSlotCombo[kButton4]).items.size(), static_cast<size_t>(kCatalogueSize));
  EXPECT_EQ(Selection(kButton4), kPageDownItem);
  EXPECT_EQ(Selection(kRightButton), kSlotDefaultEntry[kRightButton]);
}

TEST_F(ProfileEditingTest, ChoosingInAProgramsListSetsOrRemovesItsOverride) {
  struct Case {
    const char* what;
    int slot;
    int item;  // in the program's list: 0 is "As for all applications"
    std::optional<ButtonAssignment> expected;
  };
  // Item 0 removes the override, and any other item sets one. The slot's default entry becomes an
  // override with code 0, unlike item 0, which leaves no override at all.
  const Case cases[] = {
      {"as for all removes the override", kButton4, 0, std::nullopt},
      {"an entry overrides", kButton5, kCtrlAItem + 1, EntryAssignment(kCtrlAItem)},
      {"the slot's own default is an override of its own", kButton5,
       kSlotDefaultEntry[kButton5] + 1, ButtonAssignment{0, {}}},
      {"Ctrl-S replaces Ctrl-C", kButton4, kCtrlSItem + 1, EntryAssignment(kCtrlSItem)},
  };
  for (const Case& c : cases) {
    StartWithProfiles();
    ChooseProfile(1);
    Choose(c.slot, c.item);
    EXPECT_EQ(model.Programs()[0].overrides[c.slot], c.expected) << c.what;
    // Editing a program leaves the all-applications edits untouched, and Apply turns on without
    // saving anything.
    EXPECT_EQ(model.Edited()[kButton4], EntryAssignment(kPageDownItem)) << c.what;
    EXPECT_TRUE(Enabled(control::kApply)) << c.what;
    EXPECT_TRUE(settings.saved_programs.empty()) << "only Apply saves";
  }
}

TEST_F(ProfileEditingTest, ApplyAndOkSaveEveryProfileTogetherWithTheMainSettings) {
  StartWithProfiles();
  ChooseProfile(0);
  Choose(kButton5, kPageUpItem);  // all applications
  ChooseProfile(2);
  Choose(kButton5, kCtrlAItem + 1);  // calc.exe
  // An added program becomes the chosen profile with its name kept as typed, so the next choice
  // edits Word.EXE.
  ASSERT_TRUE(model.AddProgram(L"Word.EXE"));
  Choose(kRightButton, kDoubleClickItem + 1);

  // One OK saves the main set once and every profile together in one call.
  EXPECT_EQ(model.OnOK(), WindowAction::kHide);
  ASSERT_EQ(settings.SaveCount(), 1);
  EXPECT_EQ(settings.calls.back().saved[kButton5], EntryAssignment(kPageUpItem));
  ASSERT_EQ(settings.saved_programs.size(), 1u);
  EXPECT_EQ(settings.saved_programs[0],
            (std::vector<ProgramProfile>{
                Profile(L"notepad.exe", kButton4, EntryAssignment(kCtrlCItem)),
                Profile(L"calc.exe", kButton5, EntryAssignment(kCtrlAItem)),
                Profile(L"Word.EXE", kRightButton, EntryAssignment(kDoubleClickItem))}));
  EXPECT_FALSE(Enabled(control::kApply));

  // The saved profiles are what Cancel returns to from now on.
  model.OnRemoveProgram();
  EXPECT_EQ(model.OnCancelButton(), WindowAction::kHide);
  EXPECT_EQ(model.Programs(), settings.saved_programs[0]);
}

TEST_F(ProfileEditingTest, CancelAndCloseDiscardEveryEditOfEveryProfile) {
  for (const bool close : {false, true}) {
    StartWithProfiles();
    // This edit goes to all applications; the program is chosen only afterwards.
    Choose(kButton5, kPageUpItem);
    ChooseProfile(1);
    Choose(kButton4, 0);
    model.OnRemoveProgram();
    ASSERT_TRUE(model.AddProgram(L"excel.exe"));
    Choose(kButton5, kCtrlCItem + 1);
    if (close) {
      model.OnClose(false);
    } else {
      model.OnCancelButton();
    }
    // The removal, the added program and every override edit are undone, and the profile list is
    // back at All applications with its four items.
    EXPECT_EQ(model.Programs(), (std::vector<ProgramProfile>{
                                    Profile(L"notepad.exe", kButton4, EntryAssignment(kCtrlCItem)),
                                    Profile(L"calc.exe")}))
        << close;
    EXPECT_EQ(Applications().selection, 0) << close;
    EXPECT_EQ(Applications().items.size(), 4u) << close;
    EXPECT_EQ(Selection(kButton5), kSlotDefaultEntry[kButton5]) << close;
    EXPECT_FALSE(Enabled(control::kApply)) << close;
    EXPECT_TRUE(settings.saved_programs.empty()) << close;
  }
}

TEST_F(ProfileEditingTest, AddingAProgramByName) {
  struct Case {
    const wchar_t* name;
    bool accepted;
    int chosen_item;  // in the profile list afterwards
    std::size_t programs;
  };
  // NOTEPAD.EXE and Calc.exe: the existing profiles, whatever the case.
  const Case cases[] = {
      {L"winword.exe", true, 3, 3}, {L"NOTEPAD.EXE", true, 1, 2}, {L"Calc.exe", true, 2, 2},
      {L"", false, 0, 2},           {L"a\\b.exe", false, 0, 2},   {L"..", false, 0, 2},
      {L"bad?.exe", false, 0, 2},
  };
  for (const Case& c : cases) {
    StartWithProfiles();
    EXPECT_EQ(model.AddProgram(c.name), c.accepted) << c.name;
    EXPECT_EQ(Applications().selection, c.chosen_item) << c.name;
    EXPECT_EQ(model.Programs().size(), c.programs) << c.name;
    // Apply turns on only when a program was really added.
    EXPECT_EQ(Enabled(control::kApply), c.programs == 3) << c.name;
    EXPECT_EQ(Applications().items.back(), L"Add program\u2026") << c.name;
  }
}

TEST_F(ProfileEditingTest, RemoveTakesTheChosenProgramAwayAndChoosesAllApplications) {
  StartWithProfiles();
  // With All applications chosen, Remove does nothing.
  model.OnRemoveProgram();  // "All applications" cannot be removed
  EXPECT_EQ(model.Programs().size(), 2u);

  ChooseProfile(1);
  model.OnRemoveProgram();
  EXPECT_EQ(model.Programs(), (std::vector<ProgramProfile>{Profile(L"calc.exe")}));
  EXPECT_EQ(Applications().items,
            (std::vector<std::wstring>{L"All applications", L"calc.exe", L"Add program\u2026"}));
  EXPECT_EQ(Applications().selection, 0);
  EXPECT_FALSE(Enabled(control::kRemoveProgram));
  // After a removal the lists show the all-applications selections again, and Apply turns on.
  // OnApply returns true when both saves work.
  EXPECT_EQ(Selection(kButton4), kPageDownItem);
  EXPECT_TRUE(Enabled(control::kApply));
  EXPECT_TRUE(model.OnApply());
  EXPECT_EQ(settings.saved_programs.back(), (std::vector<ProgramProfile>{Profile(L"calc.exe")}));
}

TEST_F(ProfileEditingTest, RestoreToDefaultInAProgramTakesItsOverridesAway) {
  StartWithProfiles();
  ChooseProfile(1);
  // Restoring within a program clears its overrides, so its lists select item 0 while the
  // all-applications edit stays.
  model.OnRestoreDefaults();
  EXPECT_EQ(model.Programs()[0], Profile(L"notepad.exe"));
  EXPECT_EQ(Selection(kButton4), 0);
  EXPECT_FALSE(Enabled(control::kRestoreDefaults));
  EXPECT_EQ(model.Edited()[kButton4], EntryAssignment(kPageDownItem));  // all applications kept
}

TEST_F(ProfileEditingTest, TheLastLeftButtonOfAProgramCannotBeTakenAway) {
  StartWithProfiles();
  ChooseProfile(2);
  // As for all applications, only the Left Button gives a left click.
  EXPECT_FALSE(Enabled(kSlotCombo[kLeftButton]));
  Choose(kRightButton, kLeftButtonItem + 1);
  EXPECT_TRUE(Enabled(kSlotCombo[kLeftButton]));
  Choose(kLeftButton, kNoFunctionItem + 1);
  EXPECT_FALSE(Enabled(kSlotCombo[kRightButton]));
}

TEST_F(ProfileEditingTest, AFailedSaveOfTheProfilesKeepsApplyForAnotherTry) {
  StartWithProfiles();
  ASSERT_TRUE(model.AddProgram(L"excel.exe"));
  settings.programs_save_fails = true;
  // A failing profile save also keeps the window open with Apply enabled. The fake records the
  // failed attempt too, which is why two saved lists follow the retry.
  EXPECT_EQ(model.OnOK(), WindowAction::kStay);
  EXPECT_TRUE(Enabled(control::kApply));
  settings.programs_save_fails = false;
  EXPECT_EQ(model.OnOK(), WindowAction::kHide);
  EXPECT_EQ(settings.saved_programs.size(), 2u);
  EXPECT_EQ(settings.saved_programs.back().back().name, L"excel.exe");
}

TEST_F(ProfileEditingTest, TranslatedProfileTexts) {
  std::array<std::wstring, kProfileLabelCount> texts{};
  texts[profile_text::kAllApplications] = L"Alle";
  texts[profile_text::kAddProgram] = L"Neu";
  texts[profile_text::kAsForAll] = L"Wie alle";
  StartWithProfiles();
  // Texts set after start relabel the profile list's first and last items at once, and a program's
  // slot lists take the new first item when chosen.
  model.SetProfileTexts(texts);
  EXPECT_EQ(Applications().items.front(), L"Alle");
  EXPECT_EQ(Applications().items.back(), L"Neu");
  ChooseProfile(2);
  EXPECT_EQ(model.Control(kSlotCombo[kButton4]).items[0], L"Wie alle");
}

}  // namespace
}  // namespace qz::ui
