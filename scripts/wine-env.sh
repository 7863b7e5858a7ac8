# shellcheck shell=bash
# A throw-away Wine environment for running Windows programs of this project. Source it, then:
#
#   qz_wine_env_start          a fresh 64-bit prefix in a temporary folder (wineboot -i, no
#                              mono/gecko prompts, Windows font families mapped to Liberation
#                              Sans) and, when $DISPLAY is empty, an Xvfb of its own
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
# The end-to-end tests' Python harness (tests/e2e/harness.py) builds the same environment.

QZ_WINE_FONT_FAMILIES=("Arial" "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif")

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
  export WINEDEBUG=-all
  # No mono/gecko install prompts, no menu entries written to the host.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  unset WINEARCH WINESERVER

  if ! timeout 300 wineboot -i >"$QZ_WINE_ROOT/wineboot.log" 2>&1 {QZ_WATCHDOG_FD}>&-; then
    echo "wine-env: wineboot -i failed: $(tail -n 5 "$QZ_WINE_ROOT/wineboot.log")" >&2
    return 1
  fi
  # Wine's own fonts (Marlett draws the caption buttons) are not found where this Wine looks
  # for them: give them to the prefix.
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  local family
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    for family in "${QZ_WINE_FONT_FAMILIES[@]}"; do
      printf '"%s"="Liberation Sans"\r\n' "$family"
    done
  } >"$QZ_WINE_ROOT/fonts.reg"
  qz__regedit "$QZ_WINE_ROOT/fonts.reg"
}

qz__regedit() {
  timeout 120 wine regedit /S "Z:${1//\//\\}" >/dev/null 2>&1 {QZ_WATCHDOG_FD}>&-
}

qz_wine_env_desktop() {
  local name=${1:-qz} size=${2:-1024x768}
  # EnableShell: a taskbar with a notification area (by default only a desktop named "shell"
  # has one).
  {
    printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="%s"\r\n\r\n' "$name"
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"%s"="%s"\r\n\r\n' "$name" "$size"
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops\\%s]\r\n"EnableShell"=dword:00000001\r\n' "$name"
  } >"$QZ_WINE_ROOT/desktop.reg"
  qz__regedit "$QZ_WINE_ROOT/desktop.reg"
}

qz_wine_env_vmouse() {
  # Wine starts a driver installed into a prefix only in a wineserver session begun after the
  # prefix was made: let the first one end (it lingers a few seconds after its last program).
  timeout 60 wineserver -w {QZ_WATCHDOG_FD}>&- || return 1
  timeout 60 wine "$1" install "$2" >"$QZ_WINE_ROOT/vmouse.log" 2>&1 {QZ_WATCHDOG_FD}>&- || {
    echo "wine-env: the virtual mouse did not install: $(tail -n 5 "$QZ_WINE_ROOT/vmouse.log")" >&2
    return 1
  }
}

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
