/*
 * Tests how raw mouse records and vendor HID reports become button-state masks. ApplyRawMouse
 * takes the current mask, one record's flags, data and extra info, and the applied assignments. It
 * returns the ordered masks to hand off plus any tilt notches. ApplyVendorReport updates the
 * Button 6th bit from a report. RawInputIntake checks the size and type of whole raw records laid
 * out per raw_layout, then pushes masks to the ReportQueue and tilt steps to the TiltMailbox.
 */
#include "engine/raw_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/win_codes.h"

namespace qz {
namespace {

using namespace win;

// Left Button "Right Button", Right Button not remapped, Wheel Button "No function", Buttons
// 4th and 5th key combinations, Button 6th not remapped.
void Assign(AssignmentSet& applied) {
  // Right Button and Button 6th are left unassigned so that the not-remapped paths are exercised.
  applied.StoreEntry(kLeftButton, {action::kRightClick, {}});
  applied.StoreEntry(kWheelButton, {action::kNoFunction, {}});
  applied.StoreEntry(kButton4, {action::kKeyCombo, {1, 0x2E}});
  applied.StoreEntry(kButton5, {action::kKeyCombo, {1, 0x2F}});
}

// The rows show one bit per slot: left 0x01, right 0x02, wheel 0x04, Button 4th 0x08, Button 5th
// 0x10, Button 6th 0x20. Each row gives the state before the record and every state handed off
// after it.
TEST(RawInput, ButtonTransitions) {
  AssignmentSet applied;
  Assign(applied);
  struct Row {
    const char* name;
    std::uint32_t state;
    std::uint16_t flags;
    std::uint32_t extra;
    std::vector<std::uint32_t> handed_off;
  };
  // In "down while down beside another held", state 0x09 receives a Button 4th press. The mask
  // goes first to 0x01 (the lost release) and then back to 0x09. In "click of one, release of
  // another", the presses are applied before the releases: 0x08 becomes 0x09, then 0x00.
  const Row rows[] = {
      {"left down", 0x00, kRiMouseLeftDown, 0, {0x01}},
      {"left up", 0x01, kRiMouseLeftUp, 0, {0x00}},
      // A press of a held button: its release was lost, so it is released first.
      {"left down while down", 0x01, kRiMouseLeftDown, 0, {0x00, 0x01}},
      {"down while down beside another held", 0x09, kRiMouseButton4Down, 0, {0x01, 0x09}},
      {"up of a button that is up", 0x00, kRiMouseLeftUp, 0, {}},
      {"right is not remapped", 0x00, kRiMouseRightDown, 0, {}},
      {"wheel button (No function)", 0x00, kRiMouseMiddleDown, 0, {0x04}},
      {"button 4", 0x00, kRiMouseButton4Down, 0, {0x08}},
      {"button 5", 0x08, kRiMouseButton5Down, 0, {0x18}},
      {"two downs in one record", 0x00, kRiMouseLeftDown | kRiMouseButton4Down, 0, {0x09}},
      {"down and up: the click, then released",
       0x00,
       kRiMouseLeftDown | kRiMouseLeftUp,
       0,
       {0x01, 0x00}},
      {"down and up while held: released, then clicked",
       0x01,
       kRiMouseLeftDown | kRiMouseLeftUp,
       0,
       {0x00, 0x01, 0x00}},
      {"click of one, release of another",
       0x08,
       kRiMouseLeftDown | kRiMouseLeftUp | kRiMouseButton4Up,
       0,
       {0x09, 0x00}},
      {"injected press", 0x00, kRiMouseLeftDown, kInjectedMarker, {}},
      {"injected release", 0x01, kRiMouseLeftUp, kInjectedMarker, {}},
      {"another program's press", 0x00, kRiMouseLeftDown, 1217, {0x01}},
      // Right Button was remapped when pressed and no longer is: its release still counts.
      {"release after the assignment went", 0x02, kRiMouseRightUp, 0, {0x00}},
      {"button 6 bit is left alone", 0x20, kRiMouseLeftDown, 0, {0x21}},
      {"wheels only", 0x00, kRiMouseWheel | kRiMouseHWheel, 0, {}},
  };
  for (const Row& row : rows) {
    // The effect holds its states in an array plus a count. A count of zero means nothing is
    // handed off.
    const RawMouseEffect e = ApplyRawMouse(row.state, {row.flags, 0, row.extra}, applied);
    const std::vector<std::uint32_t> got(e.states, e.states + e.state_count);
    EXPECT_EQ(got, row.handed_off) << row.name;
  }
}

// Each row is consistent with delta divided by 120, cut toward zero and clamped to ±127. For
// example, -119 gives 0, 30000 gives 250 clamped to 127, 15360 gives 128 clamped to 127, and
// -32768 gives -127. A horizontal wheel record counts as tilt even when it comes to zero notches.
TEST(RawInput, TiltNotches) {
  AssignmentSet applied;
  struct Row {
    std::int16_t delta;
    std::int32_t notches;
  };
  const Row rows[] = {{-240, -2}, {60, 0},      {-119, 0},      {120, 1},
                      {480, 4},   {30000, 127}, {-32768, -127}, {15360, 127}};
  for (const Row& row : rows) {
    const RawMouseEffect e = ApplyRawMouse(0, {kRiMouseHWheel, row.delta, 0}, applied);
    EXPECT_TRUE(e.tilt) << row.delta;
    EXPECT_EQ(e.notches, row.notches) << row.delta;
  }
  // The marker does not hide the horizontal wheel; the vertical wheel is no tilt.
  EXPECT_TRUE(ApplyRawMouse(0, {kRiMouseHWheel, 240, kInjectedMarker}, applied).tilt);
  EXPECT_FALSE(ApplyRawMouse(0, {kRiMouseWheel, 240, 0}, applied).tilt);
}

// Only reports with second byte 0x12, fourth byte 4 and at least five bytes count as button
// reports. Of the fifth byte only 0x20 is read, so 0xDF leaves the state at 0. `changed` is true
// only when the state actually moves.
TEST(RawInput, VendorReports) {
  struct Row {
    const char* name;
    std::uint32_t state;
    std::vector<std::uint8_t> report;
    bool button_report;
    std::uint32_t new_state;
  };
  const Row rows[] = {
      {"button 6 down", 0x01, {1, 0x12, 0, 4, 0x20}, true, 0x21},
      {"button 6 up", 0x21, {1, 0x12, 0, 4, 0x00}, true, 0x01},
      {"other bits of byte 4 are not ours", 0x00, {1, 0x12, 0, 4, 0xDF}, true, 0x00},
      {"longer report", 0x00, {1, 0x12, 0, 4, 0x20, 9, 9, 9}, true, 0x20},
      {"wrong marker", 0x00, {1, 0x11, 0, 4, 0x20}, false, 0x00},
      {"tilt report", 0x00, {1, 0x12, 0, 3, 0x20}, false, 0x00},
      {"four bytes only", 0x00, {1, 0x12, 0, 4}, false, 0x00},
      {"empty", 0x00, {}, false, 0x00},
  };
  for (const Row& row : rows) {
    const VendorEffect e = ApplyVendorReport(row.state, row.report);
    EXPECT_EQ(e.button_report, row.button_report) << row.name;
    EXPECT_EQ(e.state, row.new_state) << row.name;
    EXPECT_EQ(e.changed, row.new_state != row.state) << row.name;
  }
}

// Raw-input records as the system lays them out.
std::vector<std::uint8_t> MouseRecord(std::uint16_t flags, std::int16_t data, std::uint32_t extra,
                                      std::size_t size = raw_layout::kMouseRecordSize) {
  // The type is always written, but the button fields only when the buffer holds a whole mouse
  // record. This lets short buffers test rejection.
  std::vector<std::uint8_t> r(size, 0);
  const std::uint32_t type = kRimTypeMouse;
  std::memcpy(r.data() + raw_layout::kTypeOffset, &type, 4);
  if (size >= raw_layout::kMouseRecordSize) {
    std::memcpy(r.data() + raw_layout::kMouseButtonFlags, &flags, 2);
    std::memcpy(r.data() + raw_layout::kMouseButtonData, &data, 2);
    std::memcpy(r.data() + raw_layout::kMouseExtraInfo, &extra, 4);
  }
  return r;
}

std::vector<std::uint8_t> HidRecord(std::uint32_t report_size, std::uint32_t count,
                                    const std::vector<std::uint8_t>& data) {
  // Writes the report size and count as given, even when the data holds fewer reports, so the
  // intake's own bounds can be tested.
  std::vector<std::uint8_t> r(raw_layout::kHidDataOffset + data.size(), 0);
  const std::uint32_t type = kRimTypeHid;
  std::memcpy(r.data() + raw_layout::kTypeOffset, &type, 4);
  std::memcpy(r.data() + raw_layout::kHidSizeOffset, &report_size, 4);
  std::memcpy(r.data() + raw_layout::kHidCountOffset, &count, 4);
  std::copy(data.begin(), data.end(), r.begin() + raw_layout::kHidDataOffset);
  return r;
}

class IntakeTest : public ::testing::Test {
 protected:
  IntakeTest() { Assign(applied); }
  // Pops everything queued and checks that each entry is a button-state report.
  std::vector<std::uint8_t> Drain() {
    std::vector<std::uint8_t> states;
    while (const auto r = queue.TryPop()) {
      EXPECT_EQ(r->kind, kReportButtons);
      states.push_back(r->value);
    }
    return states;
  }
  AssignmentSet applied;
  LocalSignal button_wake, tilt_wake;
  ReportQueue queue{button_wake};
  TiltMailbox tilt{tilt_wake};
  RawInputIntake intake{applied, queue, tilt};
};

TEST_F(IntakeTest, EveryChangeIsHandedOffInOrder) {
  intake.OnRecord(MouseRecord(kRiMouseLeftDown, 0, 0));
  intake.OnRecord(MouseRecord(kRiMouseLeftUp, 0, 0));
  intake.OnRecord(MouseRecord(kRiMouseRightDown, 0, 0));  // not remapped: nothing
  intake.OnRecord(MouseRecord(kRiMouseLeftDown | kRiMouseLeftUp, 0, 0));
  intake.OnRecord(MouseRecord(kRiMouseLeftDown, 0, kInjectedMarker));
  // Right is not remapped and the last press is injected, so only the two left clicks appear.
  EXPECT_EQ(Drain(), (std::vector<std::uint8_t>{0x01, 0x00, 0x01, 0x00}));
  EXPECT_EQ(intake.ButtonState(), 0u);
}

TEST_F(IntakeTest, WheelNotchesAreReplacedByTheLatestEvent) {
  intake.OnRecord(MouseRecord(kRiMouseHWheel, -240, 0));
  EXPECT_EQ(tilt.Peek(), -2);
  intake.OnRecord(MouseRecord(kRiMouseHWheel, 60, kInjectedMarker));
  EXPECT_EQ(tilt.Peek(), 0);  // less than a notch replaces the pending step
  intake.OnRecord(MouseRecord(kRiMouseHWheel, 480, 0));
  EXPECT_EQ(tilt.Take(), 4);
  EXPECT_EQ(tilt.Peek(), 0);
  EXPECT_TRUE(tilt_wake.Wait());  // the wake-ups of all three collapse into one
  EXPECT_TRUE(Drain().empty());
}

// Records of kMaxRawRecordSize or more, records shorter than a mouse record, and empty records are
// all dropped. One byte under the limit is accepted.
TEST_F(IntakeTest, RecordSizesAreBounded) {
  intake.OnRecord(MouseRecord(kRiMouseLeftDown, 0, 0, kMaxRawRecordSize));
  intake.OnRecord(MouseRecord(kRiMouseLeftDown, 0, 0, 4000));
  intake.OnRecord(MouseRecord(kRiMouseLeftDown, 0, 0, raw_layout::kMouseRecordSize - 1));
  intake.OnRecord({});
  EXPECT_TRUE(Drain().empty());
  intake.OnRecord(MouseRecord(kRiMouseLeftDown, 0, 0, kMaxRawRecordSize - 1));
  EXPECT_EQ(Drain(), (std::vector<std::uint8_t>{0x01}));

  // A record of keyboard type yields nothing, even though it holds mouse flags.
  auto keyboard = MouseRecord(kRiMouseLeftUp, 0, 0);
  keyboard[0] = kRimTypeKeyboard;
  intake.OnRecord(keyboard);
  EXPECT_TRUE(Drain().empty());
}

// The intake reads whole reports of the given size, up to the stated count, while they fit in the
// data bytes.
TEST_F(IntakeTest, HidRecordsUseEveryWholeReportTheyHold) {
  // Two reports in one record: Button 6th down, then up again.
  intake.OnRecord(HidRecord(5, 2, {1, 0x12, 0, 4, 0x20, 1, 0x12, 0, 4, 0x00}));
  EXPECT_EQ(Drain(), (std::vector<std::uint8_t>{0x20, 0x00}));
  // A count beyond the record's bytes: only the report that is there.
  intake.OnRecord(HidRecord(5, 1000000, {1, 0x12, 0, 4, 0x20}));
  EXPECT_EQ(Drain(), (std::vector<std::uint8_t>{0x20}));
  // Reports of four bytes, a zero report size, a cut report: ignored.
  intake.OnRecord(HidRecord(4, 2, {1, 0x12, 0, 4, 1, 0x12, 0, 4}));
  intake.OnRecord(HidRecord(0, 1, {1, 0x12, 0, 4, 0x00}));
  intake.OnRecord(HidRecord(6, 1, {1, 0x12, 0, 4, 0x00}));
  auto big = HidRecord(5, 1, {1, 0x12, 0, 4, 0x00});
  big.resize(kMaxRawRecordSize);
  intake.OnRecord(big);
  EXPECT_TRUE(Drain().empty());
  // The state stays 0x20 from the second record, because no later record was accepted.
  EXPECT_EQ(intake.ButtonState(), 0x20u);
}

}  // namespace
}  // namespace qz
