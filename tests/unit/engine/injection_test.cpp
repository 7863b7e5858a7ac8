/*
 * Tests how key combinations and mouse action codes become input records, and how the Injector
 * sends them. KeyComboRecords expands a catalogue combo into a fixed-size sequence: one record per
 * set modifier bit, then the key record. The release uses the same order, with each record
 * carrying the key-up flag. MouseButtonRecord maps button codes to marked mouse records. The
 * Injector hands each record to an InputSink, and a fake sleeper provides time without real
 * waiting.
 */
#include "engine/injection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/win_codes.h"
#include "fakes/engine/fake_sleeper.h"
#include "fakes/engine/recording_sink.h"
#include "settings/catalogue.h"

namespace qz {
namespace {

using namespace win;
constexpr std::uint32_t kScan = kKeyEventScanCode;
constexpr std::uint32_t kExt = kKeyEventExtendedKey;
constexpr std::uint32_t kUp = kKeyEventKeyUp;

// Looks up the entry by its default name. If the name is unknown, it records a test failure and
// returns an empty combo so that the remaining rows still run.
KeyCombo ComboOf(const wchar_t* name) {
  for (int i = 0; i < kCatalogueSize; ++i) {
    if (std::wstring(kCatalogue[i].default_name) == name) return kCatalogue[i].combo;
  }
  ADD_FAILURE() << "no catalogue entry";
  return {};
}

// Copies only the first `count` records, because the fixed-size sequence holds unused slots after
// them.
std::vector<KeyboardRecord> Records(const KeyCombo& combo, bool down) {
  const KeySequence seq = KeyComboRecords(combo, down);
  return {seq.records.begin(), seq.records.begin() + seq.count};
}

TEST(KeyCombo, CatalogueSequencesDownAndUp) {
  struct Row {
    const wchar_t* entry;
    std::vector<KeyboardRecord> down;
  };
  // Entries sent as a virtual key, like "Volumne +", give a single record that carries the virtual
  // key with no scan code and no flags.
  const Row rows[] = {
      {L"Ctrl-C", {{0, 0x1D, kScan}, {0, 0x2E, kScan}}},
      {L"Volumne +", {{0xAF, 0, 0}}},
      {L"Flip 3D (Aero)", {{0, 0x1D, kScan}, {0, 0xE05B, kScan | kExt}, {0, 0x0F, kScan}}},
      {L"Shift", {{0, 0x2A, kScan}, {0, 0, kScan}}},  // the key record comes even for key 0
      {L"PageDown", {{0, 0xE051, kScan | kExt}}},
      {L"Current window capture(snapshot)", {{0, 0x38, kScan}, {0, 0xE037, kScan | kExt}}},
  };
  for (const Row& row : rows) {
    const KeyCombo combo = ComboOf(row.entry);
    EXPECT_EQ(Records(combo, true), row.down);
    // The release has the same order, modifiers first and the key last, each with key up.
    std::vector<KeyboardRecord> up = row.down;
    // The expected release is built from the press rows by adding the key-up flag to every record.
    for (KeyboardRecord& r : up) r.flags |= kUp;
    EXPECT_EQ(Records(combo, false), up);
  }
}

TEST(KeyCombo, AllModifiersInBitOrderAndVirtualKeysWithModifiers) {
  // 0xFF sets all eight modifier bits, and kVirtualKeyFlag makes 0x41 go out as a virtual key.
  // That gives eight modifier records followed by one key record, nine in all.
  const std::vector<KeyboardRecord> all = Records({0xFF | kVirtualKeyFlag, 0x41}, true);
  ASSERT_EQ(all.size(), 9u);
  const std::uint16_t scans[] = {0x1D, 0x2A, 0x38, 0xE05B, 0xE01D, 0x36, 0xE038, 0xE05C};
  const bool extended[] = {false, false, false, true, true, false, true, true};
  // Modifier records follow bit order from bit 0 upward. Only some of them carry the extended-key
  // flag.
  for (int bit = 0; bit < 8; ++bit) {
    EXPECT_EQ(all[bit], (KeyboardRecord{0, scans[bit], kScan | (extended[bit] ? kExt : 0)}));
  }
  // The key comes last and carries the virtual key itself, with zero scan code and zero flags.
  EXPECT_EQ(all[8], (KeyboardRecord{0x41, 0, 0}));
  // Bits other than 0..7 and 23 play no part; only the low 16 bits of the key are sent.
  EXPECT_EQ(Records({0xFF7F0100, 0x12340030}, true),
            (std::vector<KeyboardRecord>{{0, 0x30, kScan}}));
}

// Forward and backward both use the X-button flags and differ only in their data, 2 and 1. Every
// record carries kInjectedMarker, which the hook and raw input let pass.
TEST(MouseButtons, RecordsOfEachCode) {
  struct Row {
    ActionCode code;
    std::uint32_t press, release, data;
  };
  const Row rows[] = {
      {action::kLeftClick, kMouseEventLeftDown, kMouseEventLeftUp, 0},
      {action::kRightClick, kMouseEventRightDown, kMouseEventRightUp, 0},
      {action::kMiddleClick, kMouseEventMiddleDown, kMouseEventMiddleUp, 0},
      {action::kForward, kMouseEventXDown, kMouseEventXUp, 2},
      {action::kBackward, kMouseEventXDown, kMouseEventXUp, 1},
  };
  for (const Row& row : rows) {
    MouseRecord r;
    ASSERT_TRUE(MouseButtonRecord(row.code, true, r));
    EXPECT_EQ(r, (MouseRecord{row.press, row.data, kInjectedMarker})) << row.code;
    ASSERT_TRUE(MouseButtonRecord(row.code, false, r));
    EXPECT_EQ(r, (MouseRecord{row.release, row.data, kInjectedMarker})) << row.code;
  }
  // A double click and an unknown code such as 40 are not single buttons, so the call returns
  // false.
  MouseRecord r;
  EXPECT_FALSE(MouseButtonRecord(action::kDoubleClick, true, r));
  EXPECT_FALSE(MouseButtonRecord(40, true, r));
}

TEST(Injector, DoubleClickIsFourMarkedRecordsTenMillisecondsApart) {
  fakes::RecordingSink sink;
  fakes::FakeSleeper sleeper;
  std::vector<long> times;
  // Wraps the recording sink and stamps each Send with the fake clock's time, so the gaps between
  // records show up without any real sleep.
  struct TimingSink final : InputSink {
    fakes::RecordingSink& inner;
    fakes::FakeSleeper& clock;
    std::vector<long>& times;
    TimingSink(fakes::RecordingSink& i, fakes::FakeSleeper& c, std::vector<long>& t)
        : inner(i), clock(c), times(t) {}
    void Send(const InputRecord& r) override {
      times.push_back(clock.Now());
      inner.Send(r);
    }
  } timing(sink, sleeper, times);
  Injector injector(timing, sleeper);
  injector.SendDoubleClick();
  const MouseRecord down{kMouseEventLeftDown, 0, kInjectedMarker};
  const MouseRecord up{kMouseEventLeftUp, 0, kInjectedMarker};
  EXPECT_EQ(sink.Records(),
            (std::vector<InputRecord>{InputRecord::Mouse(down), InputRecord::Mouse(up),
                                      InputRecord::Mouse(down), InputRecord::Mouse(up)}));
  // Four sends at 0, 10, 20 and 30 ms mean a 10 ms gap comes before each record after the first.
  EXPECT_EQ(times, (std::vector<long>{0, 10, 20, 30}));
}

TEST(Injector, SendsKeyRecordsOneByOne) {
  fakes::RecordingSink sink;
  fakes::FakeSleeper sleeper;
  Injector injector(sink, sleeper);
  injector.SendKeyCombo({1, 0x2E}, true);
  injector.SendMouseButton(action::kForward, true);
  injector.SendMouseButton(action::kDoubleClick, true);  // not a button: nothing
  injector.SendKeyCombo({1, 0x2E}, false);
  const auto records = sink.Records();
  // Ctrl-C down gives two records, Forward gives one, the double click gives none here, and Ctrl-C
  // up gives two: five records in all.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[1], InputRecord::Key({0, 0x2E, kScan}));
  EXPECT_EQ(records[2].type, InputRecord::Type::kMouse);
  EXPECT_EQ(records[4], InputRecord::Key({0, 0x2E, kScan | kUp}));
  // Key combinations and single buttons are sent without any sleep, so the fake clock stays at 0.
  EXPECT_EQ(sleeper.Now(), 0);
}

}  // namespace
}  // namespace qz
