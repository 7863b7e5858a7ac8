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

# shellcheck source=wine-env.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-env.sh"
qz_fixed_address_layout "${BASH_SOURCE[0]}" "$exe" "$@"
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
