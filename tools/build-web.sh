#!/usr/bin/env bash
# Builds the web page with Emscripten: BUILD/app holds galaxies.html, its script and module, and Data/Star.bmp.
# Usage: tools/build-web.sh [BUILD]   (default build-web; GALAXIES_WERROR=ON makes warnings errors)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-web}

command -v emcmake >/dev/null || tools/install-deps.sh web
# Emscripten's tools load Debian's node modules (acorn); a node from elsewhere does not look there itself.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGALAXIES_WERROR="${GALAXIES_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target galaxies
echo "Web build: $build/app/galaxies.html (serve that folder, for example with: node tools/web/serve.js $build/app)"
