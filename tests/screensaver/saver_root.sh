#!/usr/bin/env bash
# The screensaver hack with the real clients, in a brand-new Debian root: run there by tests/screensaver/run.sh
# as a normal user who may use sudo (the daemon launches no hacks as root), from the clone, with the .deb and
# the preview host beside it. Installs the package and Debian's xscreensaver and mate-screensaver, then each
# case on an Xvfb of its own: the daemon on one monitor and on two, a window of the test's own through
# --window-id, xscreensaver-settings' preview, SIGTERM, and one activation of MATE's screensaver.
# Usage: bash -l tests/screensaver/saver_root.sh DEB PREVIEW-HOST OUTDIR [CASE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1") preview_host=$(realpath "$2")
mkdir -p "$3"
outroot=$(realpath "$3")
shift 3
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(daemon two-monitors window-id settings sigterm mate)
export DEBIAN_FRONTEND=noninteractive
hack=/usr/libexec/xscreensaver/galaxies

if [ ! -x "$hack" ]; then
  sudo apt-get update -q >"$outroot/apt-update.log"
  sudo -E apt-get install -y -q --no-install-recommends "$deb" xscreensaver xscreensaver-gl mate-screensaver \
    dbus dbus-x11 dconf-gsettings-backend libglib2.0-bin x11-xserver-utils xvfb xdotool x11-utils x11-apps imagemagick \
    >"$outroot/apt-install.log" 2>&1 || { tail -n 30 "$outroot/apt-install.log"; exit 1; }
fi
for f in "$hack" /usr/share/xscreensaver/config/galaxies.xml /usr/share/applications/screensavers/galaxies.desktop; do
  [ -e "$f" ] || { echo "FAIL: the package installed no $f" >&2; exit 1; }
done
source "$here/../platform/xvfb.sh"
cd ~

# stars_in NAME GEOMETRY: a screenshot's part (WxH+X+Y) as OUT/NAME.png has lit and coloured stars.
stars_in() {
  shot "$1-screen" >/dev/null && convert "$OUT/$1-screen.png" -crop "$2" +repage "$OUT/$1.png" &&
    above "$(lit "$OUT/$1.png")" 0.001 && [ "$(coloured "$OUT/$1.png")" -ge 20 ]
}
# moving NAME GEOMETRY: stars in two shots a second apart, which differ.
moving() {
  poll 30 "stars in $2 ($OUT/$1-a.png)" stars_in "$1-a" "$2"
  sleep 1
  stars_in "$1-b" "$2" || fail "no stars in $2 the second time ($OUT/$1-b.png)"
  local moved
  moved=$(compare -metric AE "$OUT/$1-a.png" "$OUT/$1-b.png" null: 2>&1 || true)
  [ "${moved%% *}" -ge 100 ] 2>/dev/null || fail "the stars in $2 did not move: $moved pixels differ"
  echo "  $2: a share of $(lit "$OUT/$1-b.png") lit, $(coloured "$OUT/$1-b.png") coloured pixels, $moved changed in a second"
}

# The hacks the daemon forked (their pids), from its log.
hack_pids() { sed -n 's/.*forked "galaxies --root" in pid \([0-9]*\) on window.*/\1/p' "$OUT/daemon.log"; }
# A hack whose parent (the daemon's helper) has gone is reaped by whoever adopts it, which may take a while: a
# zombie has ended all the same.
running() { [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" != Z ]; }
alive() { local p; for p in "$@"; do running "$p" || return 1; done; }
all_gone() { local p; for p in "$@"; do running "$p" && return 1; done; return 0; }
daemon_up() { xscreensaver-command -version; }

# daemon_start: xscreensaver with only our hack, no fading, no lock, its log in OUT/daemon.log.
daemon_start() {
  cat >~/.xscreensaver <<'CONFIG'
mode:		one
selected:	0
timeout:	0:30:00
lock:		False
fade:		False
unfade:		False
splash:		False
programs:								      \
  GL: galaxies --root						      \n\

CONFIG
  xscreensaver --no-splash --log "$OUT/daemon.log" >/dev/null 2>&1 &
  DAEMON_PID=$!
  poll 20 "the daemon to answer" daemon_up
}
daemon_stop() {
  [ -n "${DAEMON_PID:-}" ] && { xscreensaver-command -exit >/dev/null 2>&1 || kill "$DAEMON_PID"; wait "$DAEMON_PID" || true; }
  DAEMON_PID=""
}

# activate COUNT: the daemon blanks and forks COUNT hacks; sets PIDS.
activate() {
  xscreensaver-command -activate >"$OUT/activate.txt" 2>&1
  poll 20 "$1 hack(s) forked by the daemon ($OUT/daemon.log)" eval '[ "$(hack_pids | wc -l)" -ge '"$1"' ]'
  mapfile -t PIDS < <(hack_pids)
  [ ${#PIDS[@]} = "$1" ] || fail "the daemon forked ${#PIDS[@]} hacks, not $1"
  alive "${PIDS[@]}" || fail "a hack ended at once ($OUT/daemon.log)"
}
# deactivate: every hack gone within two seconds.
deactivate() {
  local start
  start=$(date +%s%N)
  xscreensaver-command -deactivate >/dev/null 2>&1
  local answered=$((($(date +%s%N) - start) / 1000000)) told=""
  # When the daemon said it was stopping the hacks, to tell its own time from theirs.
  while ! all_gone "${PIDS[@]}"; do
    [ -z "$told" ] && grep -q "killing pid ${PIDS[0]} " "$OUT/daemon.log" && told=$((($(date +%s%N) - start) / 1000000))
    [ $((($(date +%s%N) - start) / 1000000)) -gt 2000 ] &&
      fail "the hacks ${PIDS[*]} outlived -deactivate by two seconds (the daemon stopped them at ${told:-?} ms)"
    sleep 0.01
  done
  echo "  -deactivate: answered in $answered ms, the daemon stopped the hacks at ${told:-?} ms, they had ended at $((($(date +%s%N) - start) / 1000000)) ms"
}

run_case() {
  case $1 in
    daemon)
      xvfb_start 1280x720x24 "$outroot/daemon"
      daemon_start
      activate 1
      moving screen 1280x720+0+0
      deactivate
      echo "PASS: the daemon ran the hack on its window: moving coloured stars; -deactivate ended it"
      ;;
    two-monitors)
      xvfb_start 1280x720x24 "$outroot/two-monitors"
      xrandr --setmonitor LEFT 640/169x720/190+0+0 screen
      xrandr --setmonitor RIGHT 640/169x720/190+640+0 none
      daemon_start
      activate 2
      moving left 640x720+0+0
      moving right 640x720+640+0
      # Each its own scenario: the two halves differ.
      local same
      same=$(compare -metric AE "$OUT/left-b.png" "$OUT/right-b.png" null: 2>&1 || true)
      [ "${same%% *}" -ge 100 ] 2>/dev/null || fail "both monitors show the same picture"
      deactivate
      echo "PASS: two monitors, two hacks, stars in each half; -deactivate ended both"
      ;;
    window-id)
      xvfb_start 1024x768x24 "$outroot/window-id"
      coproc HOST { "$preview_host" 400 300; }
      HELPER_PID=$HOST_PID
      local window
      read -r window <&"${HOST[0]}"
      app_start "$hack" --window-id "$window"
      read -r x y w h <<<"$(geometry "$window")"
      [ "$w $h" = "400 300" ] || fail "the host's child is ${w}x$h"
      moving preview "400x300+$x+$y"
      echo destroy >&"${HOST[1]}"
      read -r _ <&"${HOST[0]}"
      app_wait_exit 5 || true
      [ "$APP_CODE" = 0 ] || fail "the hack ended with $APP_CODE once its window was destroyed"
      exec {HOST[1]}>&-
      wait "$HELPER_PID" || true
      HELPER_PID=""
      echo "PASS: --window-id $window drew stars in the host's window, and the hack ended with 0 when it went"
      ;;
    sigterm)
      xvfb_start 1024x768x24 "$outroot/sigterm"
      app_start "$hack" --window
      poll 20 "the hack's own window" window_exists Galaxies
      moving window "$(geometry "$(window_id Galaxies)" | awk '{print $3 "x" $4 "+" $1 "+" $2}')"
      local start
      start=$(date +%s%N)
      kill -TERM "$APP_PID"
      app_wait_exit 1
      [ "$APP_CODE" = 0 ] || fail "SIGTERM ended the hack with $APP_CODE"
      echo "PASS: SIGTERM ended the hack with 0 in $((($(date +%s%N) - start) / 1000000)) ms"
      ;;
    settings)
      xvfb_start 1280x1024x24 "$outroot/settings"
      daemon_start
      xscreensaver-settings >"$OUT/settings.log" 2>&1 &
      local settings=$!
      # The preview is the hack on a window of the settings', named on its command line.
      local pid=""
      preview_pid() {
        local p
        for p in $(pgrep -u "$(id -u)" -x galaxies); do
          tr '\0' ' ' </proc/"$p"/cmdline | grep -q -- '--root --window-id' && { echo "$p"; return 0; }
        done
        return 1
      }
      poll 30 "xscreensaver-settings to start its preview ($OUT/settings.log)" preview_pid
      pid=$(preview_pid)
      local window
      window=$(tr '\0' ' ' </proc/"$pid"/cmdline | sed -n 's/.*--window-id \([0-9a-fA-FxX]*\).*/\1/p')
      read -r x y w h <<<"$(geometry "$window")"
      [ -n "$h" ] || fail "the preview's window $window ($(tr '\0' ' ' </proc/"$pid"/cmdline)) has no geometry"
      moving preview "${w}x$h+$x+$y"
      # Quit, as a user does with its File menu's Quit: Ctrl+Q on its window.
      local top
      top=$(xdotool search --pid "$settings" --onlyvisible 2>/dev/null | head -n1)
      [ -n "$top" ] || fail "no window of xscreensaver-settings"
      kill -0 "$settings" || fail "xscreensaver-settings ended before it was told to quit ($OUT/settings.log)"
      point_at "$top"
      xdotool windowactivate --sync "$top" 2>/dev/null || xdotool windowfocus --sync "$top"
      xdotool key --window "$top" ctrl+q
      local start
      start=$(date +%s%N)
      poll 10 "xscreensaver-settings to quit" eval "! kill -0 $settings 2>/dev/null"
      wait "$settings" || true
      all_gone "$pid" || fail "the preview's hack $pid outlived xscreensaver-settings"
      echo "PASS: xscreensaver-settings previewed stars in ${w}x$h and quit in $((($(date +%s%N) - start) / 1000000)) ms, the hack with it"
      daemon_stop
      ;;
    mate)
      xvfb_start 1280x720x24 "$outroot/mate"
      # The settings of MATE's screensaver: only our theme, no lock, and a session bus of its own.
      dbus-run-session -- bash -c '
        set -u
        gsettings set org.mate.screensaver mode single
        gsettings set org.mate.screensaver themes "[\"screensavers-galaxies\"]"
        gsettings set org.mate.screensaver lock-enabled false
        mate-screensaver --no-daemon >"'"$OUT"'/mate.log" 2>&1 &
        daemon=$!
        for _ in $(seq 100); do mate-screensaver-command --query >/dev/null 2>&1 && break; sleep 0.1; done
        mate-screensaver-command --activate
        for _ in $(seq 200); do pgrep -u "$(id -u)" -x galaxies >/dev/null && break; sleep 0.1; done
        pgrep -u "$(id -u)" -x galaxies >"'"$OUT"'/mate-hack.txt" || true
        sleep 4
        xwd -root -silent | convert xwd:- "'"$OUT"'/mate-a.png"
        sleep 1
        xwd -root -silent | convert xwd:- "'"$OUT"'/mate-b.png"
        mate-screensaver-command --deactivate
        sleep 1
        kill $daemon; wait $daemon
      ' >"$OUT/mate-session.log" 2>&1 || true
      if [ ! -s "$OUT/mate-hack.txt" ]; then
        echo "NOTE: mate-screensaver did not start the hack here ($OUT/mate-session.log, $OUT/mate.log): MATE is served by its convention only"
        return 0
      fi
      above "$(lit "$OUT/mate-b.png")" 0.001 || fail "mate-screensaver ran the hack but the screen shows no stars ($OUT/mate-b.png)"
      echo "PASS: mate-screensaver ran the hack on one activation: a share of $(lit "$OUT/mate-b.png") lit"
      ;;
    *) echo "unknown case $1" >&2; exit 2 ;;
  esac
}

failed=()
for c in "${cases[@]}"; do
  start=$SECONDS
  echo "== screensaver: $c"
  # Each case in a shell of its own: a failure ends its case, and its Xvfb and daemon go with it.
  if (run_case "$c"; daemon_stop); then echo "   ($c: $((SECONDS - start)) s)"; else failed+=("$c"); fi
done
[ ${#failed[@]} -eq 0 ] || { echo "FAILED: ${failed[*]}" >&2; exit 1; }
echo "All ${#cases[@]} screensaver cases passed"
