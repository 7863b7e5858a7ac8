// Tilt-wheel horizontal scrolling: which window a tilt step scrolls, and with which messages.
#pragma once

#include <array>
#include <cstdint>

#include "engine/desktop.h"

namespace qz {

// Where a step comes from: the system's horizontal wheel (through the tilt worker) or a tilt
// report of the mouse (through the dispatcher).
enum class TiltSource { kWheel, kDevice };

struct PostedMessage {
  WindowId window = kNoWindow;
  std::uint32_t message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  friend bool operator==(const PostedMessage&, const PostedMessage&) = default;
};

// The messages of one step, in posting order.
struct TiltPlan {
  std::array<PostedMessage, 4> posts{};
  int count = 0;
};

// Finds the focus window and a horizontal scroll bar for it, picks the target by the class-name
// rules and chooses the messages for one step in `direction` (< 0 left, > 0 right, 0 none).
// Only asks questions; posts nothing.
TiltPlan ResolveTilt(int direction, TiltSource source, WindowQueries& windows);

// One step: the tray indication, then the messages of ResolveTilt, posted (never sent) and only
// to windows that exist.
class TiltStepper {
 public:
  TiltStepper(WindowQueries& queries, WindowRequests& requests, UiRequests& ui)
      : queries_(queries), requests_(requests), ui_(ui) {}
  void Step(int direction, TiltSource source);

 private:
  WindowQueries& queries_;
  WindowRequests& requests_;
  UiRequests& ui_;
};

// Window classes longer than this are cut, as a 100-character class buffer does.
inline constexpr std::size_t kClassNameLimit = 99;

}  // namespace qz
