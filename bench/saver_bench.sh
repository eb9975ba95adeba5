#!/usr/bin/env bash
# The screensaver's cost: the hack in a 640 x 480 window of its own on Xvfb, with a fixed number of llvmpipe
# threads, paced at 60 frames a second, beside the program itself drawing as fast as it can in the same
# window. Prints, for each, the CPU time it takes per second of wall time, the frames it shows per second and
# the CPU time per frame.
# Usage: bench/saver_bench.sh [--build DIR] [--threads N] [--seconds S]   (defaults: build, 2, 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build threads=2 seconds=10
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(realpath "$2"); shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "saver_bench.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
hack=$build/saver/galaxies galaxies=$build/app/galaxies counter_lib=$build/bench/libframe_counter.so
for f in "$hack" "$galaxies" "$counter_lib"; do
  [ -e "$f" ] || { echo "saver_bench.sh: no $f; build the targets galaxies_hack, galaxies and frame_counter" >&2; exit 1; }
done
source "$root/tests/platform/xvfb.sh"
xvfb_start 1024x768x24 "$build/saver-bench"
export LP_NUM_THREADS=$threads vblank_mode=0
tick=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
frames() { od -An -tu8 -N8 "$1" | tr -d ' '; }

# measure NAME: after two seconds of warming up, the CPU time and frames of APP_PID over the measured seconds.
measure() {
  local counter=$1 name=$2
  poll 30 "the first frame of $name" eval '[ -s "'"$counter"'" ] && [ "$(frames "'"$counter"'")" -gt 0 ]'
  sleep 2
  local t0 f0 c0 t1 f1 c1
  t0=$(date +%s%N) f0=$(frames "$counter") c0=$(cpu_ticks "$APP_PID")
  sleep "$seconds"
  t1=$(date +%s%N) f1=$(frames "$counter") c1=$(cpu_ticks "$APP_PID")
  awk -v name="$name" -v dt=$(((t1 - t0) / 1000)) -v df=$((f1 - f0)) -v dc=$((c1 - c0)) -v tick="$tick" 'BEGIN {
    wall = dt / 1e6; cpu = dc / tick
    printf "%-44s %6.3f s CPU per second %7.1f frames per second %7.2f ms CPU per frame\n", name, cpu / wall,
      df / wall, (df > 0 ? 1000 * cpu / df : 0) }'
}

echo "llvmpipe with $threads threads, a 640 x 480 window, over $seconds s:"
cd "$OUT"
mkdir -p run/Data && cp "$root/Data/Star.bmp" run/Data/
for delay in 16667 0; do
  counter=$OUT/counter-$delay
  rm -f "$counter"
  app_start env LD_PRELOAD="$counter_lib" GALAXIES_FRAME_COUNTER="$counter" "$hack" --window --delay "$delay"
  measure "$counter" "the hack, --delay $delay"
  signal_own TERM "$APP_PID"
  app_wait_exit 5
done
# The program itself, windowed: the start question answered No.
counter=$OUT/counter-program
rm -f "$counter"
(cd run && exec env LD_PRELOAD="$counter_lib" GALAXIES_FRAME_COUNTER="$counter" "$galaxies") >"$OUT/app.log" 2>&1 &
APP_PID=$!
note_own "$APP_PID"
poll 30 "the start question" box_exists "Start FullScreen?"
point_at "$(box_id "Start FullScreen?")"
xdotool key Escape
measure "$counter" "the program, unpaced"
signal_own TERM "$APP_PID"
app_wait_exit 5 || true
