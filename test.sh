#!/usr/bin/env bash
# Builds everything and runs every test, installing missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh all
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGALAXIES_TESTS=ON -DGALAXIES_WERROR="${GALAXIES_WERROR:-OFF}"
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
