#!/usr/bin/env bash
# The screensaver with the real clients: builds the .deb (tools/package.sh --only deb) and the preview host,
# then runs tests/screensaver/saver_root.sh in a brand-new Debian root as an unprivileged user, who installs
# the package and Debian's xscreensaver and mate-screensaver there.
# Usage: tests/screensaver/run.sh [--loops N] [CASE...]   (as root, for the root; logs and screenshots in
# build-screensaver-tests/loop-N/)
set -euo pipefail
cd "$(dirname "$0")/../.."
loops=1
if [ "${1:-}" = --loops ]; then
  loops=${2:?--loops needs a number}
  shift 2
fi
out=$PWD/build-screensaver-tests
mkdir -p "$out"
tools/install-deps.sh screensaver
tools/package.sh --only deb --out "$out/dist" --build build-screensaver-package >"$out/package.log" 2>&1 ||
  { tail -n 30 "$out/package.log" >&2; exit 1; }
deb=$(ls "$out"/dist/galaxies_*.deb)
# The test's own tools, built here and run in the root.
mkdir -p "$out/tools"
gcc -O2 -Wall -Wextra -Werror -o "$out/tools/preview_host" tests/screensaver/preview_host.c -lX11
gcc -O2 -Wall -Wextra -Werror -o "$out/tools/reaper" tests/screensaver/reaper.c
gcc -O2 -Wall -Wextra -Werror -o "$out/tools/hack_contract" tests/screensaver/hack_contract.c -lX11 -lpthread

status=0
for loop in $(seq "$loops"); do
  start=$SECONDS
  logs=$out/loop-$loop kept=$(mktemp -d "${TMPDIR:-/tmp}/galaxies-saver-root.XXXXXX")
  loop_status=0
  tools/fresh-machine-check.sh --user watcher --logs "$logs" --keep-root "$kept" --add "$deb" \
    --add "$out/tools/preview_host" --add "$out/tools/reaper" --add "$out/tools/hack_contract" \
    --run "bash -l tests/screensaver/saver_root.sh $(basename "$deb") . saver-check $*" ||
    loop_status=$?
  # The root's mounts are gone; its screenshots are kept before it is.
  if awk -v r="$kept" '$2 == r || index($2, r "/") == 1 { found = 1 } END { exit !found }' /proc/mounts; then
    echo "FAIL: $kept is still mounted, and is left in place" >&2
    exit 1
  fi
  rm -rf "$logs/outputs"
  cp -r "$kept/home/watcher/galaxies/saver-check" "$logs/outputs" 2>/dev/null || true
  rm -rf --one-file-system "$kept"
  grep -h -E '^.{9}(PASS|FAIL|NOTE|  |== |All)' "$logs/01-"*.log | cut -d' ' -f2- || true
  echo "loop $loop: $([ $loop_status = 0 ] && echo passed || echo "FAILED ($loop_status)") in $((SECONDS - start)) s"
  [ $loop_status = 0 ] || status=1
done
exit $status
