#!/usr/bin/env bash
# Builds the four things people download into dist/: the Debian package, the Windows zip, the Windows
# installer and the web bundle, with their SHA256SUMS. The same commit gives the same bytes wherever and
# whenever it is built: every time stamp is the commit's (SOURCE_DATE_EPOCH), and no build path goes into
# the files.
# Usage: tools/package.sh [--out DIR] [--build DIR] [--only deb|zip|msi|web] [--sign CERT.p12
#   [--sign-password-file FILE] [--timestamp URL]]   (defaults: dist and build-package, under this folder, all
#   four, unsigned). --sign signs galaxies.exe and galaxies.scr before they go into the zip and the installer,
#   then the installer, with SHA-256; the certificate's password is read from FILE, or else from the
#   environment's GALAXIES_SIGN_PASSWORD, never from the command line; --timestamp adds an RFC 3161 time stamp.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
out=dist work=build-package only="" cert="" password_file="" timestamp=""
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --build) work=${2:?--build needs a folder}; shift 2 ;;
    --only)
      only=${2:?--only needs deb, zip, msi or web}
      case $only in deb | zip | msi | web) ;; *) echo "package.sh: --only takes deb, zip, msi or web, not '$only'" >&2; exit 2 ;; esac
      shift 2
      ;;
    --sign) cert=${2:?--sign needs a PKCS#12 file}; shift 2 ;;
    --sign-password-file) password_file=${2:?--sign-password-file needs a file}; shift 2 ;;
    --timestamp) timestamp=${2:?--timestamp needs a URL}; shift 2 ;;
    --help | -h) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "package.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done

if [ -n "$cert" ]; then
  [ -r "$cert" ] || { echo "package.sh: cannot read the certificate $cert" >&2; exit 2; }
  cert=$(realpath "$cert")
  if [ -n "$password_file" ]; then
    [ -r "$password_file" ] || { echo "package.sh: cannot read the password file $password_file" >&2; exit 2; }
    password_file=$(realpath "$password_file")
  elif [ -z "${GALAXIES_SIGN_PASSWORD+set}" ]; then
    echo "package.sh: --sign needs the certificate's password: --sign-password-file FILE or GALAXIES_SIGN_PASSWORD" >&2
    exit 2
  fi
elif [ -n "$password_file$timestamp" ]; then
  echo "package.sh: --sign-password-file and --timestamp go with --sign" >&2
  exit 2
fi

tools/install-deps.sh package
# Every time stamp is the commit's (or SOURCE_DATE_EPOCH's, given outside a git checkout).
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || true)}
[ -n "$SOURCE_DATE_EPOCH" ] || { echo "package.sh: not in a git checkout; set SOURCE_DATE_EPOCH" >&2; exit 1; }
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C.UTF-8
umask 022
mkdir -p "$out" "$work"
out=$(cd "$out" && pwd) work=$(cd "$work" && pwd)
# Every build starts anew: CMake keeps the flags of a build folder's first configuration, so a folder left from
# another commit's or flags' build would give other bytes.
rm -rf "$work/linux" "$work/windows" "$work/web"
jobs=$(nproc)

# The Linux build is configured first, whatever is made: CMake writes the version of project() in it. Debian's
# own flags for a package: hardening, and the build path mapped away. No debug information: the binaries are
# stripped, and the build ID, which the linker hashes from the whole unstripped file, would then depend on the
# build machine's debug data.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g \
  dpkg-buildflags --export=sh)"
CXXFLAGS="$CXXFLAGS $CPPFLAGS" cmake -S . -B "$work/linux" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DGALAXIES_TESTS=OFF -DGALAXIES_WERROR="${GALAXIES_WERROR:-OFF}" >/dev/null
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
version=$(cat "$work/linux/version")
# The files that list releases must have this one on top.
grep -q "^galaxies ($version) " <(head -n1 packaging/debian/changelog) ||
  { echo "package.sh: packaging/debian/changelog does not start with $version" >&2; exit 1; }
grep -q "<release version=\"$version\"" packaging/*.metainfo.xml ||
  { echo "package.sh: the metainfo has no release $version" >&2; exit 1; }
grep -q "^## $version\$" CHANGELOG.md || { echo "package.sh: CHANGELOG.md has no section $version" >&2; exit 1; }
rm -f "$out"/galaxies[-_]"$version"* "$out/SHA256SUMS"

# stamp DIR: every file and folder under DIR takes the commit's time.
stamp() { find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +; }
# Build paths become relative in debug data, __FILE__ and the like; this folder is the build's root.
prefix_map="-ffile-prefix-map=$src=."

# wanted KIND: whether this run makes that package.
wanted() { [ -z "$only" ] || [ "$only" = "$1" ]; }
made=()

# --- The Debian package ----------------------------------------------------------------------------------
deb_arch=$(dpkg --print-architecture)
deb=galaxies_${version}_${deb_arch}.deb
if wanted deb; then
cmake --build "$work/linux" -j"$jobs" --target galaxies galaxy-frames galaxies_hack
stage=$work/deb
rm -rf "$stage"
DESTDIR=$stage cmake --install "$work/linux" --strip >/dev/null
# The compiler's name and version, which strip leaves, are of no use in a package.
hack=$stage/usr/libexec/xscreensaver/galaxies
strip --remove-section=.comment --remove-section=.note "$stage/usr/lib/games/galaxies/galaxies" "$stage/usr/games/galaxy-frames" \
  "$hack"
doc=$stage/usr/share/doc/galaxies
mkdir -p "$doc" "$stage/DEBIAN"
cp packaging/debian/copyright "$doc/"
gzip -9n <packaging/debian/changelog >"$doc/changelog.Debian.gz"
gzip -9n <CHANGELOG.md >"$doc/changelog.gz"
for page in "$stage"/usr/share/man/man6/*.6; do gzip -9n "$page"; done
# Depends: the libraries the binaries link, as Debian's shlibs name them.
shlibs=$work/shlibs
rm -rf "$shlibs" && mkdir -p "$shlibs/debian"
printf 'Source: galaxies\n\nPackage: galaxies\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$stage/usr/lib/games/galaxies/galaxies" "$stage/usr/games/galaxy-frames" "$hack" |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
(cd "$stage" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$stage/DEBIAN/md5sums"
installed_size=$(find "$stage/usr" -type f -printf '%s\n' | awk '{ k += int(($1 + 1023) / 1024) } END { print k }')
# CMake has written the version in; libgl1 is named there, since SDL opens libGL itself, for its X11 windows'
# GLX, and so no binary links it.
sed -e "s/\${Arch}/$deb_arch/" -e "s/\${Installed-Size}/$installed_size/" -e "s/\${shlibs:Depends}/$depends/" \
  "$work/linux/debian/control.in" >"$stage/DEBIAN/control"
stamp "$stage"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$out/$deb" >/dev/null
# The desktop's and Debian's own checks: a warning is a fault too.
desktop-file-validate "$stage"/usr/share/applications/*.desktop "$stage"/usr/share/applications/screensavers/*.desktop
xmllint --noout "$stage"/usr/share/xscreensaver/config/galaxies.xml
appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
  appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml
lintian --fail-on error,warning "$out/$deb" 2> >(grep -v '^running with root privileges' >&2)
made+=("$deb")
fi

# sign FILE: signs FILE in place with the certificate given, SHA-256, and the time stamp if one was asked for.
# The password goes to osslsigncode in a file, never as an argument that others could list: the environment's
# in a file of this user's alone, removed when the build ends.
sign() {
  local stamp_args=() pass=$password_file
  [ -z "$timestamp" ] || stamp_args=(-ts "$timestamp")
  if [ -z "$pass" ]; then
    pass=$work/sign-password
    trap 'rm -f "$work/sign-password"' EXIT
    rm -f "$pass"
    (umask 077 && printf '%s' "$GALAXIES_SIGN_PASSWORD" >"$pass")
  fi
  osslsigncode sign -pkcs12 "$cert" -readpass "$pass" -h sha256 -n Galaxies "${stamp_args[@]}" \
    -in "$1" -out "$1.signed" >/dev/null
  mv "$1.signed" "$1"
}

# uuid_of TEXT: a GUID that TEXT alone determines, with a name-based GUID's version and variant bits.
uuid_of() {
  local h variant
  h=$(printf '%s' "$1" | sha256sum | tr a-f A-F)
  variant=$(printf '%X' $(((16#${h:16:1} & 3) | 8)))
  printf '{%s-%s-5%s-%s%s-%s}' "${h:0:8}" "${h:8:4}" "${h:13:3}" "$variant" "${h:17:3}" "${h:20:12}"
}

# --- The Windows programs, for the zip and the installer -------------------------------------------------
zipname=galaxies-$version-windows-x86_64.zip
msiname=galaxies-$version-windows-x86_64.msi
if wanted zip || wanted msi; then
CFLAGS=$prefix_map CXXFLAGS=$prefix_map \
  cmake -S . -B "$work/windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DGALAXIES_WERROR="${GALAXIES_WERROR:-OFF}" >/dev/null
cmake --build "$work/windows" -j"$jobs" --target galaxies galaxies_scr
programs=$work/windows-programs
rm -rf "$programs" && mkdir -p "$programs"
cp "$work/windows/app/galaxies.exe" "$work/windows/saver/galaxies.scr" "$programs/"
x86_64-w64-mingw32-strip "$programs/galaxies.exe" "$programs/galaxies.scr"
if [ -n "$cert" ]; then
  sign "$programs/galaxies.exe"
  sign "$programs/galaxies.scr"
fi
fi

# --- The Windows zip -------------------------------------------------------------------------------------
if wanted zip; then
win=$work/zip
rm -rf "$win" && mkdir -p "$win/Data"
cp "$programs/galaxies.exe" "$programs/galaxies.scr" "$win/"
cp Data/Star.bmp "$win/Data/"
cp "$work/windows/README.txt" "$win/"
cp LICENSE "$win/"
stamp "$win"
(cd "$win" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | zip -q -X -D -9 "$out/$zipname" -@)
made+=("$zipname")
fi

# --- The Windows installer -------------------------------------------------------------------------------
# wixl would write a random package code and the time of the build: the package code is derived from the
# version and the digest of every file that goes in (the WiX source too), and wixl runs on a clock stopped at
# the commit's time, which its summary's times then are; the cabinet takes the files' times, the commit's.
if wanted msi; then
files=$work/msi
rm -rf "$files" && mkdir -p "$files/Data"
cp "$programs/galaxies.exe" "$programs/galaxies.scr" packaging/windows/galaxies.ico packaging/windows/galaxies.wxs \
  LICENSE "$files/"
cp "$work/windows/README-installed.txt" "$files/README.txt"
cp Data/Star.bmp "$files/Data/"
stamp "$files"
digest=$(cd "$files" && find . -type f | LC_ALL=C sort | xargs sha256sum | sha256sum | cut -c1-64)
product_code=$(uuid_of "Galaxies product $version")
package_code=$(uuid_of "Galaxies package $version $digest")
(cd "$files" && faketime "$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')" \
  wixl -a x64 -D Version="$version" -D ProductCode="$product_code" -o "$out/$msiname" galaxies.wxs)
msibuild "$out/$msiname" -s Galaxies "The Galaxies authors" "x64;1033" "$package_code"
[ -z "$cert" ] || sign "$out/$msiname"
made+=("$msiname")
fi

# --- The web bundle --------------------------------------------------------------------------------------
webname=galaxies-$version-web
if wanted web; then
CFLAGS=$prefix_map CXXFLAGS=$prefix_map tools/build-web.sh "$work/web" >/dev/null
web=$work/bundle/$webname
rm -rf "$work/bundle" && mkdir -p "$web/Data" "$web/icons"
cp "$work/web/app/galaxies.html" "$work/web/app/galaxies.js" "$work/web/app/galaxies.wasm" \
  "$work/web/app/galaxies.webmanifest" "$web/"
cp "$work/web/app/icons/"*.png "$web/icons/"
cp Data/Star.bmp "$web/Data/"
cp packaging/web/index.html LICENSE "$web/"
# The service worker names the bundle's files, index.html among them, and their digest.
tools/web/stamp-worker.sh "$web" "$work/web/version"
chmod 644 "$web"/*.* "$web/LICENSE" "$web/icons/"*
stamp "$work/bundle"
tar -C "$work/bundle" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  --format=gnu -cf - "$webname" | gzip -9n >"$out/$webname.tar.gz"

made+=("$webname.tar.gz")
fi

(cd "$out" && sha256sum "${made[@]}" >SHA256SUMS)
echo "Packages of Galaxies $version in $out:"
(cd "$out" && ls -l "${made[@]}" SHA256SUMS | awk '{ printf "  %-44s %9d bytes\n", $9, $5 }')
