#!/usr/bin/env bash
# Tests the page's server under bad request lines, builds the web page and galaxy-frames, and tests the page in
# headless Chromium driven by Playwright and in Firefox (on a virtual X display of its own) driven by Puppeteer
# over WebDriver BiDi. `app` tests the unpacked web bundle that GALAXIES_WEB_BUNDLE names as an app in Chromium
# (tests/packages/run.sh web does).
# Usage: tests/web/run.sh [chromium|firefox|app] [PATTERN]   (one browser, or both; only the tests whose names
# match PATTERN; screenshots in build-web-tests/out/BROWSER; GALAXIES_WEB_DIR names a page built elsewhere)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cd "$root"
browsers=(chromium firefox)
case ${1:-} in
  chromium | firefox | app) browsers=("$1") && shift ;;
esac

tools/install-deps.sh web
if [ "${browsers[*]}" = app ]; then
  [ -f "${GALAXIES_WEB_BUNDLE:-}/worker.js" ] ||
    { echo "tests/web/run.sh app: GALAXIES_WEB_BUNDLE must name an unpacked web bundle (tests/packages/run.sh web)" >&2; exit 2; }
else
  # The page's server under bad request lines needs nothing built.
  node "$here/serve_test.js"
  # GALAXIES_WEB_DIR names a page built elsewhere (GALAXIES_WEB_URL then its address, served by another server).
  [ -n "${GALAXIES_WEB_DIR:-}" ] || GALAXIES_WERROR=${GALAXIES_WERROR:-ON} tools/build-web.sh build-web
  # The Win32 contract's cases on the page's stand-in, beside the page's own build.
  if [ -z "${GALAXIES_CONTRACT_DIR:-}" ]; then
    [ -f build-web/CMakeCache.txt ] || GALAXIES_WERROR=${GALAXIES_WERROR:-ON} tools/build-web.sh build-web
    NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs cmake --build build-web -j"$(nproc)" --target contract >/dev/null
    export GALAXIES_CONTRACT_DIR=$root/build-web/tests/contract
  fi
  # The Linux renderer gives the pictures and hashes the page must match; its build configures the tests too.
  tools/install-deps.sh test
  tools/build-main.sh galaxy-frames
fi

# The drivers' own browser downloads stay off: the tests drive the system's browsers.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1
(cd "$here" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)

pattern=()
[ $# -gt 0 ] && pattern=(--test-name-pattern="$1")
declare -A tests=([chromium]=web_test.js [firefox]=firefox_test.js [app]=app_test.js)
for browser in "${browsers[@]}"; do
  echo "-- the page in $browser"
  out=$root/build-web-tests/out/$browser
  rm -rf "$out"
  mkdir -p "$out"
  GALAXIES_WEB_DIR=${GALAXIES_WEB_DIR:-$root/build-web/app} GALAXY_FRAMES=$root/build/frames/galaxy-frames GALAXIES_WEB_OUT=$out \
    node "${pattern[@]}" "$here/${tests[$browser]}"
done
