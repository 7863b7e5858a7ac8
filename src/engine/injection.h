// Synthetic input: the records of key combinations, mouse buttons and the double click.
#pragma once

#include <array>
#include <cstdint>

#include "settings/assignment.h"

namespace qz {

struct KeyboardRecord {
  std::uint16_t vk = 0;
  std::uint16_t scan = 0;
  std::uint32_t flags = 0;  // win::kKeyEvent*
  friend bool operator==(const KeyboardRecord&, const KeyboardRecord&) = default;
};

struct MouseRecord {
  std::uint32_t flags = 0;  // win::kMouseEvent*; dx and dy are 0
  std::uint32_t mouse_data = 0;
  std::uintptr_t extra_info = 0;  // always kInjectedMarker
  friend bool operator==(const MouseRecord&, const MouseRecord&) = default;
};

// One synthetic input record, sent on its own.
struct InputRecord {
  enum class Type : std::uint8_t { kKeyboard, kMouse };
  Type type = Type::kKeyboard;
  KeyboardRecord keyboard;  // when kKeyboard
  MouseRecord mouse;        // when kMouse
  friend bool operator==(const InputRecord&, const InputRecord&) = default;

  static InputRecord Key(KeyboardRecord k) { return {Type::kKeyboard, k, {}}; }
  static InputRecord Mouse(MouseRecord m) { return {Type::kMouse, {}, m}; }
};

// Where synthetic input goes: one record per call, time 0. The system's sink gives keyboard
// records the thread's current message extra information; mouse records carry their own.
// A failed send is ignored.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void Send(const InputRecord& record) = 0;
};

// Pauses of the double click and of window switching.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void Pause(int milliseconds) = 0;
};

// The portable sleeper.
class SystemSleeper final : public Sleeper {
 public:
  void Pause(int milliseconds) override;
};

// Left Ctrl, left Shift, left Alt, left Windows key, right Ctrl, right Shift, right Alt, right
// Windows key: the scan codes of the modifier bits 0..7 (0xE0 in the high byte when extended).
inline constexpr std::uint16_t kModifierScanCodes[8] = {0x1D,   0x2A, 0x38,   0xE05B,
                                                        0xE01D, 0x36, 0xE038, 0xE05C};
inline constexpr std::uint16_t kScanLeftShift = 0x2A;
inline constexpr std::uint16_t kScanLeftAlt = 0x38;
inline constexpr std::uint16_t kScanTab = 0x0F;

// The records of a KeyCombo's key-down (down) or key-up sequence: the modifiers in bit order,
// then the key, last, also when it is 0. Both sequences have the same order.
struct KeySequence {
  std::array<KeyboardRecord, 9> records{};
  int count = 0;
};
KeySequence KeyComboRecords(const KeyCombo& combo, bool down);

// A scan-code key record, as window switching sends them.
KeyboardRecord ScanKey(std::uint16_t scan, bool down);

// The press or release record of a mouse-button code 41..45; false for any other code.
bool MouseButtonRecord(ActionCode code, bool down, MouseRecord& out);

// Sends key sequences, mouse buttons and double clicks through the sink.
class Injector {
 public:
  Injector(InputSink& sink, Sleeper& sleeper) : sink_(sink), sleeper_(sleeper) {}

  void SendKeyCombo(const KeyCombo& combo, bool down);
  void SendMouseButton(ActionCode code, bool down);
  // Left down, 10 ms, left up, 10 ms, left down, 10 ms, left up.
  void SendDoubleClick();

 private:
  InputSink& sink_;
  Sleeper& sleeper_;
};

}  // namespace qz
