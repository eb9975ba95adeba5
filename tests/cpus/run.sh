#!/usr/bin/env bash
# Other CPUs give the same scenarios: the simulation and the scene cross-built for each (toolchain files in
# cmake/), their unit tests run under qemu-user, and hash-probe's state hashes and rounding-digest's bits
# compared with the known table's (tests/sim/known_hashes.txt) and this machine's. i686, whose only question is its maths, is compared alone, without its unit
# tests: it must build with SSE2 maths and refuse the x87 unit's.
# Usage: tests/cpus/run.sh [CPU...]   (aarch64 s390x i686 by default; needs build/ from ./test.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cpus=("$@")
[ ${#cpus[@]} -eq 0 ] && cpus=(aarch64 s390x i686)
known=tests/sim/known_hashes.txt
mapfile -t seeds < <(awk '/^[0-9]/ && !seen[$1]++ {print $1}' "$known")
werror=${GALAXIES_WERROR:-ON}
# Bounds on a hung emulator only: every run here takes a small part of them.
test_bound=600
probe_bound=300

tools/install-deps.sh cpus
tools/build-main.sh rounding-digest rounded_math_tests >/dev/null
temp=$(mktemp -d "${TMPDIR:-/tmp}/galaxies-cpus.XXXXXX")
trap 'rm -rf "$temp"' EXIT

# The figures to equal: the known state hashes, and this machine's rounding-digest, whose arguments its MPFR
# tests prove.
build/tests/sim/rounded_math_tests --gtest_brief=1 >"$temp/mpfr.log" || { cat "$temp/mpfr.log" >&2; exit 1; }
build/tools/rounding/rounding-digest >"$temp/digest-x86_64"
for seed in "${seeds[@]}"; do awk -v seed="$seed" '$1 == seed {print $2, $3}' "$known"; done >"$temp/hashes-known"

failed=0
for cpu in "${cpus[@]}"; do
  toolchain=cmake/linux-$cpu.cmake
  [ -f "$toolchain" ] || { echo "unknown CPU $cpu (no $toolchain)" >&2; exit 2; }
  dir=build-cpu-$cpu
  start=$(date +%s)
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DGALAXIES_CPU_TESTS_ONLY=ON \
    -DGALAXIES_TESTS=ON -DGALAXIES_WERROR="$werror" >"$temp/configure-$cpu.log" 2>&1 ||
    { cat "$temp/configure-$cpu.log" >&2; exit 1; }
  targets=()
  [ "$cpu" = i686 ] && targets=(--target hash-probe rounding-digest)
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}" >"$temp/build-$cpu.log" 2>&1 ||
    { tail -n 40 "$temp/build-$cpu.log" >&2; exit 1; }
  # The emulator that CTest runs the tests through, as the configured build wrote it down.
  mapfile -t emulator <"$dir/crosscompiling-emulator.txt"
  # The probe's seeds and the digest, each on one core, beside the unit tests.
  for seed in "${seeds[@]}"; do
    mapfile -t frames < <(awk -v seed="$seed" '$1 == seed {print $2}' "$known")
    timeout "$probe_bound" "${emulator[@]}" "$dir/tools/probe/hash-probe" "$seed" "${frames[@]}" >"$temp/hashes-$cpu-$seed" &
  done
  timeout "$probe_bound" "${emulator[@]}" "$dir/tools/rounding/rounding-digest" >"$temp/digest-$cpu" &
  # A seed past 32 bits is refused here too, where an unsigned long may have 32 (i686 runs no unit tests).
  status=0
  "${emulator[@]}" "$dir/tools/probe/hash-probe" 4294967296 1 >/dev/null 2>&1 || status=$?
  if [ "$status" != 2 ]; then
    echo "FAIL: $cpu: hash-probe 4294967296 gave status $status, not 2 for a seed out of range" >&2
    failed=1
  fi
  : >"$temp/ctest-$cpu.log"
  if [ "$cpu" != i686 ] &&
    ! ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout "$test_bound" >"$temp/ctest-$cpu.log" 2>&1; then
    grep -E -A30 'FAILED|\*\*\*' "$temp/ctest-$cpu.log" | head -n 80 >&2
    echo "FAIL: $cpu: unit tests failed" >&2
    failed=1
  fi
  wait || true
  for seed in "${seeds[@]}"; do cat "$temp/hashes-$cpu-$seed"; done >"$temp/hashes-$cpu"
  if ! diff -u --label "known ($known)" --label "$cpu" "$temp/hashes-known" "$temp/hashes-$cpu"; then
    echo "FAIL: $cpu: the state hashes differ from the known ones" >&2
    failed=1
  fi
  if ! diff -u --label "x86_64 (rounding-digest)" --label "$cpu" "$temp/digest-x86_64" "$temp/digest-$cpu"; then
    echo "FAIL: $cpu: sin, cos or exp give other bits than on x86-64, whose bits MPFR proves" >&2
    failed=1
  fi
  passed=$(grep -o -E '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$temp/ctest-$cpu.log" || echo "no unit tests")
  echo "$cpu: $passed; $(wc -l <"$temp/hashes-$cpu") state hashes and $(wc -l <"$temp/digest-$cpu") rounding sets compared ($(($(date +%s) - start)) s)"
done

# The x87 unit is refused at build time: its wider registers give other bits than IEEE double.
if printf '#include "sim/sim.h"\n' | i686-linux-gnu-g++ -x c++ -I. -mfpmath=387 -fsyntax-only - 2>"$temp/x87.log"; then
  echo "FAIL: the simulation builds with x87 maths on i686" >&2
  failed=1
elif ! grep -q 'needs SSE2 maths' "$temp/x87.log"; then
  cat "$temp/x87.log" >&2
  echo "FAIL: the i686 build with x87 maths failed for another reason" >&2
  failed=1
else
  echo "i686 with x87 maths: refused"
fi
[ $failed -eq 0 ] || exit 1
echo "${cpus[*]} give the known state hashes of ${#seeds[@]} seeds and x86-64's rounded functions' bits"
