# Signals for the processes that a script started itself, sent only while each pid is still that process.
# bash reaps a background child as soon as it ends, and on a busy machine process ids come round again
# within a minute (32,768 of them by default): a later `kill $pid` could reach another program's process,
# another test's X server say. So each process is noted with its start time, as the kernel counts it, when
# it is started, and a signal goes to the pid only while that start time is still the one noted.
# Sourced by run.sh, the tests and the benchmarks.
#
#   note_own PID            notes PID, just started (with &); a process already gone is never signalled
#   signal_own SIGNAL PID   sends SIGNAL (0: only asks) to PID while it is the process noted; nonzero when
#                           it is not there any more, or was never noted
#   end_own PID [SIGNAL]    SIGNAL (TERM by default) as signal_own sends it, then waits for PID, a child
#                           of this shell; nothing when PID is empty

declare -gA OWN_STARTED=()

# start_of PID: the process's start time, in clock ticks since boot; nothing when there is no such process.
# The name in the stat line may hold spaces and brackets: the fields are counted from its last bracket.
start_of() {
  local line fields
  read -r line 2>/dev/null <"/proc/$1/stat" || return 1
  read -r -a fields <<<"${line##*) }"
  echo "${fields[19]}"
}
note_own() { OWN_STARTED[$1]=$(start_of "$1"); }
signal_own() {
  [ -n "$2" ] && [ -n "${OWN_STARTED[$2]:-}" ] && [ "$(start_of "$2")" = "${OWN_STARTED[$2]}" ] &&
    kill -"$1" "$2" 2>/dev/null
}
end_own() {
  [ -n "$1" ] || return 0
  signal_own "${2:-TERM}" "$1"
  wait "$1" 2>/dev/null
}
