#!/usr/bin/env bash
# The demo on a desktop as a user runs it: answers its questions, presses its keys, reads its windows and
# screenshots. One case per run, on one desktop, through that desktop's driver:
#   xvfb, fluxbox, openbox   the Linux program on Xvfb, alone or under that window manager (x11.sh)
#   sway-xwayland, sway-native   the Linux program on sway, through XWayland or natively (sway.sh)
#   wine                     the Windows program and screensaver under Wine on Xvfb (wine.sh)
# Usage: cases.sh CASE DRIVER OUTROOT DRIVER-ARGUMENTS...   (screenshots and logs in OUTROOT/DRIVER/CASE)
#
# A driver gives the cases:
#   start_demo SCREEN DATA    starts the demo on a screen of SCREEN (as Xvfb names it) with that
#                             Data/Star.bmp (star, none, empty, fifo or zero: see place_data)
#   answer CAPTION yes|no|ok  waits for that question and answers it as a user would
#   box_reads N KIND TEXT [owned]   the Nth box answered was a KIND (ok, yesno) box saying TEXT; after the end
#   box_shown CAPTION         whether that box is up now
#   press KEY [SECONDS], key_down KEY, key_up KEY   keys, to the program's window
#   window_of TITLE window|fullscreen   waits for that window, checks its place, sets WIN and AREA (its client
#                             rectangle on the screen)
#   is_mode window|fullscreen   whether WIN is in that mode now
#   program_windows           how many windows the program has on the screen
#   shot NAME                 a screenshot of the whole screen as OUT/NAME.png; prints its path
#   close_request             asks WIN to close, as the desktop's close button does
#   display_up                whether the desktop is still there
# and the exit status comes from app_wait_exit (helpers.sh): the program's process is the driver's APP_PID, or
# under Wine waitexit.exe's child, whose code comes through APP_CODE_FILE.
set -u
CASE=$1 driver=$2 OUT=$3/$2/$1
shift 3
here=$(cd "$(dirname "$0")" && pwd)
WM=""
case $driver in
  xvfb) source "$here/x11.sh" "$@" ;;
  fluxbox | openbox) WM=$driver && source "$here/x11.sh" "$@" ;;
  sway-xwayland | sway-native) source "$here/sway.sh" "${driver#sway-}" "$@" ;;
  wine) source "$here/wine.sh" "$@" ;;
  *) echo "unknown driver $driver" >&2; exit 2 ;;
esac

# expect_window TITLE window|fullscreen: that window, the program's only one, with stars in it.
expect_window() {
  window_of "$1" "$2"
  poll 10 "\"$1\" to be the program's only window" one_window
  poll 20 "stars in \"$1\" (last shot $OUT/stars.png)" stars_shown
}
one_window() { [ "$(program_windows)" = 1 ]; }

# look_until WHAT STEP CHECK...: STEP (a command line) between looks until CHECK holds, for at most 30 s.
look_until() {
  local what=$1 step=$2
  shift 2
  local deadline=$((SECONDS + 30))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$deadline" ] &&
      fail "timed out after 30s waiting for $what (last $LAST_SHOT: $LIT lit pixels, spread $SPREAD; holds of ${PULSE}s)"
    eval "$step"
  done
}
# pulse_until KEY WHAT CHECK...: short holds of KEY until CHECK holds. The zoom moves once per frame while the
# key is down, so a long hold can run past the sizes looked for (and past the camera) between two
# screenshots; short holds, each followed by a look, cannot. A press through wtype takes a third of a second.
# On a loaded machine a frame can take longer than the hold, and the program does not see a key that goes
# down and up within one pass of its loop: a hold after which the field grew by less than a tenth is
# doubled, up to 0.8 s, a few frames even there.
PULSE=0.05
pulse_until() {
  local key=$1 before=-1
  PULSE=0.05
  look_until "$2" 'pulse_step' "${@:3}"
}
pulse_step() {
  if [ "$before" -ge 0 ] && [ "$LIT" -le $((before + before / 10)) ]; then
    PULSE=$(awk -v h="$PULSE" 'BEGIN { h *= 2; if (h > 0.8) h = 0.8; print h }')
  fi
  before=$LIT
  press "$key" "$PULSE"
}
# hold_until KEY WHAT CHECK...: KEY held down while looking, until CHECK holds.
hold_until() {
  key_down "$1"
  look_until "$2" "sleep 0.05" "${@:3}"
  key_up "$1"
}

expect_exit() {  # CODE WHAT
  app_wait_exit 20
  [ "$APP_CODE" = "$1" ] || fail "$2: exit code $APP_CODE, not $1"
  display_up || fail "the desktop is gone after $2"
}

# Escape held until the program has gone; its code is the wParam of the last message, 27 for Escape's
# key-down and the character TranslateMessage makes of it.
escape_ends_with_27() {
  key_down Escape
  expect_exit 27 "Escape"
  key_up Escape
}

mkdir -p "$OUT"
case $CASE in
  windowed)
    start_demo 1024x768x16 star
    answer "Start FullScreen?" no
    expect_window Quorlith window
    [ "${AREA%%+*}" = 640x480 ] || fail "the client area is ${AREA%%+*} on a 1024x768 screen"
    stats first
    poll 10 "the stars to move (from $OUT/first.png)" differs_from first
    [ "$COLOURS" -ge 8 ] || fail "only $COLOURS colours in $LAST_SHOT"
    escape_ends_with_27
    box_reads 1 yesno "Would You Like To Run In Fullscreen Mode?"
    ;;
  wm-class)
    # A dock knows the running window as the desktop entry's by its WM_CLASS: the entry's StartupWMClass is
    # the window's class (X's second string).
    start_demo 1024x768x16 star
    answer "Start FullScreen?" no
    expect_window Quorlith window
    entry=$(sed -n 's/^StartupWMClass=//p' "$here/../../packaging/io.github.galaxies.Galaxies.desktop")
    class=$(xprop -id "$WIN" WM_CLASS)
    [ -n "$entry" ] || fail "the desktop entry has no StartupWMClass"
    [[ "$class" == *", \"$entry\"" ]] || fail "the window's $class is not the entry's StartupWMClass $entry"
    escape_ends_with_27
    ;;
  zoom)
    start_demo 1024x768x16 star
    answer "Start FullScreen?" no
    expect_window Quorlith window
    # The field's size is its lit area, which goes with the square of its scale. Its spread (how far its lit
    # pixels lie from their middle) does not: while the galaxies are two bright cores among a few lone stars,
    # shrinking the cores leaves the lone stars most of the lit pixels, and the spread grows.
    # Page Up is held until the field has shrunk: the galaxies' own motion can spread their stars faster than
    # short presses, a few frames each, shrink them; and running past the mark only takes the field further.
    stats before
    near=$LIT
    hold_until Prior "Page Up to shrink the star field below half its lit area $near" lit_below $((near / 2))
    # The shot that met the mark is the one judged: a later one, with no key in between, shows only the
    # animation.
    far=$LIT
    pulse_until Next "Page Down to grow the star field above twice its lit area $far" lit_above $((far * 2))
    escape_ends_with_27
    ;;
  fullscreen)
    # A display that offers 640x480: Yes gives the fullscreen popup; each F1 switches once, to one window,
    # ten times; the close request ends the program with 0.
    start_demo 640x480x16 star
    answer "Start FullScreen?" yes
    expect_window Quorlith fullscreen
    box_shown "Tarquel GL" && fail "the fallback question came on a display that offers 640x480"
    mode=fullscreen
    for switch in 1 2 3 4 5 6 7 8 9 10; do
      [ $mode = fullscreen ] && mode=window || mode=fullscreen
      press F1
      expect_window OrvendelWIN $mode
      # Still one window, in that mode, a moment later: no press was made up.
      sleep 1
      one_window && is_mode $mode || fail "switch $switch: not one $mode window a second later"
      app_running || fail "the program ended at switch $switch"
      display_up || fail "the desktop is gone after switch $switch"
    done
    close_request || fail "no window to send the close request to"
    expect_exit 0 "the close request"
    ;;
  fallback)
    # A display without 640x480: Yes gives the fallback question; F1 asks for fullscreen again.
    start_demo 1024x768x16 star
    answer "Start FullScreen?" yes
    answer "Tarquel GL" yes
    expect_window Quorlith window
    press F1
    answer "Tarquel GL" no
    answer "ERROR" ok
    expect_exit 1 "a refused reopening"
    box_reads 2 yesno 'The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?'
    box_reads 4 ok "Program Will Now Close."
    ;;
  no-data)
    start_demo 1024x768x16 none
    answer "Start FullScreen?" no
    poll 20 "the \"ERROR\" box" box_shown "ERROR"
    [ "$(program_windows)" = 0 ] || fail "the window is still there under the \"ERROR\" box"
    box_shown "Error" && fail "the loader's box came for a missing file"
    answer "ERROR" ok
    expect_exit 1 "a failed opening"
    box_reads 2 ok "Initialization Failed."
    ;;
  empty-data | fifo-data | zero-data)
    # An empty file, and what is no file at all (a pipe would wait for a writer, the zero device never
    # ends), cannot be read: the loader says so at once, in a box of the new window's.
    start_demo 1024x768x16 "${CASE%-data}"
    answer "Start FullScreen?" no
    poll 20 "the loader's \"Error\" box" box_shown "Error"
    box_shown "ERROR" && fail "the \"ERROR\" box came before the loader's"
    answer "Error" ok
    answer "ERROR" ok
    expect_exit 1 "a failed opening"
    box_reads 2 ok 'Failed to open DIB file Data/Star.bmp.\n' owned
    box_reads 3 ok "Initialization Failed."
    ;;
  minimize)
    # Under a window manager: it iconifies the window and maps it again; the demo goes on drawing after.
    start_demo 1024x768x16 star
    answer "Start FullScreen?" no
    expect_window Quorlith window
    minimize_window
    sleep 1
    app_running || fail "the demo ended while minimised"
    restore_window
    poll 10 "stars after the restore" stars_shown
    stats restored
    poll 10 "the stars to move after the restore" differs_from restored
    close_request
    expect_exit 0 "the close request"
    ;;
  no-fonts)
    # On X, a server without the core fonts SDL's boxes need, and no terminal: each box is written to stderr
    # and takes its Return answer, Yes; on a display without 640x480 that leads to the window.
    start_demo 1024x768x16 star -fp built-ins
    expect_window Quorlith window
    box_shown "Start FullScreen?" && fail "a box was drawn after all"
    for text in '[Start FullScreen?]' 'Would You Like To Run In Fullscreen Mode?' '[Tarquel GL]' \
      'The Requested Fullscreen Mode Is Not Supported By' 'Your Video Card. Use Windowed Mode Instead?'; do
      grep -q -F -- "  $text" "$OUT/app.log" || fail "stderr lacks \"$text\""
    done
    [ "$(grep -c -F 'Answered Yes, the default' "$OUT/app.log")" = 2 ] || fail "not two boxes answered Yes"
    close_request
    expect_exit 0 "the close request"
    ;;
  no-server)
    # On X, DISPLAY names a server that is not there: nothing can be shown, so the demo says why and fails.
    n=900
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    DISPLAY=:$n app_start "$GALAXIES" </dev/null
    app_wait_exit 20
    [ "$APP_CODE" = 1 ] || fail "exit code $APP_CODE with no server, not 1"
    log_has "cannot open a display: no X server answered at DISPLAY=:$n" || fail "stderr does not say why"
    log_has "SDL could not show the box" && fail "boxes were tried with no display"
    ;;
  stray-keys)
    # On sway, the stand-in's own check: key events SDL makes by itself are never presses; real ones are.
    start_probe stray-keys-only
    poll 15 "the probe window to be ready" log_has '^ready'
    poll 15 "the probe window" one_window
    press F5
    poll 5 "the real press of F5" log_has '^WM_KEYDOWN 116 repeat=0$'
    press Next 1
    poll 5 "the held Page Down's repeats" log_has '^WM_KEYDOWN 34 repeat=1$'
    log_has '^WM_KEYDOWN 11[345] ' && fail "a stray key reached the window: $(grep -E '^WM_KEYDOWN 11[345] ' "$OUT/app.log")"
    close_request || fail "no probe window to close"
    app_wait_exit 10
    [ "$APP_CODE" = 0 ] || fail "the probe exited with $APP_CODE, not 0"
    ;;
  saver-run)
    # Under Wine, the screensaver from a working folder without Data: it finds its picture beside itself.
    saver_layout star
    saver_start /s
    expect_popup
    stats first
    poll 10 "the stars to move (from $OUT/first.png)" differs_from first
    [ "$COLOURS" -ge 8 ] || fail "only $COLOURS colours in $LAST_SHOT"
    # A hand at rest moves a pixel now and then: that leaves it running.
    xdotool mousemove_relative 1 0
    sleep 1.5
    app_stopped && fail "a one-pixel move ended the saver"
    xdotool key a
    expect_exit 0 "a key"
    saver_again /s
    xdotool click 1
    expect_exit 0 "a click"
    saver_again /S
    # A real move, in steps as a hand makes it.
    for _ in 1 2 3 4 5; do xdotool mousemove_relative 3 2; sleep 0.05; done
    expect_exit 0 "a move of the mouse"
    ;;
  saver-preview)
    saver_layout star
    for spelling in "/p %lu" "/P:%lu" "-p %lu"; do
      host preview "$(windows_path "$RUN_DIR/galaxies.scr")" "$spelling" >"$OUT/preview.txt" ||
        fail "the preview as \"$spelling\": $(tr '\n' ' ' <"$OUT/preview.txt")"
      echo "  $spelling: $(grep -h 'child of\|ended with' "$OUT/preview.txt" | tr '\n' ' ')"
    done
    # A preview that cannot be made ends quietly: no box waits for anyone.
    saver_start /p 12345
    expect_exit 1 "a preview of a window that is not there"
    box_shown "ERROR" && fail "a failed preview showed a box"
    ;;
  saver-settings)
    saver_layout star
    wine reg delete 'HKCU\Software\Galaxies\Screensaver' /f >/dev/null 2>&1
    saver_start /c
    poll 20 "the settings dialog" host dialog
    [ "$(host dialog | tr '\n' ' ')" = "10 60 " ] || fail "the dialog starts at $(host dialog | tr '\n' ' '), not 10 60"
    shot dialog >/dev/null
    host set 20 30
    expect_exit 0 "OK"
    wine reg query 'HKCU\Software\Galaxies\Screensaver' >"$OUT/registry.txt" 2>/dev/null
    grep -q 'Zoom.*REG_SZ.*20' "$OUT/registry.txt" && grep -q 'FramesPerSecond.*REG_SZ.*30' "$OUT/registry.txt" ||
      fail "the registry holds: $(tr -d '\r' <"$OUT/registry.txt")"
    # No argument is the dialog too, and it reads the saved settings back.
    saver_start
    poll 20 "the settings dialog" host dialog
    [ "$(host dialog | tr '\n' ' ')" = "20 30 " ] || fail "the dialog reads back $(host dialog | tr '\n' ' '), not 20 30"
    host cancel
    expect_exit 0 "Cancel"
    host owned "$(windows_path "$RUN_DIR/galaxies.scr")" "/c:%lu" >"$OUT/owned.txt" ||
      fail "the dialog of /c:HWND: $(tr '\n' ' ' <"$OUT/owned.txt")"
    saver_start /a 77
    expect_exit 0 "/a"
    ;;
  saver-no-data)
    saver_layout none
    saver_start /s
    poll 20 "the \"ERROR\" box" box_ready "ERROR"
    host popup >/dev/null && fail "the popup is up under the \"ERROR\" box"
    answer "ERROR" ok
    box_reads 1 ok "Initialization Failed."
    expect_exit 1 "a saver that cannot set up"
    ;;
  *)
    echo "unknown case $CASE" >&2
    exit 2
    ;;
esac
echo "PASS: $driver $CASE (screenshots in $OUT)"
