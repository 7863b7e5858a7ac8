/*
 * Tests Dispatcher, which compares each button report with the previous state and calls
 * ButtonActions for every slot whose bit changed. Presses use the applied assignment, and releases
 * end what their press started. ActionLog records each call as a line of text, and Take drains it
 * between steps, so each expectation sees only one report's effects. The tests cover every kind of
 * code, slot order, ignored bits 6 and 7, and duplicate states arriving by two routes. They also
 * cover releases that span a new assignment, ReleaseAll and tilt reports.
 */
#include "engine/dispatcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qz {
namespace {

class ActionLog final : public ButtonActions {
 public:
  void KeyCombo(const qz::KeyCombo& combo, bool down) override {
    // Modifiers and key are written in hex, so {1, 0x2E} pressed reads "keys 1/2E down".
    log_.push_back("keys " + Hex(combo.modifiers) + "/" + Hex(combo.key) +
                   (down ? " down" : " up"));
  }
  void MouseButton(ActionCode code, bool down) override {
    log_.push_back("mouse " + std::to_string(code) + (down ? " down" : " up"));
  }
  void DoubleClick() override { log_.push_back("double click"); }
  void Command(ActionCode code, bool down) override {
    log_.push_back((down ? "perform " : "release ") + std::to_string(code));
  }
  void Tilt(int direction) override { log_.push_back("tilt " + std::to_string(direction)); }

  // Returns everything logged so far and leaves the log empty.
  std::vector<std::string> Take() { return std::exchange(log_, {}); }

 private:
  // Uppercase hex without a prefix or padding: 0x2E becomes "2E", 0 becomes "0".
  static std::string Hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(v));
    return text;
  }
  std::vector<std::string> log_;
};

using Log = std::vector<std::string>;

class DispatcherTest : public ::testing::Test {
 protected:
  // Sends a button-kind report whose mask holds one bit per slot.
  void Buttons(std::uint8_t mask) { dispatcher.DispatchReport({kReportButtons, mask}); }
  AssignmentSet applied;
  ActionLog log;
  Dispatcher dispatcher{applied, log};
};

TEST_F(DispatcherTest, EveryCodeOnPressAndRelease) {
  struct Row {
    ActionCode code;
    Log press;
    Log release;
  };
  // Codes 2, 19 and -7 reach no action. Codes 29 and 1000 still reach Command, and a double click
  // acts on press only.
  const Row rows[] = {
      {action::kNoFunction, {}, {}},
      {action::kNotRemapped, {}, {}},
      {action::kKeyCombo, {"keys 1/2E down"}, {"keys 1/2E up"}},
      {2, {}, {}},
      {19, {}, {}},
      {action::kMyComputer, {"perform 20"}, {"release 20"}},
      {29, {"perform 29"}, {"release 29"}},  // the command side decides that it does nothing
      {action::kNextWindow, {"perform 33"}, {"release 33"}},
      {action::kLeftClick, {"mouse 41 down"}, {"mouse 41 up"}},
      {action::kBackward, {"mouse 45 down"}, {"mouse 45 up"}},
      {action::kDoubleClick, {"double click"}, {}},
      {action::kWord, {"perform 70"}, {"release 70"}},
      {1000, {"perform 1000"}, {"release 1000"}},
      {-7, {}, {}},
  };
  for (const Row& row : rows) {
    applied.StoreEntry(kButton4, {row.code, {1, 0x2E}});
    // Mask 0x08 is the bit the test gives kButton4.
    Buttons(0x08);
    EXPECT_EQ(log.Take(), row.press) << "code " << row.code;
    Buttons(0x08);  // the same state again does nothing
    EXPECT_EQ(log.Take(), Log{}) << "code " << row.code;
    Buttons(0x00);
    EXPECT_EQ(log.Take(), row.release) << "code " << row.code;
  }
}

// Slot n is given key n+1, so the logged key names the slot that changed.
TEST_F(DispatcherTest, ChangedButtonsActInSlotOrderAndBits6And7OnlyStay) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    applied.StoreEntry(slot, {action::kKeyCombo, {0, static_cast<std::uint32_t>(slot + 1)}});
  }
  Buttons(0x21);
  EXPECT_EQ(log.Take(), (Log{"keys 0/1 down", "keys 0/6 down"}));
  // From 0x21 to 0x1E, bit 0 goes up, bits 1 to 4 go down and bit 5 goes up; they are handled in
  // slot order.
  Buttons(0x1E);  // five edges in one report
  EXPECT_EQ(log.Take(), (Log{"keys 0/1 up", "keys 0/2 down", "keys 0/3 down", "keys 0/4 down",
                             "keys 0/5 down", "keys 0/6 up"}));
  // 0xDE adds only bits 6 and 7, which trigger no action but are kept in the previous state.
  Buttons(0xDE);
  EXPECT_EQ(log.Take(), Log{});
  EXPECT_EQ(dispatcher.PreviousButtonState(), 0xDE);
  Buttons(0x00);
  // Going to 0x00 releases the four held slots 1 to 4.
  EXPECT_EQ(log.Take().size(), 4u);
}

TEST_F(DispatcherTest, TheSameStateFromBothRoadsActsOnce) {
  applied.StoreEntry(kLeftButton, {action::kRightClick, {}});
  Buttons(0x01);                         // raw input
  // Report kind 4 with the same mask matches the stored state, so no second press or release
  // follows.
  dispatcher.DispatchReport({4, 0x01});  // the mouse's own report of the same press
  Buttons(0x00);
  dispatcher.DispatchReport({4, 0x00});
  EXPECT_EQ(log.Take(), (Log{"mouse 42 down", "mouse 42 up"}));
}

TEST_F(DispatcherTest, AReleaseEndsWhatItsPressStartedAcrossAnApply) {
  applied.StoreEntry(kButton5, {action::kKeyCombo, {1, 0x2E}});
  applied.StoreEntry(kButton6, {action::kNextWindow, {}});
  applied.StoreEntry(kWheelButton, {action::kNotRemapped, {}});
  applied.StoreEntry(kRightButton, {action::kDoubleClick, {}});
  // 0x36 holds the right, wheel, Button 5 and Button 6 slots; the wheel is not remapped and logs
  // nothing.
  Buttons(0x36);
  EXPECT_EQ(log.Take(), (Log{"double click", "keys 1/2E down", "perform 33"}));

  // Apply while all four are held.
  AssignmentArray next{};
  next[kButton5] = {action::kKeyCombo, {2, 0x2F}};
  next[kButton6] = {action::kNotepad, {}};
  next[kWheelButton] = {action::kKeyCombo, {4, 0x10}};
  next[kRightButton] = {action::kLeftClick, {}};
  applied.Store(next);

  Buttons(0x00);
  // The releases follow the old assignment, ending the old key combo and switching. The double
  // click needs no release.
  EXPECT_EQ(log.Take(), (Log{"keys 1/2E up", "release 33"}));
  Buttons(0x36);  // the next presses use the new assignment
  // After all are released, pressing the same mask again uses the newly stored assignment.
  EXPECT_EQ(log.Take(), (Log{"mouse 41 down", "keys 4/10 down", "keys 2/2F down", "perform 25"}));
}

TEST_F(DispatcherTest, ReleaseAllEndsWhatIsHeldOnce) {
  applied.StoreEntry(kLeftButton, {action::kKeyCombo, {2, 0}});  // "Shift"
  applied.StoreEntry(kRightButton, {action::kMiddleClick, {}});
  applied.StoreEntry(kButton4, {action::kPrevWindow, {}});
  // 0x0B holds the left, right and Button 4 slots.
  Buttons(0x0B);
  log.Take();
  dispatcher.ReleaseAll();
  EXPECT_EQ(log.Take(), (Log{"keys 2/0 up", "mouse 43 up", "release 34"}));
  // A second ReleaseAll finds nothing held, and the later 0x00 report finds nothing left to end.
  dispatcher.ReleaseAll();
  Buttons(0x00);  // the buttons' own releases come later: nothing left to end
  EXPECT_EQ(log.Take(), Log{});
  Buttons(0x01);
  // Dispatching still works after ReleaseAll, so a fresh press acts again.
  EXPECT_EQ(log.Take(), (Log{"keys 2/0 down"}));
}

TEST_F(DispatcherTest, TiltReportsAndOtherKinds) {
  // The tilt byte is read as signed, so 0xFF gives -1 and 0x80 gives -128.
  dispatcher.DispatchReport({kReportTilt, 0xFF});
  dispatcher.DispatchReport({kReportTilt, 0x01});
  dispatcher.DispatchReport({kReportTilt, 0x00});
  dispatcher.DispatchReport({kReportTilt, 0x80});
  applied.StoreEntry(kLeftButton, {action::kRightClick, {}});
  // Report kinds 5 and 0 cause no action and leave the button state at 0.
  dispatcher.DispatchReport({5, 0x01});
  dispatcher.DispatchReport({0, 0x01});
  EXPECT_EQ(log.Take(), (Log{"tilt -1", "tilt 1", "tilt 0", "tilt -128"}));
  EXPECT_EQ(dispatcher.PreviousButtonState(), 0);
}

}  // namespace
}  // namespace qz
