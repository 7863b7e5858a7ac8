// Program profiles: what a switch of the set in force costs (the profile's lookup by program name
// and the store of the new set, with 1, 100 and 5000 profiles), and the hook decision while
// another thread switches the set in force without pause, next to the same decision with no
// switching in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench_stats.h"
#include "engine/hook_watch.h"
#include "engine/profile_switch.h"
#include "engine/win_codes.h"

namespace qz {
namespace {

using bench::P99;
#define QZ_BENCHMARK(fn) BENCHMARK(fn)->ComputeStatistics("p99", &P99)

std::vector<ProgramProfile> Profiles(int count) {
  std::vector<ProgramProfile> programs;
  for (int i = 0; i < count; ++i) {
    ProgramProfile p{L"program number " + std::to_wstring(i) + L".exe", {}};
    p.overrides[kButton4] = ButtonAssignment{action::kKeyCombo, {1, 0x2E}};
    programs.push_back(std::move(p));
  }
  return programs;
}

// From the program name the foreground event gives to the new set in force: alternately a
// program with a profile and one without.
void BM_ProfileSwitch(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  AssignmentSet all, in_force;
  all.StoreEntry(kButton4, {action::kKeyCombo, {0, 0xE051}});
  ProfileSwitch profiles(all, in_force);
  profiles.SetProfiles(std::make_shared<ProfileIndex>(Profiles(count)));
  const std::wstring names[] = {L"PROGRAM NUMBER " + std::to_wstring(count / 2) + L".EXE",
                                L"explorer.exe"};
  std::size_t i = 0;
  for (auto _ : state) {
    profiles.OnForeground(names[i++ & 1]);
    benchmark::DoNotOptimize(in_force.Code(kButton4));
  }
}
BENCHMARK(BM_ProfileSwitch)->Arg(1)->Arg(100)->Arg(5000)->ComputeStatistics("p99", &P99);

struct HookEvent {
  std::uint32_t message;
  std::uint32_t data;
};
constexpr HookEvent kButtons[] = {{win::kWmLButtonDown, 0},
                                  {win::kWmXButtonDown, win::kXButton1 << 16},
                                  {win::kWmLButtonUp, 0},
                                  {win::kWmXButtonUp, win::kXButton1 << 16}};

// The hook's decision on button events (swallowed and passed) against the set in force; with
// `switching`, a second thread switches that set between two profiles all the while.
void HookDecision(benchmark::State& state, bool switching) {
  AssignmentSet all, in_force;
  all.StoreEntry(kLeftButton, {action::kRightClick, {}});
  ProfileSwitch profiles(all, in_force);
  profiles.SetProfiles(std::make_shared<ProfileIndex>(Profiles(2)));
  profiles.OnForeground(L"program number 0.exe");
  std::atomic<bool> stop{false};
  std::thread writer;
  if (switching) {
    writer = std::thread([&] {
      std::size_t i = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        profiles.OnForeground((i++ & 1) != 0 ? L"program number 1.exe" : L"other.exe");
      }
    });
  }
  HookWatch watch;
  std::size_t i = 0;
  for (auto _ : state) {
    const HookEvent& e = kButtons[i++ % 4];
    benchmark::DoNotOptimize(watch.Decide(win::kHcAction, e.message, e.data, 0, in_force));
  }
  stop = true;
  if (writer.joinable()) writer.join();
}
void BM_HookDecisionSteady(benchmark::State& state) {
  HookDecision(state, false);
}
void BM_HookDecisionWhileSwitching(benchmark::State& state) {
  HookDecision(state, true);
}
QZ_BENCHMARK(BM_HookDecisionSteady);
QZ_BENCHMARK(BM_HookDecisionWhileSwitching);

}  // namespace
}  // namespace qz
