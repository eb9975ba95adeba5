#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
# Usage: tools/install-deps.sh [build|virtual|test|windows|clang|all|web|cpus|fresh|format|package|diffoscope|screensaver|cluster]
# (build: the program; virtual: with a virtual display for run.sh; test: what ./test.sh builds and runs;
# windows: the Windows build and its tests under Wine; clang: the fuzz targets and the Clang build of the
# state hashes; all: every one of those; web: the web page, its browsers and its tests; cpus: builds for other CPUs; fresh: what
# tools/fresh-machine-check.sh needs; format: the style checker; package: what tools/package.sh needs, the
# three builds' compilers too; diffoscope: to explain two builds that differ; screensaver: the screensaver's
# tests with the real daemons, whose brand-new root installs them again for itself; cluster: a Slurm
# cluster on this machine for galaxy-frames' parts)
# Each group below is a list of packages; each use names the groups it takes, so a new package goes into
# the group of the use that needs it, and a new use is a new group and a line in the case below.
set -euo pipefail

what=${1:-all}

# The program: compiler, SDL2, Mesa's GL and EGL, zlib for galaxy-frames' PNGs and libpng to read them
# back; the stand-in uses Xlib and the Wayland client library directly.
build=(cmake make g++ pkg-config libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-dev
  libegl-mesa0 zlib1g-dev libpng-dev libx11-dev libwayland-dev)
# A virtual display, its screenshots and keys. SDL's message boxes draw with the X server's core fonts,
# which are only a recommends of Xvfb's and so are left out by --no-install-recommends.
virtual=(xvfb xfonts-base xdotool x11-apps x11-utils imagemagick)
# The tests and benchmarks of ./test.sh: GoogleTest, Benchmark; the X tests' helper reads the cursor through
# XFixes, the soak runs count X resources; ffmpeg for galaxy-frames' video; MPFR for the rounding tests.
test=(libgtest-dev libgmock-dev libbenchmark-dev libxfixes-dev libxres-dev ffmpeg libmpfr-dev)
# The end-to-end tests run the demo under real window managers as well, and on a Wayland desktop: sway,
# its XWayland, screenshots (grim), keys (wtype) and its window tree read with jq.
test+=(fluxbox openbox sway xwayland grim wtype jq)
# The Windows build and its tests under Wine; the installer's shortcuts are read with lnkinfo.
windows=(g++-mingw-w64-x86-64 wine64 wine liblnk-utils)
# Clang: libFuzzer and its sanitizers for the fuzz targets, and a third compiler for the state hashes.
clang=(clang libclang-rt-14-dev)
# The web page: Emscripten, the browsers its tests drive, and npm for Playwright and Puppeteer (which some
# nodejs builds carry). Firefox has WebGL only on an X display, so its tests run in Xvfb.
web=(cmake make emscripten chromium nodejs firefox-esr xvfb)
command -v npm >/dev/null || web+=(npm)
# Other CPUs: Debian's cross compilers, qemu-user to run their programs, GoogleTest's sources to build for them.
cpus=(cmake make g++ g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-i686-linux-gnu qemu-user-static googletest)
# A brand-new Debian root to run the README's commands in.
fresh=(mmdebstrap)
# The house style's checker (tools/check-format.sh).
format=(clang-format-14)
# The packages: the .deb's dependencies and checks, the zip; the three builds' compilers come with them
# (Emscripten without the web tests' browser). The Windows installer: wixl builds it, msitools reads it back,
# osslsigncode signs the programs and it when a certificate is given (openssl makes the tests' throw-away one),
# icoutils reads the programs' icons and writes the icon file from the drawn pictures; xmllint (libxml2-utils)
# checks the hack's settings file.
package=(dpkg-dev lintian desktop-file-utils appstream zip unzip wixl msitools faketime osslsigncode icoutils openssl
  libxml2-utils)
# The screensaver's tests: its .deb (the package group), the preview host's Xlib, a brand-new root, and here
# too the daemons and tools that the root installs, for trying the hack by hand: xscreensaver with its GL
# visual helper, MATE's screensaver on a session bus, monitors made with xrandr.
screensaver=(libx11-dev mmdebstrap xscreensaver xscreensaver-gl mate-screensaver dbus dbus-x11
  dconf-gsettings-backend libglib2.0-bin x11-xserver-utils)
# A Slurm cluster on this machine for galaxy-frames' parts: its daemons, clients and munge, and the
# namespaces' tools (ip, unshare, nsenter).
cluster=(slurmctld slurmd slurm-client munge iproute2 util-linux)
# Why two builds differ, file by file (without its recommends, which are a few hundred packages).
diffoscope=(diffoscope-minimal)

case $what in
  build) packages=("${build[@]}") ;;
  virtual) packages=("${build[@]}" "${virtual[@]}") ;;
  test) packages=("${build[@]}" "${virtual[@]}" "${test[@]}") ;;
  windows) packages=("${build[@]}" "${virtual[@]}" "${windows[@]}") ;;
  clang) packages=("${build[@]}" "${clang[@]}") ;;
  all) packages=("${build[@]}" "${virtual[@]}" "${test[@]}" "${windows[@]}" "${clang[@]}") ;;
  web) packages=("${web[@]}") ;;
  fresh) packages=("${fresh[@]}") ;;
  cpus) packages=("${cpus[@]}") ;;
  format) packages=("${format[@]}") ;;
  package) packages=("${build[@]}" "${windows[@]}" emscripten "${package[@]}") ;;
  diffoscope) packages=("${diffoscope[@]}") ;;
  cluster) packages=("${cluster[@]}") ;;
  screensaver) packages=("${build[@]}" "${windows[@]}" emscripten "${package[@]}" "${virtual[@]}" "${screensaver[@]}") ;;
  *)
    echo "usage: tools/install-deps.sh [build|virtual|test|windows|clang|all|web|cpus|fresh|format|package|diffoscope|screensaver|cluster]" >&2
    exit 2
    ;;
esac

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
# One install at a time: apt refuses a second one while the first holds its locks, as when CI stages that run
# side by side each install what they need.
$sudo env DEBIAN_FRONTEND=noninteractive flock /tmp/galaxies-install-deps.lock bash -c \
  'apt-get update -q && apt-get install -y -q --no-install-recommends "$@"' install-deps "${missing[@]}"
