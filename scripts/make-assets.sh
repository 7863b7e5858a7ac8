#!/usr/bin/env bash
# Makes every image of the program, at every size, from the sources in assets/src/.
#
#   scripts/make-assets.sh [OUT_FOLDER]   (default: assets/)
#
# Needs python3, rsvg-convert (librsvg2-bin) and ImageMagick's convert. The build runs it into
# its own folder whenever a source changes (where the three are installed; scripts/setup.sh
# installs them). The outputs are also committed in assets/, for a build without them: after
# changing a source, run it without an argument and commit the sources and the outputs together.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/assets/src"
out="${1:-$root/assets}"
mkdir -p "$out"

for tool in python3 rsvg-convert convert; do
  command -v "$tool" >/dev/null || { echo "make-assets: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# SVG sources of the icons (one drawing per pixel size), then everything rendered to PNG.
python3 "$src/icons.py" "$work"
cp "$src/mouse.svg" "$work/mouse.svg"
for svg in "$work"/*.svg; do
  rsvg-convert --format=png --output="${svg%.svg}.png" "$svg"
done
# The property window's picture and the Quick Office strip are also drawn for 150 % and 200 %
# display scales: the same vector drawing rendered at that size, never a 100 % bitmap enlarged.
for name in mouse quickoffice_normal quickoffice_hot; do
  for percent in 150 200; do
    rsvg-convert --format=png --zoom="$(printf '%d.%02d' $((percent / 100)) $((percent % 100)))" \
      --output="$work/${name}_${percent}.png" "$work/$name.svg"
  done
done

# Packs PNG files into one .ico. ImageMagick stores entries below 256 pixels as 32-bit DIBs with
# their alpha (and an AND mask derived from it) and a 256-pixel entry as PNG.
pack_ico() {
  local target="$1"
  shift
  convert "$@" "$target"
}

pngs() {  # pngs PREFIX SIZE... -> the rendered files for those sizes
  local prefix="$1"
  shift
  for size in "$@"; do printf '%s\n' "$work/${prefix}_${size}.png"; done
}

mapfile -t app < <(pngs app 16 24 32 48 64 256)
pack_ico "$out/qzmouse.ico" "${app[@]}"

for variant in normal left right; do
  mapfile -t tray < <(pngs "tray_$variant" 16 20 24 32 48)
  pack_ico "$out/tray_$variant.ico" "${tray[@]}"
done

pack_ico "$out/quickoffice_normal.ico" "$work/quickoffice_normal.png"
pack_ico "$out/quickoffice_hot.ico" "$work/quickoffice_hot.png"

# The mouse picture stays a PNG (8-bit RGBA, no time stamps, so a rerun gives the same bytes).
# The strip at 150 % and 200 % is wider than an icon entry may be: PNG resources as well.
for name in mouse mouse_150 mouse_200 quickoffice_normal_150 quickoffice_hot_150 \
  quickoffice_normal_200 quickoffice_hot_200; do
  convert "$work/$name.png" -strip -define png:exclude-chunks=date,time PNG32:"$out/$name.png"
done

identify "$out"/*.ico "$out"/*.png >/dev/null
