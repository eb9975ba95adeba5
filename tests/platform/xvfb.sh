# Helpers for tests that run a program in a virtual X server of their own; sourced by the test scripts.
# xvfb_start SCREEN OUTDIR starts Xvfb on a free display; a window manager, screenshots, the windows and boxes
# on the screen, and keys follow (the rest is tests/desktop/helpers.sh's).

source "$(dirname "${BASH_SOURCE[0]}")/../desktop/helpers.sh"

XVFB_PID=""
WM_PID=""
HELPER_PID=""  # another process of the test's own on the display (noted with note_own), ended with it

# Takes a screenshot of the whole screen into OUT/NAME.png and prints its path. import reads each window in
# its own visual: xwd -root turns Wine's 16-bit screens into 32-bit pixels labelled 24-bit, which ImageMagick
# then misreads.
shot() {
  local path="$OUT/$1.png"
  import -window root "$path" && echo "$path"
}

# The helper is waited for once the display has gone: a client stuck on the display ends with it.
xvfb_stop() {
  signal_own TERM "$HELPER_PID" || true
  end_own "$XVFB_PID"
  [ -z "$HELPER_PID" ] || wait "$HELPER_PID" 2>/dev/null
}

# tell_display: whether the test's X server still runs, and how it ended if not (by a signal or of itself);
# and which process listens on the display's socket, which every root of this machine shares (its name is
# abstract): when it is another process than the test's own server, the test's clients talk to another server.
tell_display() {
  [ -n "$XVFB_PID" ] || return 0
  if ! signal_own 0 "$XVFB_PID"; then
    local code=0
    wait "$XVFB_PID" 2>/dev/null || code=$?
    echo "  the test's X server (process $XVFB_PID) has ended with status $code$([ "$code" -le 128 ] || echo ", signal $(kill -l $((code - 128)))")"
  fi
  local inode owners
  inode=$(awk -v name="@/tmp/.X11-unix/X${DISPLAY#:}" '$8 == name && $6 == "01" { print $7 }' /proc/net/unix)
  [ -n "$inode" ] || { echo "  nothing listens on display $DISPLAY"; return 0; }
  owners=$(find /proc/[0-9]*/fd -maxdepth 1 -lname "socket:\[$inode\]" 2>/dev/null | cut -d/ -f3 | sort -u | xargs)
  [ "$owners" = "$XVFB_PID" ] ||
    echo "  display $DISPLAY is served by process ${owners:-(none found)}, not by the test's X server $XVFB_PID"
}

# xvfb_start SCREEN OUTDIR [XVFB-ARGUMENT...]
xvfb_start() {
  OUT=${2:?xvfb_start needs an output folder}
  mkdir -p "$OUT"
  rm -f "$OUT"/*.png "$OUT"/*.log "$OUT/display" "$OUT/typed"
  on_exit xvfb_stop
  # Xvfb picks a free display number itself and writes it once it takes connections. It must not reset
  # when its last client leaves: a client that connects during the reset (the window manager or the
  # program, just after a short-lived xdotool) is refused.
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset "${@:3}" 3>"$OUT/display" 2>"$OUT/xvfb.log" &
  XVFB_PID=$!
  note_own "$XVFB_PID"
  local tries=200
  while [ ! -s "$OUT/display" ]; do
    tries=$((tries - 1))
    [ "$tries" -le 0 ] && { echo "FAIL: Xvfb did not start, see $OUT/xvfb.log" >&2; exit 1; }
    sleep 0.05
  done
  export DISPLAY=":$(head -n1 "$OUT/display")"
  # The pointer starts away from where windows open, so keys reach them only through the focus.
  xdotool mousemove 1000 700 2>/dev/null || true
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# wm_start fluxbox|openbox: a real window manager from Debian on the display, with its files in OUT.
wm_start() {
  # Both managers draw their titles through fontconfig, which on its first use after fonts came in builds its
  # caches: a manager doing that while it takes over the screen leaves new windows unmapped for long.
  HOME=$OUT fc-cache >/dev/null 2>&1
  local check
  check=$("${XWIN:?}" check-window) || fail "no window to see $1 start with"
  case $1 in
    fluxbox)
      # No wallpaper (its setter pops up a complaint without an image viewer), no toolbar, menus or keys.
      # The settings sit where fluxbox looks for them: given elsewhere, it overwrites them with Debian's
      # defaults on its first start in a new home.
      mkdir -p "$OUT/.fluxbox"
      echo 'background: none' >"$OUT/.fluxbox/style"
      printf '%s\n' 'session.configVersion: 13' "session.styleFile: $OUT/.fluxbox/style" \
        "session.styleOverlay: $OUT/.fluxbox/style" 'session.screen0.toolbar.visible: false' \
        'session.menuFile: /dev/null' 'session.keyFile: /dev/null' >"$OUT/.fluxbox/init"
      HOME=$OUT fluxbox >"$OUT/wm.log" 2>&1 &
      ;;
    openbox) HOME=$OUT openbox --sm-disable >"$OUT/wm.log" 2>&1 & ;;
    *) echo "unknown window manager $1" >&2; exit 2 ;;
  esac
  WM_PID=$!
  note_own "$WM_PID"
  # Killed outright: fluxbox's SIGTERM handler makes X calls, and when the signal comes while fluxbox waits for
  # a reply, the handler waits for the lock of that same call, for ever. A manager has nothing to save.
  on_exit 'end_own "$WM_PID" KILL'
  # A manager has started once it both frames windows and names itself on the root window (wm_running),
  # which the keys' tools need to ask it to iconify or activate one. The two come in either order: openbox
  # names itself before it has read its settings or loaded its theme, and before it handles a single request;
  # fluxbox frames windows before it names itself. Its framing is seen with a window of the test's own, mapped
  # before the manager starts (and not at all when the manager ends first).
  "$XWIN" managed 15 "$WM_PID" "$check" 2>>"$OUT/wm.log" || fail "$1 did not start (its output: $OUT/wm.log)"
  poll 15 "$1 to name itself on the root window (its output: $OUT/wm.log)" wm_running
}

# The window that a window manager put around a client (the client itself when there is none).
frame_of() {
  local id=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/{print $4}')
  while parent=$(xwininfo -tree -id "$id" | awk '/Parent window id:/{print $4}') && [ -n "$parent" ] &&
    [ "$((parent))" != "$((root))" ]; do
    id=$parent
  done
  echo "$id"
}

map_state() { xwininfo -id "$1" | awk '/Map State:/{print $NF}'; }
is_map_state() { [ "$(map_state "$1")" = "$2" ]; }

# The X window of an SDL window titled exactly NAME.
window_id() { xdotool search --name "^$1\$" 2>/dev/null | head -n1; }
window_exists() { [ -n "$(window_id "$1")" ]; }
# window_shown NAME [OLD]: a window titled NAME, other than the window OLD, is on the screen (mapped, and
# still there), in WIN. The program makes each window twice: hidden, and again once it knows its pixel format.
window_shown() {
  WIN=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -v -x -F "${2:-none}" | head -n1)
  [ -n "$(geometry "$WIN")" ]
}

# SDL's message boxes are not found by xdotool; xwininfo lists them with their caption.
box_id() { xwininfo -root -tree | grep -F "\"$1\"" | awk '{print $1}' | head -n1; }
box_exists() { [ -n "$(box_id "$1")" ]; }

# "x y width height" of a window on the screen; nothing when there is no such window. (Given no window at
# all, xwininfo would wait for a click on one.)
geometry() {
  [ -n "$1" ] || return 1
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{if (h != "") print x, y, w, h}'
}

# Moves the pointer over a window's middle, where a user's keys would go with no window manager.
point_at() {
  read -r x y w h <<<"$(geometry "$1")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
}

# press KEY [SECONDS]: a key held long enough for the loop to see it (or SECONDS), and short of the
# keyboard's repeat. key_down and key_up hold it for as long as the test likes.
press() { xdotool keydown "$1" sleep "${2:-0.15}" keyup "$1"; }
key_down() { xdotool keydown "$1"; }
key_up() { xdotool keyup "$1"; }

# Measures of a screenshot, with ImageMagick, for the screensaver's checks. lit FILE: the share of pixels
# brighter than 10%. coloured FILE: how many pixels are both lit and of a clear hue (saturation above 35%),
# which white or grey stars are not.
lit() { convert "$1" -colorspace Gray -threshold 10% -format '%[fx:mean]' info:; }
coloured() {
  convert "$1" -colorspace HSL -channel G -threshold 35% -channel B -threshold 10% +channel -separate -delete 0 \
    -compose multiply -composite -format '%[fx:round(mean * w * h)]' info:
}
above() { awk -v v="$1" -v low="$2" 'BEGIN { exit !(v > low) }'; }
