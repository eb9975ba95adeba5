# What every desktop test needs, whatever the display: waiting, failing with a screenshot, the program's
# process and exit code, its run folder, and what a screenshot shows. Sourced; the display's own file
# (tests/platform/xvfb.sh, or a driver of tests/desktop) defines `shot NAME`, which saves the whole screen
# as OUT/NAME.png and prints its path.

OUT=${OUT:-}
APP_PID=""
APP_CODE=""
# Where the program's exit code is written, when APP_PID is a parent of the program's that reads it (the Wine
# driver's); empty when the code is APP_PID's own status.
APP_CODE_FILE=""
# More to say when a test fails, after the program's output: the log of a compositor, say. FAIL_STEP, a
# command, is run last, before the test ends and stops the display's own programs, to keep and tell more of
# what the failure found (the Wine driver's state of Wine, say; its output goes to stderr).
FAIL_NOTE=""
FAIL_STEP=""
# The processes that a test starts are noted, and signalled only while they are still those processes.
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/own_processes.sh"

# on_exit COMMAND: runs COMMAND when the test ends, before those given earlier (once, however often given).
# The program is stopped first of all, and waited for last, once the display it may be stuck on has gone.
# Each step waits only for what it stopped itself (end_own): a bare `wait` would wait for every child.
EXIT_STEPS=()
on_exit() {
  local step
  for step in "${EXIT_STEPS[@]}"; do [ "$step" = "$1" ] && return; done
  EXIT_STEPS=("$1" "${EXIT_STEPS[@]}")
  trap run_exit_steps EXIT
}
run_exit_steps() {
  signal_own TERM "$APP_PID" || true
  local step
  for step in "${EXIT_STEPS[@]}"; do eval "$step" || true; done
  [ -z "$APP_PID" ] || wait "$APP_PID" 2>/dev/null
}

fail() {
  local path
  path=$(shot failure 2>/dev/null) || path="(no screenshot)"
  echo "FAIL: ${CASE:+$CASE: }$*" >&2
  echo "  screenshot: $path" >&2
  echo "  program output: $OUT/app.log" >&2
  [ -f "$OUT/app.log" ] && tail -n 30 "$OUT/app.log" | sed 's/^/  | /' >&2
  # Whether the display is still the test's own (xvfb.sh's).
  ! declare -F tell_display >/dev/null || tell_display >&2
  [ -n "$FAIL_NOTE" ] && echo "  $FAIL_NOTE" >&2
  # Once: a step that fails ends the test here.
  local step=$FAIL_STEP
  FAIL_STEP=""
  [ -n "$step" ] && eval "$step" >&2
  exit 1
}

# tell_threads PID...: what each process is doing, thread by thread: its state, the kernel call it waits in
# and that call's arguments (a poll's timeout, say), and the process's signals: pending, blocked, ignored and
# caught, which tell a SIGTERM that never came from one that came and was not acted on.
tell_threads() {
  local p t
  for p in "$@"; do
    [ -r "/proc/$p/cmdline" ] || continue
    echo "$p: $(tr '\0' ' ' <"/proc/$p/cmdline")"
    echo "    signals: $(grep -E '^(SigPnd|ShdPnd|SigBlk|SigIgn|SigCgt):' "/proc/$p/status" 2>/dev/null | tr -s '\t\n' '  ')"
    for t in /proc/"$p"/task/*; do
      echo "    thread ${t##*/}: $(sed 's/.*) //' "$t/stat" 2>/dev/null | cut -d' ' -f1) $(cat "$t/wchan" 2>/dev/null)" \
        "(syscall $(cat "$t/syscall" 2>/dev/null))"
    done
  done
}

# poll SECONDS WHAT COMMAND...: waits until COMMAND succeeds, failing with WHAT when it never does.
poll() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$(($(date +%s%N) / 1000000 + seconds * 1000))
  while ! "$@" >/dev/null 2>&1; do
    [ "$(($(date +%s%N) / 1000000))" -ge "$deadline" ] && fail "timed out after ${seconds}s waiting for $what"
    sleep 0.05
  done
}

# app_start COMMAND...: runs the program in APP_DIR (the current folder by default), its output in OUT/app.log
# and its input from APP_INPUT (a pipe, say: opened by the program's process, which waits for a writer).
app_start() {
  (cd "${APP_DIR:-.}" && { [ -z "${APP_INPUT:-}" ] || exec <"$APP_INPUT"; } && exec "$@") >"$OUT/app.log" 2>&1 &
  APP_PID=$!
  note_own "$APP_PID"
}

app_running() { signal_own 0 "$APP_PID"; }
app_stopped() { ! app_running; }

# app_wait_exit SECONDS: waits for the program to end and puts its exit code in APP_CODE.
app_wait_exit() {
  poll "$1" "the program to exit" app_stopped
  wait "$APP_PID"
  APP_CODE=$?
  APP_PID=""
  [ -z "$APP_CODE_FILE" ] || APP_CODE=$(cat "$APP_CODE_FILE" 2>/dev/null) ||
    APP_CODE="unknown (no $APP_CODE_FILE; its parent ended with $APP_CODE)"
}

log_has() { grep -q -E -- "$1" "$OUT/app.log"; }

# place_data FOLDER star|none|empty|fifo|zero STAR-BMP: gives FOLDER that Data/Star.bmp: a copy of STAR-BMP,
# none, an empty file, a pipe with no writer, or a link to the zero device.
place_data() {
  rm -rf "${1:?}/Data"
  mkdir -p "$1"
  [ "$2" = none ] || mkdir "$1/Data"
  case $2 in
    star) cp "$3" "$1/Data/Star.bmp" ;;
    empty) : >"$1/Data/Star.bmp" ;;
    fifo) mkfifo "$1/Data/Star.bmp" ;;
    zero) ln -s /dev/zero "$1/Data/Star.bmp" ;;
  esac
}

# What a screenshot shows, measured by shotstat (SHOTSTAT) in the program's client area: AREA, as
# WIDTHxHEIGHT+X+Y on the screen.
SHOTSTAT=""
AREA=""
# crop_ppm PICTURE WxH+X+Y PPM: that part of a picture, as the 8-bit binary PPM that shotstat reads.
crop_ppm() { convert "$1" -crop "$2" +repage +set comment -depth 8 "ppm:$3"; }

# stats NAME [stars]: a screenshot as OUT/NAME.png, its client area as OUT/NAME.ppm; sets LIT, COLOURS and
# SPREAD. With `stars`, fails unless the area shows stars, as shotstat judges them.
stats() {
  local path line status=0
  path=$(shot "$1") || return 1
  crop_ppm "$path" "$AREA" "$OUT/$1.ppm" || return 1
  line=$("$SHOTSTAT" "${2:-stats}" "$OUT/$1.ppm") || status=$?
  read -r LIT COLOURS SPREAD <<<"$line"
  LAST_SHOT=$path
  return $status
}
stars_shown() { stats stars stars; }
differs_from() { stats moved && [ "$("$SHOTSTAT" diff "$OUT/$1.ppm" "$OUT/moved.ppm")" -ge 200 ]; }
lit_below() { stats zoom && [ "$LIT" -lt "$1" ]; }
lit_above() { stats zoom && [ "$LIT" -gt "$1" ]; }
