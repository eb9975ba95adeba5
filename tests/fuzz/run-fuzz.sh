#!/usr/bin/env bash
# Builds the fuzz targets with clang, the bitmap loader's and galaxy-frames' PNG coder's, and runs both side by
# side for a bounded time; fails on any crash, leak, timeout, excessive allocation or wrong file.
# Usage: tests/fuzz/run-fuzz.sh [seconds each] [jobs]    (build directory: $FUZZ_BUILD_DIR, default build-fuzz)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
jobs=${2:-1}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

"$root/tools/install-deps.sh" clang
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGALAXIES_FUZZ=ON -DGALAXIES_SANITIZE=ON -DGALAXIES_WERROR=ON
cmake --build "$build" -j"$(nproc)" --target dib_fuzz make_dib_seeds png_coder_fuzz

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

# The coder's inputs describe pictures of up to 512 x 64 pixels; they need no seeds.
png_corpus=$build/png-corpus
mkdir -p "$png_corpus"
png_options=(-max_total_time="$seconds" -max_len=2048 -timeout=10 -rss_limit_mb=2048
  -artifact_prefix="$artifacts/png-" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then
  png_options+=(-fork="$jobs" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0)
fi

# The two runs side by side, each on its own core and with its own log, which is shown when it fails.
"$build/tests/fuzz/dib_fuzz" "${options[@]}" "$corpus" "$seeds" >"$build/dib-fuzz.log" 2>&1 &
dib_pid=$!
"$build/tests/fuzz/png_coder_fuzz" "${png_options[@]}" "$png_corpus" >"$build/png-fuzz.log" 2>&1 &
png_pid=$!
failed=0
if wait "$dib_pid"; then
  echo "fuzz run of the bitmap loader, ${seconds}s, passed: no crash, leak, timeout or excessive allocation"
else
  cat "$build/dib-fuzz.log" >&2
  echo "FAIL: fuzz run of the bitmap loader (log: $build/dib-fuzz.log)" >&2
  failed=1
fi
if wait "$png_pid"; then
  echo "fuzz run of the PNG coder, ${seconds}s, passed: every file inflated to its picture"
else
  cat "$build/png-fuzz.log" >&2
  echo "FAIL: fuzz run of the PNG coder (log: $build/png-fuzz.log)" >&2
  failed=1
fi
exit $failed
