#!/usr/bin/env bash
# The stand-in in a real X server: drives the probe program with xdotool and checks what reaches it.
# Usage: xvfb_test.sh CASE PROBE XWIN OUTDIR
set -u
case_name=$1 probe=$2 XWIN=$3 outroot=$4
source "$(dirname "$0")/xvfb.sh"
# A case named CASE-fluxbox or CASE-openbox runs under that window manager.
WM=""
case $case_name in *-fluxbox | *-openbox) WM=${case_name##*-} ;; esac

open_probe() {
  xvfb_start "$1" "$outroot/$case_name"
  [ -n "$WM" ] && wm_start "$WM"
  app_start "$probe" "$2"
  poll 15 "the probe window to be ready" log_has '^ready'
  WIN=$(window_id "Probe Window")
  [ -n "$WIN" ] || fail "no window titled \"Probe Window\""
}

# Sends key presses and waits for the messages they should give, one row at a time.
check_keys() {
  while IFS='|' read -r keys expected; do
    [ -z "$keys" ] && continue
    local before
    before=$(wc -l <"$OUT/app.log")
    # shellcheck disable=SC2086
    xdotool $keys
    poll 5 "\"$expected\" after xdotool $keys" sh -c "tail -n +$((before + 1)) '$OUT/app.log' | grep -q -E -- '$expected'"
  done
}

close_probe() {
  "$XWIN" close "$WIN" || fail "could not send the close request"
  app_wait_exit 10
  [ "$APP_CODE" -eq 0 ] || fail "the probe exited with $APP_CODE, not 0"
}

case $case_name in
  contract)
    # The Win32 contract's table on the stand-in: every row it can do gives what the table wants. Each box gets
    # the key the probe names for it, with its caption, before it shows it, pressed as a user does.
    # Whether a box's corner shows its background: SDL fills it as it draws the box, and reads its keys from then.
    box_drawn() { [ "$(import -window "$1" -crop 1x1+2+2 -format '%[fx:int(255*r+255*g+255*b)]' info: 2>/dev/null)" -gt 0 ] 2>/dev/null; }
    xvfb_start 1024x768x16 "$outroot/$case_name"
    app_start "$probe" contract
    answered=0
    until log_has '^contract done'; do
      if [ "$(grep -c '^contract box ' "$OUT/app.log")" -gt "$answered" ]; then
        answered=$((answered + 1))
        read -r key caption <<<"$(grep '^contract box ' "$OUT/app.log" | sed -n "${answered}p" | cut -d' ' -f3-)"
        poll 10 "the box \"$caption\"" box_exists "$caption"
        BOX=$(box_id "$caption")
        poll 10 "the box \"$caption\" drawn" box_drawn "$BOX"
        # One connection for both, so that X moves the pointer before the key: from two, it may take them in
        # either order.
        read -r x y w h <<<"$(geometry "$BOX")"
        xdotool mousemove $((x + w / 2)) $((y + h / 2)) key "$key"
        poll 10 "the box \"$caption\" to go" sh -c "! xwininfo -root -tree | grep -q -F '\"$caption\"'"
      fi
      app_running || break
      sleep 0.1
    done
    app_wait_exit 30
    grep '^FAIL ' "$OUT/app.log" >&2 && fail "rows of the contract failed (all in $OUT/app.log)"
    log_has '^contract done: 0 failed$' || fail "the contract's cases did not all run (see $OUT/app.log)"
    log_has '^pass context-made-twice$' || fail "the contexts' cases did not run"
    [ "$APP_CODE" = 0 ] || fail "the probe exited with $APP_CODE"
    ;;
  window)
    open_probe 1024x768x16 window
    read -r x y w h <<<"$(geometry "$WIN")"
    [ "$x $y $w $h" = "0 0 640 480" ] || fail "window at $x,$y size ${w}x$h, not 0,0 640x480"
    log_has '^frame 0 0 640 480$' || fail "the frame is not empty"
    log_has '^current after create no$' || fail "wglCreateContext made the context current"
    log_has '^focus yes$' || fail "the shown window does not have the focus"
    log_has '^format 5 6 5 depth (16|24|32) double 1$' || fail "not the 5/6/5, 16-bit depth, double-buffered format"
    log_has '^pixel 255 0 0$' || fail "the context did not clear to red"
    path=$(shot window)
    [ "$(convert "$path" -format '%[fx:int(255*p{320,240}.r)] %[fx:int(255*p{320,240}.g)]' info:)" = "255 0" ] ||
      fail "the window's middle is not red on the screen: $path"
    close_probe
    ;;
  x-error)
    # Xlib's default handler would end the process here.
    open_probe 1024x768x16 x-error
    poll 5 "the probe to go on after the X error" log_has '^survived the X error$'
    log_has '^X error ignored: BadMatch .*\(request 42\.0\)$' || fail "the X error was not told on stderr"
    close_probe
    ;;
  keys)
    open_probe 1024x768x16 window
    check_keys <<'TABLE'
key Escape|^WM_KEYDOWN 27 repeat=0$
key Prior|^WM_KEYDOWN 33 repeat=0$
key Next|^WM_KEYUP 34 repeat=1$
key F1|^WM_KEYDOWN 112 repeat=0$
key a|^WM_KEYDOWN 65 repeat=0$
key 7|^WM_KEYDOWN 55 repeat=0$
key F10|^WM_SYSKEYDOWN 121 repeat=0$
key alt+x|^WM_SYSKEYDOWN 88 repeat=0$
keydown Prior sleep 1 keyup Prior|^WM_KEYDOWN 33 repeat=1$
key alt+F4|^WM_CLOSE
TABLE
    app_wait_exit 10
    [ "$APP_CODE" -eq 0 ] || fail "the probe exited with $APP_CODE after Alt+F4"
    ;;
  stray-keys)
    # Key events SDL may make by itself are not presses; a plain press in the window still is.
    open_probe 1024x768x16 stray-keys
    poll 5 "the plain press of F5" log_has '^WM_KEYDOWN 116 repeat=0$'
    log_has '^WM_KEYDOWN 11[345] ' && fail "a stray key reached the window: $(grep -E '^WM_KEYDOWN 11[345] ' "$OUT/app.log")"
    # A key really held still repeats.
    check_keys <<'TABLE'
keydown Next sleep 1 keyup Next|^WM_KEYDOWN 34 repeat=1$
TABLE
    close_probe
    ;;
  minimize | minimize-*)
    # With no window manager, iconifying is what a manager does to a window: it unmaps it. A manager is
    # asked to iconify it and to activate it again.
    open_probe 1024x768x16 window
    if [ -n "$WM" ]; then xdotool windowminimize "$WIN"; else xdotool windowunmap "$WIN"; fi
    poll 5 "the minimised notices" log_has '^WM_ACTIVATE 0 1 '
    log_has '^WM_SIZE 1 0 0 0$' || fail "no WM_SIZE of a minimised window"
    if [ -n "$WM" ]; then xdotool windowactivate "$WIN"; else xdotool windowmap "$WIN"; fi
    poll 5 "the restored size" sh -c "[ \$(grep -c '^WM_SIZE 0 0 640 480$' '$OUT/app.log') -ge 2 ]"
    grep -E '^WM_ACTIVATE' "$OUT/app.log" | tail -n1 | grep -q -E '^WM_ACTIVATE [01] 0 ' ||
      fail "the last activation notice after restoring still says minimised"
    close_probe
    ;;
  close)
    open_probe 1024x768x16 window
    close_probe
    # The close request is a system command first; the window goes only when the program tears down.
    grep -n -E '^(WM_SYSCOMMAND 61536|WM_CLOSE|quit 0|WM_DESTROY)' "$OUT/app.log" | cut -d' ' -f1 | tr '\n' ' ' |
      grep -q -E ':WM_SYSCOMMAND [0-9]+:WM_CLOSE [0-9]+:quit [0-9]+:WM_DESTROY $' ||
      fail "not SC_CLOSE, WM_CLOSE, the quit message, then WM_DESTROY"
    log_has '^DestroyWindow 1$' || fail "the window was gone before the teardown"
    ;;
  box-*)
    # box-KIND-KEY-ANSWER
    IFS=- read -r _ kind key answer <<<"$case_name"
    xvfb_start 1024x768x16 "$outroot/$case_name"
    app_start "$probe" "box $kind"
    poll 10 "a box captioned \"Probe Box\"" box_exists "Probe Box"
    BOX=$(box_id "Probe Box")
    shot box >/dev/null
    point_at "$BOX"
    xdotool key "$key"
    poll 5 "the box's answer" log_has '^answer '
    log_has "^answer $answer\$" || fail "$key answered $(grep '^answer' "$OUT/app.log"), not $answer"
    ;;
  unshown-*)
    # unshown-KIND-ANSWER: a server without the core fonts SDL's boxes need; stdin is no terminal, so the box
    # takes its Return answer, and its caption and text are on stderr.
    IFS=- read -r _ kind answer <<<"$case_name"
    xvfb_start 1024x768x16 "$outroot/$case_name" -fp built-ins
    app_start "$probe" "box $kind Would You Like To Run\nIn Fullscreen Mode?" </dev/null
    app_wait_exit 10
    box_exists "Probe Box" && fail "a box was drawn after all"
    log_has "^answer $answer\$" || fail "the unshown box answered $(grep '^answer' "$OUT/app.log"), not $answer"
    grep -A3 -F "SDL could not show the box" "$OUT/app.log" | tr '\n' '|' |
      grep -q -F '|  [Probe Box]|  Would You Like To Run|  In Fullscreen Mode?|' || fail "stderr lacks the box's caption and text"
    ;;
  asked-*)
    # asked-KIND-REPLIES-ANSWER: the same box with a terminal on stdin is asked there; REPLIES are typed lines,
    # split at commas (empty: Return alone).
    IFS=- read -r _ kind reply answer <<<"$case_name"
    xvfb_start 1024x768x16 "$outroot/$case_name" -fp built-ins
    mkfifo "$OUT/typed"
    script -qec "'$probe' 'box $kind'" /dev/null <"$OUT/typed" >"$OUT/app.log" 2>&1 &
    APP_PID=$!
    note_own "$APP_PID"
    # The terminal stays open until the probe has answered, so the replies are all the input it gets.
    exec 4>"$OUT/typed"
    tr ',' '\n' <<<"$reply" >&4
    app_wait_exit 10
    exec 4>&-
    log_has "answer $answer[[:space:]]*$" || fail "\"$reply\" answered $(grep '^answer' "$OUT/app.log"), not $answer"
    case $kind in
      yesno) log_has 'Answer Yes or No \(Return for Yes\)' || fail "the terminal was not asked for Yes or No" ;;
      *) log_has 'Press Return for OK' || fail "the terminal was not asked for OK" ;;
    esac
    ;;
  owned-box)
    xvfb_start 1024x768x16 "$outroot/$case_name"
    app_start "$probe" owned-box
    poll 15 "a box captioned \"Probe Owned Box\"" box_exists "Probe Owned Box"
    BOX=$(box_id "Probe Owned Box")
    WIN=$(window_id "Probe Window")
    owner=$(xprop -id "$BOX" WM_TRANSIENT_FOR | awk '{print $NF}')
    [ "$((owner))" = "$((WIN))" ] || fail "the box belongs to $owner, not to the probe window $WIN"
    point_at "$BOX"
    xdotool key Return
    poll 15 "the probe window to be ready" log_has '^ready'
    log_has '^answer 1$' || fail "the owned box did not answer OK"
    close_probe
    ;;
  fullscreen)
    open_probe 640x480x16 fullscreen
    log_has '^mode 0$' || fail "640x480 refused on a 640x480 display"
    read -r x y w h <<<"$(geometry "$WIN")"
    [ "$x $y $w $h" = "0 0 640 480" ] || fail "fullscreen window at $x,$y size ${w}x$h"
    # With no window manager nobody answers SDL's fullscreen request: the popup covering the screen is the proof.
    screen=$(xwininfo -root | awk '/^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print w "x" h}')
    [ "$screen" = 640x480 ] || fail "the screen is $screen during fullscreen, not 640x480"
    close_probe
    ;;
  signal-at-start)
    # SIGTERM before the first message: nothing to put back, so it ends there, with 0.
    xvfb_start 1024x768x16 "$outroot/$case_name"
    app_start "$probe" signal-at-start
    app_wait_exit 10
    [ "$APP_CODE" = 0 ] || fail "SIGTERM at the start ended the probe with $APP_CODE, not 0"
    log_has '^went on' && fail "the probe went on after SIGTERM at its start"
    ;;
  signal | fullscreen-signal)
    # Once it takes messages, or has a display mode to give back, SIGTERM is a close request to its windows,
    # also in the middle of a wait.
    if [ "$case_name" = signal ]; then
      open_probe 1024x768x16 window
      signal_own TERM "$APP_PID"
    else
      xvfb_start 640x480x16 "$outroot/$case_name"
      app_start "$probe" fullscreen-signal
    fi
    app_wait_exit 5
    [ "$APP_CODE" = 0 ] || fail "SIGTERM ended the probe with $APP_CODE, not 0"
    [ "$case_name" = signal ] || log_has '^went on after SIGTERM$' || fail "SIGTERM ended the probe on the spot"
    grep -E '^(WM_CLOSE|quit 0|WM_DESTROY)' "$OUT/app.log" | cut -d' ' -f1 | tr '\n' ' ' |
      grep -q -x 'WM_CLOSE quit WM_DESTROY ' || fail "not WM_CLOSE, the quit message, then WM_DESTROY"
    ;;
  foreign-gone)
    # A child drawing in another program's X window goes with it, its procedure told, while the program waits
    # for messages.
    xvfb_start 1024x768x24 "$outroot/$case_name"
    app_start "$probe" foreign-gone
    app_wait_exit 10
    log_has '^WM_DESTROY of the child$' || fail "the child's procedure never heard WM_DESTROY"
    log_has '^quit 0, [0-9]+ ms after .*; IsWindow of the child 0$' || fail "the child outlived its X window"
    [ "$APP_CODE" = 0 ] || fail "the probe exited with $APP_CODE"
    ;;
  fullscreen-refused)
    xvfb_start 1024x768x16 "$outroot/$case_name"
    app_start "$probe" fullscreen
    app_wait_exit 10
    log_has '^mode -2$' || fail "a display without 640x480 did not refuse the mode (DISP_CHANGE_BADMODE)"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "PASS: $case_name (output in $OUT)"
