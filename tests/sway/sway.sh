# Helpers for tests that run a program under sway, a Wayland compositor, on its headless output; sourced.
# sway_start OUTDIR starts it with XWayland; as_user, shot, poll, fail and the app_ helpers follow.
# sway refuses to run as root, so under root the compositor, its clients and the program run as an
# unprivileged user of their own (made when missing), in a work folder and XDG_RUNTIME_DIR (0700) of theirs.

# poll and the app_ helpers as for Xvfb; fail, shot, app_start and log_has of their own below.
source "$(dirname "${BASH_SOURCE[0]}")/../platform/xvfb.sh"

SWAY_USER=galaxies-sway
WORK=""
SWAY_PID=""
AS_USER=()

sway_cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  [ -n "$SWAY_PID" ] && kill "$SWAY_PID" 2>/dev/null
  wait 2>/dev/null
  # What the user's programs wrote, kept beside the test's output.
  if [ -n "$WORK" ] && [ -d "$WORK" ]; then
    cp -f "$WORK"/*.png "$WORK"/*.log "$WORK"/*.json "$OUT"/ 2>/dev/null
    rm -rf "$WORK"
  fi
}

fail() {
  as_user grim "$WORK/failure.png" 2>/dev/null
  echo "FAIL: $*" >&2
  echo "  screenshot: $OUT/failure.png" >&2
  echo "  program output: $OUT/app.log, compositor's: $OUT/sway.log" >&2
  [ -f "$WORK/app.log" ] && tail -n 30 "$WORK/app.log" | sed 's/^/  | /' >&2
  exit 1
}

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

# sway_start OUTDIR [MODE]: sway on a headless output of MODE (1024x768 by default), with XWayland.
# Sets WORK (the user's folder), DISPLAY and WAYLAND_DISPLAY in SESSION_ENV.
sway_start() {
  OUT=$1
  local mode=${2:-1024x768}
  mkdir -p "$OUT"
  rm -f "$OUT"/*.png "$OUT"/*.log "$OUT"/*.json
  trap sway_cleanup EXIT
  sway_user
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/galaxies-sway.XXXXXX")
  mkdir -p "$WORK/runtime" "$WORK/home"
  chmod 0700 "$WORK/runtime"
  chmod 0755 "$WORK"
  [ ${#AS_USER[@]} -gt 0 ] && chown -R "$SWAY_USER:" "$WORK"
  # No borders or title bars, so a window's rectangle is its client area; the demo floats, as its size is
  # its own, and so do the boxes. The session's environment is written out for the test's own clients.
  cat >"$WORK/config" <<EOF
output HEADLESS-1 mode $mode position 0 0 bg #000000 solid_color
xwayland force
default_border none
default_floating_border none
focus_on_window_activation focus
for_window [class="galaxies"] floating enable
for_window [app_id="galaxies"] floating enable
exec env >$WORK/session.env
EOF
  SESSION_ENV=(HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" PATH="$PATH")
  # shellcheck disable=SC2016
  "${AS_USER[@]}" env -i "${SESSION_ENV[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$WORK/config" >"$WORK/sway.log" 2>&1 &
  SWAY_PID=$!
  local tries=300
  until [ -s "$WORK/session.env" ] && grep -q '^DISPLAY=' "$WORK/session.env"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ] || ! kill -0 "$SWAY_PID" 2>/dev/null; then
      echo "FAIL: sway did not start, see $OUT/sway.log" >&2
      tail -n 20 "$WORK/sway.log" >&2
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
}

sway_running() { kill -0 "$SWAY_PID" 2>/dev/null; }

# Takes a screenshot of the whole output into OUT/NAME.png (through WORK) and prints its path.
shot() {
  as_user grim "$WORK/$1.png" && cp "$WORK/$1.png" "$OUT/$1.png" && echo "$OUT/$1.png"
}

# app_start COMMAND...: runs the program as the user from WORK/run, its output in WORK/app.log, its input
# from APP_INPUT.
APP_INPUT=/dev/null
app_start() {
  (cd "$WORK/run" && exec "${AS_USER[@]}" env "${SESSION_ENV[@]}" "$@" <"$APP_INPUT" >"$WORK/app.log" 2>&1) &
  APP_PID=$!
}
log_has() { grep -q -E -- "$1" "$WORK/app.log"; }

# The compositor's windows of the program (app_id or X class APP_NAME), as "x y width height fullscreen title"
# lines; with no borders a window's rectangle is its client area.
APP_NAME=galaxies
windows() {
  as_user swaymsg -t get_tree >"$WORK/tree.json" || return 1
  jq -r --arg name "$APP_NAME" '.. | objects | select(.type? == "con" or .type? == "floating_con")
    | select(.app_id == $name or .window_properties.class? == $name)
    | "\(.rect.x) \(.rect.y) \(.rect.width) \(.rect.height) \(.fullscreen_mode) \(.name)"' "$WORK/tree.json"
}
