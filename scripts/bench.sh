#!/usr/bin/env bash
# The measurements of bench/ in one run, printed as one table with the bars:
#   1. the engine's hot paths natively (Google Benchmark, Release build): hook decision beside an
#      empty call, raw-input transition, one edge into a recording sink, one KeyCombo's
#      records, allocations on the hook path; and the device link's CPU per exchange and
#      per command beside its written sleeps, against the simulated mouse (virtual clock);
#   2. end to end under Wine with real X input: the latency a remapped button adds
#      (bench/e2e_latency.py);
#   3. and 4. idle CPU and wake-ups, start-up time and peak memory against
#      bench/baseline/baseline_tray.exe (bench/e2e_footprint.py).
# These are measurements, not tests: the script ends with 0 whether or not every bar is met.
# Usage: scripts/bench.sh            (all; about eight minutes)
#        scripts/bench.sh --native   (the hot paths and the device link only, no Wine)
# Build folders: $QZ_BENCH_NATIVE_BUILD (build/perf) and $QZ_BENCH_WIN_BUILD (build/perf-win);
# the results (JSON) go to $QZ_BENCH_OUT (build/perf/bench-results).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
native_only=0
[ "${1:-}" = "--native" ] && native_only=1

bash scripts/setup.sh >/dev/null
native=$(realpath -m "${QZ_BENCH_NATIVE_BUILD:-build/perf}")
win=$(realpath -m "${QZ_BENCH_WIN_BUILD:-build/perf-win}")
out=$(realpath -m "${QZ_BENCH_OUT:-$native/bench-results}")
mkdir -p "$out"

echo "bench: building ($native, $win)" >&2
cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" --target engine_bench device_bench >/dev/null
if [ "$native_only" -eq 0 ]; then
  cmake -S "$root" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
  cmake --build "$win" --target qzmouse qz_target qz_probe baseline_tray >/dev/null
fi

echo "bench: native hot paths" >&2
"$native/bench/engine_bench" --benchmark_repetitions=50 --benchmark_min_time=0.05 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out/engine_bench.json" \
  --benchmark_out_format=json >/dev/null 2>"$out/engine_bench.log"
python3 bench/report.py native "$out/engine_bench.json" "$out/native.json" >/dev/null
parts=("$out/native.json")

echo "bench: device link against the simulated mouse" >&2
"$native/bench/device_bench" --benchmark_repetitions=50 --benchmark_min_time=0.05 \
  --benchmark_report_aggregates_only=true --benchmark_out="$out/device_bench.json" \
  --benchmark_out_format=json >/dev/null 2>"$out/device_bench.log"
python3 bench/report.py device "$out/device_bench.json" "$out/device.json" >/dev/null
parts+=("$out/device.json")

if [ "$native_only" -eq 0 ]; then
  export QZ_PROGRAM_EXE="$win/src/program/qzmouse.exe"
  export QZ_TARGET_EXE="$win/tests/e2e/qz_target.exe"
  export QZ_PROBE_EXE="$win/tests/e2e/qz_probe.exe"
  export QZ_BASELINE_EXE="$win/bench/win32/baseline_tray.exe"
  echo "bench: end-to-end latency under Wine" >&2
  python3 bench/e2e_latency.py --json "$out/latency.json" >/dev/null
  echo "bench: idle, start-up and memory under Wine" >&2
  python3 bench/e2e_footprint.py --launches 9 --json "$out/footprint.json" >/dev/null
  parts+=("$out/latency.json" "$out/footprint.json")
fi

python3 bench/report.py table "${parts[@]}"
