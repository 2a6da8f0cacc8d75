#!/usr/bin/env bash
# Runs the program on a virtual X screen without a window manager, with a
# home-made ROM set whose picture is all green, and checks a screenshot.
#   display_xvfb.sh ZYLA CASE
# Cases: fullscreen, window, stretch, altenter, taps. Exit 77 = skipped (no
# Xvfb), never under CI, where it fails.
set -uo pipefail
zyla=$1
case_name=$2
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../support/xvfb.sh"
# A 16:10 screen, so that a 4:3 picture has margins to measure.
xvfb_enter 1280x800x24 convert import python3 -- "$@"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
/usr/bin/python3 "$here/make_roms.py" roms

fail() { echo "FAIL: $*"; cat err.txt; exit 1; }

start() {
  "$zyla" gradius2 -rompath roms -nosound "$@" >out.txt 2>err.txt </dev/null &
  pid=$!
  sleep 2
}
geometry() {   # "W H" of the window
  xdotool getwindowgeometry "$(xvfb_window)" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'
}
# Past the legal notice and the game information screen.
start_screens() { xvfb_press o; xvfb_press k; sleep 0.5; xvfb_press space; xvfb_press space; sleep 1.5; }
stop() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
# The box of the non-black part of the screen: "W H X Y".
green_box() {
  import -window root shot.png
  convert shot.png -bordercolor black -border 1 -fuzz 10% -trim \
    -format "%w %h %[fx:page.x-1] %[fx:page.y-1]" info:
}
pixel() { convert shot.png -format "%[pixel:p{$1,$2}]" info:; }
near() { [ $(( $1 - $2 )) -le $3 ] && [ $(( $2 - $1 )) -le $3 ]; }

case "$case_name" in
fullscreen)
  # Default start: full screen, chosen display mode, stretched picture
  # narrowed to 4:3 and centred.
  start -verbose -screen_aspect 16:10
  start_screens
  read -r w h x y <<<"$(green_box)"
  stop
  grep -q "^Best mode = 1280x800x32 @ " err.txt || fail "no Best mode line"
  echo "picture ${w}x${h} at $x,$y"
  [ "$(pixel 640 400)" != "srgb(0,0,0)" ] || fail "black screen"
  # The picture's one-pixel black border is stretched too.
  near "$h" 800 10 || fail "height $h"
  near "$w" 1066 10 || fail "width $w (4:3 of 800)"
  near "$x" $(( (1280 - w) / 2 )) 2 || fail "not centred: x $x"
  ;;
window)
  # A window not maximized is centred on the screen, wholly inside it.
  start -window -nomaximize
  start_screens
  read -r gx gy <<<"$(xdotool getwindowgeometry "$(xvfb_window)" |
    sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
  read -r gw gh <<<"$(xdotool getwindowgeometry "$(xvfb_window)" |
    sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')"
  read -r w h x y <<<"$(green_box)"
  stop
  echo "window ${gw}x${gh} at $gx,$gy; picture ${w}x${h} at $x,$y"
  [ "$gx" -ge 0 ] && [ "$gy" -ge 0 ] && [ $((gx + gw)) -le 1280 ] && [ $((gy + gh)) -le 800 ] ||
    fail "window outside the screen"
  near "$gx" $(( (1280 - gw) / 2 )) 16 || fail "not centred across"
  near "$gy" $(( (800 - gh) / 2 )) 2 || fail "not centred down"
  [ "$w" -ge 320 ] && [ "$h" -ge 224 ] || fail "no picture in the window"
  ;;
stretch)
  # A maximized window with hardware stretching: the picture fills the
  # client area at 4:3, wider than any whole scale of 320 would give.
  start -window -hwstretch -screen_aspect 16:10
  start_screens
  read -r w h x y <<<"$(green_box)"
  stop
  echo "picture ${w}x${h} at $x,$y"
  near "$h" 800 10 || fail "height $h"
  near "$w" 1066 10 || fail "width $w"
  [ $((w % 320)) -ne 0 ] || fail "not stretched"
  ;;
altenter)
  # Alt+Enter from a maximized window (whole scales, no stretching) goes to
  # full screen: the window covers the screen and the output takes it whole,
  # with the picture centred; Alt+Enter again gives the window back.
  start -window -nohwstretch -screen_aspect 16:10 -verbose
  start_screens
  read -r gw0 gh0 <<<"$(geometry)"
  read -r w0 h0 x0 y0 <<<"$(green_box)"
  xvfb_press alt+Return
  sleep 1.5
  read -r gw gh <<<"$(geometry)"
  read -r w h x y <<<"$(green_box)"
  xvfb_press alt+Return
  sleep 1.5
  read -r gw2 gh2 <<<"$(geometry)"
  stop
  echo "maximized window ${gw0}x${gh0}, picture ${w0}x${h0} at $x0,$y0"
  echo "full screen ${gw}x${gh}, picture ${w}x${h} at $x,$y; back ${gw2}x${gh2}"
  [ "$w0" -eq 960 ] && [ "$gw0" -lt 1280 ] || fail "maximized window not at whole scales"
  [ "$gw" -eq 1280 ] && [ "$gh" -eq 800 ] || fail "window does not cover the screen"
  grep -q "^Primary surface created: 1280x800x" err.txt || fail "output not in full screen"
  near "$x" $(( (1280 - w) / 2 )) 16 || fail "full-screen picture not centred"
  [ "$gw2" -eq "$gw0" ] && [ "$gh2" -eq "$gh0" ] || fail "window not restored"
  ;;
taps)
  # Keys tapped as `xdotool key` sends them, down and up again within a
  # frame, pass the legal notice (O, K) and the game information screen.
  start -window -nomaximize
  w=$(xvfb_window)
  [ -n "$w" ] || fail "no window"
  xdotool windowfocus --sync "$w" 2>/dev/null
  for k in o k space; do xdotool key "$k"; sleep 0.5; done
  sleep 1.5
  read -r gx gy <<<"$(xdotool getwindowgeometry "$w" |
    sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')"
  read -r gw gh <<<"$(geometry)"
  import -window root shot.png
  centre=$(pixel $((gx + gw / 2)) $((gy + gh / 2)))
  stop
  echo "window ${gw}x${gh} at $gx,$gy; centre $centre"
  [ "$centre" = "srgb(0,255,0)" ] || fail "no green picture: a tap was lost at a start screen"
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
echo PASS
