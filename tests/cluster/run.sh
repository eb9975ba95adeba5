#!/usr/bin/env bash
# galaxy-frames on a real Slurm cluster of this machine: the documented job array and its join, parts
# without --resume, more parts than chunks, a task that fails, a node lost mid-task; each joined video
# against a one-machine render.
# Usage: tests/cluster/run.sh [CASE...]   (apart array many fails lost, all by default; needs build/ and root)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(apart array many fails lost)
tool=$root/build/frames/galaxy-frames
recipe=$root/docs/examples/slurm
[ -x "$tool" ] || { echo "no $tool: build it first (tools/build-main.sh)" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "tests/cluster/run.sh makes namespaces and runs Slurm's daemons: run it as root" >&2; exit 2; }
. tests/cluster/cluster.sh

# Nodes: three of up to four cores where there are the cores, two of one core on two.
cores=$(nproc)
if [ "$cores" -ge 3 ]; then
  nodes=3 cpus=$((cores / 3 > 4 ? 4 : cores / 3))
else
  nodes=2 cpus=1
fi
# A small render of the default 801 frames: 7 chunks of 120.
export SEED=58258 SIZE=320x240 FRAMES=801
export PATH=$root/build/frames:$PATH
# Bounds on a hung cluster only: each case takes seconds.
job_bound=240

start=$SECONDS
cluster_start "$nodes" "$cpus"
echo "cluster: $nodes nodes of $cpus core(s) each, up in $((SECONDS - start)) s"
mkdir -p "$share/Data"
cp Data/Star.bmp "$share/Data/"
framemd5() {
  ffmpeg -nostdin -v error -i "$1" -f framemd5 - | grep -v '^#'
}
mkdir "$share/one"
(cd "$share" && galaxy-frames --seed "$SEED" --size "$SIZE" --frames "$FRAMES" --video one/one.mp4 --quiet)
framemd5 "$share/one/one.mp4" >"$run/one.framemd5"

failures=0
fail() {
  echo "FAIL: $case: $*" >&2
  failures=$((failures + 1))
}

# new_case NAME: a folder of the shared storage for the case's parts, with the star picture.
new_case() {
  dir=$share/$1
  mkdir "$dir"
  ln -s ../Data "$dir/Data"
}

# submit_parts N CPUS [SBATCH-OPTION...]: the array of parts.sh, N tasks of CPUS cores; prints its job id.
submit_parts() {
  local n=$1 c=$2
  shift 2
  in_ctl sbatch --parsable --chdir="$dir" --array="1-$n" --cpus-per-task="$c" "$@" "$recipe/parts.sh"
}

# submit_join ARRAY N: join.sh after the array.
submit_join() {
  in_ctl sbatch --parsable --chdir="$dir" --dependency="afterok:$1" "$recipe/join.sh" "$2"
}

no_job_left() {
  [ -z "$(in_ctl squeue -h -j "$1")" ]
}

# wait_jobs JOB...: waits until the jobs (an array's every task) have ended.
wait_jobs() {
  local job
  for job in "$@"; do
    bounded_wait "$job_bound" "job $job ended" no_job_left "$job" || { show_logs; return 1; }
  done
}

# states JOB: "TASK STATE EXITCODE" for the job or each task of the array.
states() {
  in_ctl scontrol show job -o "$1" | sed -E 's/.*ArrayTaskId=([0-9]+).*/\1 &/; s/^JobId=.*/- &/' |
    sed -E 's/^([-0-9]+) .*JobState=([A-Z_]+) .* ExitCode=([0-9:]+).*/\1 \2 \3/'
}

# all_completed JOB...: every job, and every task of each array, ended COMPLETED.
all_completed() {
  local job
  for job in "$@"; do
    if states "$job" | grep -qv ' COMPLETED '; then
      fail "job $job: $(states "$job" | grep -v ' COMPLETED ' | tr '\n' ';')"
    fi
  done
}

show_logs() {
  local log
  for log in "$dir"/*.log "$dir"-logs/*.log; do
    [ -f "$log" ] || continue
    echo "--- ${log#"$share"/}:" >&2
    tail -n 15 "$log" >&2
  done
}

# no_hidden_files: nothing of an unfinished render is left in the case's folder.
no_hidden_files() {
  local left
  left=$(cd "$dir" && find . -mindepth 1 \( -name '.*' -o -name '*.parts' \) -print)
  [ -z "$left" ] || fail "left in the shared folder: $(echo $left)"
}

same_as_one_machine() {
  if [ ! -f "$dir/galaxies.mp4" ]; then
    fail "no galaxies.mp4"
  elif ! framemd5 "$dir/galaxies.mp4" | cmp -s - "$run/one.framemd5"; then
    fail "galaxies.mp4 decodes to other frames than the one-machine render"
  fi
}

# The recipe as it stands, one task per node: the parts run side by side on every node.
case_array() {
  new_case array
  local array join hosts
  array=$(submit_parts "$nodes" "$cpus")
  join=$(submit_join "$array" "$nodes")
  wait_jobs "$array" "$join" || return 0
  all_completed "$array" "$join"
  same_as_one_machine
  no_hidden_files
  hosts=$(cat "$dir"/part-*.log | awk '/^part [0-9]+ of [0-9]+ on / {print $NF}' | sort -u | wc -l)
  [ "$hosts" -ge 2 ] || fail "the parts ran on $hosts node(s), not on two or more"
}

# Parts without --resume, side by side on nodes whose processes have alike ids, each with its hidden work
# files in the one shared folder.
case_apart() {
  new_case apart
  local array join hosts
  array=$(in_ctl sbatch --parsable --chdir="$dir" --array="1-$nodes" --cpus-per-task="$cpus" \
    --output="$dir/part-%a.log" --wrap 'echo "part $SLURM_ARRAY_TASK_ID on $(hostname), process $$"
      exec galaxy-frames --seed "$SEED" --size "$SIZE" --frames "$FRAMES" --video "part-$SLURM_ARRAY_TASK_ID.mp4" \
      --part "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT"')
  join=$(submit_join "$array" "$nodes")
  wait_jobs "$array" "$join" || return 0
  all_completed "$array" "$join"
  same_as_one_machine
  no_hidden_files
  echo "apart: $(grep -h '^part ' "$dir"/part-*.log | tr '\n' ';')"
}

# A job array larger than the render: 8 parts of 7 chunks.
case_many() {
  new_case many
  local array join
  array=$(submit_parts 8 1)
  join=$(submit_join "$array" 8)
  wait_jobs "$array" "$join" || return 0
  all_completed "$array" "$join"
  same_as_one_machine
  no_hidden_files
}

# A task's output folder is read-only on its node: the array says so, the join is cancelled, and no
# video is left half-written.
case_fails() {
  new_case fails
  local logs=$share/fails-logs array join state task
  mkdir "$logs"
  in_node "$nodes" sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1"' sh "$dir"
  array=$(submit_parts "$nodes" "$cpus" --output="$logs/part-%a.log")
  join=$(submit_join "$array" "$nodes")
  wait_jobs "$array" "$join" || return 0
  in_node "$nodes" umount "$dir"
  state=$(states "$array" | awk '$2 != "COMPLETED"')
  [ "$(wc -l <<<"$state")" = 1 ] && [[ $state == *" FAILED 1:0" ]] ||
    fail "the array's tasks that did not complete: '$state', not one FAILED with status 1"
  task=${state%% *}
  grep -q "^galaxy-frames: .*part-$task.mp4.*Read-only file system" "$logs/part-$task.log" 2>/dev/null ||
    fail "part $task did not say why it failed: $(tr '\n' ';' <"$logs/part-$task.log")"
  state=$(states "$join")
  [[ $state == "- CANCELLED "* ]] || fail "the join: '$state', not CANCELLED"
  [ ! -e "$dir/galaxies.mp4" ] || fail "galaxies.mp4 was made"
  no_hidden_files
}

# chunk_recorded JOB: part 1 has recorded a finished chunk, or its task has ended.
chunk_recorded() {
  grep -q '^chunk ' "$dir/part-1.mp4.parts/record" 2>/dev/null || no_job_left "$1"
}

# A node lost once its task has finished a chunk: the task starts again on another node and reuses the
# chunk. Two parts of one core each, so that part 1 has chunks left when one is done.
case_lost() {
  new_case lost
  local array join node log
  array=$(submit_parts 2 1)
  join=$(submit_join "$array" 2)
  bounded_wait "$job_bound" "a chunk of part 1 finished" chunk_recorded "${array}_1" || { show_logs; return 0; }
  node=$(in_ctl squeue -h -j "${array}_1" -o %N)
  [ -n "$node" ] || { fail "part 1 ended before it could be stopped"; return 0; }
  echo "lost: part 1 has finished a chunk on $node; its every process is killed"
  node_kill "${node#n}"
  wait_jobs "$array" "$join" || return 0
  all_completed "$array" "$join"
  same_as_one_machine
  no_hidden_files
  log=$(cat "$dir/part-1.log")
  [ "$(awk '/^part 1 of / {print $NF}' <<<"$log" | sort -u | wc -l)" = 2 ] ||
    fail "part 1 did not run on two nodes: $(tr '\n' ';' <<<"$log")"
  grep -q 'resuming with [1-9][0-9]* of [0-9]* chunks* done' <<<"$log" ||
    fail "part 1 did not say it reused a chunk: $(tr '\n' ';' <<<"$log")"
  echo "lost: part 1's log: $(tr '\n' ';' <<<"$log")"
}

for case in "${cases[@]}"; do
  declare -F "case_$case" >/dev/null || { echo "no case '$case'" >&2; exit 2; }
  before=$failures started=$SECONDS
  "case_$case"
  if [ "$failures" = "$before" ]; then
    echo "ok: $case in $((SECONDS - started)) s"
  else
    show_logs
  fi
done
[ "$failures" = 0 ] || { echo "tests/cluster/run.sh: $failures failure(s)" >&2; exit 1; }
echo "tests/cluster/run.sh: every case passed in $((SECONDS - start)) s"
