#!/usr/bin/env bash
# One end-to-end case of the Windows program under Wine, in an Xvfb of its own: answers its boxes,
# presses its keys, reads its windows through wininfo.exe and its pixels through screenshots.
# Usage: cases.sh CASE DIST TOOLS OUTDIR   (run by run.sh, which sets WINEPREFIX)
set -u
case_name=$1 dist=$2 tools=$3 outroot=$4
OUT=$outroot/$case_name
XVFB_PID=""
APP_PID=""
APP_CODE=""

cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null
  # Ends the processes of our own prefix (explorer, the program), which nothing else uses.
  [ -n "$XVFB_PID" ] && { wineserver -k 2>/dev/null; kill "$XVFB_PID" 2>/dev/null; }
  wait 2>/dev/null
}
trap cleanup EXIT

# import reads every window's visual; xwd -root turns Wine's 16-bit screens into 32-bit pixels
# labelled 24-bit, which ImageMagick then misreads.
shot() {
  local path="$OUT/$1.png"
  import -window root "$path" && echo "$path"
}

fail() {
  local path
  path=$(shot failure 2>/dev/null) || path="(no screenshot)"
  echo "FAIL: $case_name: $*" >&2
  echo "  screenshot: $path" >&2
  echo "  program output: $OUT/app.log" >&2
  exit 1
}

# poll SECONDS WHAT COMMAND...: waits until COMMAND succeeds, failing with WHAT when it never does.
poll() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$deadline" ] && fail "timed out after ${seconds}s waiting for $what"
    sleep 0.05
  done
}

xvfb_start() {
  mkdir -p "$OUT"
  rm -rf "${OUT:?}"/*
  # Xvfb picks a free display itself and writes its number once it takes connections; with no reset when
  # its last client leaves, a client that comes just after a short-lived xdotool is not refused.
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$OUT/display" 2>"$OUT/xvfb.log" &
  XVFB_PID=$!
  local deadline=$((SECONDS + 10))
  until [ -s "$OUT/display" ]; do
    [ "$SECONDS" -ge "$deadline" ] && { echo "FAIL: $case_name: Xvfb did not start, see $OUT/xvfb.log" >&2; exit 1; }
    sleep 0.05
  done
  export DISPLAY=":$(head -n1 "$OUT/display")"
  xdotool mousemove 1000 700 2>/dev/null || true
}

# The folder the program starts in: the case's own, or GALAXIES_WINE_RUN_DIR (where a zip is installed), laid
# out anew for each case from DIST.
RUN_DIR=${GALAXIES_WINE_RUN_DIR:-$OUT/run}
# start_demo SCREEN star|none|empty: runs the program from that folder holding DIST's files with that Data/Star.bmp.
start_demo() {
  xvfb_start "$1"
  rm -rf "$RUN_DIR"
  mkdir -p "$RUN_DIR"
  cp -R "$dist/." "$RUN_DIR/"
  case $2 in
    none) rm -rf "$RUN_DIR/Data" ;;
    empty) : >"$RUN_DIR/Data/Star.bmp" ;;
  esac
  # wine execs the loader, so this is the Windows process itself and its status is the exit code.
  (cd "$RUN_DIR" && exec wine galaxies.exe) >"$OUT/app.log" 2>&1 &
  APP_PID=$!
}

app_stopped() { ! kill -0 "$APP_PID" 2>/dev/null; }

expect_exit() {  # CODE WHAT
  poll 20 "the program to exit ($2)" app_stopped
  wait "$APP_PID"
  APP_CODE=$?
  APP_PID=""
  [ "$APP_CODE" = "$1" ] || fail "$2: exit code $APP_CODE, not $1"
}

# Its status says whether the window or box is there; its lines come with DOS line ends.
inspect() {
  local out
  out=$(wine "$tools/wininfo.exe" "$@" 2>/dev/null) || return 1
  printf '%s\n' "${out//$'\r'/}"
}

# The X window that Wine made for a top-level window of the program or the saver with this title.
x_window() {
  xwininfo -root -tree | grep -F -e "\"$1\": (\"galaxies.exe\"" -e "\"$1\": (\"galaxies.scr\"" | awk '{print $1}' | head -n1
}
x_exists() { [ -n "$(x_window "$1")" ]; }

geometry() {  # X-WINDOW: "x y width height" on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print x, y, w, h}'
}

# Keys go where the pointer is when no window manager sets the focus, as for any X program.
point_at() {
  local x y w h
  read -r x y w h <<<"$(geometry "$1")"
  xdotool mousemove $((x + w / 2)) $((y + h / 2))
}

box_ready() { inspect box "$1" | grep -q '^owner .* foreground 1$'; }
box_gone() { ! inspect box "$1" >/dev/null; }

# answer CAPTION KEY: waits until the box has the keyboard, keeps its texts in OUT/box-N.txt and a
# picture in OUT/box-N.png, and presses KEY on it.
BOXES=0
answer() {
  poll 20 "a box captioned \"$1\" with the keyboard focus" box_ready "$1"
  BOXES=$((BOXES + 1))
  inspect box "$1" >"$OUT/box-$BOXES.txt"
  shot "box-$BOXES" >/dev/null
  point_at "$(x_window "$1")"
  xdotool key "$2"
  xdotool mousemove 1000 700
  poll 10 "the box \"$1\" to go after $2" box_gone "$1"
}

# box_reads N OWNER TEXT BUTTON...: box N had that owner (yes or none), text (line breaks as \n) and
# buttons, in that order. The program's own boxes (no owner) have an icon, the loader's (owned) none.
box_reads() {
  local n=$1 owner=$2 text=$3
  shift 3
  local expected got
  expected=$(printf 'owner %s\n' "$owner"; [ "$owner" = none ] && echo icon; printf 'button %s\n' "$@"
    printf 'text %s\n' "$text")
  got=$(sed 's/ foreground [01]$//' "$OUT/box-$n.txt")
  [ "$got" = "$expected" ] || fail "box $n reads:
$got
  not:
$expected
  ($OUT/box-$n.txt, $OUT/box-$n.png)"
}

# stats NAME: screenshot of the client area as OUT/NAME.png; sets LIT, COLOURS and SPREAD.
stats() {
  local path
  path=$(shot "$1")
  convert "$path" -crop "$CLIENT_SIZE+$CLIENT_X+$CLIENT_Y" +repage +set comment -depth 8 "$OUT/$1.ppm"
  read -r LIT COLOURS SPREAD <<<"$("$tools/shotstat" stats "$OUT/$1.ppm")"
  LAST_SHOT=$path
}
stars_shown() { stats stars; [ "$LIT" -ge 300 ]; }
differs_from() { stats moved; [ "$("$tools/shotstat" diff "$OUT/$1.ppm" "$OUT/moved.ppm")" -ge 200 ]; }
spread_below() { stats zoom; [ "$SPREAD" -lt "$1" ]; }
spread_above() { stats zoom; [ "$SPREAD" -gt "$1" ]; }

window_ready() { inspect window "$1" | grep -q '^visible 1 foreground 1$'; }

# expect_window TITLE popup|overlapped: the window as Win32 sees it, its X window, and stars in it.
# The client area is 640x480 unless Windows cut the window to the largest size a user could drag
# it to, as it does on a 640x480 screen with a framed window.
expect_window() {
  local facts=$OUT/window-$1.txt
  poll 20 "a window titled \"$1\" in the foreground" window_ready "$1"
  inspect window "$1" >"$facts"
  local left top right bottom cw ch style maxw maxh
  read -r left top right bottom <<<"$(awk '/^outer/{print $2, $3, $4, $5}' "$facts")"
  read -r cw ch CLIENT_X CLIENT_Y <<<"$(awk '/^client/{print $2, $3, $5, $6}' "$facts")"
  read -r maxw maxh <<<"$(awk '/^maxtrack/{print $2, $3}' "$facts")"
  style=$(awk '/^style/{print $2}' "$facts")
  CLIENT_SIZE=${cw}x$ch
  [ "$left $top" = "0 0" ] || fail "\"$1\" has its outer corner at $left,$top, not 0,0 ($facts)"
  local fw=$((right - left - cw)) fh=$((bottom - top - ch))
  local want_w=$((640 + fw)) want_h=$((480 + fh))
  [ "$want_w" -gt "$maxw" ] && want_w=$maxw
  [ "$want_h" -gt "$maxh" ] && want_h=$maxh
  [ "$((right - left))x$((bottom - top))" = "${want_w}x$want_h" ] ||
    fail "\"$1\" has a client area of $CLIENT_SIZE in a frame of ${fw}x$fh, not 640x480 ($facts)"
  [ "$style" = "$2" ] || fail "\"$1\" is $style, not $2 ($facts)"
  grep -q '^style .* clip 1 appwindow 1 ' "$facts" || fail "\"$1\" lacks its styles ($facts)"
  WIN=$(x_window "$1")
  [ -n "$WIN" ] || fail "no X window titled \"$1\""
  read -r x y w h <<<"$(geometry "$WIN")"
  [ "$x $y ${w}x$h" = "$CLIENT_X $CLIENT_Y $CLIENT_SIZE" ] ||
    fail "\"$1\" shows at $x,$y size ${w}x$h on the screen, not its client area $CLIENT_X,$CLIENT_Y $CLIENT_SIZE"
  point_at "$WIN"
  poll 20 "stars in \"$1\" (last shot $OUT/stars.png)" stars_shown
}

# A key held long enough for the loop to see it, and short of the keyboard's repeat.
press() { xdotool keydown "$1" sleep 0.15 keyup "$1"; }

# pulse_until KEY WHAT CHECK...: short holds of KEY until CHECK holds. The zoom moves once per frame while
# the key is down, so a long hold can run past the sizes looked for (and past the camera) between two
# screenshots; short holds, each followed by a look, cannot.
pulse_until() {
  local key=$1 what=$2
  shift 2
  local deadline=$((SECONDS + 20))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$deadline" ] && fail "timed out after 20s waiting for $what (last $LAST_SHOT: spread $SPREAD)"
    xdotool keydown "$key" sleep 0.05 keyup "$key"
  done
}

# Escape held until the program has gone; its code is the wParam of the last message, 27 for
# Escape's key-down and the character TranslateMessage makes of it.
escape_ends_with_27() {
  xdotool keydown Escape
  expect_exit 27 "Escape"
  xdotool keyup Escape
}

# The saver's cases: DIST's files in RUN_DIR with that Data/Star.bmp (star or none), on a 1024x768 screen.
saver_layout() {
  xvfb_start 1024x768x24
  rm -rf "$RUN_DIR"
  mkdir -p "$RUN_DIR"
  cp -R "$dist/." "$RUN_DIR/"
  [ "$1" = none ] && rm -rf "$RUN_DIR/Data"
  mkdir -p "$OUT/elsewhere"
}
# saver_start ARGS...: the saver started as Windows starts it, by its path from another working folder.
saver_start() {
  (cd "$OUT/elsewhere" && exec wine "$RUN_DIR/galaxies.scr" "$@") >>"$OUT/app.log" 2>&1 &
  APP_PID=$!
}
# A second topmost popup in the same Wine session can hang in CreateWindowExA: each run gets a new session.
saver_again() {
  wineserver -w
  xdotool mousemove 1000 700
  saver_start "$@"
  expect_popup
}
host() {
  local out
  out=$(wine "$tools/saverhost.exe" "$@" 2>>"$OUT/host.log") || { printf '%s\n' "${out//$'\r'/}"; return 1; }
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
  CLIENT_SIZE=1024x768 CLIENT_X=0 CLIENT_Y=0
  poll 20 "stars over the screen (last shot $OUT/stars.png)" stars_shown
}

case $case_name in
  windowed)
    start_demo 1024x768x16 star
    answer "Start FullScreen?" n
    box_reads 1 none "Would You Like To Run In Fullscreen Mode?" "&Yes" "&No"
    expect_window Quorlith overlapped
    [ "$CLIENT_SIZE" = 640x480 ] || fail "the client area is $CLIENT_SIZE on a 1024x768 screen"
    stats first
    poll 10 "the stars to move (from $OUT/first.png)" differs_from first
    [ "$COLOURS" -ge 8 ] || fail "only $COLOURS colours in $LAST_SHOT"
    escape_ends_with_27
    ;;
  zoom)
    start_demo 1024x768x16 star
    answer "Start FullScreen?" n
    expect_window Quorlith overlapped
    stats before
    near=$SPREAD
    pulse_until Prior "Page Up to shrink the star field below 70% of its spread $near" spread_below $((near * 7 / 10))
    # The shot that met the mark is the one judged: a later one, with no key in between, shows only the
    # animation, and a far field of a few dozen lit pixels changes its spread by half when one star flies out.
    far=$SPREAD
    pulse_until Next "Page Down to grow the star field above 140% of its spread $far" spread_above $((far * 14 / 10))
    escape_ends_with_27
    ;;
  fullscreen)
    # A display of 640x480: Yes gives the fullscreen popup, F1 a window, the close request exit 0.
    start_demo 640x480x16 star
    answer "Start FullScreen?" Return
    expect_window Quorlith popup
    inspect box "Tarquel GL" >/dev/null && fail "the fallback question came on a display of 640x480"
    press F1
    expect_window OrvendelWIN overlapped
    x_exists Quorlith && fail "the first window is still there beside \"OrvendelWIN\""
    # Alt+F4 is the close request that Windows itself makes of a key.
    xdotool key alt+F4
    expect_exit 0 "the close request"
    ;;
  fallback)
    # A display without 640x480: Yes gives the fallback question; F1 asks for fullscreen again.
    start_demo 1024x768x16 star
    answer "Start FullScreen?" Return
    answer "Tarquel GL" Return
    box_reads 2 none 'The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?' "&Yes" "&No"
    expect_window Quorlith overlapped
    press F1
    answer "Tarquel GL" n
    answer "ERROR" Return
    box_reads 4 none "Program Will Now Close." OK
    expect_exit 1 "a refused reopening"
    ;;
  no-data)
    start_demo 1024x768x16 none
    answer "Start FullScreen?" n
    poll 20 "the \"ERROR\" box" box_ready "ERROR"
    x_exists Quorlith && fail "the window is still there under the \"ERROR\" box"
    inspect box "Error" >/dev/null && fail "the loader's box came for a missing file"
    answer "ERROR" Return
    box_reads 2 none "Initialization Failed." OK
    expect_exit 1 "a failed opening"
    ;;
  empty-data)
    start_demo 1024x768x16 empty
    answer "Start FullScreen?" n
    poll 20 "the loader's \"Error\" box" box_ready "Error"
    inspect box "ERROR" >/dev/null && fail "the \"ERROR\" box came before the loader's"
    answer "Error" Return
    # The loader's box has no icon and belongs to the window with the keyboard focus: the new window.
    box_reads 2 yes 'Failed to open DIB file Data/Star.bmp.\n' OK
    answer "ERROR" Return
    box_reads 3 none "Initialization Failed." OK
    expect_exit 1 "a failed opening"
    ;;
  saver-run)
    # From a working folder without Data: the saver finds its picture beside itself.
    saver_layout star
    saver_start /s
    expect_popup
    stats first
    poll 10 "the stars to move (from $OUT/first.png)" differs_from first
    [ "$COLOURS" -ge 8 ] || fail "only $COLOURS colours in $LAST_SHOT"
    # A hand at rest moves a pixel now and then: that leaves it running.
    xdotool mousemove_relative 1 0
    sleep 1.5
    app_stopped && fail "a one-pixel move ended the saver"
    xdotool key a
    expect_exit 0 "a key"
    saver_again /s
    xdotool click 1
    expect_exit 0 "a click"
    saver_again /S
    # A real move, in steps as a hand makes it.
    for _ in 1 2 3 4 5; do xdotool mousemove_relative 3 2; sleep 0.05; done
    expect_exit 0 "a move of the mouse"
    ;;
  saver-preview)
    saver_layout star
    for spelling in "/p %lu" "/P:%lu" "-p %lu"; do
      host preview "$(windows_path "$RUN_DIR/galaxies.scr")" "$spelling" >"$OUT/preview.txt" ||
        fail "the preview as \"$spelling\": $(tr '\n' ' ' <"$OUT/preview.txt")"
      echo "  $spelling: $(grep -h 'child of\|ended with' "$OUT/preview.txt" | tr '\n' ' ')"
    done
    # A preview that cannot be made ends quietly: no box waits for anyone.
    saver_start /p 12345
    expect_exit 1 "a preview of a window that is not there"
    inspect box "ERROR" >/dev/null && fail "a failed preview showed a box"
    ;;
  saver-settings)
    saver_layout star
    wine reg delete 'HKCU\Software\Galaxies\Screensaver' /f >/dev/null 2>&1
    saver_start /c
    poll 20 "the settings dialog" host dialog
    [ "$(host dialog | tr '\n' ' ')" = "10 60 " ] || fail "the dialog starts at $(host dialog | tr '\n' ' '), not 10 60"
    shot dialog >/dev/null
    host set 20 30
    expect_exit 0 "OK"
    wine reg query 'HKCU\Software\Galaxies\Screensaver' >"$OUT/registry.txt" 2>/dev/null
    grep -q 'Zoom.*REG_SZ.*20' "$OUT/registry.txt" && grep -q 'FramesPerSecond.*REG_SZ.*30' "$OUT/registry.txt" ||
      fail "the registry holds: $(tr -d '\r' <"$OUT/registry.txt")"
    # No argument is the dialog too, and it reads the saved settings back.
    saver_start
    poll 20 "the settings dialog" host dialog
    [ "$(host dialog | tr '\n' ' ')" = "20 30 " ] || fail "the dialog reads back $(host dialog | tr '\n' ' '), not 20 30"
    host cancel
    expect_exit 0 "Cancel"
    host owned "$(windows_path "$RUN_DIR/galaxies.scr")" "/c:%lu" >"$OUT/owned.txt" ||
      fail "the dialog of /c:HWND: $(tr '\n' ' ' <"$OUT/owned.txt")"
    saver_start /a 77
    expect_exit 0 "/a"
    ;;
  saver-no-data)
    saver_layout none
    saver_start /s
    poll 20 "the \"ERROR\" box" box_ready "ERROR"
    host popup >/dev/null && fail "the popup is up under the \"ERROR\" box"
    answer "ERROR" Return
    box_reads 1 none "Initialization Failed." OK
    expect_exit 1 "a saver that cannot set up"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS: $case_name (screenshots in $OUT)"
