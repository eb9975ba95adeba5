#!/usr/bin/env bash
# Configures and builds build/, the tree that ./test.sh tests, always with the same settings (the tests and
# benchmarks, warnings as errors), so that whichever script builds it next has nothing to rebuild. Under
# build/'s lock: scripts started side by side (CI's stages, the web and package tests) build it one at a
# time, and none finds it half built. With TARGETs, builds only those.
# Usage: tools/build-main.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()
for target in "$@"; do targets+=(--target "$target"); done
mkdir -p build
(
  flock 9
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGALAXIES_TESTS=ON -DGALAXIES_WERROR=ON >/dev/null
  cmake --build build -j"$(nproc)" "${targets[@]}"
) 9>build/.lock
