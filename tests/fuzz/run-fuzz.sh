#!/usr/bin/env bash
# Builds the bitmap loader's fuzz target with clang and runs it for a bounded time; fails on any crash or leak.
# Usage: tests/fuzz/run-fuzz.sh [seconds] [jobs]    (build directory: $FUZZ_BUILD_DIR, default build-fuzz)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
jobs=${2:-1}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGALAXIES_FUZZ=ON -DGALAXIES_SANITIZE=ON -DGALAXIES_WERROR=ON
cmake --build "$build" -j"$(nproc)" --target dib_fuzz make_dib_seeds

seeds=$build/dib-seeds
corpus=$build/dib-corpus
artifacts=$build/dib-artifacts
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus" "$artifacts"
"$build/tests/fuzz/make_dib_seeds" "$seeds"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A single allocation above 64 MB can only come from trusting a size field: report it as a finding.
options=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -malloc_limit_mb=64 -rss_limit_mb=2048
  -artifact_prefix="$artifacts/" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then
  options+=(-fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
fi
"$build/tests/fuzz/dib_fuzz" "${options[@]}" "$corpus" "$seeds"
echo "fuzz run of ${seconds}s passed: no crash, leak, timeout or excessive allocation"
