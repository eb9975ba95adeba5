#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
# Usage: tools/install-deps.sh [build|virtual|test|all|web]   (build: the program; virtual: with a virtual display
# for run.sh; test, all: tests and the Windows build too; web: the web page, its browser and its tests)
set -euo pipefail

what=${1:-all}
packages=(cmake make g++ pkg-config libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-dev
  libegl-mesa0 libpng-dev)
if [ "$what" != build ] && [ "$what" != virtual ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-apps x11-utils imagemagick
    clang libclang-rt-14-dev valgrind libmpfr-dev)
  # The soak runs count the program's X resources by type.
  packages+=(libxres-dev)
  # The end-to-end tests run the demo under real window managers as well.
  packages+=(fluxbox openbox)
fi
# What run.sh needs to show the demo on a virtual display when there is no real one.
if [ "$what" = virtual ]; then
  packages+=(xvfb xdotool x11-apps x11-utils imagemagick)
fi
# The stand-in uses Xlib directly; the X tests' helper reads the cursor through XFixes.
packages+=(libx11-dev)
if [ "$what" != build ] && [ "$what" != virtual ]; then
  packages+=(libxfixes-dev)
fi
if [ "$what" = all ]; then
  packages+=(g++-mingw-w64-x86-64 wine64 wine)
fi

# The web page: Emscripten, the browser its tests drive, and npm for Playwright (which some nodejs builds carry).
if [ "$what" = web ]; then
  packages=(cmake make emscripten chromium nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
