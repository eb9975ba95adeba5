#!/usr/bin/env bash
# The demo as a user runs it, in Xvfb: answers its questions, presses its keys and reads screenshots.
# Usage: e2e_test.sh CASE GALAXIES PROBE XWIN SHOTSTAT DATA-DIR OUTDIR [fluxbox|openbox]
# With a window manager named, the demo runs under it: the window is then placed and framed by the manager.
set -u
case_name=$1 galaxies=$2 probe=$3 XWIN=$4 shotstat=$5 data=$6 outroot=$7 WM=${8:-}
source "$(dirname "$0")/../platform/xvfb.sh"

# start_demo SCREEN star|none|empty|fifo|zero [XVFB-ARGUMENT...]: runs the demo from a folder of its own
# holding that Data/Star.bmp (a pipe with no writer, a link to /dev/zero), with no terminal to answer on.
start_demo() {
  xvfb_start "$1" "$outroot/$case_name${WM:+-$WM}" "${@:3}"
  [ -n "$WM" ] && wm_start "$WM"
  rm -rf "$OUT/run"
  mkdir -p "$OUT/run"
  case $2 in
    star) mkdir "$OUT/run/Data" && cp "$data/Star.bmp" "$OUT/run/Data/" ;;
    empty) mkdir "$OUT/run/Data" && : >"$OUT/run/Data/Star.bmp" ;;
    fifo) mkdir "$OUT/run/Data" && mkfifo "$OUT/run/Data/Star.bmp" ;;
    zero) mkdir "$OUT/run/Data" && ln -s /dev/zero "$OUT/run/Data/Star.bmp" ;;
  esac
  cd "$OUT/run" || fail "no run folder"
  app_start "$galaxies" </dev/null
  cd - >/dev/null || true
}

box_gone() { ! box_exists "$1"; }
window_gone() { ! window_exists "$1"; }

# answer CAPTION KEY: waits for the box, keeps a picture of it in OUT/box-N.ppm, and presses KEY on it.
BOXES=0
answer() {
  poll 20 "a box captioned \"$1\"" box_exists "$1"
  local id
  id=$(box_id "$1")
  BOXES=$((BOXES + 1))
  read -r x y w h <<<"$(geometry "$id")"
  xwd -root -silent | convert xwd:- -crop "${w}x$h+$x+$y" +repage "$OUT/box-$BOXES.ppm"
  point_at "$id"
  xdotool key "$2"
  xdotool mousemove 1000 700
  poll 10 "the box \"$1\" to go after $2" box_gone "$1"
}

# box_reads N KIND TEXT [owned]: box N looks exactly like a KIND box with TEXT drawn by the probe (X draws no
# caption); an owned box, in its owner's colours.
box_reads() {
  app_start "$probe" "box $2 $3"
  poll 10 "the probe's reference box" box_exists "Probe Box"
  read -r x y w h <<<"$(geometry "$(box_id "Probe Box")")"
  xwd -root -silent | convert xwd:- -crop "${w}x$h+$x+$y" +repage "$OUT/expected-$1.ppm"
  xdotool key --window "$(box_id "Probe Box")" Return 2>/dev/null
  kill "$APP_PID" 2>/dev/null
  APP_PID=""
  local differing
  differing=$("$shotstat" "$([ "${4:-}" = owned ] && echo recoloured || echo diff)" "$OUT/box-$1.ppm" "$OUT/expected-$1.ppm")
  [ "$differing" = 0 ] || fail "box $1 does not read \"$3\" ($differing pixels differ; $OUT/box-$1.ppm vs $OUT/expected-$1.ppm)"
}

# stats NAME: screenshot of the demo's client area (AREA, set by expect_window) as OUT/NAME.png; sets LIT,
# COLOURS and SPREAD.
AREA=640x480+0+0
stats() {
  local path
  path=$(shot "$1")
  convert "$path" -crop "$AREA" +repage "$OUT/$1.ppm"
  read -r LIT COLOURS SPREAD <<<"$("$shotstat" stats "$OUT/$1.ppm")"
  LAST_SHOT=$path
}
stars_shown() { stats stars; [ "$LIT" -ge 300 ]; }
differs_from() { stats moved; [ "$("$shotstat" diff "$OUT/$1.ppm" "$OUT/moved.ppm")" -ge 200 ]; }
spread_below() { stats zoom; [ "$SPREAD" -lt "$1" ]; }
spread_above() { stats zoom; [ "$SPREAD" -gt "$1" ]; }

# Fullscreen hides the cursor over the window and a window leaves it alone: with no window manager drawing
# frames, that is what tells the popup from the window.
mode_of() {
  point_at "$1"
  local cursor
  cursor=$("$XWIN" cursor)
  [ "$cursor" = hidden ] && echo popup || echo window
}
is_mode() { [ "$(mode_of "$1")" = "$2" ]; }

expect_window() {  # TITLE MODE
  poll 20 "a window titled \"$1\"" window_exists "$1"
  WIN=$(window_id "$1")
  read -r x y w h <<<"$(geometry "$WIN")"
  if [ -n "$WM" ] && [ "$2" = window ]; then
    # The manager places the window where it likes, around a client area of exactly 640x480.
    [ "${w}x$h" = 640x480 ] || fail "\"$1\" has a client area of ${w}x$h under $WM, not 640x480"
    local fx fy fw fh
    read -r fx fy fw fh <<<"$(geometry "$(frame_of "$WIN")")"
    [ "$fh" -gt 480 ] || fail "\"$1\" has no frame from $WM (${fw}x$fh at $fx,$fy)"
  else
    [ "$x $y $w $h" = "0 0 640 480" ] || fail "\"$1\" is at $x,$y size ${w}x$h, not 0,0 640x480"
  fi
  AREA=${w}x$h+$x+$y
  # The cursor changes once the program has seen the pointer come in.
  poll 5 "\"$1\" to be a $2 (hidden cursor: popup, shown: window)" is_mode "$WIN" "$2"
  xdotool mousemove 1000 700
  poll 20 "stars in \"$1\"" stars_shown
}

# A key held long enough for the loop to see it, and short of the keyboard's repeat.
press() { xdotool keydown "$1" sleep 0.15 keyup "$1"; }

# pulse_until KEY WHAT CHECK...: short holds of KEY until CHECK holds; the zoom moves once per frame while
# the key is down, so short holds keep it from running far past the point looked for.
pulse_until() {
  local key=$1 what=$2
  shift 2
  local deadline=$(($(date +%s) + 20))
  until "$@"; do
    [ "$(date +%s)" -ge "$deadline" ] && fail "timed out after 20s waiting for $what (last $LAST_SHOT: spread $SPREAD)"
    xdotool keydown "$key" sleep 0.05 keyup "$key"
  done
}

expect_exit() {  # CODE WHAT
  app_wait_exit 20
  [ "$APP_CODE" = "$1" ] || fail "$2: exit code $APP_CODE, not $1"
}

case $case_name in
  windowed)
    start_demo 1024x768x16 star
    answer "Start FullScreen?" Escape
    expect_window Quorlith window
    stats first
    poll 10 "the stars to move" differs_from first
    [ "$COLOURS" -ge 8 ] || fail "only $COLOURS colours in $LAST_SHOT"
    # Escape held until the program has gone; its code is the wParam of the last message, Escape's key-down.
    xdotool keydown Escape
    expect_exit 27 "Escape"
    xdotool keyup Escape
    ;;
  zoom)
    start_demo 1024x768x16 star
    answer "Start FullScreen?" Escape
    expect_window Quorlith window
    stats before
    near=$SPREAD
    pulse_until Prior "Page Up to shrink the star field below 70% of its spread $near" spread_below $((near * 7 / 10))
    far=$SPREAD
    pulse_until Next "Page Down to grow the star field above 140% of its spread $far" spread_above $((far * 14 / 10))
    xdotool keydown Escape
    expect_exit 27 "Escape"
    xdotool keyup Escape
    ;;
  fullscreen)
    # A display that offers 640x480: Yes gives the fullscreen popup, F1 a window, the close request exit 0.
    start_demo 640x480x16 star
    answer "Start FullScreen?" Return
    expect_window Quorlith popup
    box_exists "Tarquel GL" && fail "the fallback question came on a display that offers 640x480"
    press F1
    expect_window OrvendelWIN window
    poll 10 "the first window to go" window_gone Quorlith
    # And back: the window gives way to a popup again.
    old=$WIN
    press F1
    poll 10 "the window to go" sh -c "! xwininfo -id $old"
    expect_window OrvendelWIN popup
    "$XWIN" close "$WIN"
    expect_exit 0 "the close request"
    ;;
  minimize)
    # The manager iconifies the window and maps it again; the demo goes on drawing after its restore.
    start_demo 1024x768x16 star
    answer "Start FullScreen?" Escape
    expect_window Quorlith window
    xdotool windowminimize "$WIN"
    poll 10 "$WM to iconify the window" is_map_state "$WIN" IsUnMapped
    sleep 1
    app_running || fail "the demo ended while minimised"
    xdotool windowactivate "$WIN"
    poll 10 "$WM to restore the window" is_map_state "$WIN" IsViewable
    poll 10 "stars after the restore" stars_shown
    stats restored
    poll 10 "the stars to move after the restore" differs_from restored
    "$XWIN" close "$WIN"
    expect_exit 0 "the close request"
    ;;
  no-fonts)
    # A server without the core fonts SDL's boxes need, and no terminal: each box is written to stderr and
    # takes its Return answer, Yes; on a display without 640x480 that leads to the window.
    start_demo 1024x768x16 star -fp built-ins
    expect_window Quorlith window
    box_exists "Start FullScreen?" && fail "a box was drawn after all"
    for text in '[Start FullScreen?]' 'Would You Like To Run In Fullscreen Mode?' '[Tarquel GL]' \
      'The Requested Fullscreen Mode Is Not Supported By' 'Your Video Card. Use Windowed Mode Instead?'; do
      grep -q -F -- "  $text" "$OUT/app.log" || fail "stderr lacks \"$text\""
    done
    [ "$(grep -c -F 'Answered Yes, the default' "$OUT/app.log")" = 2 ] || fail "not two boxes answered Yes"
    "$XWIN" close "$WIN"
    expect_exit 0 "the close request"
    ;;
  no-server)
    # DISPLAY names a server that is not there: nothing can be shown, so the demo says why and fails.
    OUT=$outroot/$case_name
    mkdir -p "$OUT"
    n=900
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    DISPLAY=:$n app_start "$galaxies" </dev/null
    app_wait_exit 20
    [ "$APP_CODE" = 1 ] || fail "exit code $APP_CODE with no server, not 1"
    log_has "cannot open a display: no X server answered at DISPLAY=:$n" || fail "stderr does not say why"
    log_has "SDL could not show the box" && fail "boxes were tried with no display"
    ;;
  fallback)
    # A display without 640x480: Yes gives the fallback question; F1 asks for fullscreen again.
    start_demo 1024x768x16 star
    answer "Start FullScreen?" Return
    answer "Tarquel GL" Return
    expect_window Quorlith window
    press F1
    answer "Tarquel GL" Escape
    answer "ERROR" Return
    expect_exit 1 "a refused reopening"
    box_reads 2 yesno 'The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?'
    box_reads 4 ok "Program Will Now Close."
    ;;
  no-data)
    start_demo 1024x768x16 none
    answer "Start FullScreen?" Escape
    poll 20 "the \"ERROR\" box" box_exists "ERROR"
    window_exists Quorlith && fail "the window is still there under the \"ERROR\" box"
    box_exists "Error" && fail "the loader's box came for a missing file"
    answer "ERROR" Return
    expect_exit 1 "a failed opening"
    box_reads 2 ok "Initialization Failed."
    ;;
  empty-data | fifo-data | zero-data)
    # An empty file, and what is no file at all (a pipe would wait for a writer, the zero device never
    # ends), cannot be read: the loader says so at once.
    start_demo 1024x768x16 "${case_name%-data}"
    answer "Start FullScreen?" Escape
    poll 20 "the loader's \"Error\" box" box_exists "Error"
    box_exists "ERROR" && fail "the \"ERROR\" box came before the loader's"
    answer "Error" Return
    answer "ERROR" Return
    expect_exit 1 "a failed opening"
    box_reads 2 ok 'Failed to open DIB file Data/Star.bmp.\n' owned
    box_reads 3 ok "Initialization Failed."
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS: $case_name (screenshots in $OUT)"
