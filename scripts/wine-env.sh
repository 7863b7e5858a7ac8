# shellcheck shell=bash
# A throw-away Wine environment for running Windows programs of this project. Source it, then:
#
#   qz_fixed_address_layout "${BASH_SOURCE[0]}" "$@"
#                              first: the calling script again, without address randomisation
#   qz_wine_env_start          a fresh 64-bit prefix in a temporary folder, made by
#                              wine-prefix.sh (the project's one Wine environment) and, when
#                              $DISPLAY is empty, an Xvfb of its own
#   qz_wine_env_desktop [NAME [WxH]]
#                              every program of the prefix opens its windows in one Wine
#                              virtual desktop with a taskbar (default qz, 1024x768)
#   qz_wine_env_vmouse TOOL INF
#                              installs the tests' virtual mouse (tests/vmouse) in the prefix
#                              with its tool qz_vmouse.exe
#   qz_wine PROGRAM [ARGS...]  runs a program in the prefix; returns its exit code
#   qz_wine_env_stop           ends every process of the prefix (wineserver -k, then SIGKILL by
#                              id), stops the Xvfb by id, removes the folder; safe to call twice
#
# If the sourcing shell dies without calling qz_wine_env_stop (killed by a test timeout, say), a
# detached watchdog notices its pipe close and does the same cleanup.
#
# The end-to-end tests' Python harness (tests/e2e/harness.py) and scripts/run.sh make their
# prefixes with wine-prefix.sh too.

# Re-runs the calling script ($1, its arguments after it) under `setarch -R` unless address
# randomisation is off already: Wine and all it starts must run without it, or a randomised loader
# heap can take the address of Wine's shared user data and end a start with exit code 1 about
# once in three thousand (tests/e2e/harness.py, fixed_address_layout, tells the whole story).
qz_fixed_address_layout() {
  local personality
  personality=$(</proc/self/personality)
  if (((16#$personality & 0x0040000) == 0)); then
    exec setarch -R bash "$@"
  fi
}

# Polls a command until it succeeds, at most $1 seconds; $2 names what it waits for.
qz__poll() {
  local limit=$1 what=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if ((SECONDS >= deadline)); then
      echo "wine-env: timed out after ${limit} s waiting for ${what}" >&2
      return 1
    fi
    sleep 0.1
  done
}

# True when process $1 is gone or a zombie.
qz__pid_gone() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ]
}

# Process ids of live processes whose environment names the prefix $1 (every process Wine starts
# inherits WINEPREFIX; nothing else carries this temporary path).
qz__prefix_pids() {
  local prefix=$1 entry
  for entry in /proc/[0-9]*; do
    if grep -qzxF "WINEPREFIX=$prefix" "$entry/environ" 2>/dev/null && ! qz__pid_gone "${entry#/proc/}"; then
      echo "${entry#/proc/}"
    fi
  done
}

qz__no_prefix_pids() { [ -z "$(qz__prefix_pids "$1")" ]; }

# Cleanup of the folder $1 (holding prefix/, and xvfb.pid when it started an Xvfb).
qz__cleanup_root() {
  local root=$1 prefix=$1/prefix pid
  if [ -d "$prefix" ] && ! qz__no_prefix_pids "$prefix"; then
    WINEPREFIX=$prefix timeout 30 wineserver -k >/dev/null 2>&1 || true
    if ! qz__poll 30 "the prefix's processes to end" qz__no_prefix_pids "$prefix" 2>/dev/null; then
      for pid in $(qz__prefix_pids "$prefix"); do kill -KILL "$pid" 2>/dev/null || true; done
      qz__poll 10 "killed processes to go" qz__no_prefix_pids "$prefix" || true
    fi
  fi
  if [ -f "$root/xvfb.pid" ]; then
    pid=$(cat "$root/xvfb.pid")
    # Only while it still is our Xvfb: its output goes to the log in our folder.
    if [ "$(readlink "/proc/$pid/fd/1" 2>/dev/null)" = "$root/xvfb.log" ]; then
      kill "$pid" 2>/dev/null || true
      qz__poll 10 "Xvfb to end" qz__pid_gone "$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  rm -rf "$root"
}

qz__xvfb_ready() { [ -s "$QZ_WINE_ROOT/display" ] && grep -q '^[0-9]' "$QZ_WINE_ROOT/display"; }
qz__xvfb_alive() { kill -0 "$QZ_XVFB_PID" 2>/dev/null; }

qz_wine_env_start() {
  QZ_WINE_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/qz-wine-XXXXXX")
  export QZ_WINE_ROOT

  # The watchdog holds the read end of a pipe whose only writer is this shell (every program
  # started here gets it closed); end of input without the "clean" mark means we died.
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  mkfifo "$QZ_WINE_ROOT/watchdog"
  # shellcheck disable=SC2016 # expanded by the watchdog's shell
  (setsid bash -c 'source "$1/wine-env.sh"; cat >/dev/null; [ -e "$2/clean" ] || qz__cleanup_root "$2"' \
    watchdog "$here" "$QZ_WINE_ROOT" <"$QZ_WINE_ROOT/watchdog" >/dev/null 2>&1 &)
  exec {QZ_WATCHDOG_FD}>"$QZ_WINE_ROOT/watchdog"

  if [ -z "${DISPLAY:-}" ]; then
    # Xvfb picks a free display itself and writes its number once it accepts connections.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
      3>"$QZ_WINE_ROOT/display" >"$QZ_WINE_ROOT/xvfb.log" 2>&1 {QZ_WATCHDOG_FD}>&- &
    QZ_XVFB_PID=$!
    echo "$QZ_XVFB_PID" >"$QZ_WINE_ROOT/xvfb.pid"
    qz__poll 20 "Xvfb to report its display" qz__xvfb_ready || return 1
    qz__xvfb_alive || { echo "wine-env: Xvfb failed: $(cat "$QZ_WINE_ROOT/xvfb.log")" >&2; return 1; }
    DISPLAY=:$(head -n1 "$QZ_WINE_ROOT/display")
    export DISPLAY
  fi

  export WINEPREFIX=$QZ_WINE_ROOT/prefix
  local line
  while IFS= read -r line; do export "${line?}"; done < <(bash "$here/wine-prefix.sh" env)
  unset WINEARCH WINESERVER WINEDLLPATH
  if ! bash "$here/wine-prefix.sh" make >"$QZ_WINE_ROOT/wineboot.log" 2>&1 {QZ_WATCHDOG_FD}>&-; then
    echo "wine-env: making the prefix failed: $(tail -n 5 "$QZ_WINE_ROOT/wineboot.log")" >&2
    return 1
  fi
}

qz__prefix_script() {
  bash "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-prefix.sh" "$@" {QZ_WATCHDOG_FD}>&-
}

qz_wine_env_desktop() { qz__prefix_script desktop "${1:-qz}" "${2:-1024x768}"; }

qz_wine_env_vmouse() { qz__prefix_script vmouse "$1" "$2"; }

qz_wine() {
  wine "$@" {QZ_WATCHDOG_FD}>&-
}

qz_wine_env_stop() {
  [ -n "${QZ_WINE_ROOT:-}" ] && [ -d "$QZ_WINE_ROOT" ] || return 0
  touch "$QZ_WINE_ROOT/clean"
  if [ -n "${QZ_WATCHDOG_FD:-}" ]; then
    exec {QZ_WATCHDOG_FD}>&-
    unset QZ_WATCHDOG_FD
  fi
  qz__cleanup_root "$QZ_WINE_ROOT"
  unset QZ_WINE_ROOT
}
