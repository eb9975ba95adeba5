#!/usr/bin/env bash
# Rewrites every committed icon with make_icon, each size drawn anew: the desktop's hicolor sizes, the Windows
# programs' .ico (icotool joins the sizes, the largest kept as PNG, as Windows' own large icons are), the web
# app's, and docs/icons.png, every desktop size on a light and on a dark background. Run by the target
# `icons`; run it again after changing the picture.
# Usage: tools/make-icons.sh MAKE_ICON   (the built tools/make_icon)
set -euo pipefail
make_icon=$(realpath "${1:?usage: tools/make-icons.sh MAKE_ICON}")
cd "$(dirname "$0")/.."
sizes=(16 24 32 48 64 128 256)
temp=$(mktemp -d "${TMPDIR:-/tmp}/galaxies-icons.XXXXXX")
trap 'rm -rf "$temp"' EXIT

mkdir -p packaging/icons
for side in "${sizes[@]}"; do
  "$make_icon" "$side" plate "packaging/icons/galaxies-$side.png"
done
small=()
for side in "${sizes[@]}"; do [ "$side" = 256 ] || small+=("packaging/icons/galaxies-$side.png"); done
icotool -c -o packaging/windows/galaxies.ico "${small[@]}" --raw=packaging/icons/galaxies-256.png

# The page's: "any" icons with the plate; Apple's touch icon and the maskable one opaque to the edges.
"$make_icon" 192 plate platform/web/icons/galaxies-192.png
"$make_icon" 512 plate platform/web/icons/galaxies-512.png
"$make_icon" 180 square platform/web/icons/galaxies-180.png
"$make_icon" 512 maskable platform/web/icons/galaxies-maskable-512.png

# Each size as it is shown, then the three smallest enlarged with their pixels kept, on each background.
rows=()
for background in '#f2f2f2' '#1d1f24'; do
  pictures=()
  for side in "${sizes[@]}"; do pictures+=("packaging/icons/galaxies-$side.png"); done
  for side in 16 24 32; do
    pictures+=("(" "packaging/icons/galaxies-$side.png" -filter point -resize $((128 / side))00% ")")
  done
  convert -background "$background" "${pictures[@]}" -gravity east -splice 16x0 -gravity center +append +repage \
    -bordercolor "$background" -border 16 "$temp/row-${#rows[@]}.png"
  rows+=("$temp/row-${#rows[@]}.png")
done
convert "${rows[@]}" -append +repage -strip docs/icons.png
