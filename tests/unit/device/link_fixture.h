// A device link wired to simulated mice, a virtual clock and a recording window.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "device/gmlib.h"
#include "fakes/device/recording_poster.h"
#include "fakes/device/sim_clock.h"
#include "fakes/device/sim_mouse.h"
#include "settings/assignment.h"

namespace qz::device::testing {

using fakes::Report;

// The first nine bytes of a request, as the mouse received them.
inline Report Bytes(std::initializer_list<int> values) {
  Report r;
  for (int v : values) r.push_back(static_cast<std::uint8_t>(v));
  return r;
}

class LinkTest : public ::testing::Test {
 protected:
  static constexpr WindowHandle kWindow = 0x4711;

  // Registers `count` mice and forgets what the registration sent and slept.
  void register_mice(int count) {
    for (int i = 0; i < count; ++i) bus.add_mouse();
    lib.refresh_devices();
    ASSERT_EQ(lib.device_count(), count);
    for (int i = 0; i < count; ++i) bus.mouse(i).clear_requests();
    clock.clear_sleeps();
  }

  fakes::SimClock clock;
  fakes::SimHidBus bus{clock};
  fakes::RecordingPoster poster;
  AssignmentSet applied;
  LinkShared shared;
  gmlib lib{bus, clock, poster, applied, shared};
};

}  // namespace qz::device::testing
