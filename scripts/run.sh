#!/usr/bin/env bash
# Builds qzmouse.exe and runs it under Wine in a virtual desktop, on $DISPLAY or on an Xvfb
# of its own, and leaves a screenshot in build/run/screenshot.png.
# Arguments go to the program: scripts/run.sh /hide
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# shellcheck source=wine-env.sh
source scripts/wine-env.sh
qz_fixed_address_layout "$root/scripts/run.sh" "$@"
bash scripts/setup.sh

cmake -S "$root" -B build/win -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" >/dev/null
cmake --build build/win --target qzmouse

out="$root/build/run"
mkdir -p "$out"
export WINEPREFIX="$out/prefix"
# The project's one Wine environment, as the tests have it.
while IFS= read -r line; do export "${line?}"; done < <(bash scripts/wine-prefix.sh env)
unset WINEARCH WINESERVER WINEDLLPATH

pids=()
cleanup() {
  wineserver -k 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  display=99
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$display"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

if [ ! -f "$WINEPREFIX/.qz-prefix-made" ]; then
  echo "run: creating the Wine prefix (first run only)"
  rm -rf "$WINEPREFIX"
  bash scripts/wine-prefix.sh make
  bash scripts/wine-prefix.sh desktop qzmouse 1024x768
  touch "$WINEPREFIX/.qz-prefix-made"
fi

cp build/win/src/program/qzmouse.exe "$out/qzmouse.exe"
[ -f "$root/language.ini" ] && cp "$root/language.ini" "$out/language.ini"
wine explorer /desktop=qzmouse,1024x768 "$out/qzmouse.exe" "$@" >/dev/null 2>&1 &
pids+=($!)

# Wait (bounded) for the desktop to show the program, then take the screenshot.
for _ in $(seq 100); do
  xdotool search --name "Orvo mouse driver" >/dev/null 2>&1 && break
  [ "$*" = "/hide" ] && xdotool search --name "qzmouse" >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 1
import -window root "$out/screenshot.png"
echo "run: screenshot in $out/screenshot.png"

if [ -t 0 ]; then
  read -r -p "run: press Enter to end the program " _
else
  sleep "${QZ_RUN_SECONDS:-20}"
fi
