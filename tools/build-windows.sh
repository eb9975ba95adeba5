#!/usr/bin/env bash
# Cross-builds the Windows program and its screen saver with MinGW-w64 and puts them, with their Data folder, in
# BUILD/dist.
# Usage: tools/build-windows.sh [BUILD]   (default build-windows; GALAXIES_WERROR=ON makes warnings errors)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}

tools/install-deps.sh windows
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DGALAXIES_WERROR="${GALAXIES_WERROR:-OFF}"
cmake --build "$build" -j"$(nproc)" --target galaxies galaxies_scr

# The program reads Data/Star.bmp from its working directory, so the folder runs as it is.
rm -rf "$build/dist"
mkdir -p "$build/dist/Data"
cp "$build/app/galaxies.exe" "$build/saver/galaxies.scr" "$build/dist/"
cp Data/Star.bmp "$build/dist/Data/"
echo "Windows build: $build/dist/galaxies.exe (run it from $build/dist)"
