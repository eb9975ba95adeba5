#!/usr/bin/env bash
# Proves the README's commands on a brand-new minimal Debian: makes a root with mmdebstrap, clones the project
# into it, runs the run command, the test command and the web page's run command with no display, and checks
# that each passed, that nothing was skipped and that the screenshots show stars.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: tools/fresh-machine-check.sh [options]   (as root, or through sudo; installs mmdebstrap if missing)

Makes a minimal Debian root (mmdebstrap --variant=minbase), clones the project into it and runs there, as a
new user would, each command of the list below in the clone's folder, with no display (DISPLAY unset) and
no standard input. It fails if a command fails, if any test was skipped or not run, if ./run.sh left no
real screenshots in build/screenshots.png or ./run.sh --web none in build-web/screenshot.png, or if a command
left a process running. The root is deleted at the end, whatever happens (unless --keep-root).

  --repo URL|PATH   clone this repository (default: the committed HEAD of the checkout this script is in)
  --branch NAME     the branch of --repo to clone (default: its default branch)
  --suite NAME      the Debian release of the root (default: bookworm)
  --mirror WHERE    a mirror for mmdebstrap, repeatable: a URL, a "deb ..." line or a sources file
                    (default: this machine's Debian apt sources when it runs the same release, else Debian's)
  --run COMMAND     a command to run in the clone, repeatable; the first one replaces the default list
                    (./run.sh, ./test.sh, then ./run.sh --web)
  --logs DIR        the folder for the logs (default: build-fresh-machine in the current folder); emptied first
  --add FILE        copy FILE into the clone's top folder before the commands run, repeatable
  --user NAME       run the commands as NAME, a new user who may use sudo without a password (default: root)
  --keep-root DIR   make the root in DIR and keep it afterwards (its mounts are still removed); DIR must be
                    new or empty
  --help            this text

Logs: DIR/mmdebstrap.log, DIR/clone.log, DIR/NN-COMMAND.log for each command (each line stamped with the
time), DIR/ctest-N-*.log (CTest's full logs of each command that ran tests), DIR/summary.txt (the time
of each phase), the screenshots and their measures (DIR/screenshots.*, DIR/web-screenshot.png), and
DIR/outputs-N, what the tests of a failed command N wrote.
EOF
}

here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/tools/own_processes.sh"
repo="" branch="" user="" suite=bookworm logs="$PWD/build-fresh-machine" keep_root=""
mirrors=() commands=() added=()
while [ $# -gt 0 ]; do
  case $1 in
    --help | -h) ;;
    -*) [ $# -ge 2 ] || { echo "fresh-machine-check: $1 needs a value (see --help)" >&2; exit 2; } ;;
  esac
  case $1 in
    --repo) repo=$2; shift 2 ;;
    --branch) branch=$2; shift 2 ;;
    --suite) suite=$2; shift 2 ;;
    --mirror) mirrors+=("$2"); shift 2 ;;
    --run) commands+=("$2"); shift 2 ;;
    --add) added+=("$(realpath "$2")"); shift 2 ;;
    --logs) logs=$2; shift 2 ;;
    --keep-root) keep_root=$2; shift 2 ;;
    --user) user=$2; shift 2 ;;
    --help | -h) usage; exit 0 ;;
    *) echo "fresh-machine-check: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done
# The README's commands. The run command goes first, so that it proves on its own that it installs what it
# needs; the test command then installs the rest; the web page last.
if [ ${#commands[@]} -eq 0 ]; then
  commands=(
    "./run.sh"
    "./test.sh"
    "./run.sh --web"
  )
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-machine-check: making a root and mounting into it needs root; run it with sudo" >&2
  exit 2
fi
command -v mmdebstrap >/dev/null || "$here/tools/install-deps.sh" fresh

mkdir -p "$logs"
logs=$(cd "$logs" && pwd)
rm -f "$logs"/*.log "$logs"/*.skips "$logs"/.stamp-* "$logs"/summary.txt "$logs"/screenshots.*
summary="$logs/summary.txt"
if [ -n "$keep_root" ]; then
  mkdir -p "$keep_root"
  root=$(cd "$keep_root" && pwd)
  if [ -n "$(ls -A "$root")" ]; then
    echo "fresh-machine-check: $root is not empty" >&2
    exit 2
  fi
else
  root=$(mktemp -d "${TMPDIR:-/tmp}/galaxies-fresh.XXXXXX")
fi
# The root grows to about 5 GB with every package installed and the project and its web page built.
free_kb=$(df --output=avail -k "$root" | tail -n1)
if [ "$free_kb" -lt $((6 * 1024 * 1024)) ]; then
  echo "fresh-machine-check: the root needs about 6 GB, and $root has $((free_kb / 1024)) MB free" >&2
  rmdir "$root"
  exit 1
fi
clone=/src/galaxies home=/root
if [ -n "$user" ]; then
  home=/home/$user
  clone=$home/galaxies
fi

# mounts_under: every mount point at or below the root, deepest first (/proc/mounts writes a space as \040).
mounts_under() {
  awk -v r="$root" '{ m = $2; gsub(/\\040/, " ", m); if (m == r || index(m, r "/") == 1) print m }' /proc/mounts |
    awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-
}
# Processes whose root is ours (an Xvfb or a test left running by an interrupted command) hold the mounts.
end_processes_in_root() {
  local signal pid found=0
  for signal in TERM KILL; do
    for pid in /proc/[0-9]*; do
      pid=${pid#/proc/}
      if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ]; then
        if [ $signal = TERM ]; then
          echo "fresh-machine-check: ending $pid ($(cat "/proc/$pid/comm" 2>/dev/null)), still running in the root"
          found=1
        fi
        kill "-$signal" "$pid" 2>/dev/null
      fi
    done
    [ $signal = TERM ] && [ $found = 1 ] && sleep 1
  done
  return $found
}
child="" cleaned=""
cleanup() {
  local status=$? m
  [ -n "$cleaned" ] && return
  cleaned=1
  # Every step of the clean-up is tried, whatever an earlier one gave.
  set +e
  trap '' INT TERM HUP
  end_own "$child"
  end_processes_in_root
  mounts_under | while IFS= read -r m; do
    umount "$m" 2>/dev/null || umount -l "$m" || true
  done
  if [ -n "$(mounts_under)" ]; then
    echo "fresh-machine-check: still mounted, so $root is left in place:" >&2
    mounts_under >&2
    exit 1
  fi
  if [ -z "$keep_root" ]; then
    rm -rf --one-file-system "$root"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'echo "fresh-machine-check: interrupted" >&2; exit 130' INT TERM HUP

# phase NAME COMMAND...: runs one phase and writes its time to the summary. The command runs in the
# background so that a signal reaches the trap at once, not when the command ends.
phase() {
  local name=$1 start=$EPOCHREALTIME status=0
  shift
  "$@" &
  child=$!
  note_own "$child"
  wait "$child" || status=$?
  child=""
  awk -v n="$name" -v a="$start" -v b="$EPOCHREALTIME" -v s=$status \
    'BEGIN { printf "%-40s %7.1f s%s\n", n, b - a, s ? "  FAILED (" s ")" : "" }' | tee -a "$summary"
  return $status
}
# stamp: each line with the time of day, so that the phases inside a command can be timed from its log.
stamp() {
  local line
  while IFS= read -r line; do printf '%(%T)T %s\n' -1 "$line"; done
}

echo "Root: $root; logs: $logs"

if [ ${#mirrors[@]} -eq 0 ]; then
  # This machine's own Debian sources, when they are of the same release: the root then installs from
  # where this machine does.
  if grep -qs "^VERSION_CODENAME=$suite\$" /etc/os-release; then
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && grep -qE "^[^#]*[[:space:]]$suite([[:space:]]|\$)" "$f" && mirrors+=("$f")
    done
  fi
fi
echo "Debian $suite from: ${mirrors[*]:-the default Debian mirrors}"
make_root() {
  mmdebstrap --variant=minbase --include="ca-certificates,git${user:+,passwd,sudo}" "$suite" "$root" ${mirrors[@]+"${mirrors[@]}"} \
    >"$logs/mmdebstrap.log" 2>&1
}
phase "make the root (mmdebstrap)" make_root || { tail -n 20 "$logs/mmdebstrap.log" >&2; exit 1; }
if [ -n "$user" ]; then
  chroot "$root" useradd --create-home --shell /bin/bash "$user"
  echo "$user ALL=(ALL) NOPASSWD:ALL" >"$root/etc/sudoers.d/$user"
  chmod 440 "$root/etc/sudoers.d/$user"
fi

# The root is a mount point of its own, as / is on an installed machine: a test may make / private in a mount
# namespace of its own, which needs / to be a mount.
mount --bind "$root" "$root"
for m in proc sys dev dev/pts dev/shm; do
  mkdir -p "$root/$m"
  mount --bind "/$m" "$root/$m"
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# This machine's own certificate authorities (a proxy that inspects TLS, say) belong to its network set-up,
# as resolv.conf does: the root trusts them too, and Node.js, which keeps a list of its own, is pointed at
# the system's.
node_ca=""
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  chroot "$root" update-ca-certificates >/dev/null 2>&1
  node_ca=NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
fi
# As on an installed machine, localhost and the host name resolve (sudo looks the name up).
[ -s "$root/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
printf '127.0.1.1\t%s\n' "$(hostname)" >>"$root/etc/hosts"

# clone_project: a clean clone, as a new user makes one: of the given repository, or of this checkout's
# committed HEAD (uncommitted changes are not in it).
clone_project() {
  local dest=$root$clone
  exec >"$logs/clone.log" 2>&1
  mkdir -p "$(dirname "$dest")"
  if [ -n "$repo" ]; then
    git clone ${branch:+--branch "$branch"} "$repo" "$dest"
  else
    local head
    head=$(git -C "$here" rev-parse HEAD)
    git clone --no-hardlinks --no-checkout "$here" "$dest"
    git -C "$dest" fetch -q origin "$head"
    git -C "$dest" checkout -q --detach "$head"
    echo "HEAD of $here: $(git -C "$dest" log -1 --format='%h %s')"
  fi
  [ ${#added[@]} -eq 0 ] || cp ${added[@]+"${added[@]}"} "$dest/"
  if [ -n "$user" ]; then
    chroot "$root" chown -R "$user:$user" "$clone"
  fi
}
phase "clone the project" clone_project || { cat "$logs/clone.log" >&2; exit 1; }

# in_root COMMAND: runs COMMAND by bash in the clone, in a clean environment such as a new login has.
in_root() {
  chroot "$root" /usr/sbin/runuser -u "${user:-root}" -- \
    /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME="$home" USER="${user:-root}" LOGNAME="${user:-root}" SHELL=/bin/bash LANG=C.UTF-8 TERM=dumb $node_ca \
    /bin/bash -c "cd $clone && $1" </dev/null
}

# The ways a test here can be skipped: CTest's "Skipped" (a SKIP_RETURN_CODE, or GoogleTest's "[  SKIPPED ]"
# matched by gtest_discover_tests), "Not Run" and "Disabled", GoogleTest's own lines, and a test script
# that prints SKIP and passes.
skip_pattern='\*\*\*Skipped|\*\*\*Not Run|\((Skipped|Not Run|Disabled)\)|\[  SKIPPED \]|YOU HAVE [0-9]+ DISABLED TEST|(^|[^[:alnum:]_])SKIP(PED)?([^[:alnum:]_]|$)'
# check_output LOG: fails on any sign of a skipped test in the command's log and in CTest's full logs of the
# tests that it ran (CTest prints the output of passing tests only there).
check_output() {
  local log=$1 n=$2 found=0 f
  if grep -E "$skip_pattern" "$log" >"$log.skips"; then
    found=1
  fi
  while IFS= read -r f; do
    cp "$f" "$logs/ctest-$n-$(basename "$f")"
    if grep -E "$skip_pattern" "$f" >>"$log.skips"; then
      found=1
    fi
  done < <(find "$root$clone" -path '*/Testing/Temporary/LastTest*.log' -newer "$logs/.stamp-$n" 2>/dev/null)
  if [ $found -eq 1 ]; then
    echo "fresh-machine-check: tests were skipped or not run:" >&2
    sort -u "$log.skips" | head -n 40 >&2
    return 1
  fi
  rm -f "$log.skips"
  if grep -q '^Test project ' "$log" && grep -qE 'tests passed, 0 tests failed out of 0$|No tests were found' "$log"; then
    echo "fresh-machine-check: no test ran" >&2
    return 1
  fi
}

# check_screenshots: the virtual-display run's three shots side by side, 640 x 480 each, with stars in each.
check_screenshots() {
  local shots=$clone/build/screenshots.png
  if [ ! -s "$root$shots" ]; then
    echo "fresh-machine-check: ./run.sh left no $shots" >&2
    return 1
  fi
  in_root "identify -format '%w %h\n' build/screenshots.png | head -n1" >"$logs/screenshots.txt" 2>&1 || true
  if [ "$(cat "$logs/screenshots.txt")" != "1920 480" ]; then
    echo "fresh-machine-check: $shots is not three 640 x 480 pictures: $(cat "$logs/screenshots.txt")" >&2
    return 1
  fi
  cp "$root$shots" "$logs/screenshots.png"
  local i measured
  for i in 0 1 2; do
    measured=$(stars_in build/screenshots.png 640x480+$((i * 640))+0) ||
      { echo "fresh-machine-check: shot $((i + 1)) of $shots shows no stars: $measured" >&2; return 1; }
    echo "shot $((i + 1)): $measured" >>"$logs/screenshots.txt"
  done
}

# stars_in PICTURE [WxH+X+Y]: whether the picture in the clone (or that part of it) shows stars, as shotstat
# judges the pictures of every desktop test; prints its lit pixels, colours and spread, or why it could not.
# shotstat is built in the root, with the compiler that the build put there.
stars_in() {
  in_root "{ [ -x /tmp/shotstat ] || g++ -O2 -std=c++17 -o /tmp/shotstat tests/desktop/shotstat.cpp; } &&
    convert $1 ${2:+-crop $2 +repage} +set comment -depth 8 ppm:/tmp/shot.ppm && /tmp/shotstat stars /tmp/shot.ppm" 2>&1
}

# check_web_screenshot: the page's headless screenshot, with stars on it.
check_web_screenshot() {
  local shot=$clone/build-web/screenshot.png measured
  if [ ! -s "$root$shot" ]; then
    echo "fresh-machine-check: ./run.sh --web left no $shot" >&2
    return 1
  fi
  cp "$root$shot" "$logs/web-screenshot.png"
  # ImageMagick and a compiler are there when ./run.sh ran before; a run of the web command alone checks the
  # file only.
  if ! in_root "command -v convert && command -v g++" >/dev/null; then
    echo "web shot: not measured, no ImageMagick or no compiler in the root" >>"$logs/screenshots.txt"
    return 0
  fi
  measured=$(stars_in build-web/screenshot.png) ||
    { echo "fresh-machine-check: $shot shows no stars: $measured" >&2; return 1; }
  echo "web shot: $measured" >>"$logs/screenshots.txt"
}

# keep_test_outputs N: the logs and pictures that the tests of command N wrote, kept before the root goes.
keep_test_outputs() {
  (cd "$root$clone" && find . -path './build*' \( -name '*.log' -o -name '*.png' -o -name '*.txt' \) \
    -newer "$logs/.stamp-$1" -size -2M -print0 | xargs -0 -r cp --parents -t "$logs/outputs-$1") 2>/dev/null
}

# run_logged COMMAND LOG: a process that the command leaves running in the root is a fault; it is ended
# here, since it would also hold the log's pipe open.
run_logged() {
  local status=0
  { in_root "$1" 2>&1 || status=$?; end_processes_in_root || status=1; exit $status; } | stamp >"$2"
}

n=0
for command in "${commands[@]}"; do
  n=$((n + 1))
  name=$(printf '%02d-%s' "$n" "$(echo "$command" | tr -c 'A-Za-z0-9.\n-' '_' | sed 's/^[._]*//')")
  log="$logs/$name.log"
  touch "$logs/.stamp-$n"
  echo "== $command   (log: $log)"
  status=0
  phase "$command" run_logged "$command" "$log" || status=$?
  if [ $status -ne 0 ]; then
    echo "fresh-machine-check: '$command' failed with status $status; the end of its log:" >&2
    tail -n 60 "$log" >&2
    mkdir -p "$logs/outputs-$n"
    keep_test_outputs "$n"
    echo "fresh-machine-check: what its tests wrote is kept in $logs/outputs-$n" >&2
    exit 1
  fi
  check_output "$log" "$n"
  # CTest's closing line, without the time stamp.
  grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | cut -d' ' -f2- | sed 's/^/    /' | tee -a "$summary" || true
  case $command in
    ./run.sh) check_screenshots ;;
    "./run.sh --web") check_web_screenshot ;;
  esac
  rm -f "$logs/.stamp-$n"
done
echo "fresh-machine-check: every command passed in a new Debian $suite root, nothing skipped"
printf '%-40s %7d s (the root is deleted next)\n' "in all" "$SECONDS" >>"$summary"
cat "$summary"
