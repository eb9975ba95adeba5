#!/usr/bin/env bash
# Configures and builds build/, the tree that ./test.sh tests, always with the same settings (the tests and
# benchmarks, warnings as errors), so that whichever script builds it next has nothing to rebuild. Under
# build/'s lock: scripts started side by side (CI's stages, the web and package tests) build it one at a
# time, and none finds it half built. With TARGETs, builds only those.
# --program: the demo alone, for ./run.sh, which installs only the program's packages: the same folder, lock,
# build type and warnings, but the tests are left out of a tree that has not got them yet.
# Usage: tools/build-main.sh [--program | TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
program=no targets=()
if [ "${1:-}" = --program ]; then
  program=yes targets=(--target galaxies)
else
  for target in "$@"; do targets+=(--target "$target"); done
fi
mkdir -p build
(
  flock 9
  tests=(-DGALAXIES_TESTS=ON)
  # A tree configured with the tests keeps them: turning them off would leave a ctest running beside this
  # build without its tests, and the next ./test.sh would configure them back again.
  if [ $program = yes ]; then
    grep -q '^GALAXIES_TESTS:[A-Z]*=ON$' build/CMakeCache.txt 2>/dev/null && tests=() || tests=(-DGALAXIES_TESTS=OFF)
  fi
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${tests[@]}" -DGALAXIES_WERROR=ON >/dev/null
  cmake --build build -j"$(nproc)" "${targets[@]}"
) 9>build/.lock
