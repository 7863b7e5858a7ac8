#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ (clang, ASan+UBSan) and runs each for a fixed time.
#
# Usage: scripts/fuzz.sh smoke              every harness 12 s, about a minute in all (CI)
#        scripts/fuzz.sh long [SECONDS]     every harness SECONDS (default 600)
#        scripts/fuzz.sh replay             every harness once over its committed corpus
#        scripts/fuzz.sh build              build only
# Environment: QZ_FUZZ_BUILD   build directory (default build/fuzz)
#              QZ_FUZZ_ONLY    harnesses to run, e.g. "raw_input device_replies" (default all)
#              QZ_FUZZ_ARGS    more libFuzzer options, e.g. "-jobs=2 -workers=2"
#
# Each harness starts from a copy of its corpus fuzz/corpus/<name>/ in a temporary directory, so
# a run never grows the committed corpus. Prints one line per harness, "fuzz <name>: PASS" or
# "fuzz <name>: FAIL", and exits non-zero when any failed. A failing input is kept in
# <build>/findings/<name>/ and the harness's output in <build>/logs/<name>.log. Every crash found
# becomes a corpus file in fuzz/corpus/<name>/ and a regression test of the room's unit tests.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=${1:-smoke}
case "$mode" in
  smoke) seconds=12 ;;
  long) seconds=${2:-600} ;;
  replay | build) seconds=0 ;;
  *)
    sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac

build=${QZ_FUZZ_BUILD:-$root/build/fuzz}
harnesses=${QZ_FUZZ_ONLY:-"switches settings_store language raw_input device_replies"}

echo "=== build fuzz harnesses ($build)"
mkdir -p "$(dirname "$build")"
if ! cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_FUZZ=ON -DQZ_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$build.configure.log" 2>&1; then
  cat "$build.configure.log"
  echo "fuzz build: FAIL"
  exit 1
fi
if ! cmake --build "$build" --target fuzz_harnesses -j "$(nproc)"; then
  echo "fuzz build: FAIL"
  exit 1
fi
[ "$mode" = build ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/logs"
status=0
for name in $harnesses; do
  exe="$build/fuzz/${name}_fuzz"
  log="$build/logs/$name.log"
  findings="$build/findings/$name"
  mkdir -p "$findings"
  corpus="$work/$name"
  mkdir -p "$corpus"
  cp -R "$root/fuzz/corpus/$name/." "$corpus/"
  args=(-artifact_prefix="$findings/" -timeout=20 -rss_limit_mb=2048 -max_len=4096
    -print_final_stats=1)
  [ -f "$root/fuzz/$name.dict" ] && args+=(-dict="$root/fuzz/$name.dict")
  if [ "$mode" = replay ]; then
    args+=(-runs=0)
  else
    args+=(-max_total_time="$seconds")
  fi
  # shellcheck disable=SC2086 # QZ_FUZZ_ARGS is a list of options
  "$exe" "${args[@]}" ${QZ_FUZZ_ARGS:-} "$corpus" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$rc" -eq 0 ]; then
    echo "fuzz $name: PASS (${runs:-?} inputs in ${seconds}s)"
  else
    status=1
    echo "fuzz $name: FAIL (exit $rc)"
    grep -E 'invariant broken|ERROR: |SUMMARY: |Test unit written to' "$log" | head -n 20
    echo "  full output: $log"
  fi
done
exit $status
