# wine_test_tools ROOT: builds what the Wine tests read the programs with into ROOT/build-wine-tests:
# wininfo.exe, saverhost.exe, waitexit.exe and contract.exe (the Win32 contract's table), from a Windows
# build of their own, so that a package's run needs none of the program's, and shotstat, the screenshot
# measures of the Linux end-to-end tests, from this machine's build, so both judge the pictures alike.
# Sourced by the Wine tests.
wine_test_tools() {
  local root=$1 tools=$1/build-wine-tests
  mkdir -p "$tools"
  cmake -S "$root" -B "$tools/windows" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DGALAXIES_WERROR="${GALAXIES_WERROR:-ON}" >"$tools/configure.log" ||
    { cat "$tools/configure.log" >&2; return 1; }
  cmake --build "$tools/windows" -j"$(nproc)" --target wininfo saverhost contract waitexit >/dev/null
  cp "$tools/windows/tests/wine/wininfo.exe" "$tools/windows/tests/wine/saverhost.exe" \
    "$tools/windows/tests/wine/contract.exe" "$tools/windows/tests/wine/waitexit.exe" "$tools/"
  "$root/tools/install-deps.sh" test
  "$root/tools/build-main.sh" shotstat >/dev/null
  cp "$root/build/tests/desktop/shotstat" "$tools/"
}
