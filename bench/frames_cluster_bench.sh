#!/usr/bin/env bash
# The join's share of a Slurm job array's time: docs/examples/slurm on the test cluster, at 1920x1080.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    cat <<'EOF'
usage: bench/frames_cluster_bench.sh [--size WxH] [--frames K] [--repeats N]   (as root)
Starts tests/cluster's Slurm cluster (three nodes; two of one core on two cores), runs
docs/examples/slurm/parts.sh as an array of one task a node and join.sh after it, N times (default 3),
and prints each run's array time (submission to the last task's end), the join's own time (the join
command, timed in its job) and the join's share of the array's.
  --size WxH    the render's size (default 1920x1080)
  --frames K    its frames (default 801)
EOF
}

size=1920x1080
frames=801
repeats=3
while [ $# -gt 0 ]; do
    case $1 in
        --size) size=$2; shift 2 ;;
        --frames) frames=$2; shift 2 ;;
        --repeats) repeats=$2; shift 2 ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done
[ "$(id -u)" = 0 ] || { echo "bench/frames_cluster_bench.sh runs Slurm's daemons in namespaces: run it as root" >&2; exit 2; }
tool=$PWD/build/frames/galaxy-frames
[ -x "$tool" ] || { echo "no $tool: build it first (tools/build-main.sh)" >&2; exit 2; }
. tests/cluster/cluster.sh
cores=$(nproc)
if [ "$cores" -ge 3 ]; then nodes=3 cpus=$((cores / 3)); else nodes=2 cpus=1; fi
export PATH=$PWD/build/frames:$PATH SEED=58258 SIZE=$size FRAMES=$frames
recipe=$PWD/docs/examples/slurm
cluster_start "$nodes" "$cpus"
mkdir -p "$share/Data" && cp Data/Star.bmp "$share/Data/"
echo "$nodes nodes of $cpus cores, $size, $frames frames"
# The join, timed inside its job, in milliseconds.
cat >"$share/join-timed.sh" <<EOF
#!/bin/sh
start=\$(date +%s%N)
sh "$recipe/join.sh" "\$1"
status=\$?
echo "join took \$(( (\$(date +%s%N) - start) / 1000000 )) ms"
exit \$status
EOF
ended() { [ -z "$(in_ctl squeue -h -j "$1")" ]; }
for run_index in $(seq "$repeats"); do
    dir=$share/run-$run_index
    mkdir "$dir" && ln -s ../Data "$dir/Data"
    start=$(date +%s%N)
    array=$(in_ctl sbatch --parsable --chdir="$dir" --array="1-$nodes" --cpus-per-task="$cpus" "$recipe/parts.sh")
    join=$(in_ctl sbatch --parsable --chdir="$dir" --dependency="afterok:$array" --output="$dir/join.log" \
        "$share/join-timed.sh" "$nodes")
    until ended "$array"; do sleep 0.05; done
    array_ms=$((($(date +%s%N) - start) / 1000000))
    bounded_wait 300 "the join ended" ended "$join"
    join_ms=$(awk '/^join took/ {print $3}' "$dir/join.log")
    [ -n "$join_ms" ] && [ -f "$dir/galaxies.mp4" ] || { cat "$dir"/*.log >&2; exit 1; }
    awk -v a="$array_ms" -v j="$join_ms" -v r="$run_index" \
        'BEGIN { printf "run %d: array %.2f s, join %.3f s, the join %.2f %% of the array\n", r, a / 1000, j / 1000, 100 * j / a }'
done
