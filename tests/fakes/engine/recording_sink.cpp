/*
 * Records each synthetic input record under a mutex, and afterwards checks that presses and
 * releases alternate per control. ControlOf turns a record into the name of the key or mouse
 * button it touches and whether it presses it. Check replays a copy of the records through
 * ControlOf, keeping the set of names currently down, a press count per name and the first fault
 * it meets.
 */
#include "fakes/engine/recording_sink.h"

#include <cstdio>
#include <set>

#include "engine/win_codes.h"

namespace qz::fakes {

void RecordingSink::Send(const InputRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.push_back(record);
}

std::vector<InputRecord> RecordingSink::Records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

void RecordingSink::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
}

std::string ControlOf(const InputRecord& record, bool* down) {
  char text[64];
  if (record.type == InputRecord::Type::kKeyboard) {
    const KeyboardRecord& k = record.keyboard;
    *down = (k.flags & win::kKeyEventKeyUp) == 0;
    std::snprintf(text, sizeof text, "key vk=%X scan=%X%s", k.vk, k.scan,
                  (k.flags & win::kKeyEventExtendedKey) != 0 ? " ext" : "");
    return text;
  }
  const MouseRecord& m = record.mouse;
  struct Row {
    std::uint32_t down_flag, up_flag;
    const char* name;
  };
  static constexpr Row kRows[] = {
      {win::kMouseEventLeftDown, win::kMouseEventLeftUp, "left"},
      {win::kMouseEventRightDown, win::kMouseEventRightUp, "right"},
      {win::kMouseEventMiddleDown, win::kMouseEventMiddleUp, "middle"},
      {win::kMouseEventXDown, win::kMouseEventXUp, "x"},
  };
  for (const Row& row : kRows) {
    // Rows are tried in order and the first whose down or up flag is set names the record, so a
    // record with flags for two buttons is named by the earlier row.
    if ((m.flags & (row.down_flag | row.up_flag)) == 0) continue;
    *down = (m.flags & row.down_flag) != 0;
    // Only the X button takes its number from mouse_data; every other button appends 0 to its
    // name.
    std::snprintf(text, sizeof text, "mouse %s%u", row.name,
                  static_cast<unsigned>(row.down_flag == win::kMouseEventXDown ? m.mouse_data : 0));
    return text;
  }
  *down = false;
  return "mouse ?";
}

RecordingSink::Balance RecordingSink::Check() const {
  Balance balance;
  std::set<std::string> down_now;
  // Records() returns a copy taken under the lock, so the replay runs on a snapshot while Send may
  // go on.
  for (const InputRecord& record : Records()) {
    bool down = false;
    const std::string control = ControlOf(record, &down);
    if (down) {
      ++balance.presses[control];
      // Only the first fault is kept, and a repeated press is still counted in presses.
      if (!down_now.insert(control).second && balance.fault.empty()) {
        balance.fault = control + " pressed while down";
      }
    } else if (down_now.erase(control) == 0 && balance.fault.empty()) {
      balance.fault = control + " released while up";
    }
  }
  balance.held.assign(down_now.begin(), down_now.end());
  return balance;
}

}  // namespace qz::fakes
