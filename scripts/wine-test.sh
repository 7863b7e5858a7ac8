#!/usr/bin/env bash
# Runs a Windows test executable under Wine in a fresh temporary prefix (and an Xvfb of its own
# when $DISPLAY is empty: user32 tests need a display) and exits with the program's exit code.
#   scripts/wine-test.sh TEST.exe [ARGS...]
# With QZ_VMOUSE_TOOL and QZ_VMOUSE_INF set, the prefix has the tests' virtual mouse installed.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 TEST.exe [ARGS...]" >&2
  exit 2
fi
exe=$1
shift
[ -f "$exe" ] || { echo "wine-test: no such file: $exe" >&2; exit 2; }

# Wine and all it starts run without address randomisation: a randomised loader heap can take the
# address of Wine's shared user data and end a start with exit code 1 (tests/e2e/harness.py,
# fixed_address_layout, tells the whole story).
personality=$(</proc/self/personality)
if (((16#$personality & 0x0040000) == 0)); then
  exec setarch -R bash "${BASH_SOURCE[0]}" "$exe" "$@"
fi

# shellcheck source=wine-env.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-env.sh"
trap qz_wine_env_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

qz_wine_env_start
if [ -n "${QZ_VMOUSE_TOOL:-}" ]; then
  qz_wine_env_vmouse "$QZ_VMOUSE_TOOL" "$QZ_VMOUSE_INF"
fi
status=0
qz_wine "$exe" "$@" || status=$?
exit "$status"
