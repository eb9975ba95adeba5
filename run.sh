#!/usr/bin/env bash
# Builds the demo, installing missing Debian packages first, and runs it from the folder that holds Data/.
# With no display, it runs the demo on a virtual one (Xvfb) for a few seconds and saves screenshots instead.
# ./run.sh --web builds the web page instead and serves it, or with no display screenshots it in Chromium.
set -euo pipefail
cd "$(dirname "$0")"
# The web page instead: served on this machine (tools/web/run-web.sh).
[ "${1:-}" = --web ] && exec tools/web/run-web.sh

tools/install-deps.sh build
# build/, as ./test.sh builds it, without needing the tests' packages.
tools/build-main.sh --program
galaxies="$PWD/build/app/galaxies"

# The program reads Data/Star.bmp from the working directory: this folder.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$galaxies"
fi

echo "There is no display here (DISPLAY is not set), so the demo cannot open its window on a screen."
echo "Instead it runs for a few seconds on a virtual display (Xvfb), answering No to the fullscreen question."
tools/install-deps.sh virtual
shots="$PWD/build/screenshots.png"
work=$(mktemp -d)
# Its two processes are signalled only while they are still the ones it started.
source tools/own_processes.sh
xvfb_pid="" demo_pid=""
cleanup() {
  # Every step is tried: the demo may be gone already, and Xvfb must not outlive this script.
  set +e
  signal_own TERM "$demo_pid"
  signal_own TERM "$xvfb_pid"
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# waitfor SECONDS WHAT COMMAND...: polls until COMMAND succeeds.
waitfor() {
  local tries=$(($1 * 10)) what=$2
  shift 2
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      echo "The demo did not show $what on the virtual display; its output:" >&2
      cat "$work/demo.log" >&2
      exit 1
    fi
    sleep 0.1
  done
}
box_shown() { xwininfo -root -tree | grep -q -F '"Start FullScreen?"'; }
window_shown() { xdotool search --name '^Quorlith$'; }
box_or_window() { box_shown || window_shown; }
demo_gone() { ! signal_own 0 "$demo_pid"; }

# -noreset: the server keeps its state when a short-lived client such as xwininfo is the last to leave.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
note_own "$xvfb_pid"
waitfor 10 "a virtual display" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"

"$galaxies" >"$work/demo.log" 2>&1 &
demo_pid=$!
note_own "$demo_pid"
# A box that cannot be drawn answers itself (Yes, on standard error), and the demo then runs fullscreen.
waitfor 10 "its fullscreen question" box_or_window
if box_shown; then
  read -r bx by bw bh <<<"$(xwininfo -id "$(xwininfo -root -tree | grep -F '"Start FullScreen?"' | awk '{print $1}')" |
    awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /^ *Width:/{w=$NF} /^ *Height:/{h=$NF}
      END{print x, y, w, h}')"
  # With no window manager, keys go to the window under the pointer; Escape answers No.
  xdotool mousemove $((bx + bw / 2)) $((by + bh / 2)) key Escape
else
  echo "The demo could not draw its question box; it answered Yes by itself:" >&2
  cat "$work/demo.log" >&2
fi
waitfor 10 "its window" window_shown
for i in 1 2 3; do
  sleep 2
  xwd -root -silent | convert xwd:- "$work/shot-$i.png"
done
convert "$work/shot-1.png" "$work/shot-2.png" "$work/shot-3.png" +append "$shots"
xdotool keydown Escape
waitfor 10 "an end after Escape" demo_gone
xdotool keyup Escape
demo_pid=""
echo "Screenshots after 2, 4 and 6 seconds, side by side: $shots"
