// The engine's hot paths: the hook decision inside every mouse event (the table look-up alone and
// the hook procedure's whole decision, next to an empty call of the same shape, measured in the
// same run), the raw-input transition of one record, one button
// edge from the raw-input side through the dispatcher into a recording sink, and the records of
// one KeyCombo. Allocations are counted through a replaced global operator new and reported as
// the counter "allocs" (per iteration). Every benchmark also reports the 99th percentile of its
// repetitions ("_p99", with --benchmark_repetitions) beside the mean, median and deviation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench_stats.h"
#include "engine/engine.h"
#include "engine/hook_watch.h"
#include "engine/win_codes.h"
#include "fakes/engine/fake_desktop.h"
#include "fakes/engine/fake_sleeper.h"

namespace {
std::atomic<std::uint64_t> g_allocations{0};
// Through a pointer, so that the compiler does not pair an inlined free with a new-expression.
void (*volatile g_free)(void*) = &std::free;
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  g_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  g_free(p);
}

namespace qz {
namespace {

using bench::P99;

// Registers a benchmark with the p99 statistic.
#define QZ_BENCHMARK(fn) BENCHMARK(fn)->ComputeStatistics("p99", &P99)

class AllocationCounter {
 public:
  explicit AllocationCounter(benchmark::State& state)
      : state_(state), before_(g_allocations.load(std::memory_order_relaxed)) {}
  ~AllocationCounter() {
    const auto count = g_allocations.load(std::memory_order_relaxed) - before_;
    state_.counters["allocs"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
  }

 private:
  benchmark::State& state_;
  std::uint64_t before_;
};

// A sink that keeps the latest records in a fixed ring: recording without allocating.
class RingSink final : public InputSink {
 public:
  void Send(const InputRecord& record) override { ring_[count_++ % ring_.size()] = record; }
  std::uint64_t count() const { return count_; }

 private:
  std::array<InputRecord, 64> ring_{};
  std::uint64_t count_ = 0;
};

struct HookEvent {
  std::uint32_t message;
  std::uint32_t data;
  std::uintptr_t extra;
};
using HookFn = bool (*)(int, std::uint32_t, std::uint32_t, std::uintptr_t, const AssignmentSet&);

bool EmptyDecision(int, std::uint32_t, std::uint32_t, std::uintptr_t, const AssignmentSet&) {
  return false;
}

// Both are called through a volatile pointer, so neither can be inlined or hoisted.
HookFn volatile g_empty = &EmptyDecision;
HookFn volatile g_hook = &HookSwallows;

AssignmentSet& Applied() {
  static AssignmentSet applied;
  static const bool once = [] {
    applied.StoreEntry(kLeftButton, {action::kRightClick, {}});
    applied.StoreEntry(kButton4, {action::kKeyCombo, {1, 0x2E}});
    return true;
  }();
  (void)once;
  return applied;
}

constexpr HookEvent kMoves[] = {{win::kWmMouseMove, 0, 0},
                                {win::kWmMouseMove, 0, 0},
                                {win::kWmMouseMove, 0, 0},
                                {win::kWmMouseMove, 0, 0}};
// A click of a remapped button (Left Button) interleaved with a click of an unmapped one (X
// button 2, Button 5th): swallowed and passed presses and releases.
constexpr HookEvent kButtons[] = {{win::kWmLButtonDown, 0, 0},
                                  {win::kWmXButtonDown, win::kXButton2 << 16, 0},
                                  {win::kWmLButtonUp, 0, 0},
                                  {win::kWmXButtonUp, win::kXButton2 << 16, 0}};

template <const HookEvent* events, std::size_t n>
void RunHook(benchmark::State& state, HookFn volatile& fn) {
  const AssignmentSet& applied = Applied();
  AllocationCounter allocations(state);
  std::size_t i = 0;
  for (auto _ : state) {
    const HookEvent& e = events[i++ % n];
    benchmark::DoNotOptimize(fn(win::kHcAction, e.message, e.data, e.extra, applied));
  }
}

void BM_EmptyCall(benchmark::State& state) {
  RunHook<kMoves, 4>(state, g_empty);
}
void BM_HookDecisionMove(benchmark::State& state) {
  RunHook<kMoves, 4>(state, g_hook);
}
void BM_HookDecisionButton(benchmark::State& state) {
  RunHook<kButtons, 4>(state, g_hook);
}
QZ_BENCHMARK(BM_EmptyCall);
QZ_BENCHMARK(BM_HookDecisionMove);
QZ_BENCHMARK(BM_HookDecisionButton);

// What the hook procedure itself calls: HookWatch::Decide, the decision with the count of
// swallowed presses and the pairing of each release with its press. Called through a volatile
// pointer to member, like the empty call.
using DecideFn = bool (HookWatch::*)(int, std::uint32_t, std::uint32_t, std::uintptr_t,
                                     const AssignmentSet&) noexcept;
DecideFn volatile g_decide = &HookWatch::Decide;

template <const HookEvent* events, std::size_t n>
void RunWatch(benchmark::State& state) {
  const AssignmentSet& applied = Applied();
  HookWatch watch;
  AllocationCounter allocations(state);
  std::size_t i = 0;
  for (auto _ : state) {
    const HookEvent& e = events[i++ % n];
    const DecideFn decide = g_decide;
    benchmark::DoNotOptimize((watch.*decide)(win::kHcAction, e.message, e.data, e.extra, applied));
  }
}

void BM_HookProcDecisionMove(benchmark::State& state) {
  RunWatch<kMoves, 4>(state);
}
void BM_HookProcDecisionButton(benchmark::State& state) {
  RunWatch<kButtons, 4>(state);
}
QZ_BENCHMARK(BM_HookProcDecisionMove);
QZ_BENCHMARK(BM_HookProcDecisionButton);

// The pure transition of one raw mouse record (a press or a release of a remapped button).
void BM_RawTransition(benchmark::State& state) {
  const AssignmentSet& applied = Applied();
  AllocationCounter allocations(state);
  std::uint32_t raw_state = 0;
  std::uint16_t flags = win::kRiMouseLeftDown;
  for (auto _ : state) {
    const RawMouseEffect e = ApplyRawMouse(raw_state, {flags, 0, 0}, applied);
    raw_state = e.states[e.state_count - 1];
    flags ^= win::kRiMouseLeftDown | win::kRiMouseLeftUp;
    benchmark::DoNotOptimize(raw_state);
  }
}
QZ_BENCHMARK(BM_RawTransition);

struct EngineRig {
  EngineRig()
      : engine(Applied(), {sink, sleeper, launcher, desktop, desktop, ui},
               {buttons, tilt, window_switch}) {}
  RingSink sink;
  fakes::FakeSleeper sleeper;
  fakes::RecordingLauncher launcher;
  fakes::FakeDesktop desktop;
  fakes::RecordingUi ui;
  LocalSignal buttons, tilt, window_switch;
  Engine engine;
};

// One edge end to end on one thread: the raw record, the hand-off queue, the dispatcher and the
// key sequence of Ctrl-C into the sink (a press, then a release, alternately).
void BM_EdgeRawToSink(benchmark::State& state) {
  EngineRig rig;
  std::uint16_t flags = win::kRiMouseButton4Down;
  {
    AllocationCounter allocations(state);
    for (auto _ : state) {
      rig.engine.intake().OnMouse({flags, 0, 0});
      rig.engine.RunQueuedReports();
      flags ^= win::kRiMouseButton4Down | win::kRiMouseButton4Up;
    }
  }
  state.counters["records"] =
      benchmark::Counter(static_cast<double>(rig.sink.count()), benchmark::Counter::kAvgIterations);
}
QZ_BENCHMARK(BM_EdgeRawToSink);

// The records of one KeyCombo with all eight modifiers and a virtual key, built and sent.
void BM_KeyComboRecords(benchmark::State& state) {
  RingSink sink;
  fakes::FakeSleeper sleeper;
  Injector injector(sink, sleeper);
  const KeyCombo combo{0xFF | kVirtualKeyFlag, 0xAF};
  AllocationCounter allocations(state);
  bool down = true;
  for (auto _ : state) {
    injector.SendKeyCombo(combo, down);
    down = !down;
  }
}
QZ_BENCHMARK(BM_KeyComboRecords);

}  // namespace
}  // namespace qz
