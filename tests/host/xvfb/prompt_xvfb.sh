#!/usr/bin/env bash
# The ROM warnings in a window started without a terminal (standard input
# from /dev/null, as from a desktop's launcher), under a window manager
# (openbox): the window shows the report and "Press any key to continue",
# sized to the text and titled, the screenshot of its client area equal to
# the text in the UI font; a key pressed in the window passes the prompt
# (the window takes the game's size for the legal notice).
#   prompt_xvfb.sh ZYLA TEXT_IMAGE ROMPATH CASE
# Cases: window (framed), fullscreen (the text centred on the screen).
# Exit 77 = skipped (a tool is missing), never under CI, where it fails.
set -uo pipefail
zyla=$1
text_image=$2
rompath=$3
case_name=$4
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../support/xvfb.sh"
xvfb_enter 1280x1024x24 openbox xprop convert compare import python3 -- "$@"

dir=$(mktemp -d)
wm=
pid=
keep=0
# The run is waited for before its folder goes: a run ending in order
# writes its settings there.
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid"; [ -n "$wm" ] && kill "$wm" 2>/dev/null; [ $keep = 1 ] || rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*"; cat out.txt err.txt; keep=1; echo "files kept in $dir"; exit 1; }

xvfb_openbox || true

case "$case_name" in
window) args=(-window -nomaximize) ;;
fullscreen) args=() ;;
*) echo "unknown case $case_name"; exit 2 ;;
esac
# The test set's home-made ROMs have wrong checksums: the warnings prompt.
timeout -s KILL 60 "$zyla" gradius2 -rompath "$rompath" -nosound "${args[@]}" >out.txt 2>err.txt </dev/null &
pid=$!
w=$(xvfb_wait_window) || fail "no window"
for _ in $(seq 300); do grep -q "Press any key to continue" out.txt && break; sleep 0.1; done
grep -q "Press any key to continue" out.txt || fail "no prompt"
sleep 1

# What standard output shows after the last loading line: the report and
# the prompt, the text the window must show.
/usr/bin/python3 -c 'import sys; print(open(sys.argv[1], newline="").read().split("\r")[-1], end="")' out.txt >text.txt
"$text_image" <text.txt >expected.ppm || fail "no expected picture"
read -r tw th <<<"$(convert expected.ppm -format '%w %h' info:)"
geo=$(xdotool getwindowgeometry "$w")
read -r x y <<<"$(sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p' <<<"$geo")"
read -r cw ch <<<"$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' <<<"$geo")"
title=$(xdotool getwindowname "$w")
# The client area (a reparented window's position as xdotool tells it is
# not where it shows).
import -window "$w" shot.png || fail "no screenshot"
echo "window ${cw}x${ch} at $x,$y, \"$title\"; text ${tw}x${th}"
[ "$title" = "ZYLA: Gradius II - Gofer no Yabou (Japan New Ver.) [gradius2]" ] || fail "title \"$title\""
if [ "$case_name" = window ]; then
  [ "$cw" -eq "$tw" ] && [ "$ch" -eq "$th" ] || fail "the window is not the text's size"
  ext=$(xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
  read -r l r t b <<<"$ext"
  [ $((x - l + (cw + l + r) / 2 - 640)) -le 16 ] && [ $((640 - x + l - (cw + l + r) / 2)) -le 16 ] ||
    fail "not centred across"
  x=0
  y=0
else
  [ "$cw" -eq 1280 ] && [ "$ch" -eq 1024 ] || fail "full screen is ${cw}x${ch}"
  x=$(((cw - tw) / 2))
  y=$(((ch - th) / 2))
fi
convert shot.png -crop "${tw}x${th}+${x}+${y}" +repage shown.ppm
differ=$(compare -metric AE expected.ppm shown.ppm null: 2>&1)
echo "$differ pixels of the text differ"
[ "$differ" = 0 ] || fail "the window does not show the warnings' text"

# The key pressed in the window passes the prompt: the legal notice comes
# in a window of the game's size (the test set's 320 columns and 2 of
# margin, unmaximized).
xvfb_press x
sleep 1.5
read -r cw ch <<<"$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')"
import -window "$w" after.png
echo "after the key: ${cw}x${ch}"
if [ "$case_name" = window ]; then
  [ "$cw" -eq 322 ] && [ "$ch" -lt 320 ] || fail "the key in the window did not pass the prompt"
else
  differ=$(convert after.png -crop "${tw}x${th}+${x}+${y}" +repage ppm:- | compare -metric AE expected.ppm - null: 2>&1)
  [ "$differ" != 0 ] || fail "the key in the window did not pass the prompt"
fi
echo PASS
