// Button assignments: what each of the mouse's buttons does.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace qz {

// Index of a mouse button in every table of the program, and its registry prefix.
enum ButtonSlot : int {
  kLeftButton = 0,
  kRightButton = 1,
  kWheelButton = 2,
  kButton4 = 3,
  kButton5 = 4,
  kButton6 = 5,
};
inline constexpr int kSlotCount = 6;
inline constexpr int kAssignmentEntries = 16;  // entries 6..15 exist and stay 0
inline constexpr const char* kSlotPrefixes[kSlotCount] = {"LB", "RB", "MB", "B4", "B5", "B6"};

// What a slot does. Stored as the code itself.
using ActionCode = std::int32_t;
namespace action {
inline constexpr ActionCode kNotRemapped = 0;
inline constexpr ActionCode kNoFunction = -2;
inline constexpr ActionCode kEndMarker = -1;
inline constexpr ActionCode kKeyCombo = 1;
inline constexpr ActionCode kMyComputer = 20;
inline constexpr ActionCode kDocuments = 21;
inline constexpr ActionCode kControlPanel = 22;
inline constexpr ActionCode kCalculator = 23;
inline constexpr ActionCode kMediaPlayer = 24;
inline constexpr ActionCode kNotepad = 25;
inline constexpr ActionCode kPaint = 26;
inline constexpr ActionCode kBrowser = 27;
inline constexpr ActionCode kMail = 28;
inline constexpr ActionCode kMinimizeWindow = 30;
inline constexpr ActionCode kMaximizeWindow = 31;
inline constexpr ActionCode kCloseWindow = 32;
inline constexpr ActionCode kNextWindow = 33;
inline constexpr ActionCode kPrevWindow = 34;
inline constexpr ActionCode kCommandPrompt = 36;
inline constexpr ActionCode kMagnifier = 37;
inline constexpr ActionCode kQuickOffice = 38;
inline constexpr ActionCode kLeftClick = 41;
inline constexpr ActionCode kRightClick = 42;
inline constexpr ActionCode kMiddleClick = 43;
inline constexpr ActionCode kForward = 44;
inline constexpr ActionCode kBackward = 45;
inline constexpr ActionCode kDoubleClick = 46;
inline constexpr ActionCode kWord = 70;
inline constexpr ActionCode kExcel = 71;
inline constexpr ActionCode kAccess = 72;
inline constexpr ActionCode kAccess2 = 73;
inline constexpr ActionCode kPowerPoint = 74;
}  // namespace action

// Keys sent for ActionCode 1. Bits 0..7 of `modifiers`: left Ctrl, left Shift, left Alt,
// left Win, right Ctrl, right Shift, right Alt, right Win. With kVirtualKeyFlag set, `key`
// is a virtual-key code; otherwise a set-1 scan code with 0xE0 in bits 8..15 when extended.
inline constexpr std::uint32_t kVirtualKeyFlag = 1u << 23;

struct KeyCombo {
  std::uint32_t modifiers = 0;
  std::uint32_t key = 0;
  friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

struct ButtonAssignment {
  ActionCode code = 0;
  KeyCombo combo;
  friend bool operator==(const ButtonAssignment&, const ButtonAssignment&) = default;
};

using AssignmentArray = std::array<ButtonAssignment, kAssignmentEntries>;

// A set of assignments shared between the user-interface thread (the only writer) and
// the engine's threads and the mouse hook (readers, never blocked by a lock).
//
// Code(slot) is one atomic load: what the hook needs. Read(slot) and Snapshot() use a
// sequence counter so that a reader never sees half of an entry that Store() is replacing;
// a reader retries only while a Store() is in progress, which takes a few dozen stores.
class AssignmentSet {
 public:
  AssignmentSet() = default;
  AssignmentSet(const AssignmentSet&) = delete;
  AssignmentSet& operator=(const AssignmentSet&) = delete;

  ActionCode Code(int slot) const { return entries_[slot].code.load(std::memory_order_acquire); }
  ButtonAssignment Read(int slot) const;
  AssignmentArray Snapshot() const;

  // Single writer only (the user-interface thread).
  void Store(const AssignmentArray& all);
  void StoreEntry(int slot, const ButtonAssignment& entry);
  void Clear() { Store(AssignmentArray{}); }

 private:
  struct Entry {
    std::atomic<ActionCode> code{0};
    std::atomic<std::uint32_t> modifiers{0};
    std::atomic<std::uint32_t> key{0};
  };
  ButtonAssignment Load(int slot) const;
  void Put(int slot, const ButtonAssignment& a);

  std::atomic<std::uint32_t> sequence_{0};
  Entry entries_[kAssignmentEntries];
};

}  // namespace qz
