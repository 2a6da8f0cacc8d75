#!/usr/bin/env bash
# Without hardware stretching the picture keeps its shape: the home-made
# set's all-green 320 x 224 picture at the same whole scale across and
# down, checked on a screenshot. Full screen on 1920 x 1080 and on
# 1280 x 1024 (no window manager) shows it 960 x 672, centred; a maximized
# window under a window manager (openbox) on 1920 x 1080 has a client area
# of 962 x 674 with the picture in it.
#   shape_xvfb.sh ZYLA CASE
# Cases: full1920, full1280, maximized. Exit 77 = skipped (a tool is
# missing), never under CI, where it fails.
set -uo pipefail
zyla=$1
case_name=$2
here=$(cd "$(dirname "$0")" && pwd)

case "$case_name" in
full1920) screen=1920x1080 ;;
full1280) screen=1280x1024 ;;
maximized) screen=1920x1080 ;;
*) echo "unknown case $case_name"; exit 2 ;;
esac
. "$here/../../support/xvfb.sh"
xvfb_enter "${screen}x24" openbox xprop convert import python3 -- "$@"
sw=${screen%x*}
sh=${screen#*x}

dir=$(mktemp -d)
wm=
pid=
# The run is waited for before its folder goes: a run ending in order
# writes its settings there.
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid"; [ -n "$wm" ] && kill "$wm" 2>/dev/null; rm -rf "$dir"' EXIT
cd "$dir"
/usr/bin/python3 "$here/make_roms.py" roms
fail() { echo "FAIL: $*"; cat err.txt; exit 1; }
near() { [ $(( $1 - $2 )) -le $3 ] && [ $(( $2 - $1 )) -le $3 ]; }

args=(-nohwstretch)
if [ "$case_name" = maximized ]; then
  xvfb_openbox || true
  args+=(-window -maximize)
fi
timeout -s KILL 60 "$zyla" gradius2 -rompath roms -nosound "${args[@]}" >out.txt 2>err.txt </dev/null &
pid=$!
w=$(xvfb_wait_window) || fail "no window"
sleep 1
# Past the legal notice and the game information screen.
xvfb_press o; xvfb_press k; sleep 0.5; xvfb_press space; xvfb_press space; sleep 1.5
read -r cx cy <<<"$(xdotool getwindowgeometry "$w" | sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')"
read -r cw ch <<<"$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')"
# The green part of the screen, or of the window's client area when
# maximized: "W H X Y".
if [ "$case_name" = maximized ]; then
  import -window "$w" shot.png || fail "no screenshot"
else
  import -window root shot.png || fail "no screenshot"
fi
read -r gw gh gx gy <<<"$(convert shot.png -fill black +opaque 'rgb(0,255,0)' -bordercolor black \
  -border 1 -trim -format '%w %h %[fx:page.x-1] %[fx:page.y-1]' info:)"
echo "window ${cw}x${ch} at $cx,$cy; picture ${gw}x${gh} at $gx,$gy"
[ "$gw" -eq 960 ] && [ "$gh" -eq 672 ] || fail "picture ${gw}x${gh}, not 3 x 3 scales of 320 x 224"
if [ "$case_name" = maximized ]; then
  [ "$cw" -eq 962 ] && [ "$ch" -eq 674 ] || fail "maximized client area ${cw}x${ch}"
  # Centred in the 1-pixel margin, but for the 16-byte alignment of the
  # rows drawn into the window, which may move it left.
  [ "$gx" -le 1 ] && [ "$gy" -eq 1 ] || fail "picture not in the client area's 1-pixel margin"
else
  [ "$cw" -eq "$sw" ] && [ "$ch" -eq "$sh" ] || fail "full screen ${cw}x${ch}"
  near "$gx" $(((sw - 960) / 2)) 16 || fail "not centred across"
  near "$gy" $(((sh - 672) / 2)) 1 || fail "not centred down"
fi
echo PASS
