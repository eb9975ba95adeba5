#!/usr/bin/env bash
# The icon wherever the packages put it: the Windows icon file has the seven sizes at 32 bits with alpha, the
# largest as PNG, and its 16 and 32 pixel pictures are one solid shape at the centre with transparent corners
# and a bright core; the .deb installs each hicolor size at its size; the web bundle's manifest icons exist
# at their stated sizes, the maskable one and Apple's touch icon with no transparent pixel.
# Usage: tests/packages/icons.sh DEB BUNDLE   (BUNDLE: the web bundle's .tar.gz; the icon file is the
# committed one, which both Windows programs carry, as msi.sh checks)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
deb=$(realpath "$1") bundle=$(realpath "$2")
ico=$root/packaging/windows/galaxies.ico
temp=$(mktemp -d "${TMPDIR:-/tmp}/galaxies-icons.XXXXXX")
trap 'rm -rf "$temp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
sizes=(16 24 32 48 64 128 256)

# The icon file: each picture's size and depth, as icotool lists them, and the largest one's kind.
want=$(for s in "${sizes[@]}"; do echo "${s}x$s 32"; done)
got=$(icotool -l "$ico" | sed -E 's/.*--width=([0-9]+) --height=([0-9]+) --bit-depth=([0-9]+).*/\1x\2 \3/')
if [ "$got" = "$want" ]; then
  # The directory's last entry points at the 256-pixel picture, which must be a PNG.
  offset=$(od -An -t u4 -j $((6 + 16 * 6 + 12)) -N 4 "$ico" | tr -d ' ')
  if [ "$(od -An -c -j "$offset" -N 4 "$ico" | tr -d ' ')" = 211PNG ]; then
    echo "  galaxies.ico: the seven sizes at 32 bits, 256 as PNG"
  else
    fail "the 256-pixel picture is not kept as PNG"
  fi
else
  fail "galaxies.ico holds $(tr '\n' ' ' <<<"$got")instead of the seven sizes at 32 bits"
fi

# shape PNG: the picture's pixels of at least half cover, as ImageMagick's connected components.
shape() {
  convert "$1" -alpha extract -threshold 50% -define connected-components:verbose=true -connected-components 8 \
    null: | awk 'NR > 1 { print $2, $3, $5 }'
}
mkdir -p "$temp/ico"
icotool -x -o "$temp/ico" "$ico"
for side in 16 32; do
  name="the $side-pixel picture"
  picture=$(find "$temp/ico" -name "*_${side}x${side}x32.png")
  [ -n "$picture" ] || { fail "galaxies.ico has no $side-pixel picture at 32 bits"; continue; }
  before=$failures
  components=$(shape "$picture")
  # One covered shape, centred; every uncovered part reaches the edge, so that the shape has no hole.
  solid=$(grep -c 'gray(255)' <<<"$components" || true)
  [ "$solid" = 1 ] || fail "$name has $solid covered shapes, not one"
  read -r _ centre _ <<<"$(grep 'gray(255)' <<<"$components" | head -n1)"
  awk -v c="${centre:-0,0}" -v m=$((side / 2)) 'BEGIN { split(c, p, ","); exit !((p[1] - m) ^ 2 + (p[2] - m) ^ 2 < 1) }' ||
    fail "$name's shape is centred at $centre, not in the middle"
  while read -r box _ colour; do
    [ "$colour" = "gray(0)" ] || continue
    IFS='x+' read -r w h x y <<<"$box"
    [ "$x" = 0 ] || [ "$y" = 0 ] || [ $((x + w)) = "$side" ] || [ $((y + h)) = "$side" ] ||
      fail "$name has a transparent hole at $box"
  done <<<"$components"
  corners=$(convert "$picture" -format "%[fx:p{0,0}.a+p{$((side - 1)),0}.a+p{0,$((side - 1))}.a+p{$((side - 1)),$((side - 1))}.a]" info:)
  [ "$corners" = 0 ] || fail "$name's corners are not transparent (their cover adds up to $corners)"
  # The core: the middle four pixels, nearly white.
  core=$(convert "$picture" -crop 2x2+$((side / 2 - 1))+$((side / 2 - 1)) -colorspace Gray -format '%[fx:int(255*mean)]' info:)
  [ "$core" -ge 200 ] || fail "$name's middle is $core of 255 bright, no bright core"
  [ "$failures" != "$before" ] || echo "  $name: one solid shape at the centre, transparent corners, its middle $core of 255 bright"
done

# The .deb: each hicolor size, as big as its folder says.
for side in "${sizes[@]}"; do
  path=./usr/share/icons/hicolor/${side}x$side/apps/galaxies.png
  if ! dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "$path" >"$temp/hicolor.png" 2>/dev/null; then
    fail "the .deb has no $path"
    continue
  fi
  [ "$(identify -format '%wx%h' "$temp/hicolor.png")" = "${side}x$side" ] ||
    fail "$path is $(identify -format '%wx%h' "$temp/hicolor.png")"
done
echo "  the .deb: hicolor ${sizes[*]}"

# The web bundle: the manifest's icons, and the page's touch icon.
mkdir -p "$temp/web"
tar -xzf "$bundle" -C "$temp/web"
web=$(echo "$temp"/web/*)
while read -r src stated purpose; do
  file=$web/$src
  [ -f "$file" ] || { fail "the manifest's $src is not in the bundle"; continue; }
  [ "$(identify -format '%wx%h' "$file")" = "$stated" ] || fail "$src is $(identify -format '%wx%h' "$file"), not $stated"
  if [ "$purpose" = maskable ]; then
    [ "$(identify -format '%[opaque]' "$file")" = true ] || fail "the maskable $src has transparent pixels"
  fi
  echo "  $src: $stated, $purpose"
done < <(jq -r '.icons[] | "\(.src) \(.sizes) \(.purpose)"' "$web/galaxies.webmanifest")
touch_icon=$(sed -n 's/.*rel="apple-touch-icon" href="\([^"]*\)".*/\1/p' "$web/galaxies.html")
[ -f "$web/$touch_icon" ] && [ "$(identify -format '%wx%h %[opaque]' "$web/$touch_icon")" = "180x180 true" ] ||
  fail "the touch icon '$touch_icon' is not an opaque 180 x 180 picture"

[ "$failures" = 0 ] || exit 1
echo "PASS: the icon in every package"
