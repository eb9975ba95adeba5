#!/usr/bin/env bash
# Writes FOLDER/worker.js, the page's service worker, from platform/web/worker.js: the page's files found in
# FOLDER with their SHA-256, and the build's name, galaxies-VERSION-DIGEST, where DIGEST is taken over those
# files and the worker's own code, so that any changed file makes another build and another cache. VERSION is
# the one in the web build's version file, which CMake writes.
# Usage: tools/web/stamp-worker.sh FOLDER VERSION-FILE
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
usage="usage: tools/web/stamp-worker.sh FOLDER VERSION-FILE"
folder=${1:?$usage}
version=$(cat "${2:?$usage}")
[ -n "$version" ] || { echo "stamp-worker.sh: $2 holds no version" >&2; exit 1; }
template=$here/platform/web/worker.js

# The page's files, in name order; the index page is the bundle's alone.
list=$(cd "$folder" && for name in Data/Star.bmp galaxies.html galaxies.js galaxies.wasm galaxies.webmanifest \
                                   icons/*.png index.html; do
  if [ -f "$name" ]; then sha256sum "$name"; fi
done | LC_ALL=C sort -k2)
digest=$( { echo "$list"; sha256sum <"$template"; } | sha256sum | cut -c1-16)
files=$(echo "$list" | awk '{ printf "%s  \"%s\": \"%s\"", (NR > 1 ? ",\n" : ""), $2, $1 }')
awk -v build="galaxies-$version-$digest" -v files="$files" '
  /^const kBuild = "@BUILD@";$/ { print "const kBuild = \"" build "\";"; next }
  /^const kFiles = \{\/\* @FILES@ \*\/\};$/ { print "const kFiles = {\n" files "\n};"; next }
  { print }' "$template" >"$folder/worker.js.new"
mv "$folder/worker.js.new" "$folder/worker.js"
