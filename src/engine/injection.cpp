/*
 * Builds keyboard and mouse input records for key combinations, mouse-button actions and the
 * double click, and Injector hands them one at a time to the sink. A key combination becomes one
 * scan-code record per set modifier bit, followed by the key's record. Mouse-button records come
 * from a table keyed by action code. Every mouse record built here carries kInjectedMarker, so the
 * hook and the raw-input side skip it.
 */
#include "engine/injection.h"

#include <chrono>
#include <thread>

#include "engine/win_codes.h"

namespace qz {
namespace {

constexpr bool IsExtendedScan(std::uint32_t code) {
  // Extended codes carry 0xE0 in the high byte, as in kModifierScanCodes: 0xE01D is extended, 0x1D
  // is not.
  return (code & 0xE000u) != 0;
}

}  // namespace

void SystemSleeper::Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

KeySequence KeyComboRecords(const KeyCombo& combo, bool down) {
  KeySequence seq;
  const std::uint32_t up = down ? 0 : win::kKeyEventKeyUp;
  // Bits 0..7 index kModifierScanCodes, so at most eight modifier records plus the key fill the
  // nine slots of KeySequence.
  for (int bit = 0; bit < 8; ++bit) {
    if ((combo.modifiers & (1u << bit)) == 0) continue;
    const std::uint16_t scan = kModifierScanCodes[bit];
    const std::uint32_t extended = IsExtendedScan(scan) ? win::kKeyEventExtendedKey : 0;
    seq.records[seq.count++] = {0, scan, win::kKeyEventScanCode | extended | up};
  }
  const auto key = static_cast<std::uint16_t>(combo.key & 0xFFFFu);
  KeyboardRecord last;
  // With kVirtualKeyFlag the key goes out as a virtual key without the scan-code flag; otherwise
  // its low 16 bits are sent as a scan code.
  if ((combo.modifiers & kVirtualKeyFlag) != 0) {
    last.vk = key;
  } else {
    last.scan = key;
    last.flags = win::kKeyEventScanCode;
  }
  // The extended test looks at the key's low 16 bits in both cases.
  if (IsExtendedScan(key)) last.flags |= win::kKeyEventExtendedKey;
  last.flags |= up;
  seq.records[seq.count++] = last;
  return seq;
}

KeyboardRecord ScanKey(std::uint16_t scan, bool down) {
  return {0, scan, win::kKeyEventScanCode | (down ? 0 : win::kKeyEventKeyUp)};
}

bool MouseButtonRecord(ActionCode code, bool down, MouseRecord& out) {
  struct Row {
    ActionCode code;
    std::uint32_t press;
    std::uint32_t release;
    std::uint32_t data;
  };
  // Forward sends X button 2 and Backward X button 1 in the mouse data.
  static constexpr Row kRows[] = {
      {action::kLeftClick, win::kMouseEventLeftDown, win::kMouseEventLeftUp, 0},
      {action::kRightClick, win::kMouseEventRightDown, win::kMouseEventRightUp, 0},
      {action::kMiddleClick, win::kMouseEventMiddleDown, win::kMouseEventMiddleUp, 0},
      {action::kForward, win::kMouseEventXDown, win::kMouseEventXUp, win::kXButton2},
      {action::kBackward, win::kMouseEventXDown, win::kMouseEventXUp, win::kXButton1},
  };
  for (const Row& row : kRows) {
    if (row.code != code) continue;
    out = {down ? row.press : row.release, row.data, kInjectedMarker};
    return true;
  }
  return false;
}

void Injector::SendKeyCombo(const KeyCombo& combo, bool down) {
  const KeySequence seq = KeyComboRecords(combo, down);
  for (int i = 0; i < seq.count; ++i) sink_.Send(InputRecord::Key(seq.records[i]));
}

void Injector::SendMouseButton(ActionCode code, bool down) {
  MouseRecord record;
  // A code with no row sends nothing.
  if (MouseButtonRecord(code, down, record)) sink_.Send(InputRecord::Mouse(record));
}

void Injector::SendDoubleClick() {
  const MouseRecord down{win::kMouseEventLeftDown, 0, kInjectedMarker};
  const MouseRecord up{win::kMouseEventLeftUp, 0, kInjectedMarker};
  sink_.Send(InputRecord::Mouse(down));
  sleeper_.Pause(10);
  sink_.Send(InputRecord::Mouse(up));
  sleeper_.Pause(10);
  sink_.Send(InputRecord::Mouse(down));
  sleeper_.Pause(10);
  sink_.Send(InputRecord::Mouse(up));
}

}  // namespace qz
