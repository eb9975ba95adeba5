#!/usr/bin/env bash
# Endurance runs of the real program in Xvfb: a long run with its memory sampled, and F1 toggles in a row
# with memory, X resources and GL contexts counted; with --sanitized, the same on an ASan/LSan build.
set -u

usage() {
  cat <<'EOF'
usage: bench/soak.sh [--build DIR] [--frames N] [--toggles N] [--sanitized] [--out DIR]
  --build DIR   the build folder holding app/galaxies and bench/libframe_counter.so (default: build)
  --frames N    frames of the long run, at least 802 (default 50000; 0 skips it)
  --toggles N   F1 toggles in a row (default 200; 0 skips them)
  --sanitized   DIR is a -DGALAXIES_SANITIZE=ON build: errors and leaks are checked at exit, memory is not
  --out DIR     where samples, logs and screenshots go (default: DIR/soak)
EOF
}

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build
frames=50000
toggles=200
sanitized=0
out=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --frames) frames=$2; shift ;;
    --toggles) toggles=$2; shift ;;
    --sanitized) sanitized=1 ;;
    --out) out=$2; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
build=$(cd "$build" && pwd) || exit 2
[ -n "$out" ] || out=$build/soak
galaxies=$build/app/galaxies
counter_lib=$build/bench/libframe_counter.so
xres_count=$build/bench/xres_count
for f in "$galaxies" "$counter_lib" "$xres_count"; do
  [ -e "$f" ] || { echo "soak: $f is missing; build the folder first" >&2; exit 2; }
done
if [ "$frames" -ne 0 ] && [ "$frames" -lt 802 ]; then
  echo "soak: --frames must be 0 or at least 802, to get past the first scenario" >&2
  exit 2
fi
# The shared X test helpers make an atom that a desktop's window manager would have made with xwin;
# it also sends the window's close request, which xdotool cannot.
export XWIN=$build/tests/platform/xwin
[ -x "$XWIN" ] || { echo "soak: $XWIN is missing; build the folder first" >&2; exit 2; }
source "$root/tests/platform/xvfb.sh"

if [ "$sanitized" = 1 ]; then
  # The preloaded counter comes before the sanitizer runtime in the library list, which ASan only warns of.
  # Libraries are kept mapped to the end, so that the suppressions can name where a leak was allocated.
  export ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0
  export GALAXIES_KEEP_LIBRARIES=1
  export LSAN_OPTIONS=suppressions=$here/lsan.supp:print_suppressions=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

# run_stop: the program, then its display (xvfb.sh's xvfb_stop); each waited for.
run_stop() {
  signal_own TERM "$APP_PID"
  xvfb_stop
  [ -z "$APP_PID" ] || wait "$APP_PID" 2>/dev/null
  APP_PID="" XVFB_PID=""
}

now_ns() { date +%s%N; }

COUNTER=""
# The counter file's words: frames shown, the wall-clock time of the first one (ns), live and made GL
# contexts, the C heap's bytes in use and held.
read_counter() {
  local words
  words=$(od -An -tu8 -w48 -N48 "$COUNTER" 2>/dev/null)
  read -r SHOWN FIRST_NS LIVE MADE HEAP_USED HEAP_HELD <<<"${words:-0 0 0 0 0 0}"
  SHOWN=${SHOWN:-0} FIRST_NS=${FIRST_NS:-0} LIVE=${LIVE:-0} MADE=${MADE:-0}
  HEAP_USED=${HEAP_USED:-0} HEAP_HELD=${HEAP_HELD:-0}
}
drawn_past() { read_counter; [ "$SHOWN" -gt "$1" ]; }
rss_kb() { awk '/^VmRSS:/{print $2}' "/proc/$APP_PID/status" 2>/dev/null || echo 0; }
# Resident memory and its anonymous part (the heaps and private mappings, without the libraries' pages).
memory_kb() { awk '/^VmRSS:/{r = $2} /^RssAnon:/{a = $2} END {print r + 0 "\t" a + 0}' "/proc/$APP_PID/status" 2>/dev/null; }

# launch SCREEN NAME: the program in an Xvfb of its own, from a folder holding Data/Star.bmp, its start
# question answered No as soon as it shows; sets STARTUP_MS (launch to first frame) and AFTER_ANSWER_MS.
launch() {
  xvfb_start "$1" "$out/$2"
  mkdir -p "$OUT/run/Data"
  cp "$root/Data/Star.bmp" "$OUT/run/Data/"
  COUNTER=$OUT/counter
  rm -f "$COUNTER"
  local launched answered
  cd "$OUT/run" || fail "no run folder"
  launched=$(now_ns)
  # No waiting for the retrace, so the frame rate is the program's own.
  app_start env LD_PRELOAD="$counter_lib" GALAXIES_FRAME_COUNTER="$COUNTER" vblank_mode=0 "$galaxies"
  cd "$root" || exit 1
  poll 60 "the start question" box_exists "Start FullScreen?"
  point_at "$(box_id "Start FullScreen?")"
  answered=$(now_ns)
  # Escape answers No.
  xdotool key Escape
  xdotool mousemove 1000 700
  poll 60 "the first frame" drawn_past 0
  window_exists Quorlith || fail "frames are shown but no window is titled \"Quorlith\""
  STARTUP_MS=$(((FIRST_NS - launched) / 1000000))
  AFTER_ANSWER_MS=$(((FIRST_NS - answered) / 1000000))
  echo "start-up: ${STARTUP_MS} ms from launch to the first frame shown, ${AFTER_ANSWER_MS} ms after the answer"
}

# quit escape|close: Escape held until the program has gone, when it exits with Escape's wParam, 27;
# or the window's close request, when it exits with 0.
quit() {
  local expected=27
  if [ "$1" = close ]; then
    expected=0
    "$XWIN" close "$(current_window)" || fail "could not send the close request"
    app_wait_exit 120
  else
    xdotool keydown Escape
    app_wait_exit 120
    xdotool keyup Escape
  fi
  # A sanitizer report also changes the exit code; it is the better message.
  if [ "$sanitized" = 1 ] && grep -q -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$OUT/app.log"; then
    fail "the sanitizers reported an error or a leak"
  fi
  [ "$APP_CODE" = "$expected" ] || fail "the program exited with $APP_CODE after the $1, not $expected"
  if [ "$sanitized" = 1 ]; then
    echo "sanitizers: no error and no leak of the program's own reported; leaks suppressed inside the libraries:"
    sed -n '/^Suppressions used:/,/^$/p' "$OUT/app.log" | sed 's/^/  /'
  fi
}

# Lit pixels of the program's 640x480 area on the screen.
lit_pixels() {
  xwd -root -silent | convert xwd:- -crop 640x480+0+0 +repage -colorspace gray -threshold 0 \
    -format '%[fx:int(mean*w*h+0.5)]' info:
}

# long_run: frames sampled once a second, memory flat after the first scenario.
long_run() {
  launch 1024x768x16 run
  local samples=$OUT/samples.tsv start deadline
  echo -e "seconds\tframes\trss_kb\tanon_kb\tgl_contexts\theap_used_kb\theap_held_kb" >"$samples"
  start=$(now_ns)
  # Generous: even ten frames a second get there.
  deadline=$((start + (frames / 10 + 120) * 1000000000))
  while :; do
    app_running || fail "the program ended during the long run"
    read_counter
    local t
    t=$(now_ns)
    echo -e "$(((t - start) / 1000000))\t$SHOWN\t$(memory_kb)\t$LIVE\t$((HEAP_USED / 1024))\t$((HEAP_HELD / 1024))" >>"$samples"
    [ "$SHOWN" -ge "$frames" ] && break
    [ "$t" -ge "$deadline" ] && fail "only $SHOWN of $frames frames in $(((t - start) / 1000000000)) s"
    sleep 1
  done
  local lit
  lit=$(lit_pixels)
  [ "$lit" -ge 100 ] || fail "only $lit lit pixels after $SHOWN frames"
  quit escape
  # After the first scenario (801 frames) memory must not grow. The C heap's bytes in use are the
  # direct measure, read just after a swap while the GL driver's threads may still hold a frame's
  # buffers: so a sample lies either at the floor between frames or up to about 2.5 MiB above it, and
  # the two kinds come in runs, so that even a median may jump between them. A leak raises the floor:
  # the lowest sample of the run's second half may lie at most 1 MiB above the lowest of its first
  # half. The resident set and its anonymous part get to their level later, as the heap's arenas keep
  # memory that the GL driver's threads freed, and single samples swing as the driver maps and unmaps
  # a buffer of 1 MiB and a page: in a run of 20,000 frames or more, their highest sample of the
  # second half may lie at most 1 MiB above the highest of the first; shorter runs only show them.
  awk -F'\t' -v sanitized="$sanitized" '
    function median(column, first, last,   i, j, v, count, sorted) {
      count = 0
      for (i = first; i <= last; i++) sorted[++count] = value[i, column]
      for (i = 2; i <= count; i++) { v = sorted[i]; for (j = i - 1; j >= 1 && sorted[j] > v; j--) sorted[j + 1] = sorted[j]; sorted[j + 1] = v }
      return count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
    }
    function peak(column, first, last,   i, hi) {
      hi = value[first, column]
      for (i = first + 1; i <= last; i++) hi = value[i, column] > hi ? value[i, column] : hi
      return hi
    }
    function low(column, first, last,   i, lo) {
      lo = value[first, column]
      for (i = first + 1; i <= last; i++) lo = value[i, column] < lo ? value[i, column] : lo
      return lo
    }
    function show(name, column) {
      printf "memory: %s %d KiB at the first sample; after the first scenario, first half %d..%d KiB (median %d), second half %d..%d KiB (median %d), last %d KiB\n",
        name, first[column], low(column, 1, half), peak(column, 1, half), median(column, 1, half),
        low(column, half + 1, n), peak(column, half + 1, n), median(column, half + 1, n), value[n, column]
    }
    NR == 1 { next }
    NR == 2 { for (c = 1; c <= NF; c++) first[c] = $c }
    $2 >= 802 { n++; for (c = 1; c <= NF; c++) value[n, c] = $c }
    END {
      if (n < 4 && !sanitized) { print "FAIL: too few samples after the first scenario"; exit 1 }
      half = int(n / 2)
      fps = value[n, 1] > value[1, 1] ? (value[n, 2] - value[1, 2]) * 1000 / (value[n, 1] - value[1, 1]) : 0
      printf "long run: %d frames (%.1f scenarios) at %.0f frames per second\n", value[n, 2], value[n, 2] / 801, fps
      show("resident", 3); show("anonymous", 4); show("C heap in use", 6)
      if (sanitized) { print "memory: not judged in a sanitizer build (its allocator holds freed memory back)"; exit 0 }
      bad = 0
      if (low(6, half + 1, n) - low(6, 1, half) > 1024) { print "FAIL: the C heap in use grew by more than 1 MiB"; bad = 1 }
      long_enough = value[n, 2] >= 20000
      if (long_enough && peak(3, half + 1, n) - peak(3, 1, half) > 1024) { print "FAIL: the resident set grew by more than 1 MiB"; bad = 1 }
      if (long_enough && peak(4, half + 1, n) - peak(4, 1, half) > 1024) { print "FAIL: the anonymous resident memory grew by more than 1 MiB"; bad = 1 }
      if (!bad) print long_enough ? "memory: flat after the first scenario (within 1 MiB)" : "memory: the C heap in use flat after the first scenario (within 1 MiB); the resident set is judged from 20,000 frames on"
      exit bad
    }' "$samples" || fail "memory not flat, see $samples"
  echo "samples: $samples"
  run_stop
}

# The X resources of the program's client: "windows GCs pixmaps GLX-contexts colormaps others".
x_resources() { "$xres_count" "$(current_window)" 2>/dev/null || echo "? ? ? ? ? ?"; }
screen_windows() { xwininfo -root -tree | grep -c -E '^ +0x'; }

current_window() { xdotool search --name '^(Quorlith|OrvendelWIN)$' 2>/dev/null | sort -u; }
# One window is up, it is a new one, and its GL context is the only one.
reopened() {
  local ids
  ids=$(current_window)
  [ "$(echo "$ids" | grep -c .)" = 1 ] && [ "$ids" != "$1" ] && [ "$(xdotool getwindowname "$ids")" = OrvendelWIN ] &&
    { read_counter; [ "$LIVE" = 1 ]; }
}

# toggles: F1 pressed again each time the new window is up and drawing; memory and X resources recorded.
toggle_run() {
  # A display that offers 640x480, so the fullscreen half of each pair is a real mode switch.
  launch 640x480x16 toggles
  local table=$OUT/toggles.tsv start
  echo -e "toggle\tmode\tms\trss_kb\tgl_contexts\tcontexts_made\tscreen_windows\tx_windows\tx_gcs\tx_pixmaps\tx_glx_contexts\tx_colormaps\tx_other\tlit\theap_kb" >"$table"
  echo -e "0\twindow\t0\t$(rss_kb)\t$LIVE\t$MADE\t$(screen_windows)\t$(x_resources | tr ' ' '\t')\t$(lit_pixels)\t$((HEAP_USED / 1024))" >>"$table"
  start=$(now_ns)
  for i in $(seq 1 "$toggles"); do
    local old began mode lit="-"
    old=$(current_window)
    began=$(now_ns)
    # Held past one pass of the loop, short of the keyboard's repeat.
    xdotool keydown F1 sleep 0.1 keyup F1
    poll 60 "window $i to open" reopened "$old"
    read_counter
    poll 60 "window $i to draw" drawn_past $((SHOWN + 5))
    [ $((i % 2)) = 1 ] && mode=fullscreen || mode=window
    if [ $((i % 10)) = 0 ] || [ "$i" = 1 ] || [ "$i" = "$toggles" ]; then
      lit=$(lit_pixels)
      [ "$lit" -ge 30 ] || fail "window $i ($mode) shows only $lit lit pixels"
    fi
    echo -e "$i\t$mode\t$((($(now_ns) - began) / 1000000))\t$(rss_kb)\t$LIVE\t$MADE\t$(screen_windows)\t$(x_resources | tr ' ' '\t')\t$lit\t$((HEAP_USED / 1024))" >>"$table"
  done
  local total_ms=$((($(now_ns) - start) / 1000000))
  # Not Escape: the release of the last F1 can reach the new window late, in the same batch of
  # messages as Escape's, and the exit code is the wParam of the last one.
  quit close
  # From the second toggle on, rows of the same mode must show the same X resources (the first
  # fullscreen window leaves SDL's blank cursor behind, once), and one GL context. Memory may not grow
  # once the driver has warmed up: the lowest resident set of the last ten rows against the lowest of
  # ten rows from the tenth toggle on (fewer in a short run). Single readings jump up and down by a
  # megabyte or more as the driver's and SDL's buffers come and go, with no trend over hundreds of
  # toggles; what a leak raises is the floor under them, so the floors may differ by 2 MiB at most.
  # Colormaps are only reported: SDL's X11 backend frees none of the ones it makes for each window.
  awk -F'\t' -v n="$toggles" -v ms="$total_ms" -v sanitized="$sanitized" '
    function lowest(first, last,   i, low) {
      low = rss[first]
      for (i = first + 1; i <= last; i++) if (rss[i] < low) low = rss[i]
      return low
    }
    NR == 1 { next }
    { row = $1; rss[row] = $4; x[row] = $7 " " $8 " " $9 " " $10 " " $11 " " $13; maps[row] = $12; made = $6
      if ($5 != 1 || $11 != 1) { printf "FAIL: %d GL contexts live (%d on the server) after toggle %d\n", $5, $11, row; bad = 1 } }
    END {
      base = n >= 20 ? 10 : int(n / 2); k = int((n - base + 1) / 2); if (k > 10) k = 10; if (k < 1) k = 1
      early = lowest(base, base + k - 1); late = lowest(n - k + 1, n)
      for (r = 4; r <= n; r++) if (x[r] != x[r - 2]) { printf "FAIL: X resources after toggle %d are %s, after toggle %d %s\n", r, x[r], r - 2, x[r - 2]; bad = 1 }
      printf "toggles: %d in %.1f s (%.0f ms each), %d GL contexts made, 1 live after each (in the program and on the X server)\n", n, ms / 1000, ms / (n ? n : 1), made
      printf "X resources at the start, after toggle 2 and after the last (screen windows; the client'"'"'s windows, GCs, pixmaps, GLX contexts, others): %s; %s; %s\n", x[0], x[n < 2 ? n : 2], x[n]
      if (maps[n] != maps[0]) printf "note: the client'"'"'s X colormaps went from %d to %d (%.1f per toggle), inside SDL, which frees none of those it makes for its windows\n", maps[0], maps[n], (maps[n] - maps[0]) / n
      printf "memory: resident %d KiB at the start, %d KiB after toggle 1, %d KiB after the last; lowest of toggles %d-%d %d KiB, of toggles %d-%d %d KiB\n", rss[0], rss[1], rss[n], base, base + k - 1, early, n - k + 1, n, late
      if (sanitized) print "memory: not judged in a sanitizer build"
      else if (n >= 2 && late - early > 2048) { printf "FAIL: the lowest resident set grew by %d KiB over the toggles\n", late - early; bad = 1 }
      exit bad
    }' "$table" || fail "the toggles left something behind, see $table"
  echo "toggle table: $table"
  run_stop
}

[ "$frames" -gt 0 ] && long_run
[ "$toggles" -gt 0 ] && toggle_run
echo "PASS: soak (output in $out)"
