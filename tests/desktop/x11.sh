# The desktop cases' driver for the Linux program on X: Xvfb alone (WM empty), or under fluxbox or openbox,
# which place, frame, focus and iconify its windows. Sourced by cases.sh with GALAXIES PROBE XWIN SHOTSTAT
# DATA-DIR; see cases.sh for what a driver provides.
source "$(dirname "${BASH_SOURCE[0]}")/../platform/xvfb.sh"
GALAXIES=$1 PROBE=$2 XWIN=$3 SHOTSTAT=$4 DATA=$5
WIN=""

# start_demo SCREEN DATA [XVFB-ARGUMENT...]: the demo from a run folder of its own with that Data/Star.bmp
# (see place_data), with no terminal to answer on.
start_demo() {
  xvfb_start "$1" "$OUT" "${@:3}"
  [ -n "$WM" ] && wm_start "$WM"
  place_data "$OUT/run" "$2" "$DATA/Star.bmp"
  APP_DIR=$OUT/run app_start "$GALAXIES" </dev/null
}

box_shown() { box_exists "$1"; }
box_gone() { ! box_exists "$1"; }
# A box exists before it is on the screen: until a window manager has placed and mapped it, its rectangle
# holds whatever was there, the last box's frame say.
box_viewable() { box_exists "$1" && is_map_state "$(box_id "$1")" IsViewable; }

# answer CAPTION yes|no|ok: waits for the box on the screen, keeps a picture of it in OUT/box-N.ppm, and
# answers it with the key of its default button (Return) or of its Escape button.
BOXES=0
answer() {
  poll 20 "a box captioned \"$1\" on the screen" box_viewable "$1"
  local id key=Return path
  [ "$2" = no ] && key=Escape
  id=$(box_id "$1")
  BOXES=$((BOXES + 1))
  read -r x y w h <<<"$(geometry "$id")"
  path=$(shot "box-$BOXES")
  crop_ppm "$path" "${w}x$h+$x+$y" "$OUT/box-$BOXES.ppm"
  point_at "$id"
  xdotool key "$key"
  xdotool mousemove 1000 700
  poll 10 "the box \"$1\" to go after $key" box_gone "$1"
}

# box_reads N ok|yesno TEXT [owned]: box N looks exactly like a box of that kind with TEXT drawn by the probe
# (X draws no caption); an owned box, in its owner's colours. After the program's end: the probe takes its
# place on the screen.
box_reads() {
  app_start "$PROBE" "box $2 $3"
  poll 10 "the probe's reference box" box_exists "Probe Box"
  local path
  read -r x y w h <<<"$(geometry "$(box_id "Probe Box")")"
  path=$(shot "expected-$1")
  crop_ppm "$path" "${w}x$h+$x+$y" "$OUT/expected-$1.ppm"
  xdotool key --window "$(box_id "Probe Box")" Return 2>/dev/null
  signal_own TERM "$APP_PID"
  APP_PID=""
  local differing
  differing=$("$SHOTSTAT" "$([ "${4:-}" = owned ] && echo recoloured || echo diff)" "$OUT/box-$1.ppm" "$OUT/expected-$1.ppm")
  [ "$differing" = 0 ] || fail "box $1 does not read \"$3\" ($differing pixels differ; $OUT/box-$1.ppm vs $OUT/expected-$1.ppm)"
}

# The program's windows on the screen, by their titles.
program_windows() { xdotool search --name '^(Quorlith|OrvendelWIN)$' 2>/dev/null | wc -l; }

# Fullscreen hides the cursor over the window and a window leaves it alone: with no window manager drawing
# frames, that is what tells the popup from the window.
cursor_is() {
  point_at "$WIN"
  [ "$("$XWIN" cursor)" = "$1" ]
}
is_mode() {  # window|fullscreen, of WIN
  [ "$1" = fullscreen ] && cursor_is hidden || cursor_is shown
}

# window_of TITLE window|fullscreen: waits for the window, checks where it is, and sets WIN and AREA. Each
# call is after the program opened a new window, and waits for one other than the last call's: after F1 the
# old window, with the same title, stays on the screen until the program has handled the key.
window_of() {
  poll 20 "a window titled \"$1\" on the screen${WIN:+ other than $WIN}" window_shown "$1" "$WIN"
  read -r x y w h <<<"$(geometry "$WIN")"
  if [ -n "$WM" ] && [ "$2" = window ]; then
    # The manager places the window where it likes, around a client area of exactly 640x480.
    [ "${w}x$h" = 640x480 ] || fail "\"$1\" has a client area of ${w}x$h under $WM, not 640x480"
    local fx fy fw fh
    read -r fx fy fw fh <<<"$(geometry "$(frame_of "$WIN")")"
    [ "$fh" -gt 480 ] || fail "\"$1\" has no frame from $WM (${fw}x$fh at $fx,$fy)"
  else
    [ "$x $y $w $h" = "0 0 640 480" ] || fail "\"$1\" is at $x,$y size ${w}x$h, not 0,0 640x480"
  fi
  AREA=${w}x$h+$x+$y
  # The cursor changes once the program has seen the pointer come in.
  poll 5 "\"$1\" to be a $2 (hidden cursor: fullscreen, shown: window)" is_mode "$2"
  xdotool mousemove 1000 700
}

close_request() { "$XWIN" close "$WIN"; }

# The manager iconifies the window, and maps it again.
minimize_window() {
  xdotool windowminimize "$WIN"
  poll 10 "$WM to iconify the window" is_map_state "$WIN" IsUnMapped
}
restore_window() {
  xdotool windowactivate "$WIN"
  poll 10 "$WM to restore the window" is_map_state "$WIN" IsViewable
}

display_up() { signal_own 0 "$XVFB_PID"; }
