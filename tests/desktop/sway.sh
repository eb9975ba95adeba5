# The desktop cases' driver for the Linux program on a Wayland desktop: sway on its headless output, either
# through XWayland (SDL's choice whenever DISPLAY is set, as in GNOME's and KDE's Wayland sessions: keys from
# xdotool on XWayland's display) or natively (SDL's Wayland driver with no DISPLAY: keys from wtype).
# Natively the question is answered on the terminal: SDL's Wayland boxes need zenity, which has no default
# button for Return, and without it the program asks there. Sourced by cases.sh with xwayland|native
# GALAXIES PROBE XWIN SHOTSTAT DATA-DIR (XWIN unused); see cases.sh for what a driver provides.
# sway refuses to run as root, so under root the compositor, its clients and the program run as an
# unprivileged user of their own (made when missing), in a work folder and XDG_RUNTIME_DIR (0700) of theirs.
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
WAY=$1 GALAXIES=$2 PROBE=$3 SHOTSTAT=$5 DATA=$6

SWAY_USER=galaxies-sway
WORK=""
SWAY_PID=""
AS_USER=()

# as_user COMMAND...: runs COMMAND as the compositor's user, in its session's environment.
as_user() { "${AS_USER[@]}" env "${SESSION_ENV[@]}" "$@"; }

# The user to run as: ourselves, or under root one made for these tests.
sway_user() {
  if [ "$(id -u)" -ne 0 ]; then
    AS_USER=()
    return
  fi
  # Tests starting together would each make it, one of them seeing it half made: one at a time, under a lock.
  (
    flock 9
    id -u "$SWAY_USER" >/dev/null 2>&1 ||
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$SWAY_USER"
  ) 9>"${TMPDIR:-/tmp}/galaxies-sway-user.lock" || { echo "FAIL: cannot make the user $SWAY_USER" >&2; exit 1; }
  AS_USER=(setpriv --reuid="$(id -u "$SWAY_USER")" --regid="$(id -g "$SWAY_USER")" --clear-groups)
}

# sway_start MODE: sway on a headless output of MODE, with XWayland. Sets WORK (the user's folder), and
# DISPLAY and WAYLAND_DISPLAY in SESSION_ENV. What the test writes itself goes straight to OUT.
sway_start() {
  mkdir -p "${OUT:?}"
  rm -f "$OUT"/*.png "$OUT"/*.ppm "$OUT"/*.log "$OUT"/*.json
  sway_user
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/galaxies-sway.XXXXXX")
  on_exit 'rm -rf "$WORK"'
  mkdir -p "$WORK/runtime" "$WORK/home"
  chmod 0700 "$WORK/runtime"
  chmod 0755 "$WORK"
  [ ${#AS_USER[@]} -gt 0 ] && chown -R "$SWAY_USER:" "$WORK"
  # No borders or title bars, so a window's rectangle is its client area; the demo floats, as its size is
  # its own, and so do the boxes. The session's environment is written out for the test's own clients.
  cat >"$WORK/config" <<EOF
output HEADLESS-1 mode $1 position 0 0 bg #000000 solid_color
xwayland force
default_border none
default_floating_border none
focus_on_window_activation focus
for_window [class="galaxies"] floating enable
for_window [app_id="galaxies"] floating enable
exec env >$WORK/session.env
EOF
  SESSION_ENV=(HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" PATH="$PATH")
  "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$WORK/config" >"$OUT/sway.log" 2>&1 &
  SWAY_PID=$!
  note_own "$SWAY_PID"
  on_exit 'end_own "$SWAY_PID"'
  FAIL_NOTE="the compositor's output: $OUT/sway.log"
  local tries=300
  until [ -s "$WORK/session.env" ] && grep -q '^DISPLAY=' "$WORK/session.env"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ] || ! signal_own 0 "$SWAY_PID"; then
      echo "FAIL: sway did not start, see $OUT/sway.log" >&2
      tail -n 20 "$OUT/sway.log" >&2
      exit 1
    fi
    sleep 0.05
  done
  local name
  for name in WAYLAND_DISPLAY DISPLAY SWAYSOCK; do
    SESSION_ENV+=("$(grep "^$name=" "$WORK/session.env")")
  done
  # XWayland starts on its first client; its server is up once an X client gets an answer.
  poll 20 "XWayland to answer" as_user xdpyinfo
  OUTPUT_SIZE=$(as_user swaymsg -t get_outputs | jq -r '.[0].rect | "\(.width) \(.height)"')
}

display_up() { signal_own 0 "$SWAY_PID"; }

# Takes a screenshot of the whole output into OUT/NAME.png and prints its path.
shot() { as_user grim - >"$OUT/$1.png" && echo "$OUT/$1.png"; }

# How the program runs: natively, with no X display to fall back on; where zenity is installed, it is made to
# fail as SDL's own child does when zenity cannot be started (status 129), so the terminal answers here too.
APP_NAME=galaxies
program_env() {
  if [ "$WAY" = native ]; then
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
}

# run_as_user COMMAND...: runs the program as the user from WORK/run.
run_as_user() { APP_DIR=$WORK/run app_start "${AS_USER[@]}" env "${SESSION_ENV[@]}" "${APP_ENV[@]}" "$@"; }

# session DATA: the output is always 1024x768, on which the emulated modes of XWayland and of SDL offer
# 640x480 too; the demo and the probe sit in a folder of the user's with that Data/Star.bmp.
session() {
  sway_start 1024x768
  place_data "$WORK/run" "$1" "$DATA/Star.bmp"
  cp "$GALAXIES" "$WORK/run/galaxies"
  cp "$PROBE" "$WORK/run/probe"
  [ ${#AS_USER[@]} -gt 0 ] && chown -R "$SWAY_USER:" "$WORK/run"
  program_env
}

# start_demo SCREEN DATA: natively on a terminal of its own, whose typing comes from WORK/typed (written
# through descriptor 4).
start_demo() {
  session "$2"
  if [ "$WAY" = native ]; then
    mkfifo "$WORK/typed"
    APP_INPUT=$WORK/typed run_as_user script -qec ./galaxies /dev/null
    exec 4>"$WORK/typed"
  else
    run_as_user ./galaxies </dev/null
  fi
}

# start_probe WHAT: the stand-in's probe program instead.
start_probe() {
  session star
  APP_NAME=probe
  run_as_user ./probe "$1" </dev/null
}

# The box, through XWayland: an X window with its caption as the title; natively, the terminal's question.
box_shown() {
  if [ "$WAY" = native ]; then
    grep -q -F "[$1]" "$OUT/app.log"
  else
    as_user xwininfo -root -tree | grep -q -F "\"$1\""
  fi
}
box_gone() { ! box_shown "$1"; }

# answer CAPTION yes|no: the start question, in its box or on the terminal.
answer() {
  if [ "$WAY" = native ]; then
    poll 20 "the question on the terminal" log_has 'Answer Yes or No \(Return for Yes\):'
    grep -q -F "[$1]" "$OUT/app.log" || fail "the terminal's question is not \"$1\""
    echo "${2:0:1}" >&4
  else
    poll 20 "the box \"$1\"" box_shown "$1"
    local key=Return
    [ "$2" = no ] && key=Escape
    as_user xdotool key "$key"
    poll 10 "the box to go after $key" box_gone "$1"
  fi
}

# box_reads N KIND TEXT: natively, the terminal's text; through XWayland the boxes are SDL's X boxes, whose
# look the Xvfb cases prove.
box_reads() {
  [ "$WAY" = native ] || return 0
  local line
  while IFS= read -r line; do
    grep -q -F -- "  $line" "$OUT/app.log" || fail "the terminal lacks \"$line\" of box $1"
  done < <(printf '%b\n' "$3")
}

# press KEY [SECONDS]: a key held for a moment (or SECONDS), on the program's window. Natively each wtype
# is a keyboard of its own, which lets its keys go when it ends: key_down starts one that holds the key while
# it reads the (empty) text to type from a pipe, and key_up closes the pipe.
press() {
  local hold=${2:-0.15}
  if [ "$WAY" = native ]; then
    # wtype's keyboard is new at each run: the lead pause lets the compositor give it to the window.
    as_user wtype -s 300 -P "$1" -s "$(awk -v s="$hold" 'BEGIN{print int(s * 1000)}')" -p "$1"
  else
    as_user xdotool keydown "$1" sleep "$hold" keyup "$1"
  fi
}
HELD_PID=""
key_down() {
  if [ "$WAY" = native ]; then
    rm -f "$WORK/held"
    mkfifo "$WORK/held"
    as_user wtype -s 300 -P "$1" - -p "$1" <"$WORK/held" &
    HELD_PID=$!
    note_own "$HELD_PID"
    exec 5>"$WORK/held"
    on_exit 'end_own "$HELD_PID"'
  else
    as_user xdotool keydown "$1"
  fi
}
key_up() {
  if [ "$WAY" = native ]; then
    exec 5>&-
    wait "$HELD_PID"
    HELD_PID=""
  else
    as_user xdotool keyup "$1"
  fi
}

# The compositor's windows of the program (app_id or X class APP_NAME), as "x y width height fullscreen title"
# lines; with no borders a window's rectangle is its client area.
windows() {
  as_user swaymsg -t get_tree >"$OUT/tree.json" || return 1
  jq -r --arg name "$APP_NAME" '.. | objects | select(.type? == "con" or .type? == "floating_con")
    | select(.app_id == $name or .window_properties.class? == $name)
    | "\(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height) \(.fullscreen_mode) \(.name)"' "$OUT/tree.json"
}
program_windows() { windows | grep -c .; }

# is_mode window|fullscreen: the program has one window, in that mode (fullscreen covers the whole output),
# as "x y width height fullscreen title" in WIN.
is_mode() {
  local list x y w h full
  list=$(windows) || return 1
  [ "$(echo "$list" | grep -c .)" = 1 ] || return 1
  WIN=$list
  read -r x y w h full _ <<<"$WIN"
  if [ "$1" = fullscreen ]; then
    [ "$full" = 1 ] && [ "$x $y $w $h" = "0 0 $OUTPUT_SIZE" ]
  else
    [ "$full" = 0 ] && [ "${w}x$h" = 640x480 ]
  fi
}

# window_of TITLE window|fullscreen: waits for the one window in that mode; sets WIN and AREA.
window_of() {
  poll 20 "one window, $2" is_mode "$2"
  local x y w h title
  read -r x y w h _ title <<<"$WIN"
  [ "$title" = "$1" ] || fail "the window is titled \"$title\", not \"$1\""
  AREA=${w}x$h+$x+$y
}

close_request() { as_user swaymsg "[$CLASS=\"$APP_NAME\"] kill" >/dev/null; }
