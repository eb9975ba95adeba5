# The desktop cases' driver for the Windows program under Wine, in an Xvfb of its own: its windows and boxes
# as Win32 sees them, through wininfo.exe, and the screensaver's through saverhost.exe. Sourced by cases.sh
# with DIST TOOLS: the program's and the saver's files, and the folder of wininfo.exe, saverhost.exe,
# waitexit.exe and shotstat. tests/wine/run.sh sets WINEPREFIX, and GALAXIES_WINE_RUN_DIR where a
# zip is installed.
source "$(dirname "${BASH_SOURCE[0]}")/../platform/xvfb.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../wine/prefix.sh"
DIST=$1 TOOLS=$2 SHOTSTAT=$2/shotstat

# The program's folder: the case's own, or GALAXIES_WINE_RUN_DIR.
RUN_DIR=${GALAXIES_WINE_RUN_DIR:-$OUT/run}
# lay_out SCREEN DATA: a screen of SCREEN, and the folder laid out anew from DIST with that Data/Star.bmp
# (see place_data).
lay_out() {
  xvfb_start "$1" "$OUT"
  # Wine's own processes (explorer, the program) end before the display; nothing else uses this prefix.
  on_exit 'wineserver -k 2>/dev/null'
  rm -rf "$RUN_DIR"
  mkdir -p "$RUN_DIR"
  cp -R "$DIST/." "$RUN_DIR/"
  place_data "$RUN_DIR" "$2" "$DIST/Data/Star.bmp"
}

# wine_start FOLDER PROGRAM ARGUMENTS...: PROGRAM (a Windows path, or a Unix one) started in FOLDER by
# waitexit.exe, which writes its exit code as Windows reports it to APP_CODE_FILE for app_wait_exit; its
# output added to OUT/app.log.
# wine's status will not do: Wine 8.0's wineserver SIGKILLs a Unix side still exiting soon after the Windows exit.
APP_CODE_FILE=$OUT/exit-code
wine_start() {
  rm -f "$APP_CODE_FILE"
  (cd "$1" && exec wine "$TOOLS/waitexit.exe" "$APP_CODE_FILE" "${@:2}") >>"$OUT/app.log" 2>&1 &
  APP_PID=$!
  note_own "$APP_PID"
}

# start_demo SCREEN DATA: the program from its folder. Wine's own log of its start-up goes to OUT/app.log: the
# DLLs as they load and the processes it starts (explorer.exe, which makes the desktop window), so that a
# start that shows nothing shows how far it came.
start_demo() {
  lay_out "$1" "$2"
  : >"$OUT/app.log"
  WINEDEBUG=+loaddll,+process wine_start "$RUN_DIR" galaxies.exe
}

# What a failure leaves of Wine, in OUT/evidence: every process with its state and wait channel, each of this
# prefix's processes (the wineserver among them) thread by thread with its system call (tell_threads), the
# wineserver's folder, and the display's window tree.
wine_evidence() {
  local e=$OUT/evidence p pids=()
  mkdir -p "$e"
  ps -eo pid,ppid,stat,wchan:24,etimes,time,args --forest >"$e/processes.txt" 2>&1
  xwininfo -root -tree >"$e/windows.txt" 2>&1
  for p in /proc/[0-9]*; do
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -q -x -F "WINEPREFIX=$WINEPREFIX" || continue
    pids+=("${p#/proc/}")
    # The wineserver works in its folder of the prefix's socket and lock.
    [[ "$(cat "$p/comm" 2>/dev/null)" != wineserver* ]] || ls -la "$p/cwd/" >"$e/wineserver.txt" 2>&1
  done
  tell_threads "${pids[@]}" >"$e/wine-processes.txt"
  [ -s "$e/wineserver.txt" ] || echo "no wineserver runs for $WINEPREFIX" >"$e/wineserver.txt"
  echo "  Wine's state: $e (processes.txt, wine-processes.txt, wineserver.txt, windows.txt)"
  wine_null_driver "$OUT/app.log" || true
}
FAIL_STEP=wine_evidence

# The saver's cases: saver_layout DATA lays the folder out for a 1024x768 screen; saver_start ARGS... starts
# the saver as Windows starts it, by its path from another working folder, its output added to OUT/app.log.
saver_layout() {
  lay_out 1024x768x24 "$1"
  mkdir -p "$OUT/elsewhere"
}
saver_start() { wine_start "$OUT/elsewhere" "$RUN_DIR/galaxies.scr" "$@"; }
# A second topmost popup in the same Wine session can hang in CreateWindowExA: each run gets a new session.
saver_again() {
  wineserver -w
  xdotool mousemove 1000 700
  saver_start "$@"
  expect_popup
}
# host ARGS...: saverhost.exe, which starts the saver as a preview or a dialog's owner would, and reads its
# windows.
host() {
  local out
  out=$(wine "$TOOLS/saverhost.exe" "$@" 2>>"$OUT/host.log") || { printf '%s\n' "${out//$'\r'/}"; return 1; }
  printf '%s\n' "${out//$'\r'/}"
}
windows_path() { winepath -w "$1" 2>/dev/null; }
popup_up() { host popup | grep -q '^popup 1 topmost 1 visible 1$'; }
# The popup covers the virtual screen, and stars fill it.
expect_popup() {
  poll 30 "the saver's popup" popup_up
  host popup >"$OUT/popup.txt"
  grep -q '^rect 0 0 1024 768$' "$OUT/popup.txt" || fail "the popup is not the whole screen: $(tr '\n' ' ' <"$OUT/popup.txt")"
  grep -q '^virtual 0 0 1024 768$' "$OUT/popup.txt" || fail "the virtual screen: $(tr '\n' ' ' <"$OUT/popup.txt")"
  AREA=1024x768+0+0
  poll 20 "stars over the screen (last shot $OUT/stars.png)" stars_shown
}

# Its status says whether the window or box is there; its lines come with DOS line ends.
inspect() {
  local out
  out=$(wine "$TOOLS/wininfo.exe" "$@" 2>/dev/null) || return 1
  printf '%s\n' "${out//$'\r'/}"
}

# The X window that Wine made for a top-level window of the program or the saver with this title.
x_window() {
  xwininfo -root -tree | grep -F -e "\"$1\": (\"galaxies.exe\"" -e "\"$1\": (\"galaxies.scr\"" | awk '{print $1}' | head -n1
}

program_windows() { xwininfo -root -tree | grep -c -E '"(Quorlith|OrvendelWIN)": \("galaxies.exe"'; }

box_shown() { inspect box "$1" >/dev/null; }
box_ready() { inspect box "$1" | grep -q '^owner .* foreground 1$'; }
box_gone() { ! box_shown "$1"; }

# answer CAPTION yes|no|ok: waits until the box has the keyboard, keeps its texts in OUT/box-N.txt and a
# picture in OUT/box-N.png, and answers it with Return (its default button) or N (No).
BOXES=0
answer() {
  poll 20 "a box captioned \"$1\" with the keyboard focus" box_ready "$1"
  local key=Return
  [ "$2" = no ] && key=n
  BOXES=$((BOXES + 1))
  inspect box "$1" >"$OUT/box-$BOXES.txt"
  shot "box-$BOXES" >/dev/null
  point_at "$(x_window "$1")"
  xdotool key "$key"
  xdotool mousemove 1000 700
  poll 10 "the box \"$1\" to go after $key" box_gone "$1"
}

# box_reads N ok|yesno TEXT [owned]: box N had that text (line breaks as \n) and buttons, in that order. The
# program's own boxes have no owner and an icon; the loader's belongs to the window with the keyboard focus,
# the new window, and has none.
box_reads() {
  local expected got
  expected=$(if [ "${4:-}" = owned ]; then echo "owner yes"; else printf 'owner none\nicon\n'; fi
    if [ "$2" = yesno ]; then printf 'button &Yes\nbutton &No\n'; else echo "button OK"; fi
    printf 'text %s\n' "$3")
  got=$(sed 's/ foreground [01]$//' "$OUT/box-$1.txt")
  [ "$got" = "$expected" ] || fail "box $1 reads:
$got
  not:
$expected
  ($OUT/box-$1.txt, $OUT/box-$1.png)"
}

# window_ready TITLE [OLD]: the window titled TITLE, other than the one of handle OLD, is visible and in the
# foreground.
window_ready() {
  local facts
  facts=$(inspect window "$1") || return 1
  grep -q '^visible 1 foreground 1$' <<<"$facts" && ! grep -q -x -F "handle ${2:-none}" <<<"$facts"
}

# The Win32 styles of the two modes.
win32_style() { [ "$1" = fullscreen ] && echo popup || echo overlapped; }
is_mode() {  # window|fullscreen, of the window titled WIN_TITLE
  inspect window "$WIN_TITLE" | grep -q "^style $(win32_style "$1") "
}

# window_of TITLE window|fullscreen: the window as Win32 sees it and its X window; sets WIN and AREA.
# The client area is 640x480 unless Windows cut the window to the largest size a user could drag it to, as
# it does on a 640x480 screen with a framed window. Each call waits for a window other than the last call's:
# after F1 the old window, with the same title, stays until the program has handled the key.
WIN_HANDLE=""
window_of() {
  local facts=$OUT/window-$1.txt
  poll 20 "a window titled \"$1\" in the foreground${WIN_HANDLE:+ other than $WIN_HANDLE}" window_ready "$1" "$WIN_HANDLE"
  WIN_TITLE=$1
  inspect window "$1" >"$facts"
  WIN_HANDLE=$(awk '/^handle/{print $2}' "$facts")
  local left top right bottom cw ch cx cy style maxw maxh
  read -r left top right bottom <<<"$(awk '/^outer/{print $2, $3, $4, $5}' "$facts")"
  read -r cw ch cx cy <<<"$(awk '/^client/{print $2, $3, $5, $6}' "$facts")"
  read -r maxw maxh <<<"$(awk '/^maxtrack/{print $2, $3}' "$facts")"
  style=$(awk '/^style/{print $2}' "$facts")
  [ "$left $top" = "0 0" ] || fail "\"$1\" has its outer corner at $left,$top, not 0,0 ($facts)"
  local fw=$((right - left - cw)) fh=$((bottom - top - ch))
  local want_w=$((640 + fw)) want_h=$((480 + fh))
  [ "$want_w" -gt "$maxw" ] && want_w=$maxw
  [ "$want_h" -gt "$maxh" ] && want_h=$maxh
  [ "$((right - left))x$((bottom - top))" = "${want_w}x$want_h" ] ||
    fail "\"$1\" has a client area of ${cw}x$ch in a frame of ${fw}x$fh, not 640x480 ($facts)"
  [ "$style" = "$(win32_style "$2")" ] || fail "\"$1\" is $style, not $(win32_style "$2") ($facts)"
  grep -q '^style .* clip 1 appwindow 1 ' "$facts" || fail "\"$1\" lacks its styles ($facts)"
  WIN=$(x_window "$1")
  [ -n "$WIN" ] || fail "no X window titled \"$1\""
  read -r x y w h <<<"$(geometry "$WIN")"
  [ "$x $y ${w}x$h" = "$cx $cy ${cw}x$ch" ] ||
    fail "\"$1\" shows at $x,$y size ${w}x$h on the screen, not its client area $cx,$cy ${cw}x$ch"
  AREA=${cw}x$ch+$cx+$cy
  point_at "$WIN"
}

# Alt+F4 is the close request that Windows itself makes of a key.
close_request() { xdotool key alt+F4; }

display_up() { signal_own 0 "$XVFB_PID"; }
