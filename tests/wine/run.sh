#!/usr/bin/env bash
# Cross-builds the Windows program and tests it end to end under Wine, each case in an Xvfb of its own.
# Usage: tests/wine/run.sh [CASE...]   (every case by default; screenshots and logs in build-wine-tests/out; the
# case "contract" is the Win32 contract's table, tests/contract)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tools/own_processes.sh"
# --zip FILE: the cases run the exe of a Windows zip instead, unpacked into the prefix's
# C:\Program Files\Galaxies Demo and started from there.
zip=""
if [ "${1:-}" = --zip ]; then
  zip=$(realpath "${2:?--zip needs a file}")
  shift 2
fi
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(contract windowed zoom fullscreen fallback no-data empty-data saver-run saver-preview saver-settings
  saver-no-data)

"$root/tools/install-deps.sh" windows
temp=$(mktemp -d "${TMPDIR:-/tmp}/galaxies-wine.XXXXXX")
# A wineserver that has already gone makes -k fail; that must not turn a passing run into a failure.
trap 'WINEPREFIX=$temp/prefix wineserver -k 2>/dev/null || true; rm -rf "$temp"' EXIT
if [ -n "$zip" ]; then
  dist=$temp/unzipped
  unzip -q "$zip" -d "$dist"
  files=$(cd "$dist" && find . -type f | sort | tr '\n' ' ')
  [ "$files" = "./Data/Star.bmp ./LICENSE ./README.txt ./galaxies.exe ./galaxies.scr " ] ||
    { echo "FAIL: $zip holds $files" >&2; exit 1; }
else
  GALAXIES_WERROR=${GALAXIES_WERROR:-ON} "$root/tools/build-windows.sh" "$root/build-windows"
  dist=$root/build-windows/dist
fi

# The program may import only DLLs that every Windows has: the compiler's runtime is inside it.
headers=$(x86_64-w64-mingw32-objdump -p "$dist/galaxies.exe")
imports=$(awk '/DLL Name:/{print toupper($3)}' <<<"$headers" | sort | tr '\n' ' ')
[ "$imports" = "GDI32.DLL GLU32.DLL KERNEL32.DLL MSVCRT.DLL OPENGL32.DLL USER32.DLL " ] ||
  { echo "FAIL: galaxies.exe imports $imports" >&2; exit 1; }
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "FAIL: galaxies.exe is not a Windows GUI program" >&2; exit 1; }

# The saver, likewise, and the name Windows lists it under; its manifest makes it aware of each monitor's scale.
headers=$(x86_64-w64-mingw32-objdump -p "$dist/galaxies.scr")
imports=$(awk '/DLL Name:/{print toupper($3)}' <<<"$headers" | sort | tr '\n' ' ')
[ "$imports" = "ADVAPI32.DLL GDI32.DLL GLU32.DLL KERNEL32.DLL MSVCRT.DLL OPENGL32.DLL USER32.DLL " ] ||
  { echo "FAIL: galaxies.scr imports $imports" >&2; exit 1; }
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "FAIL: galaxies.scr is not a Windows GUI program" >&2; exit 1; }
resources=$(x86_64-w64-mingw32-windres -i "$dist/galaxies.scr" -O rc 2>/dev/null)
grep -q '^  1, "Galaxies"' <<<"$resources" || { echo "FAIL: galaxies.scr's string 1 is not \"Galaxies\"" >&2; exit 1; }
grep -q 'VALUE "OriginalFilename", "galaxies.scr' <<<"$resources" || { echo "FAIL: galaxies.scr has no version resource" >&2; exit 1; }
grep -aq '<dpiAwareness[^>]*>PerMonitorV2' "$dist/galaxies.scr" ||
  { echo "FAIL: galaxies.scr's manifest does not ask for per-monitor DPI awareness" >&2; exit 1; }

source "$here/tools.sh"
wine_test_tools "$root"
tools=$root/build-wine-tests

start=$SECONDS
source "$here/prefix.sh"
wine_prefix "$temp/prefix"
echo "Wine prefix ready in $((SECONDS - start))s"
[ -z "$zip" ] || export GALAXIES_WINE_RUN_DIR="$WINEPREFIX/drive_c/Program Files/Galaxies Demo"

failed=()
# The Win32 contract's table on Windows itself, in an X server of its own: every row as Wine gives it, or as
# the table says Wine departs.
contract() {
  local out=$tools/out/contract display status
  mkdir -p "$out"
  # The background child truncates it only once it runs: a last run's number passed the wait, with DISPLAY ":".
  rm -f "$out/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$out/display" 2>"$out/xvfb.log" &
  local xvfb=$!
  note_own "$xvfb"
  for _ in $(seq 200); do [ -s "$out/display" ] && break; sleep 0.05; done
  if [ ! -s "$out/display" ]; then
    echo "FAIL: contract: Xvfb did not start within 10 s ($out/xvfb.log)" >&2
    end_own "$xvfb"
    return 1
  fi
  display=:$(head -n1 "$out/display")
  # The table on standard output; Wine's log of the start-up (DLLs and processes, and its errors) apart. The
  # status is the exit code as Windows reports it (waitexit.exe, as tests/desktop/wine.sh runs the program with).
  rm -f "$out/exit-code"
  DISPLAY=$display WINEDEBUG=+loaddll,+process timeout 120 wine "$tools/waitexit.exe" "$out/exit-code" \
    "$tools/contract.exe" >"$out/contract.log" 2>"$out/wine.log"
  status=$?
  [ -s "$out/exit-code" ] && status=$(cat "$out/exit-code") ||
    echo "  contract.exe's exit code is unknown: waitexit.exe ended with $status" >&2
  # Wine's own processes first, which would complain of the display going.
  wineserver -k 2>/dev/null || true
  end_own "$xvfb"
  tr -d '\r' <"$out/contract.log"
  wine_null_driver "$out/wine.log" || [ $status = 0 ] || echo "  Wine's log: $out/wine.log" >&2
  return $status
}
for c in "${cases[@]}"; do
  case_start=$SECONDS
  if [ "$c" = contract ]; then
    contract && echo "  ($((SECONDS - case_start))s)" || failed+=("$c")
  elif bash "$root/tests/desktop/cases.sh" "$c" wine "$tools/out" "$dist" "$tools"; then
    echo "  ($((SECONDS - case_start))s)"
  else
    failed+=("$c")
  fi
done
echo "Wine tests took $((SECONDS - start))s"
[ ${#failed[@]} -eq 0 ] || { echo "FAILED under Wine: ${failed[*]}" >&2; exit 1; }
echo "All ${#cases[@]} Wine cases passed"
