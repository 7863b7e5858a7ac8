#!/usr/bin/env bash
# The project's one Wine environment. Every Windows program of the project runs in a prefix made
# here and with these variables, whoever starts it: a user (scripts/run.sh), a Win32 test
# (scripts/wine-test.sh), an end-to-end test (tests/e2e/harness.py) or a benchmark.
#
#   scripts/wine-prefix.sh env               the variables, one NAME=VALUE a line (the callers
#                                            export them; WINEARCH, WINESERVER and WINEDLLPATH
#                                            are left unset)
#   scripts/wine-prefix.sh make              makes $WINEPREFIX: wineboot -i, Wine's own fonts,
#                                            the Windows font families mapped to Liberation Sans
#                                            and a CJK font linked to it, as Windows links one
#   scripts/wine-prefix.sh desktop NAME WxH  every program of the prefix opens its windows in one
#                                            virtual desktop with a taskbar and notification area
#   scripts/wine-prefix.sh vmouse TOOL INF   installs the tests' virtual mouse (tests/vmouse)
#
# make, desktop and vmouse run with the variables of `env` and return once the prefix's
# wineserver has ended, so that the prefix may be copied.
set -euo pipefail

FONT_FAMILIES=("Arial" "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"
  "MS Sans Serif" "Lucida Sans")
FONT_REPLACEMENT="Liberation Sans"
CJK_FONT_FILE=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
CJK_FONT_LINK="wqy-microhei.ttc,WenQuanYi Micro Hei"

variables() {
  echo "WINEDEBUG=-all"
  # No mono/gecko install prompts, no menu entries written to the host.
  echo "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d"
}

use_variables() {
  local line
  while IFS= read -r line; do export "${line?}"; done < <(variables)
  unset WINEARCH WINESERVER WINEDLLPATH
  : "${WINEPREFIX:?wine-prefix: WINEPREFIX names the prefix}"
}

# Writes a registry file (REGEDIT4, CRLF) from standard input and imports it.
import_registry() {
  local file
  file=$(mktemp "${TMPDIR:-/tmp}/qz-wine-XXXXXX.reg")
  sed 's/$/\r/' >"$file"
  timeout 120 wine regedit /S "Z:${file//\//\\}" >/dev/null 2>&1 || { rm -f "$file"; return 1; }
  rm -f "$file"
}

settle() { timeout 60 wineserver -w; }

make_prefix() {
  timeout 300 wineboot -i >/dev/null 2>&1
  # Wine's own fonts (Marlett draws the caption buttons) are not found where this Wine looks
  # for them: give them to the prefix.
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  local family
  {
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
    for family in "${FONT_FAMILIES[@]}"; do printf '"%s"="%s"\n' "$family" "$FONT_REPLACEMENT"; done
    if [ -f "$CJK_FONT_FILE" ]; then
      printf '\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\n'
      # REG_MULTI_SZ in a REGEDIT4 file: hex(7) of the ANSI text, then two terminating NULs.
      printf '"%s"=hex(7):%s00,00\n' "$FONT_REPLACEMENT" \
        "$(printf '%s' "$CJK_FONT_LINK" | od -An -v -tx1 | tr -s ' \n' ',,' | sed 's/^,//')"
    fi
  } | import_registry
  settle
}

desktop() {
  local name=$1 size=$2
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n"Desktop"="%s"\n\n' "$name" |
    cat - <(printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n"%s"="%s"\n\n' "$name" "$size") \
      <(printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops\\%s]\n"EnableShell"=dword:00000001\n' "$name") |
    import_registry
  settle
}

vmouse() {
  # Wine starts a driver installed into a prefix only in a wineserver session begun after the
  # prefix was made: the one of `make` has ended.
  settle
  timeout 60 wine "$1" install "$2" >/dev/null 2>&1 || {
    echo "wine-prefix: the virtual mouse did not install" >&2
    return 1
  }
  settle
}

case "${1:-}" in
  env) variables ;;
  make) use_variables && make_prefix ;;
  desktop) use_variables && desktop "${2:-qz}" "${3:-1024x768}" ;;
  vmouse) use_variables && vmouse "$2" "$3" ;;
  *)
    echo "usage: $0 env | make | desktop NAME WxH | vmouse TOOL INF" >&2
    exit 2
    ;;
esac
