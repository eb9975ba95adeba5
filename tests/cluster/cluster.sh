# A Slurm cluster on this machine, for the tests to source: munged, slurmctld and slurmd nodes, each node in
# network, UTS, PID and mount namespaces of its own, on a bridge that leads nowhere else.
# cluster_start NODES CPUS  starts it under a fresh folder ($run) and waits for every node to be idle;
# cluster_stop  stops everything it started, by pid, and removes its namespaces and folder (an EXIT trap runs
# it). The shared storage is $share: every node sees the same filesystem. Run as root.

run="" share="" ctl_ns="" node_names=() node_ns=() node_init=() daemon_pids=() cluster_keep=${GALAXIES_CLUSTER_KEEP:-0}
# Its daemons are signalled only while each pid is still the process started (note_own, signal_own).
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/own_processes.sh"
# The controller's host name, and the addresses: a /24 of the test's own, on a bridge in the controller's
# network namespace with no other link, so nothing leaves it.
ctl_host=ctl ctl_addr=10.55.0.1

# bounded_wait SECONDS WHAT COMMAND...: runs COMMAND every half second until it succeeds; after SECONDS it
# says what it waited for, shows the logs' tails and fails.
bounded_wait() {
  local bound=$1 what=$2 start=$SECONDS
  shift 2
  until "$@"; do
    if [ $((SECONDS - start)) -ge "$bound" ]; then
      echo "FAIL: not $what after $bound s" >&2
      cluster_tails
      return 1
    fi
    sleep 0.5
  done
}

# cluster_tails: the end of every log of the cluster, and the nodes' states, for a failure's report.
cluster_tails() {
  local log
  for log in "$run"/log/*; do
    [ -s "$log" ] || continue
    # A daemon's standard error repeats its log, unless it ended before it could write one.
    [[ $log == *.stderr && -s ${log%.stderr}.log ]] && continue
    echo "--- ${log##*/}:" >&2
    tail -n 25 "$log" >&2
  done
  [ -n "$ctl_ns" ] && in_ctl sinfo -N -o '%N %T %E' >&2 2>/dev/null || true
}

# in_ctl COMMAND...: a Slurm client command, run where the controller's address is reachable.
in_ctl() {
  nsenter --net="/run/netns/$ctl_ns" env SLURM_CONF="$run/slurm.conf" "$@"
}

# cluster_start NODES CPUS: NODES nodes n1..nNODES of CPUS cores each, each node's slurmd pinned to its own
# CPUS of the cores this process may use.
cluster_start() {
  local nodes=$1 cpus=$2 i id mask
  # Unix sockets under the folder (munged's, slurmd's per job step) take at most 107 bytes.
  run=$(mktemp -d "${TMPDIR:-/tmp}/gc.XXXXXX")
  if [ ${#run} -gt 40 ]; then
    echo "FAIL: the run folder $run is too long for its Unix sockets; set TMPDIR to a shorter folder" >&2
    rm -rf "$run"
    return 1
  fi
  trap cluster_stop EXIT
  # Namespace names are the machine's, so they carry the folder's unique part.
  id=gc-${run##*.}
  share=$run/share
  mkdir -p "$run"/{log,ctl,mkey,munge,share} && chmod 0755 "$run" "$run/munge"
  mapfile -t allowed < <(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')
  if [ ${#allowed[@]} -lt $((nodes * cpus)) ]; then
    echo "FAIL: $nodes nodes of $cpus cores need $((nodes * cpus)) cores; this process has ${#allowed[@]}" >&2
    return 1
  fi

  # munged with a key of this run's own, its socket where every namespace finds it.
  dd if=/dev/urandom of="$run/mkey/key" bs=1024 count=1 status=none && chmod 0400 "$run/mkey/key"
  munged --foreground --socket="$run/munge/sock" --key-file="$run/mkey/key" --log-file="$run/log/munged.log" \
    --pid-file="$run/munge/pid" --seed-file="$run/mkey/seed" 2>>"$run/log/munged.stderr" &
  daemon_pids+=($!) && note_own $!
  bounded_wait 20 "munged's socket" test -S "$run/munge/sock" || return 1

  ctl_ns=$id-ctl
  ip netns add "$ctl_ns"
  ip -n "$ctl_ns" link set lo up
  ip -n "$ctl_ns" link add br0 type bridge
  ip -n "$ctl_ns" addr add "$ctl_addr/24" dev br0
  ip -n "$ctl_ns" link set br0 up
  {
    echo "ClusterName=gc"
    echo "SlurmctldHost=$ctl_host($ctl_addr)"
    echo "SlurmUser=root"
    echo "AuthType=auth/munge"
    echo "CredType=cred/munge"
    echo "AuthInfo=socket=$run/munge/sock,cred_expire=5"
    echo "StateSaveLocation=$run/ctl"
    echo "SlurmdSpoolDir=$run/%n"
    echo "SlurmctldPidFile=$run/ctl/pid"
    echo "SlurmdPidFile=$run/%n/pid"
    echo "SlurmctldLogFile=$run/log/slurmctld.log"
    echo "SlurmdLogFile=$run/log/%n.log"
    echo "PlugStackConfig=$run/plugstack.conf"
    echo "ProctrackType=proctrack/linuxproc"
    echo "TaskPlugin=task/none"
    echo "JobAcctGatherType=jobacct_gather/none"
    echo "AccountingStorageType=accounting_storage/none"
    echo "MpiDefault=none"
    echo "SelectType=select/cons_tres"
    echo "SelectTypeParameters=CR_Core"
    echo "ReturnToService=2"
    # A lost node is DOWN within seconds, and its task requeued soon after.
    echo "SlurmdTimeout=3"
    echo "MessageTimeout=2"
    echo "SchedulerParameters=bf_interval=1"
    # A join whose array failed is cancelled rather than left pending.
    echo "DependencyParameters=kill_invalid_depend"
    # slurmd -C reports the whole machine: each node is the cores written here.
    echo "SlurmdParameters=config_overrides"
    # Finished jobs stay known for the checks after them.
    echo "MinJobAge=3600"
    for i in $(seq "$nodes"); do
      echo "NodeName=n$i NodeAddr=10.55.0.$((10 + i)) CPUs=$cpus State=UNKNOWN"
    done
    echo "PartitionName=all Nodes=ALL Default=YES MaxTime=INFINITE State=UP"
  } >"$run/slurm.conf"
  : >"$run/plugstack.conf"

  # slurmctld starts only under the host name its line gives.
  nsenter --net="/run/netns/$ctl_ns" unshare --uts \
    sh -c 'hostname "$1" && exec slurmctld -D -f "$2"' sh "$ctl_host" "$run/slurm.conf" \
    2>>"$run/log/slurmctld.stderr" &
  daemon_pids+=($!) && note_own $!

  for i in $(seq "$nodes"); do
    node_names+=("n$i")
    node_ns+=("$id-n$i")
    ip netns add "$id-n$i"
    ip -n "$ctl_ns" link add "v$i" type veth peer name eth0 netns "$id-n$i"
    ip -n "$ctl_ns" link set "v$i" master br0 up
    ip -n "$id-n$i" link set lo up
    ip -n "$id-n$i" addr add "10.55.0.$((10 + i))/24" dev eth0
    ip -n "$id-n$i" link set eth0 up
    mkdir -p "$run/n$i"
    mask=$(printf '%s,' "${allowed[@]:$(((i - 1) * cpus)):$cpus}")
    # The node's first process is a shell that reaps what slurmd leaves to it; killing it ends the node.
    taskset -c "${mask%,}" nsenter --net="/run/netns/$id-n$i" unshare --uts --pid --fork --mount-proc \
      bash -c 'hostname "$1" && slurmd -D -N "$1" -f "$2" & wait' bash "n$i" "$run/slurm.conf" \
      2>>"$run/log/n$i.stderr" &
    daemon_pids+=($!) && note_own $!
  done
  for i in $(seq "$nodes"); do
    bounded_wait 30 "the init of node n$i" node_init_known "$i" || return 1
  done
  bounded_wait 90 "every node idle" all_idle || return 1
}

# node_init_known I: finds the host's pid of node I's first process (unshare's child).
node_init_known() {
  local unshare_pid=${daemon_pids[$((${#daemon_pids[@]} - ${#node_names[@]} + $1 - 1))]} child
  child=$(cat "/proc/$unshare_pid/task/$unshare_pid/children" 2>/dev/null) || return 1
  [ -n "$child" ] || return 1
  node_init[$(($1 - 1))]=${child%% *}
  note_own "${child%% *}"
}

all_idle() {
  local states
  states=$(in_ctl sinfo -h -N -o '%T' 2>/dev/null) || return 1
  [ -n "$states" ] && ! grep -qv '^idle$' <<<"$states"
}

# node_kill I: a power loss: every process of node I at once.
node_kill() {
  signal_own KILL "${node_init[$(($1 - 1))]}"
}

# in_node I COMMAND...: runs COMMAND in node I's namespaces (its mounts, network and processes).
in_node() {
  local i=$1
  shift
  nsenter --target "${node_init[$((i - 1))]}" --mount --net --uts --pid "$@"
}

cluster_stop() {
  local status=$? pid ns
  trap - EXIT
  # A node's first process takes no signal but SIGKILL from outside, and its end ends the node.
  for pid in "${node_init[@]}"; do signal_own KILL "$pid" || true; done
  for pid in "${daemon_pids[@]}"; do signal_own TERM "$pid" || true; done
  for pid in "${daemon_pids[@]}"; do
    for _ in $(seq 20); do signal_own 0 "$pid" || break; sleep 0.25; done
    signal_own KILL "$pid" || true
  done
  wait 2>/dev/null || true
  for ns in "${node_ns[@]}" "$ctl_ns"; do [ -n "$ns" ] && ip netns del "$ns" 2>/dev/null || true; done
  if [ -n "$run" ] && [ "$cluster_keep" != 1 ]; then rm -rf "$run"; fi
  return "$status"
}
