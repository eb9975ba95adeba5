#!/usr/bin/env bash
# The screensaver hack with the real clients, in a brand-new Debian root: run there by tests/screensaver/run.sh
# as a normal user who may use sudo (the daemon launches no hacks as root), from the clone, with the .deb and
# the preview host beside it. Installs the package and Debian's xscreensaver and mate-screensaver, then each
# case on an Xvfb of its own: the daemon on one monitor and on two, a window of the test's own through
# --window-id, xscreensaver-settings' preview, SIGTERM, one activation of MATE's screensaver, and the hack's
# promises when its window goes or SIGTERM comes at moments of its start-up and run (hack_contract.c).
# Usage: bash -l tests/screensaver/saver_root.sh DEB TOOLS-DIR OUTDIR [CASE...]   (TOOLS-DIR: the built
# preview_host, reaper and hack_contract)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1") tools=$(realpath "$2")
preview_host=$tools/preview_host reaper=$tools/reaper contract=$tools/hack_contract
mkdir -p "$3"
outroot=$(realpath "$3")
shift 3
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(daemon two-monitors window-id settings sigterm mate contract-sigterm contract-destroy
  contract-both)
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

# The user's processes that belong to a case: the hack, the daemons and their helpers.
# This root's own, of the user's: /proc is the machine's, and another root's user may have the same id.
ours() { [ /proc/"$1"/root -ef / ] 2>/dev/null; }
saver_processes() {
  local p
  for p in $(pgrep -u "$(id -u)" -l | awk '$2 ~ /^(galaxies|xscreensaver|mate-screensave|dbus-)/ { print $1 }'); do
    ours "$p" && running "$p" && echo "$p"
  done
}
# What each of them is doing, thread by thread (tell_threads).
tell_processes() {
  # shellcheck disable=SC2046
  tell_threads $(saver_processes)
}
# A failure keeps, beside the screenshot, the window tree and what the case's processes were doing.
keep_failure() {
  xwininfo -root -tree >"$OUT/failure-tree.txt" 2>&1
  tell_processes >"$OUT/failure-processes.txt" 2>&1
  echo "  window tree: $OUT/failure-tree.txt; processes: $OUT/failure-processes.txt"
  sed 's/^/  | /' "$OUT/failure-processes.txt"
}
FAIL_STEP=keep_failure

# stars_in NAME GEOMETRY: a screenshot's part (WxH+X+Y) as OUT/NAME.png has coloured stars. Counted, not as a
# share of the area: a scenario whose galaxies are far and small lights less than a thousandth of a big window.
stars_in() {
  shot "$1-screen" >/dev/null && convert "$OUT/$1-screen.png" -crop "$2" +repage "$OUT/$1.png" &&
    [ "$(coloured "$OUT/$1.png")" -ge 20 ]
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
  # Under a reaper of the test's own: a hack outlives the daemon's helper that forked it, and its status is
  # then told in OUT/reaped.txt. The hacks' standard error goes to the daemon's log.
  "$reaper" "$OUT/reaped.txt" xscreensaver --no-splash --log "$OUT/daemon.log" >/dev/null 2>&1 &
  DAEMON_PID=$!
  note_own "$DAEMON_PID"
  poll 20 "the daemon to answer" daemon_up
  # "XScreenSaver 6.06"
  DAEMON_VERSION=$(xscreensaver-command -version 2>/dev/null | sed -n 's/^XScreenSaver \([0-9][0-9.]*\).*/\1/p')
}
daemon_stop() {
  [ -n "${DAEMON_PID:-}" ] && { xscreensaver-command -exit >/dev/null 2>&1 || signal_own TERM "$DAEMON_PID"; wait "$DAEMON_PID" || true; }
  DAEMON_PID=""
  rm -f ~/.xscreensaver
}
# ended_with PID: how a hack of the daemon's ended, once the reaper has it ("exit 0", say).
ended_with() { sed -n "s/^$1 [^ ]* //p" "$OUT/reaped.txt" 2>/dev/null | grep .; }

# activate COUNT: the daemon blanks and forks COUNT hacks; sets PIDS.
activate() {
  xscreensaver-command -activate >"$OUT/activate.txt" 2>&1
  poll 20 "$1 hack(s) forked by the daemon ($OUT/daemon.log)" eval '[ "$(hack_pids | wc -l)" -ge '"$1"' ]'
  mapfile -t PIDS < <(hack_pids)
  [ ${#PIDS[@]} = "$1" ] || fail "the daemon forked ${#PIDS[@]} hacks, not $1"
  alive "${PIDS[@]}" || fail "a hack ended at once ($OUT/daemon.log)"
}
# caught_sigterm PID: the process has a handler of its own for SIGTERM (bit 15 of SigCgt in its status).
caught_sigterm() { (( 0x$(sed -n 's/^SigCgt:\t*//p' "/proc/$1/status" 2>/dev/null || echo 0) & 0x4000 )); }
# signal_pending PID: a signal waits to be delivered to it.
signal_pending() { grep -qE '^(SigPnd|ShdPnd):[[:space:]]*0*[1-9a-f]' "/proc/$1/status" 2>/dev/null; }
# gfx_lost_sigterm: the daemon's helper (xscreensaver-gfx 6.06) is in the state where it lost a SIGTERM. It
# takes SIGTERM with a handler that resets itself and leaves the work to its event loop. A SIGTERM that lands
# just before the loop blocks in poll is acted on only when poll next returns, at the loop's next timer or X
# event: seen on two busy cores, the helper with its SIGTERM handler spent, no signal pending, asleep in poll
# with a timeout of 3.3 s, the daemon's log saying it had killed the helper, and the helper never telling its
# hacks, which rightly drew on in a window that was still there. Only in that state does the helper get
# longer (ten seconds) to tell them; the hacks are then judged from its telling them.
gfx_lost_sigterm() {
  local helper
  helper=$(sed -n 's/.*: pid \([0-9]*\): launched xscreensaver-gfx.*/\1/p' "$OUT/daemon.log" | tail -n1)
  [ -n "$helper" ] && running "$helper" && ours "$helper" && ! caught_sigterm "$helper" &&
    ! signal_pending "$helper" && grep -q "pid $helper: killing xscreensaver-gfx" "$OUT/daemon.log" &&
    echo "$helper"
}
# deactivate: every hack gone within two seconds, and within one second of the daemon's telling it. With
# xscreensaver 6.06, whose helper may lose its SIGTERM (gfx_lost_sigterm), the helper found so gets ten.
deactivate() {
  local start
  start=$(date +%s%N)
  xscreensaver-command -deactivate >/dev/null 2>&1
  [ "$DAEMON_VERSION" = 6.06 ] || echo "  NOTE: xscreensaver ${DAEMON_VERSION:-of no version told}, not 6.06:" \
    "no allowance for a lost SIGTERM, the hacks are held to the plain two seconds"
  local answered=$((($(date +%s%N) - start) / 1000000)) told="" now helper late=""
  # When the daemon said it was stopping the hacks, to tell its own time from theirs.
  while ! all_gone "${PIDS[@]}"; do
    now=$((($(date +%s%N) - start) / 1000000))
    [ -z "$told" ] && grep -q "killing pid ${PIDS[0]} " "$OUT/daemon.log" && told=$now
    [ -n "$told" ] && [ $((now - told)) -gt 1000 ] &&
      fail "the hacks ${PIDS[*]} outlived the daemon's SIGTERM by a second (it stopped them at $told ms)"
    if [ -z "$told" ] && [ $now -gt 2000 ] && [ -z "$late" ]; then
      if [ "$DAEMON_VERSION" = 6.06 ] && helper=$(gfx_lost_sigterm); then
        late=$now
        echo "  NOTE: xscreensaver-gfx $helper took its SIGTERM but had not acted on it 2 s after -deactivate"
        tell_processes >"$OUT/late-helper.txt" 2>&1
      else
        fail "the hacks ${PIDS[*]} outlived -deactivate by two seconds (the daemon stopped them at ${told:-?} ms)"
      fi
    fi
    [ -z "$told" ] && [ $now -gt 10000 ] &&
      fail "the daemon's helper never told the hacks ${PIDS[*]} to stop in ten seconds ($OUT/daemon.log)"
    sleep 0.01
  done
  local ended=$((($(date +%s%N) - start) / 1000000)) p statuses=""
  for p in "${PIDS[@]}"; do
    poll 5 "the reaper to tell how the hack $p ended" ended_with "$p"
    [ "$(ended_with "$p")" = "exit 0" ] || fail "the hack $p ended with $(ended_with "$p") ($OUT/daemon.log)"
    statuses+=" $(ended_with "$p")"
  done
  echo "  -deactivate: answered in $answered ms, the daemon stopped the hacks at ${told:-?} ms, they had ended at $ended ms, with$statuses"
}

# case_start SCREEN NAME: the case's own X server, and its own session bus, as a desktop session has: with
# none, the first client that looks for one (GTK's accessibility, SDL's) starts one on the display, which
# outlives the case.
case_start() {
  xvfb_start "$1" "$outroot/$2"
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$OUT/bus-address" 4>"$OUT/bus-pid" ||
    fail "no session bus"
  # The bus forks away from the case: its pid is its own word, noted as soon as it has said it.
  BUS_PID=$(head -n1 "$OUT/bus-pid")
  note_own "$BUS_PID"
  on_exit 'signal_own TERM "$BUS_PID"'
  export DBUS_SESSION_BUS_ADDRESS
  DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$OUT/bus-address")
}

run_case() {
  case $1 in
    daemon)
      case_start 1280x720x24 daemon
      daemon_start
      activate 1
      moving screen 1280x720+0+0
      deactivate
      echo "PASS: the daemon ran the hack on its window: moving coloured stars; -deactivate ended it"
      ;;
    two-monitors)
      case_start 1280x720x24 two-monitors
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
      case_start 1024x768x24 window-id
      coproc HOST { "$preview_host" 400 300; }
      HELPER_PID=$HOST_PID
      note_own "$HELPER_PID"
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
      case_start 1024x768x24 sigterm
      app_start "$hack" --window
      poll 20 "the hack's own window" window_exists Galaxies
      moving window "$(geometry "$(window_id Galaxies)" | awk '{print $3 "x" $4 "+" $1 "+" $2}')"
      local start
      start=$(date +%s%N)
      signal_own TERM "$APP_PID"
      app_wait_exit 1
      [ "$APP_CODE" = 0 ] || fail "SIGTERM ended the hack with $APP_CODE"
      echo "PASS: SIGTERM ended the hack with 0 in $((($(date +%s%N) - start) / 1000000)) ms"
      ;;
    settings)
      case_start 1280x1024x24 settings
      daemon_start
      xscreensaver-settings >"$OUT/settings.log" 2>&1 &
      local settings=$!
      note_own "$settings"
      # The preview is the hack on a window of the settings', named on its command line.
      local pid=""
      preview_pid() {
        local p
        for p in $(pgrep -u "$(id -u)" -x galaxies); do
          ours "$p" && tr '\0' ' ' </proc/"$p"/cmdline | grep -q -- '--root --window-id' && { echo "$p"; return 0; }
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
      signal_own 0 "$settings" || fail "xscreensaver-settings ended before it was told to quit ($OUT/settings.log)"
      point_at "$top"
      xdotool windowactivate --sync "$top" 2>/dev/null || xdotool windowfocus --sync "$top"
      xdotool key --window "$top" ctrl+q
      local start
      start=$(date +%s%N)
      poll 10 "xscreensaver-settings to quit" eval "! signal_own 0 $settings"
      wait "$settings" || true
      all_gone "$pid" || fail "the preview's hack $pid outlived xscreensaver-settings"
      echo "PASS: xscreensaver-settings previewed stars in ${w}x$h and quit in $((($(date +%s%N) - start) / 1000000)) ms, the hack with it"
      daemon_stop
      ;;
    mate)
      case_start 1280x720x24 mate
      # Only our theme, no lock, set on the case's bus.
      gsettings set org.mate.screensaver mode single &&
        gsettings set org.mate.screensaver themes "['screensavers-galaxies']" &&
        gsettings set org.mate.screensaver lock-enabled false || fail "MATE's settings could not be set"
      [ "$(gsettings get org.mate.screensaver themes)" = "['screensavers-galaxies']" ] ||
        fail "MATE's theme did not stay set: $(gsettings get org.mate.screensaver themes)"
      mate-screensaver --no-daemon --debug >"$OUT/mate.log" 2>&1 &
      local mate=$!
      note_own "$mate"
      on_exit "signal_own TERM $mate"
      poll 20 "mate-screensaver to answer ($OUT/mate.log)" mate-screensaver-command --query
      mate-screensaver-command --activate >"$OUT/mate-activate.txt" 2>&1 || fail "--activate failed: $(cat "$OUT/mate-activate.txt")"
      # The hack MATE forked itself (its child), not one of another case's.
      mate_hack() { pgrep -P "$mate" -x galaxies; }
      poll 20 "mate-screensaver to start the hack ($OUT/mate.log)" mate_hack
      local pid window
      pid=$(mate_hack)
      window=$(tr '\0' '\n' <"/proc/$pid/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
      [ -n "$window" ] || fail "MATE started the hack $pid with no XSCREENSAVER_WINDOW"
      poll 20 "MATE's window $window to be mapped" is_map_state "$window" IsViewable
      read -r x y w h <<<"$(geometry "$window")"
      moving mate "${w}x$h+$x+$y"
      mate-screensaver-command --deactivate >>"$OUT/mate-activate.txt" 2>&1 || fail "--deactivate failed"
      poll 2 "the hack $pid to end after --deactivate ($OUT/mate.log)" all_gone "$pid"
      end_own "$mate" || true
      echo "PASS: mate-screensaver ran the hack on its window $window: moving coloured stars; --deactivate ended it"
      ;;
    contract-*)
      # Its window destroyed, SIGTERM, or both, at moments from its start, on a Xvfb of a GL hack's depth.
      case_start 1024x768x24 "$1"
      local status=0
      "$contract" "$hack" "$OUT" "${1#contract-}" 0 5 10 20 40 80 150 300 450 600 >"$OUT/contract.txt" 2>&1 ||
        status=$?
      sed 's/^/  /' "$OUT/contract.txt"
      [ $status = 0 ] || fail "the hack broke a promise ($OUT/contract.txt)"
      echo "PASS: at each moment, the hack ended within a second as it promises"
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
  # Nothing of a case outlives its X server: a process left behind would be found by the next case.
  for _ in $(seq 100); do [ -z "$(saver_processes)" ] && break; sleep 0.05; done
  if [ -n "$(saver_processes)" ]; then
    echo "FAIL: $c left processes behind, 5 s after its X server went:" >&2
    tell_processes | sed 's/^/  | /' >&2
    for p in $(saver_processes); do kill -KILL "$p" 2>/dev/null; done
    failed+=("$c")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "FAILED: ${failed[*]}" >&2; exit 1; }
echo "All ${#cases[@]} screensaver cases passed"
