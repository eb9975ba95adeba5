#!/usr/bin/env bash
# The demo on a Wayland desktop (sway, headless), as a user runs it there: answers its question, presses its
# keys and reads screenshots, either through XWayland (SDL's choice whenever DISPLAY is set, as in GNOME's and
# KDE's Wayland sessions: keys from xdotool on XWayland's display) or natively (SDL's Wayland driver with no
# DISPLAY: keys from wtype). Natively the question is answered on the terminal: SDL's Wayland boxes need
# zenity, which has no default button for Return, and without it the program asks there.
# Usage: sway_test.sh CASE xwayland|native GALAXIES PROBE SHOTSTAT DATA-DIR OUTDIR
set -u
case_name=$1 way=$2 galaxies=$3 probe=$4 shotstat=$5 data=$6 outroot=$7
source "$(dirname "$0")/sway.sh"

sway_start "$outroot/$way-$case_name"
mkdir -p "$WORK/run/Data"
cp "$data/Star.bmp" "$WORK/run/Data/"
cp "$galaxies" "$WORK/run/galaxies"
cp "$probe" "$WORK/run/probe"
[ ${#AS_USER[@]} -gt 0 ] && chown -R "$SWAY_USER:" "$WORK/run"

if [ "$way" = native ]; then
  # A pure Wayland session: no X display to fall back on. Where zenity is installed, it is made to fail as
  # SDL's own child does when zenity cannot be started (status 129), so the terminal answers here too.
  APP_ENV=(env -u DISPLAY SDL_VIDEODRIVER=wayland)
  if command -v zenity >/dev/null; then
    mkdir -p "$WORK/bin"
    printf '#!/bin/sh\nexit 129\n' >"$WORK/bin/zenity"
    chmod 755 "$WORK/bin/zenity"
    APP_ENV+=(PATH="$WORK/bin:$PATH")
  fi
  CLASS=app_id
else
  APP_ENV=(env SDL_VIDEODRIVER=x11)
  CLASS=class
fi

# start_program COMMAND...: natively on a terminal of its own, whose typing comes from WORK/typed.
start_program() {
  if [ "$way" = native ]; then
    mkfifo "$WORK/typed"
    [ ${#AS_USER[@]} -gt 0 ] && chown "$SWAY_USER:" "$WORK/typed"
    APP_INPUT=$WORK/typed
    app_start "${APP_ENV[@]}" script -qec "$(printf '%q ' "$@")" /dev/null
    exec 4>"$WORK/typed"
  else
    app_start "${APP_ENV[@]}" "$@"
  fi
}

# The box, through XWayland: an X window with its caption as the title.
box_shown() { as_user xwininfo -root -tree | grep -q -F "\"$1\""; }

# answer yes|no: the start question, in its box or on the terminal.
answer() {
  if [ "$way" = native ]; then
    poll 20 "the question on the terminal" log_has 'Answer Yes or No \(Return for Yes\):'
    grep -q -F '[Start FullScreen?]' "$WORK/app.log" || fail "the terminal's question is not the start question"
    echo "${1:0:1}" >&4
  else
    poll 20 "the box \"Start FullScreen?\"" box_shown "Start FullScreen?"
    [ "$1" = yes ] && key=Return || key=Escape
    as_user xdotool key "$key"
    poll 10 "the box to go after $key" sh -c "! $(printf '%q ' "${AS_USER[@]}" env "${SESSION_ENV[@]}") xwininfo -root -tree | grep -q -F '\"Start FullScreen?\"'"
  fi
}

# press KEY [SECONDS]: a key held for a moment (or SECONDS), on the program's window.
press() {
  local hold=${2:-0.15}
  if [ "$way" = native ]; then
    # wtype's keyboard is new at each run: the lead pause lets the compositor give it to the window.
    as_user wtype -s 300 -P "$1" -s "$(awk -v s="$hold" 'BEGIN{print int(s * 1000)}')" -p "$1"
  else
    as_user xdotool keydown "$1" sleep "$hold" keyup "$1"
  fi
}

# The compositor's window of the program: "x y width height fullscreen title" in WIN, and how many it has.
window_count() { windows | wc -l; }
one_window() {
  local list
  list=$(windows) || return 1
  [ "$(echo "$list" | grep -c .)" = 1 ] || return 1
  WIN=$list
}
is_mode() {  # window|fullscreen
  one_window || return 1
  read -r x y w h full title <<<"$WIN"
  # Fullscreen covers the whole output.
  if [ "$1" = fullscreen ]; then [ "$full" = 1 ] && [ "$x $y $w $h" = "0 0 $OUTPUT_SIZE" ]; else [ "$full" = 0 ] && [ "${w}x$h" = 640x480 ]; fi
}

# stats NAME: screenshot of the window's area as OUT/NAME.png; sets LIT, COLOURS and SPREAD.
stats() {
  read -r x y w h _ <<<"$WIN"
  as_user grim -g "$x,$y ${w}x$h" "$WORK/$1.png" || return 1
  cp "$WORK/$1.png" "$OUT/$1.png"
  convert "$OUT/$1.png" "$OUT/$1.ppm" || return 1
  read -r LIT COLOURS SPREAD <<<"$("$shotstat" stats "$OUT/$1.ppm")"
  LAST_SHOT=$OUT/$1.png
}
stars_shown() { stats stars && [ "$LIT" -ge 300 ]; }
differs_from() { stats moved && [ "$("$shotstat" diff "$OUT/$1.ppm" "$OUT/moved.ppm")" -ge 200 ]; }
spread_below() { stats zoom && [ "$SPREAD" -lt "$1" ]; }
spread_above() { stats zoom && [ "$SPREAD" -gt "$1" ]; }

expect_window() {  # TITLE window|fullscreen
  poll 20 "one window, $2" is_mode "$2"
  [ "$title" = "$1" ] || fail "the window is titled \"$title\", not \"$1\""
  poll 20 "stars in \"$1\"" stars_shown
}

pulse_until() {  # KEY WHAT CHECK...
  local key=$1 what=$2
  shift 2
  local deadline=$(($(date +%s) + 30))
  until "$@"; do
    [ "$(date +%s)" -ge "$deadline" ] && fail "timed out after 30s waiting for $what (last $LAST_SHOT: spread $SPREAD)"
    press "$key" 0.05
  done
}

expect_exit() {  # CODE WHAT
  app_wait_exit 20
  [ "$APP_CODE" = "$1" ] || fail "$2: exit code $APP_CODE, not $1"
  sway_running || fail "sway is gone"
}

OUTPUT_SIZE=$(as_user swaymsg -t get_outputs | jq -r '.[0].rect | "\(.width) \(.height)"')
case $case_name in
  windowed)
    start_program ./galaxies
    answer no
    expect_window Quorlith window
    stats first
    poll 10 "the stars to move" differs_from first
    [ "$COLOURS" -ge 8 ] || fail "only $COLOURS colours in $LAST_SHOT"
    press Escape
    expect_exit 27 "Escape"
    ;;
  zoom)
    start_program ./galaxies
    answer no
    expect_window Quorlith window
    stats before
    near=$SPREAD
    pulse_until Prior "Page Up to shrink the star field below 70% of its spread $near" spread_below $((near * 7 / 10))
    far=$SPREAD
    pulse_until Next "Page Down to grow the star field above 140% of its spread $far" spread_above $((far * 14 / 10))
    press Escape
    expect_exit 27 "Escape"
    ;;
  fullscreen)
    # Yes gives the fullscreen window (640x480 is offered, by XWayland's or SDL's emulated modes); each F1
    # switches once, to one window, ten times; the close request ends the program with 0.
    start_program ./galaxies
    answer yes
    expect_window Quorlith fullscreen
    mode=fullscreen
    for switch in 1 2 3 4 5 6 7 8 9 10; do
      [ $mode = fullscreen ] && mode=window || mode=fullscreen
      press F1
      expect_window OrvendelWIN $mode
      # Still one window, in that mode, a moment later: no press was made up.
      sleep 1
      is_mode $mode || fail "switch $switch: not one $mode window a second later: $(windows | tr '\n' ';')"
      sway_running || fail "sway is gone after switch $switch"
      app_running || fail "the program ended at switch $switch"
    done
    as_user swaymsg "[$CLASS=\"galaxies\"] kill" >/dev/null || fail "swaymsg found no window to close"
    expect_exit 0 "the close request"
    ;;
  stray-keys)
    # The stand-in's own check: key events SDL makes by itself are never presses; real ones are.
    APP_NAME=probe
    app_start "${APP_ENV[@]}" ./probe stray-keys-only
    poll 15 "the probe window to be ready" log_has '^ready'
    poll 15 "the probe window" one_window
    press F5
    poll 5 "the real press of F5" log_has '^WM_KEYDOWN 116 repeat=0$'
    press Next 1
    poll 5 "the held Page Down's repeats" log_has '^WM_KEYDOWN 34 repeat=1$'
    log_has '^WM_KEYDOWN 11[345] ' && fail "a stray key reached the window: $(grep -E '^WM_KEYDOWN 11[345] ' "$WORK/app.log")"
    as_user swaymsg "[$CLASS=\"probe\"] kill" >/dev/null || fail "swaymsg found no probe window to close"
    app_wait_exit 10
    [ "$APP_CODE" = 0 ] || fail "the probe exited with $APP_CODE, not 0"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS: $way $case_name (screenshots in $OUT)"
