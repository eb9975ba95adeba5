# The Wine tests' prefix and what its log tells, sourced by them: a new prefix (wine_prefix), and whether the
# session fell back to Wine's null driver (wine_null_driver).
# wine_prefix FOLDER: makes a new 64-bit Wine prefix in FOLDER and exports WINEPREFIX and what the tests run
# Wine with: no debug output, no Mono or Gecko installer questions, no menu entries written into the home
# folder.
wine_prefix() {
  export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  local log=$1.wineboot.log
  # Making a prefix failed once in about ten CI runs, in Wine's own loader ("could not load kernel32.dll,
  # status c0000135") before any of our code ran; not reproduced in 14 tries by hand. A second new prefix is
  # made then, with the first failure shown; a second failure ends the run.
  if ! env -u DISPLAY wineboot -i >"$log" 2>&1; then
    echo "Making the Wine prefix failed; its log follows, and a new prefix is made once more:" >&2
    cat "$log" >&2
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    env -u DISPLAY wineboot -i >"$log" 2>&1 || { cat "$log" >&2; return 1; }
  fi
  wineserver -w
}

# wine_null_driver LOG: true, and says why, when Wine's log shows that the session's desktop process
# (explorer.exe /desktop) loaded the X11 driver and dropped it at once, as when its XOpenDisplay fails: Wine
# then puts every window of the session on its null driver, where nothing is drawn, no box shows and each
# returns -1. A DISPLAY that names no server (":" or a gone one) does that; Wine 8.0 logs nothing more of
# it. It needs the log's err channel on.
wine_null_driver() {
  grep -q 'winediag:nodrv_CreateWindow' "$1" 2>/dev/null || return 1
  echo "  Wine's desktop could not open the X display and fell back to its null driver ($1):" >&2
  grep -F -e 'winediag' -e 'winex11.drv' "$1" | head -n 6 | sed 's/^/  | /' >&2
}
