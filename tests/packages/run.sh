#!/usr/bin/env bash
# The packages, proven: tools/package.sh builds them into dist/; a second build from a clone in another folder
# must give the same bytes; the .deb is installed and run in a brand-new Debian root, the zip unpacked into a
# new Wine prefix's C:\Program Files\Galaxies Demo and its exe tested there, the installer installed,
# upgraded, used, signed and removed in another (msi.sh), the web bundle served under a sub-path and tested
# in the browser, and the icon looked for in each of them (icons.sh).
# Usage: tests/packages/run.sh [reproducible|deb|zip|msi|web|icons]...   (all by default, as root for the deb's
# root; logs in build-package-tests/)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source tools/own_processes.sh
checks=("$@")
[ ${#checks[@]} -eq 0 ] && checks=(reproducible deb zip msi web icons)
out=$root/build-package-tests
mkdir -p "$out"

# The commit whose packages these are: a second build of it must give the same bytes.
head=$(git rev-parse HEAD)
dirty=$(git status --porcelain --untracked-files=no)
tools/package.sh --out dist
# The version, as CMake wrote it in the package build's folder.
version=$(cat build-package/linux/version)
deb=dist/galaxies_${version}_$(dpkg --print-architecture).deb
zip=dist/galaxies-$version-windows-x86_64.zip
msi=dist/galaxies-$version-windows-x86_64.msi
bundle=dist/galaxies-$version-web.tar.gz
temp=$(mktemp -d "${TMPDIR:-/tmp}/galaxies-packages.XXXXXX")
deb_pid=""
# The deb's check, when it runs beside the others, ends on its own, and its root is removed before the folder.
trap '[ -z "$deb_pid" ] || wait "$deb_pid"; rm -rf "$temp"' EXIT

# The build tree's galaxy-frames, beside which the installed one and the page are judged.
frames_tool() {
  tools/install-deps.sh test
  tools/build-main.sh galaxy-frames >/dev/null
}

check_reproducible() {
  if [ -n "$dirty" ]; then
    echo "FAIL: the checkout has uncommitted changes, which a clone of its commit would not have" >&2
    return 1
  fi
  # Another folder, at another depth, built later: only the commit may shape the files.
  local other=$temp/another/folder/galaxies
  git clone -q --no-hardlinks "$root" "$other"
  git -C "$other" checkout -q --detach "$head"
  (cd "$other" && tools/package.sh --out dist) >"$out/second-build.log" 2>&1 ||
    { tail -n 30 "$out/second-build.log" >&2; return 1; }
  if cmp -s dist/SHA256SUMS "$other/dist/SHA256SUMS"; then
    echo "PASS: a second build in another folder gave the same bytes:"
    sed 's/^/  /' dist/SHA256SUMS
    return 0
  fi
  echo "FAIL: two builds of one commit differ; diffoscope says why (in $out/diffoscope-*.txt):" >&2
  tools/install-deps.sh diffoscope
  local f
  for f in "$deb" "$zip" "$msi" "$bundle"; do
    cmp -s "$f" "$other/$f" && continue
    diffoscope --text "$out/diffoscope-$(basename "$f").txt" "$f" "$other/$f" || true
    head -n 40 "$out/diffoscope-$(basename "$f").txt" >&2
  done
  return 1
}

check_deb() {
  frames_tool
  build/frames/galaxy-frames --seed 58258 --hash >"$temp/frames-58258.hashes"
  # What judges the screenshots in the root, as in every desktop test.
  g++ -O2 -std=c++17 -o "$temp/shotstat" tests/desktop/shotstat.cpp
  # The root is kept past the check, its mounts gone, for the screenshots and lists the test left in it.
  local status=0 kept=$temp/root
  tools/fresh-machine-check.sh --user watcher --logs "$out/deb" --keep-root "$kept" --add "$deb" \
    --add "$temp/frames-58258.hashes" --add "$temp/shotstat" \
    --run "bash -l tests/packages/deb_root.sh $(basename "$deb") frames-58258.hashes build-package-check shotstat" ||
    status=$?
  if ! awk -v r="$kept" '$2 == r || index($2, r "/") == 1 { found = 1 } END { exit found }' /proc/mounts; then
    echo "FAIL: $kept is still mounted, and is left in place" >&2
    return 1
  fi
  rm -rf "$out/deb/outputs"
  cp -r "$kept/home/watcher/galaxies/build-package-check" "$out/deb/outputs" 2>/dev/null || true
  rm -rf --one-file-system "$kept"
  grep -h -E '^.{9}(PASS|FAIL|The package|Without|Pulled|galaxies itself)' "$out/deb/01-"*.log | cut -d' ' -f2-
  return $status
}

check_zip() {
  tests/wine/run.sh --zip "$zip"
}

# The installer, with the folder that tools/package.sh made it from, from which the test makes an older release.
check_msi() {
  tests/packages/msi.sh "$msi" "$zip" build-package/msi "$out/msi"
}

# poll_url URL: the body at URL once the server answers.
poll_url() {
  python3 - "$1" <<'PY'
import sys, time, urllib.request
for _ in range(100):
    try:
        print(urllib.request.urlopen(sys.argv[1]).read().decode())
        break
    except OSError:
        time.sleep(0.1)
PY
}

check_web() {
  frames_tool
  # The bundle's folder, served by Python's own server from a root of which it is /demos/galaxies/.
  local site=$temp/site port
  mkdir -p "$site/demos"
  tar -xzf "$bundle" -C "$site/demos"
  mv "$site/demos/galaxies-$version-web" "$site/demos/galaxies"
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" >"$out/http.log" 2>&1 &
  local server=$!
  note_own "$server"
  local status=0
  # The folder's own address leads to the page, by a relative address.
  poll_url "http://127.0.0.1:$port/demos/galaxies/" | grep -q 'url=galaxies.html' || status=1
  GALAXIES_WEB_URL=http://127.0.0.1:$port/demos/galaxies/galaxies.html GALAXIES_WEB_DIR=$site/demos/galaxies \
    tests/web/run.sh chromium 'the start question|moving stars|state hashes' || status=$?
  # The bundle as an app: installed, offline, a new build, the wake lock and the fit, on servers of its own.
  GALAXIES_WEB_BUNDLE=$site/demos/galaxies tests/web/run.sh app || status=$?
  end_own "$server" || true
  return $status
}

check_icons() {
  tools/install-deps.sh test
  tests/packages/icons.sh "$deb" "$bundle"
}

for check in "${checks[@]}"; do
  case $check in
    reproducible | deb | zip | msi | web | icons) ;;
    *) echo "package tests: unknown check '$check'" >&2; exit 2 ;;
  esac
done
# timed CHECK: runs one check and says how long it took; nonzero when it failed. Its output is kept in
# OUT/check-CHECK.log too, from which a failed check's reasons are told again at the end.
timed() {
  local start=$SECONDS status=0
  echo "== packages: $1"
  if "check_$1" 2>&1 | tee "$out/check-$1.log"; then status=0; else status=${PIPESTATUS[0]}; fi
  echo "   ($1: $((SECONDS - start)) s$([ $status = 0 ] || echo ", FAILED with $status"))"
  return $status
}
failed=()
# The deb's root spends most of its time fetching and unpacking packages: it runs beside the other checks,
# its output kept until it ends. Its Xvfb takes a display that no other server has, as every Xvfb here does.
if [ ${#checks[@]} -gt 1 ] && [[ " ${checks[*]} " == *" deb "* ]]; then
  timed deb >"$out/deb-check.log" 2>&1 &
  deb_pid=$!
fi
for check in "${checks[@]}"; do
  [ -n "$deb_pid" ] && [ "$check" = deb ] && continue
  timed "$check" || failed+=("$check")
done
if [ -n "$deb_pid" ]; then
  wait "$deb_pid" || failed+=(deb)
  deb_pid=""
  cat "$out/deb-check.log"
fi
if [ ${#failed[@]} -gt 0 ]; then
  for check in "${failed[@]}"; do
    echo "-- $check failed; what it said of it, from $out/check-$check.log:" >&2
    grep -a -A3 'FAIL' "$out/check-$check.log" | head -n 40 >&2
  done
  echo "FAILED package checks: ${failed[*]}" >&2
  exit 1
fi
echo "All package checks passed: ${checks[*]}"
