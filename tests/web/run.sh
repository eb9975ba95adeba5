#!/usr/bin/env bash
# Builds the web page and galaxy-frames, and tests the page in headless Chromium driven by Playwright.
# Usage: tests/web/run.sh [PATTERN]   (only the tests whose names match; screenshots in build-web-tests/out)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cd "$root"

tools/install-deps.sh web
# GALAXIES_WEB_DIR names a page built elsewhere (GALAXIES_WEB_URL then its address, served by another server).
[ -n "${GALAXIES_WEB_DIR:-}" ] || GALAXIES_WERROR=${GALAXIES_WERROR:-ON} tools/build-web.sh build-web
# The Linux renderer gives the pictures and hashes the page must match; its build configures the tests too.
tools/install-deps.sh test
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target galaxy-frames

# Playwright's own browser download stays off: the tests drive the system's Chromium.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
(cd "$here" && npm ci --no-audit --no-fund --loglevel=error)

out=$root/build-web-tests/out
rm -rf "$out"
mkdir -p "$out"
pattern=()
[ $# -gt 0 ] && pattern=(--test-name-pattern="$1")
GALAXIES_WEB_DIR=${GALAXIES_WEB_DIR:-$root/build-web/app} GALAXY_FRAMES=$root/build/tools/frames/galaxy-frames GALAXIES_WEB_OUT=$out \
  node "${pattern[@]}" "$here/web_test.js"
