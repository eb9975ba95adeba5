#!/usr/bin/env bash
# galaxy-frames' output beside its drawing: draw-only, PNG files and video at two sizes, each as a ratio to draw-only.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    cat <<'EOF'
usage: bench/frames_bench.sh [--build DIR] [--repeats N] [--seed N] [--threads N] [--keep]
                             [--recording [--no-4k] | --alpha]
Runs galaxy-frames at 640x480 (801 frames) and 1920x1080 (200 frames) in three ways: drawing only,
--out (PNG files) and --video, alternating them N times (default 7), and prints the median time of
each, its frames per second and its ratio to drawing only (1.00: as fast as drawing).
With --recording it runs the recording kinds instead, at 1920x1080 for 801 frames: drawing only in
one process (--jobs 1), .mp4 with --jobs 1, .mp4 with the default jobs, .gif, and .mp4 at 3840x2160
(left out with --no-4k), each as a ratio to the drawing only.
With --alpha it runs the transparent outputs at 1920x1080 for 801 frames, with the default jobs:
drawing only, --out, --out --alpha, an --alpha .mov and an --alpha .webm, each as a ratio to the
drawing only, and --out --alpha as a ratio to --out.
  --build DIR    the build folder holding frames/galaxy-frames (default build)
  --repeats N    runs of each kind at each size (default 7)
  --seed N       the scenario (default 58258: four galaxies of about 1,500 stars)
  --threads N    passed on to galaxy-frames (default: its own choice)
  --keep         keep the output folder, whose name is printed
Limit the CPUs with taskset, for example: taskset -c 0,1 bench/frames_bench.sh
EOF
}

build=build
repeats=7
seed=58258
threads=()
keep=0
recording=0
alpha=0
fourk=1
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift 2 ;;
        --repeats) repeats=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        --threads) threads=(--threads "$2"); shift 2 ;;
        --keep) keep=1; shift ;;
        --recording) recording=1; shift ;;
        --alpha) alpha=1; shift ;;
        --no-4k) fourk=0; shift ;;
        --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done
tool=$build/frames/galaxy-frames
if [ ! -x "$tool" ]; then
    echo "frames_bench: no $tool; build first (cmake --build $build)" >&2
    exit 1
fi
command -v ffmpeg >/dev/null || { echo "frames_bench: the video runs need ffmpeg" >&2; exit 1; }

out=$(mktemp -d "${TMPDIR:-/tmp}/frames-bench-XXXXXX")
[ "$keep" = 1 ] || trap 'rm -rf "$out"' EXIT

# Microseconds that one run of the tool with these arguments takes.
timed_run() {
    local start end
    start=$(date +%s%N)
    "$tool" "$@" >/dev/null
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000 ))"
}

# Seconds that one run of the tool takes, its output removed first so that every run writes afresh.
run_once() {
    local mode=$1 size=$2 frames=$3
    local args=(--seed "$seed" --frames "$frames" --size "$size" "${threads[@]}")
    rm -rf "$out/frames" "$out/video.mp4"
    case "$mode" in
        png) args+=(--out "$out/frames") ;;
        video) args+=(--video "$out/video.mp4") ;;
    esac
    timed_run "${args[@]}"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# --recording: one kind's seconds; the kinds alternate within each repeat.
record_once() {
    local kind=$1
    local args=(--seed "$seed" --frames 801 --size 1920x1080 --quiet "${threads[@]}")
    rm -f "$out/run.mp4" "$out/run.gif"
    case "$kind" in
        draw) args+=(--jobs 1) ;;
        mp4-jobs1) args+=(--jobs 1 --video "$out/run.mp4") ;;
        mp4) args+=(--video "$out/run.mp4") ;;
        gif) args+=(--video "$out/run.gif") ;;
        mp4-4k) args=(--seed "$seed" --frames 801 --size 3840x2160 --quiet "${threads[@]}" --video "$out/run.mp4") ;;
    esac
    timed_run "${args[@]}"
}

# --alpha: one kind's seconds.
alpha_once() {
    local kind=$1
    local args=(--seed "$seed" --frames 801 --size 1920x1080 --quiet "${threads[@]}")
    rm -rf "$out/frames" "$out/run.mov" "$out/run.webm"
    case "$kind" in
        png) args+=(--out "$out/frames") ;;
        png-alpha) args+=(--alpha --out "$out/frames") ;;
        mov-alpha) args+=(--alpha --video "$out/run.mov") ;;
        webm-alpha) args+=(--alpha --video "$out/run.webm") ;;
    esac
    timed_run "${args[@]}"
}

if [ "$recording" = 1 ] || [ "$alpha" = 1 ]; then
    once=record_once
    kinds=(draw mp4-jobs1 mp4 gif)
    [ "$fourk" = 0 ] || kinds+=(mp4-4k)
    if [ "$alpha" = 1 ]; then
        once=alpha_once
        kinds=(draw png png-alpha mov-alpha webm-alpha)
    fi
    echo "$tool, seed $seed, 801 frames, $repeats runs of each, alternating"
    echo "CPUs this may use: $(nproc); load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
    declare -A times=()
    "$once" draw >/dev/null
    for ((i = 0; i < repeats; i++)); do
        for kind in "${kinds[@]}"; do
            times[$kind]+="$("$once" "$kind") "
        done
    done
    draw=$(echo "${times[draw]}" | tr ' ' '\n' | grep . | median)
    printf '%-10s %9s %8s %6s\n' kind "median s" "fps" ratio
    for kind in "${kinds[@]}"; do
        m=$(echo "${times[$kind]}" | tr ' ' '\n' | grep . | median)
        awk -v kind="$kind" -v m="$m" -v d="$draw" 'BEGIN {
            printf "%-10s %9.2f %8.1f %6.2f\n", kind, m / 1e6, 801 / (m / 1e6), d / m }'
    done
    if [ "$alpha" = 1 ]; then
        png=$(echo "${times[png]}" | tr ' ' '\n' | grep . | median)
        pngalpha=$(echo "${times[png-alpha]}" | tr ' ' '\n' | grep . | median)
        awk -v p="$png" -v a="$pngalpha" 'BEGIN { printf "--out --alpha against --out: %.2f\n", p / a }'
    fi
    echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    [ "$keep" = 0 ] || echo "output kept in $out"
    exit 0
fi

echo "$tool, seed $seed, $repeats runs of each"
echo "CPUs this may use: $(nproc); load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %6s  %-6s %9s %8s %6s\n' size frames output "median s" "fps" ratio
for case in 640x480:801 1920x1080:200; do
    size=${case%%:*}
    frames=${case##*:}
    declare -A times=([draw]="" [png]="" [video]="")
    # One warm-up run, then the kinds alternate, so that the machine's ups and downs fall on all three.
    run_once draw "$size" "$frames" >/dev/null
    for ((i = 0; i < repeats; i++)); do
        for mode in draw png video; do
            times[$mode]+="$(run_once "$mode" "$size" "$frames") "
        done
    done
    draw=$(echo "${times[draw]}" | tr ' ' '\n' | grep . | median)
    for mode in draw png video; do
        m=$(echo "${times[$mode]}" | tr ' ' '\n' | grep . | median)
        awk -v size="$size" -v frames="$frames" -v mode="$mode" -v m="$m" -v d="$draw" 'BEGIN {
            printf "%-10s %6d  %-6s %9.2f %8.1f %6.2f\n", size, frames, mode, m / 1e6, frames / (m / 1e6), d / m }'
    done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$keep" = 0 ] || echo "output kept in $out"
