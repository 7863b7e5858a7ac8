// The device link's own CPU cost against the simulated mouse. Every sleep the link writes goes
// to a virtual clock that advances and returns at once, so the CPU time per operation is what
// the link (and the simulator answering it) spends beyond its written sleeps: one exchange by
// path, the "LP+" power-level step, a 32-byte memory block write, and the registration of one
// mouse, next to an empty call of the exchange's shape.
//
// Counters, per operation: "sleep_ms", the virtual time the written sleeps add up to; "sleeps",
// how many sleeps were written; "gets" and "sets", the feature reports read and written;
// "opens", the interfaces opened. Every benchmark also reports the 99th percentile of its
// repetitions ("_p99", with --benchmark_repetitions) beside the mean, median and deviation.
//
// The simulator logs every request it takes; the log is emptied every kTrimEvery operations
// with the timer paused, so it neither grows without bound nor reallocates inside the figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "device/gmlib.h"
#include "device/power_level.h"
#include "device/transport.h"
#include "fakes/device/recording_poster.h"
#include "fakes/device/sim_clock.h"
#include "fakes/device/sim_mouse.h"
#include "settings/assignment.h"

namespace qz {
namespace {

using device::kFeatureLength;
using device::kOk;
using device::Request;

using bench::P99;

// Registers a benchmark with the p99 statistic, in microseconds.
#define QZ_BENCHMARK(fn) \
  BENCHMARK(fn)->ComputeStatistics("p99", &P99)->Unit(benchmark::kMicrosecond)

constexpr std::int64_t kTrimEvery = 1024;

// A device link wired to one healthy simulated mouse (it answers at once: no processing time,
// so each poll loop ends at its first read) and a virtual clock.
struct LinkRig {
  explicit LinkRig(bool registered) {
    mouse.set_wire({});  // the bus's log of every device is not needed here
    if (registered) lib.refresh_devices();
    mouse.clear_requests();
  }

  fakes::SimClock clock;
  fakes::SimHidBus bus{clock};
  fakes::SimMouse& mouse = bus.add_mouse();
  fakes::RecordingPoster poster;
  AssignmentSet applied;
  device::LinkShared shared;
  device::gmlib lib{bus, clock, poster, applied, shared};
};

double PerOp(benchmark::State& state, double total) {
  return state.iterations() == 0 ? 0.0 : total / static_cast<double>(state.iterations());
}

// Runs `op` (true on success) once untimed, with the clock recording, to count the sleeps it
// writes; then times it with recording off. A failing operation stops the benchmark: the
// figure is never that of a failure path.
template <typename Op>
void RunLink(benchmark::State& state, LinkRig& rig, Op op) {
  rig.clock.clear_sleeps();
  if (!op()) {
    state.SkipWithError("the operation failed against the simulated mouse");
    return;
  }
  const auto sleeps = static_cast<double>(rig.clock.sleep_count());
  rig.clock.set_recording(false);
  rig.mouse.clear_requests();

  const std::uint64_t start_ms = rig.clock.now_ms();
  const int gets = rig.mouse.feature_gets();
  const int sets = rig.mouse.feature_sets();
  const int opens = rig.bus.opens();
  std::int64_t done = 0;
  for (auto _ : state) {
    if (!op()) {
      state.SkipWithError("the operation failed against the simulated mouse");
      break;
    }
    if (++done % kTrimEvery == 0) {
      state.PauseTiming();
      rig.mouse.clear_requests();
      state.ResumeTiming();
    }
  }
  state.counters["sleep_ms"] = PerOp(state, static_cast<double>(rig.clock.now_ms() - start_ms));
  state.counters["sleeps"] = sleeps;
  state.counters["gets"] = PerOp(state, rig.mouse.feature_gets() - gets);
  state.counters["sets"] = PerOp(state, rig.mouse.feature_sets() - sets);
  state.counters["opens"] = PerOp(state, rig.bus.opens() - opens);
}

using ExchangeFn = int (*)(device::Transport&, const std::wstring&, std::uint8_t*, std::uint8_t*,
                           int, int);

int EmptyExchange(device::Transport&, const std::wstring&, std::uint8_t*, std::uint8_t*, int, int) {
  return kOk;
}
int ExchangeByPath(device::Transport& transport, const std::wstring& path, std::uint8_t* request,
                   std::uint8_t* reply, int length, int delay_ms) {
  return transport.exchange_by_path(path, request, reply, length, delay_ms);
}

// Both are called through a volatile pointer, so neither can be inlined or hoisted.
ExchangeFn volatile g_empty = &EmptyExchange;
ExchangeFn volatile g_exchange = &ExchangeByPath;

// The firmware-revision request (command 0/3, 1 ms), the shortest command of the set.
int RevisionExchange(LinkRig& rig, ExchangeFn volatile& fn, const std::wstring& path) {
  Request request{};
  Request reply{};
  request[1] = 0;
  request[2] = 3;
  benchmark::DoNotOptimize(request.data());
  const int result = fn(rig.lib.transport(), path, request.data(), reply.data(), kFeatureLength, 1);
  benchmark::DoNotOptimize(reply.data());
  return result;
}

void BM_EmptyCall(benchmark::State& state) {
  LinkRig rig(false);
  const std::wstring path = rig.mouse.path();
  RunLink(state, rig, [&] { return RevisionExchange(rig, g_empty, path) == kOk; });
}
QZ_BENCHMARK(BM_EmptyCall);

// One exchange by path: open, the busy/ready poll, the request, its delay, the reply poll.
void BM_ExchangeByPath(benchmark::State& state) {
  LinkRig rig(false);
  const std::wstring path = rig.mouse.path();
  RunLink(state, rig, [&] { return RevisionExchange(rig, g_exchange, path) == kOk; });
}
QZ_BENCHMARK(BM_ExchangeByPath);

// "LP+": read the level, write it plus one, commit (three exchanges by the slot's path and
// the gaps between them). The level wraps within 0 to 127, so every step is a full one.
void BM_PowerLevelStep(benchmark::State& state) {
  LinkRig rig(true);
  RunLink(state, rig, [&] {
    const auto text = device::step_power_level(rig.lib, device::kPowerUp);
    benchmark::DoNotOptimize(text);
    return text.has_value() && rig.mouse.rejected_power_writes() == 0;
  });
}
QZ_BENCHMARK(BM_PowerLevelStep);

// A 32-byte memory block write: six chunk loads and the commit, seven exchanges.
void BM_WriteMemory32(benchmark::State& state) {
  LinkRig rig(true);
  std::uint8_t data[32];
  for (int i = 0; i < 32; ++i) data[i] = static_cast<std::uint8_t>(3 * i + 1);
  const std::span<const std::uint8_t, 32> block(data);
  RunLink(state, rig, [&] { return rig.lib.write_memory_32(0, 0x0400, block) == kOk; });
}
QZ_BENCHMARK(BM_WriteMemory32);

// Discovery and registration of one mouse: the table reset, the scan, and the identity, name
// and device-number exchanges on the scan's handle.
void BM_RefreshDevices(benchmark::State& state) {
  LinkRig rig(false);
  RunLink(state, rig, [&] {
    rig.lib.refresh_devices();
    return rig.lib.device_count() == 1;
  });
}
QZ_BENCHMARK(BM_RefreshDevices);

}  // namespace
}  // namespace qz
