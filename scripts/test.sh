#!/usr/bin/env bash
# Builds everything and runs every test: the native unit tests (plain, then ASan+UBSan and
# TSan), the Win32 tests under Wine and the end-to-end tests of the running program.
# Usage: scripts/test.sh            (all)
#        QZ_TEST_QUICK=1 scripts/test.sh   (skip the sanitizer builds)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh || exit 1

jobs=$(nproc)
passed=0
failed=0
status=0

# run_ctest NAME BUILD_DIR [ctest args...]: runs ctest, adds its counts to the totals.
run_ctest() {
  local name=$1 dir=$2
  shift 2
  echo "=== $name"
  local log="$dir/ctest-summary.log"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    local total nfail
    nfail=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + total - nfail))
    failed=$((failed + nfail))
  elif [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
  fi
  [ "$rc" -eq 0 ] || status=1
}

# build NAME DIR [cmake args...]
build() {
  local name=$1 dir=$2
  shift 2
  echo "=== build $name"
  if ! cmake -S "$root" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"
    echo "build $name: configure failed"
    failed=$((failed + 1))
    status=1
    return 1
  fi
  if ! cmake --build "$dir" -j "$jobs"; then
    echo "build $name: failed"
    failed=$((failed + 1))
    status=1
    return 1
  fi
}

mkdir -p build
if build native build/native -DCMAKE_BUILD_TYPE=Debug; then
  run_ctest "native unit tests" build/native -L unit
fi
if [ -z "${QZ_TEST_QUICK:-}" ]; then
  if build asan build/asan -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=address -DQZ_BENCH=OFF \
     -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang; then
    run_ctest "unit tests under ASan+UBSan" build/asan -L unit
  fi
  if build tsan build/tsan -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=thread -DQZ_BENCH=OFF \
     -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang; then
    run_ctest "unit tests under TSan" build/tsan -L unit
  fi
fi
if [ -z "${QZ_TEST_QUICK:-}" ]; then
  # Each fuzz harness runs a few seconds from its committed corpus: one pass or fail each.
  echo "=== smoke fuzz"
  bash scripts/fuzz.sh smoke 2>&1 | tee build/fuzz-smoke.log
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  passed=$((passed + $(grep -c '^fuzz .*: PASS' build/fuzz-smoke.log)))
  failed=$((failed + $(grep -c '^fuzz .*: FAIL' build/fuzz-smoke.log)))
fi
if build windows build/win -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"; then
  # Wine tests share one machine's X server and wineserver: run them one at a time. The
  # end-to-end tests make one prefix for the run and copy it for each test file.
  QZ_E2E_PREFIX_TEMPLATE=$(mktemp -d "${TMPDIR:-/tmp}/qz-e2e-template-XXXXXX")
  export QZ_E2E_PREFIX_TEMPLATE
  trap 'rm -rf "$QZ_E2E_PREFIX_TEMPLATE"' EXIT
  run_ctest "Win32 and end-to-end tests under Wine" build/win -j 1
  rm -rf "$QZ_E2E_PREFIX_TEMPLATE"
fi

echo
echo "${passed} passed, ${failed} failed"
exit $status
