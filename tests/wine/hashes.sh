#!/usr/bin/env bash
# The same seed must give the same scenario on every platform: the state hashes of the known table
# (tests/sim/known_hashes.txt) from galaxy-frames --hash, and from hash-probe built with MinGW-w64 and run
# under Wine, and built with Clang.
# Usage: tests/wine/hashes.sh [SEED...]   (needs build/ from ./test.sh; the table's seeds by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
known=tests/sim/known_hashes.txt
seeds=("$@")
[ ${#seeds[@]} -eq 0 ] && mapfile -t seeds < <(awk '/^[0-9]/ && !seen[$1]++ {print $1}' "$known")
werror=${GALAXIES_WERROR:-ON}

tools/install-deps.sh windows
tools/install-deps.sh clang
tools/build-main.sh galaxy-frames hash-probe >/dev/null
cmake -S . -B build-windows-probe -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DGALAXIES_WERROR="$werror" >/dev/null
cmake --build build-windows-probe -j"$(nproc)" --target hash-probe >/dev/null
CC=clang CXX=clang++ cmake -S . -B build-clang-probe -DCMAKE_BUILD_TYPE=Release -DGALAXIES_WERROR="$werror" >/dev/null
cmake --build build-clang-probe -j"$(nproc)" --target hash-probe >/dev/null

temp=$(mktemp -d "${TMPDIR:-/tmp}/galaxies-hashes.XXXXXX")
trap 'WINEPREFIX=$temp/prefix wineserver -k 2>/dev/null || true; rm -rf "$temp"' EXIT
source tests/wine/prefix.sh
wine_prefix "$temp/prefix"

failed=0
for seed in "${seeds[@]}"; do
  awk -v seed="$seed" '$1 == seed {print $2, $3}' "$known" >"$temp/known"
  mapfile -t frames < <(cut -d' ' -f1 "$temp/known")
  [ ${#frames[@]} -gt 0 ] || { echo "FAIL: seed $seed is not in $known" >&2; exit 1; }
  build/frames/galaxy-frames --seed "$seed" --hash --frames "${frames[-1]}" |
    awk -v want=" ${frames[*]} " 'index(want, " " $1 " ")' >"$temp/linux"
  build-clang-probe/tools/probe/hash-probe "$seed" "${frames[@]}" >"$temp/clang"
  env -u DISPLAY wine build-windows-probe/tools/probe/hash-probe.exe "$seed" "${frames[@]}" | tr -d '\r' >"$temp/windows"
  for platform in linux clang windows; do
    if ! diff -u --label "known ($known)" --label "$platform" "$temp/known" "$temp/$platform"; then
      echo "FAIL: seed $seed: the $platform build's state hashes differ from the known ones" >&2
      failed=1
    fi
  done
  echo "seed $seed: $(tr '\n' ' ' <"$temp/known")"
done
[ $failed -eq 0 ] || exit 1
echo "Linux (g++), Linux (clang) and Windows (MinGW-w64 under Wine) give the known hashes of ${#seeds[@]} seeds"
