#include "ui/property_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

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
constexpr int kPageDownItem = 7;
constexpr int kPageUpItem = 8;
constexpr int kMyComputerItem = 39;
constexpr int kCtrlAItem = 56;
constexpr int kCtrlCItem = 58;
constexpr int kCtrlSItem = 69;

ButtonAssignment EntryAssignment(int index) {
  return {kCatalogue[index].code, kCatalogue[index].combo};
}

// Brings the model up the way the window's start sequence does, from stored settings.
class PropertyModelTest : public ::testing::Test {
 protected:
  void Start(const AssignmentArray& stored = {}, std::uint32_t wheel_lines = 3) {
    applied.Store(stored);
    model.AdoptLoadedSettings();
    model.FillSlotLists(texts.catalogue_names);
    model.InitScrollLines(wheel_lines);
    model.SetSceneGeometry(geometry);
    model.SyncCombosFromApplied();
  }

  int Selection(int slot) const { return model.Control(kSlotCombo[slot]).selection; }
  bool Enabled(int control_id) const { return model.Control(control_id).enabled; }
  void Choose(int slot, int item) { model.OnSlotSelChange(slot, item); }

  TextTables texts;
  AssignmentSet applied;
  FakePropertySettings settings;
  FakePropertyWindow window;
  SceneGeometry geometry{{180, 400}, 30, 720, 468, 400};
  PropertyModel model{applied, settings, window};
};

TEST_F(PropertyModelTest, FreshSettingsShowEachSlotsDefaultWithTheLeftListLocked) {
  Start();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const ControlState& list = model.Control(kSlotCombo[slot]);
    ASSERT_EQ(list.items.size(), static_cast<size_t>(kCatalogueSize)) << slot;
    EXPECT_EQ(list.items[kCtrlCItem], L"Ctrl-C");
    EXPECT_EQ(list.selection, kSlotDefaultEntry[slot]) << slot;
    for (int i = 0; i < kCatalogueSize; ++i) {
      const std::int32_t expected = i == kSlotDefaultEntry[slot] ? 0 : kCatalogue[i].code;
      EXPECT_EQ(list.item_data[i], expected) << "slot " << slot << " item " << i;
    }
    EXPECT_EQ(list.enabled, slot != kLeftButton) << slot;
  }
  EXPECT_FALSE(Enabled(control::kApply));
  EXPECT_FALSE(Enabled(control::kRestoreDefaults));
  EXPECT_EQ(settings.calls.size(), 0u);
}

TEST_F(PropertyModelTest, ListsShowTranslatedNames) {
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
    EXPECT_EQ(applied.Read(c.slot), ButtonAssignment{}) << "only Apply changes the engine's set";
  }
}

TEST_F(PropertyModelTest, ALostSelectionLeavesTheEditedEntry) {
  Start();
  Choose(kButton4, kCtrlCItem);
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
    EXPECT_EQ(Enabled(control::kRestoreDefaults), c.stored.code != 0) << c.what;
  }
}

// Filling compares only the code for entries other than keys; discarding the edits also
// compares the key combination and, without a match, leaves the list as it is.
TEST_F(PropertyModelTest, FillingAndDiscardingMatchByTheirOwnRules) {
  AssignmentArray stored{};
  stored[kButton5] = {action::kMyComputer, {0, 0}};  // saved without the entry's combination
  applied.Store(stored);
  model.AdoptLoadedSettings();
  model.FillSlotLists(texts.catalogue_names);
  EXPECT_EQ(Selection(kButton5), kMyComputerItem);

  Choose(kButton5, kDoubleClickItem);
  EXPECT_TRUE(Enabled(control::kApply));
  model.SyncCombosFromApplied();
  EXPECT_EQ(Selection(kButton5), kDoubleClickItem);
  EXPECT_EQ(model.Edited()[kButton5], stored[kButton5]);
  EXPECT_FALSE(Enabled(control::kApply));
}

TEST_F(PropertyModelTest, TheLastLeftButtonCannotBeTakenAway) {
  Start();
  EXPECT_FALSE(Enabled(control::kLeftCombo));

  Choose(kRightButton, kLeftButtonItem);  // two holders
  for (int slot = 0; slot < kSlotCount; ++slot) EXPECT_TRUE(Enabled(kSlotCombo[slot])) << slot;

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

  Choose(kButton4, kPageUpItem);  // same code 1, other key
  EXPECT_TRUE(Enabled(control::kApply));
  EXPECT_EQ(applied.Read(kButton4), EntryAssignment(kPageDownItem));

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
  EXPECT_EQ(model.OnOK(), WindowAction::kHide);
  EXPECT_EQ(settings.SaveCount(), 0);
  model.OnApply();
  model.OnApply();
  EXPECT_EQ(settings.SaveCount(), 2);
}

TEST_F(PropertyModelTest, ApplyCopiesTheSixSlotsOnly) {
  Start();
  Choose(kLeftButton, kNoFunctionItem);  // not allowed by the guard in the window, but the rule
  Choose(kButton6, kCtrlAItem);          // of Apply does not depend on it
  model.OnApply();
  const AssignmentArray now = applied.Snapshot();
  EXPECT_EQ(now[kLeftButton], ButtonAssignment({action::kNoFunction, {}}));
  EXPECT_EQ(now[kButton6], EntryAssignment(kCtrlAItem));
  for (int i = kSlotCount; i < kAssignmentEntries; ++i) EXPECT_EQ(now[i], ButtonAssignment{});
  EXPECT_FALSE(Enabled(control::kApply));
  EXPECT_TRUE(Enabled(control::kRestoreDefaults));
}

TEST_F(PropertyModelTest, CancelAndCloseDiscardEveryEdit) {
  AssignmentArray stored{};
  stored[kRightButton] = EntryAssignment(kCtrlCItem);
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

  model.OnRestoreDefaults();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    EXPECT_EQ(Selection(slot), kSlotDefaultEntry[slot]) << slot;
    EXPECT_EQ(model.Edited()[slot].code, 0) << slot;
  }
  // Masks and keys are left as they were.
  EXPECT_EQ(model.Edited()[kButton4].combo, kCatalogue[kCtrlCItem].combo);
  EXPECT_EQ(model.Edited()[kButton6].combo, kCatalogue[kCtrlAItem].combo);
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
  EXPECT_FALSE(Enabled(control::kApply));
  EXPECT_FALSE(Enabled(control::kRestoreDefaults));
}

TEST_F(PropertyModelTest, WheelScrollControlsStartFromTheSystemValue) {
  Start({}, 3);
  EXPECT_TRUE(model.Control(control::kScrollCountMode).checked);
  EXPECT_FALSE(model.Control(control::kScrollPageMode).checked);
  EXPECT_TRUE(Enabled(control::kScrollCount));
  const ControlState& count = model.Control(control::kScrollCount);
  ASSERT_EQ(count.items.size(), 100u);
  EXPECT_EQ(count.items[99], L"100");
  EXPECT_EQ(count.item_data[99], 100);
  EXPECT_EQ(count.selection, 2);

  PropertyModel paged{applied, settings, window};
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
  EXPECT_THAT(window.invalidated,
              ::testing::ElementsAre(Rect{258, 28, 292, 62}, Rect{66, 50, 108, 92}));

  // Tab from the Left list to the Right one.
  window.invalidated.clear();
  window.focused = control::kRightCombo;
  model.UpdateFocusHighlight();
  EXPECT_EQ(model.HighlightRow(), 1);
  EXPECT_THAT(window.invalidated,
              ::testing::ElementsAre(Rect{258, 28, 292, 62}, Rect{66, 50, 108, 92},
                                     Rect{258, 78, 292, 112}, Rect{146, 50, 188, 92}));

  window.invalidated.clear();
  model.UpdateFocusHighlight();  // no change, no repaint
  EXPECT_TRUE(window.invalidated.empty());

  window.focused = control::kButton5Combo;  // row 4 on screen
  model.UpdateFocusHighlight();
  EXPECT_EQ(model.HighlightRow(), 3);

  window.invalidated.clear();
  window.focused = control::kButton6Combo;  // hidden: no row
  model.UpdateFocusHighlight();
  EXPECT_EQ(model.HighlightRow(), -1);
  EXPECT_THAT(window.invalidated,
              ::testing::ElementsAre(Rect{258, 178, 292, 212}, Rect{20, 115, 62, 157}));
}

TEST_F(PropertyModelTest, SelectionChangeAndRestoreFollowTheFocus) {
  Start();
  window.focused = control::kButton4Combo;
  Choose(kButton4, kCtrlCItem);
  EXPECT_EQ(model.HighlightRow(), 4);

  window.focused = control::kRestoreDefaults;
  model.OnRestoreDefaults();
  EXPECT_EQ(model.HighlightRow(), -1);
}

TEST_F(PropertyModelTest, ControlsWithoutBehaviourHaveNoState) {
  Start();
  const ControlState& ok = model.Control(control::kOk);
  EXPECT_TRUE(ok.enabled);
  EXPECT_TRUE(ok.items.empty());
}

}  // namespace
}  // namespace qz::ui
