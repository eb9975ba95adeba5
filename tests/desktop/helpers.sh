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
# More to say when a test fails, after the program's output: the log of a compositor, say.
FAIL_NOTE=""
# A command that keeps what a failure leaves of the display's own programs, run by fail() before the test
# ends and stops them: the Wine driver's state of Wine, say.
FAIL_EVIDENCE=""

# on_exit COMMAND: runs COMMAND when the test ends, before those given earlier (once, however often given).
# The program is stopped first of all.
EXIT_STEPS=()
on_exit() {
  local step
  for step in "${EXIT_STEPS[@]}"; do [ "$step" = "$1" ] && return; done
  EXIT_STEPS=("$1" "${EXIT_STEPS[@]}")
  trap run_exit_steps EXIT
}
run_exit_steps() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  local step
  for step in "${EXIT_STEPS[@]}"; do eval "$step" || true; done
  wait 2>/dev/null
}

fail() {
  local path
  path=$(shot failure 2>/dev/null) || path="(no screenshot)"
  echo "FAIL: ${CASE:+$CASE: }$*" >&2
  echo "  screenshot: $path" >&2
  echo "  program output: $OUT/app.log" >&2
  [ -f "$OUT/app.log" ] && tail -n 30 "$OUT/app.log" | sed 's/^/  | /' >&2
  [ -n "$FAIL_NOTE" ] && echo "  $FAIL_NOTE" >&2
  [ -n "$FAIL_EVIDENCE" ] && $FAIL_EVIDENCE >&2
  exit 1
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
}

app_running() { kill -0 "$APP_PID" 2>/dev/null; }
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
spread_below() { stats zoom && [ "$SPREAD" -lt "$1" ]; }
spread_above() { stats zoom && [ "$SPREAD" -gt "$1" ]; }
