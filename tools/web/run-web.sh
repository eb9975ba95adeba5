#!/usr/bin/env bash
# ./run.sh --web: builds the web page and serves it on this machine, printing its address. With no display,
# it shows the page in headless Chromium instead, saves a screenshot and ends.
set -euo pipefail
cd "$(dirname "$0")/../.."

tools/install-deps.sh web
tools/build-web.sh build-web
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec node tools/web/serve.js build-web/app "${GALAXIES_WEB_PORT:-8080}"
fi

echo "There is no display here (DISPLAY is not set), so no browser can show the page on a screen."
echo "Instead headless Chromium runs it for a few seconds, answering No to the fullscreen question."
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1
(cd tests/web && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
node tools/web/shot.js build-web/app build-web/screenshot.png
echo "Screenshot of the page after 240 frames: $PWD/build-web/screenshot.png"
