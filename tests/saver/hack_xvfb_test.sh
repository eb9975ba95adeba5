#!/usr/bin/env bash
# The hack on a window of a host of the test's own, in an Xvfb of its own: its first frame is held in
# glXSwapBuffers by stalled_swap until the window has gone and five seconds more, and the window is destroyed
# while it is held. The hack must end within a second of the window's end, with 0, before the stall is over.
# Usage: hack_xvfb_test.sh HACK STALLED-SWAP-LIBRARY PREVIEW-HOST OUTDIR
set -u
hack=$1 stalled=$2 preview_host=$3 outroot=$4
source "$(dirname "$0")/../platform/xvfb.sh"

# A hack that does not end: what each of its threads, and the X server's, is doing, and where the hack's are,
# where a debugger is at hand.
tell_hack() {
  tell_threads ${APP_PID:-} "$XVFB_PID"
  [ -n "${APP_PID:-}" ] && command -v gdb >/dev/null &&
    gdb -p "$APP_PID" -batch -nx -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)' | sed 's/^/    /'
}
FAIL_STEP=tell_hack

xvfb_start 1024x768x24 "$outroot/window-gone-in-a-stalled-frame"
coproc HOST { "$preview_host" 400 300; }
HELPER_PID=$HOST_PID
note_own "$HELPER_PID"
read -r window <&"${HOST[0]}" || fail "the host gave no window"
app_start env SDL_OPENGL_LIBRARY="$stalled" "$hack" --window-id "$window"
poll 30 "the hack's first frame to be held in glXSwapBuffers" log_has '^stalled in glXSwapBuffers$'
echo destroy >&"${HOST[1]}"
read -r _ <&"${HOST[0]}" || fail "the host did not destroy its window"
gone=$(date +%s%N)
app_wait_exit 1
took=$((($(date +%s%N) - gone) / 1000000))
log_has '^stall over$' && fail "the hack waited for its main thread, held in a frame, to end"
[ "$APP_CODE" = 0 ] || fail "the hack ended with $APP_CODE, not 0, when its window went"
echo "PASS: its window destroyed while its frame was held in glXSwapBuffers, the hack ended with 0 in $took ms"
