#!/usr/bin/env bash
# The Debian package on a brand-new Debian, as a user who only wants to watch: run in the fresh root by
# tests/packages/run.sh, as a normal user who may use sudo, from the clone, with the .deb, the build tree's
# state hashes of seed 58258 and shotstat (tests/desktop/shotstat.cpp) beside it. Installs the package as a user
# would, checks that it pulled no compiler and no -dev package, then installs its own helpers and, in the
# user's home, runs the demo under Xvfb and galaxy-frames, and finally removes the package and looks for
# anything it left.
# Usage: bash -l tests/packages/deb_root.sh DEB HASHES OUTDIR SHOTSTAT   (a login shell, for the PATH with
# /usr/games)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1") want=$(realpath "$2") shotstat=$(realpath "$4")
mkdir -p "$3"
out=$(realpath "$3")
export DEBIAN_FRONTEND=noninteractive

installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }

sudo apt-get update -q >"$out/apt-update.log"
installed >"$out/before.txt"
# What the package needs without its recommends, for the record.
echo "Without recommends it would pull $(apt-get install -s --no-install-recommends "$deb" | grep -c '^Inst ') packages"
# As a user types it: recommends come too (ffmpeg, and Mesa's drivers behind the GL libraries).
sudo -E apt-get install -y -q "$deb" >"$out/apt-install.log" 2>&1 || { cat "$out/apt-install.log"; exit 1; }
installed >"$out/after.txt"
comm -13 "$out/before.txt" "$out/after.txt" >"$out/pulled.txt"
pulled_kb=$(xargs dpkg-query -W -f='${Installed-Size}\n' <"$out/pulled.txt" | awk '{ k += $1 } END { print k }')
echo "The package pulled $(wc -l <"$out/pulled.txt") packages, $((pulled_kb / 1024)) MB installed (the list: pulled.txt)"
echo "Pulled: $(tr '\n' ' ' <"$out/pulled.txt")"
echo "galaxies itself: $(dpkg-query -W -f='${Installed-Size}' galaxies) kB installed"
# Compilers, their binutils and build tools, and development packages have no place on a watcher's machine.
if grep -E -- '-dev$|^(gcc|g\+\+|cpp|clang|c\+\+|tcc)(-[0-9]+)?$|^binutils|^(make|cmake|pkg-config|pkgconf)$' \
  "$out/pulled.txt" >"$out/build-tools.txt"; then
  echo "FAIL: installing the package pulled build tools: $(tr '\n' ' ' <"$out/build-tools.txt")" >&2
  exit 1
fi
echo "PASS: no compiler and no -dev package among them"
dpkg -L galaxies | sort >"$out/files.txt"

# The test's own helpers come after that check.
sudo -E apt-get install -y -q --no-install-recommends xvfb xfonts-base xdotool x11-utils x11-apps imagemagick \
  >"$out/apt-helpers.log" 2>&1 || { cat "$out/apt-helpers.log"; exit 1; }

cd ~
[ "$(command -v galaxies)" = /usr/games/galaxies ] || { echo "FAIL: galaxies is not the installed command" >&2; exit 1; }
source "$here/../platform/xvfb.sh"
xvfb_start 1024x768x24 "$out/demo"

SHOTSTAT=$shotstat
app_start galaxies
poll 30 "the start question" box_exists "Start FullScreen?"
shot question >/dev/null
point_at "$(box_id "Start FullScreen?")"
xdotool key Escape
poll 10 "the start question to go" eval '! box_exists "Start FullScreen?"'
poll 20 "the window Quorlith" window_shown Quorlith
win=$WIN
read -r x y w h <<<"$(geometry "$win")"
[ "$w $h" = "640 480" ] || fail "the window is ${w}x$h, not 640x480"
AREA=${w}x$h+$x+$y
poll 20 "stars in the window" stars_shown
stats first || fail "no screenshot of the window"
poll 10 "the stars to move" differs_from first
[ "$COLOURS" -ge 8 ] || fail "the stars have only $COLOURS colours in $LAST_SHOT"
echo "PASS: galaxies showed the start question, then a ${w}x$h window of moving stars: $LIT lit pixels in $COLOURS colours"
# A dock matches the window to the installed desktop entry by the window's class.
class=$(xprop -id "$win" WM_CLASS)
entry=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/io.github.galaxies.Galaxies.desktop)
[[ -n "$entry" && "$class" == *", \"$entry\"" ]] || fail "the window's $class is not the entry's StartupWMClass '$entry'"
echo "PASS: the window's class is the desktop entry's StartupWMClass, $entry"
point_at "$win"
# The loop reads the key's state once a frame, so the key stays down until the program has gone: a press
# shorter than a frame on a loaded machine would be missed.
key_down Escape
app_wait_exit 20 || true
key_up Escape
[ "$APP_CODE" = 27 ] || fail "Escape ended the demo with $APP_CODE, not 27"
echo "PASS: Escape ended it, exit code 27"
end_own "$XVFB_PID" || true
XVFB_PID=""

# The home has no Data/Star.bmp: the installed tool takes the installed one, and says so.
galaxy-frames --help | grep -q 'the installed one' || { echo "FAIL: galaxy-frames --help names no installed picture" >&2; exit 1; }
galaxy-frames --seed 58258 --hash >"$out/hashes.txt"
if ! cmp -s "$out/hashes.txt" "$want" || [ "$(wc -l <"$out/hashes.txt")" != 801 ]; then
  echo "FAIL: the installed galaxy-frames' $(wc -l <"$out/hashes.txt") hashes differ from the build tree's" >&2
  diff "$want" "$out/hashes.txt" | head -n 5 >&2
  exit 1
fi
echo "PASS: the installed galaxy-frames gave the build tree's 801 hashes of seed 58258"

sudo dpkg -r galaxies >"$out/remove.log"
left=()
while IFS= read -r path; do
  # Folders that other packages share (/, /usr/share/man/man6, ...) stay, as they should.
  [ "$path" = /. ] && continue
  [ -d "$path" ] && [ -n "$(dpkg -S "$path" 2>/dev/null)" ] && continue
  [ -e "$path" ] && left+=("$path")
done <"$out/files.txt"
[ ${#left[@]} -eq 0 ] || { echo "FAIL: dpkg -r galaxies left ${left[*]}" >&2; exit 1; }
echo "PASS: dpkg -r galaxies left none of its $(wc -l <"$out/files.txt") paths"
