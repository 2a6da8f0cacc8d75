#!/usr/bin/env bash
# The window under a window manager (openbox) on a virtual X screen: Alt+Enter
# to full screen and back gives the window its frame (_NET_FRAME_EXTENTS),
# size and place again; a maximized window stays maximized inside the work
# area; a full-screen start comes back as a normal framed window; the window
# manager's own maximize gives whole scales with the picture centred; a
# maximized window the user sized is maximized again by it.
#   window_wm_xvfb.sh ZYLA CASE
# Cases: plain, maximized, fullstart, wmmax, resized. Exit 77 = skipped (a tool is
# missing), never under CI, where it fails.
set -uo pipefail
zyla=$1
case_name=$2
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../support/xvfb.sh"
xvfb_enter 1280x1024x24 openbox xprop wmctrl convert import python3 -- "$@"

dir=$(mktemp -d)
wm=
trap '[ -n "$wm" ] && kill "$wm" 2>/dev/null; rm -rf "$dir"' EXIT
cd "$dir"
/usr/bin/python3 "$here/make_roms.py" roms

fail() { echo "FAIL: $*"; cat err.txt; stop; exit 1; }

xvfb_openbox || { echo "FAIL: no openbox"; exit 1; }

pid=
start() {
  timeout -s KILL 100 "$zyla" gradius2 -rompath roms -nosound "$@" >out.txt 2>err.txt </dev/null &
  pid=$!
  xvfb_wait_window >/dev/null || fail "no window"
  sleep 1
}
stop() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$pid" ] && wait "$pid" 2>/dev/null; pid=; }
start_screens() { xvfb_press o; xvfb_press k; sleep 0.5; xvfb_press space; xvfb_press space; sleep 1; }
# "LEFT RIGHT TOP BOTTOM W H X Y" of the window: frame extents, client size
# and client position on the screen.
state() {
  local w ext geo
  w=$(xvfb_window)
  ext=$(xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
  [ -n "$ext" ] || ext="0 0 0 0"
  geo=$(xdotool getwindowgeometry "$w" |
    sed -n -e 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p' -e 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' |
    tr '\n' ' ')
  read -r x y gw gh <<<"$geo"
  echo "$ext $gw $gh $x $y"
}
# on_screen STATE SLACK: the framed window lies on the 1280 x 1024 screen,
# SLACK = 1 allowing one frame border past the right and bottom.
on_screen() {
  local l r t b w h x y
  read -r l r t b w h x y <<<"$1"
  [ $((x - l)) -ge 0 ] && [ $((y - t)) -ge 0 ] && [ $((x + w + r)) -le $((1280 + $2 * l)) ] &&
    [ $((y + h + b)) -le $((1024 + $2 * t)) ]
}
alt_enter() { xvfb_press alt+Return; sleep 1.5; }
near() { [ $(( $1 - $2 )) -le $3 ] && [ $(( $2 - $1 )) -le $3 ]; }
# The box of the non-black part of the window's client area: "W H X Y".
green_box() {
  import -window "$(xvfb_window)" shot.png
  convert shot.png -bordercolor black -border 1 -fuzz 10% -trim \
    -format "%w %h %[fx:page.x-1] %[fx:page.y-1]" info:
}

case "$case_name" in
plain)
  start -window -nomaximize
  start_screens
  before=$(state)
  alt_enter
  full=$(state)
  alt_enter
  after=$(state)
  echo "before: $before; full screen: $full; after: $after"
  read -r l r t b w h x y <<<"$before"
  [ "$t" -gt 0 ] || fail "no frame at the start"
  read -r fl fr ft fb fw fh fx fy <<<"$full"
  [ "$fw" -eq 1280 ] && [ "$fh" -eq 1024 ] || fail "full screen is ${fw}x${fh}"
  [ "$after" = "$before" ] || fail "frame, size or place not restored"
  ;;
maximized)
  # Our own maximize at start (whole scales inside the work area).
  start -window -nohwstretch
  start_screens
  before=$(state)
  alt_enter
  alt_enter
  after=$(state)
  echo "before: $before; after: $after"
  read -r l r t b w h x y <<<"$after"
  [ "$t" -gt 0 ] || fail "no frame after the round trip"
  [ "$after" = "$before" ] || fail "frame, size or place not restored"
  on_screen "$after" 0 || fail "outside the work area"
  ;;
fullstart)
  # A full-screen start; Alt+Enter gives a normal framed window on the screen.
  start
  start_screens
  alt_enter
  after=$(state)
  echo "after: $after"
  read -r l r t b w h x y <<<"$after"
  [ "$t" -gt 0 ] || fail "no frame"
  [ "$w" -lt 1280 ] && [ "$h" -lt 1024 ] || fail "still covers the screen"
  # SDL 2.26 under openbox puts the client area one frame border (left,
  # top) lower right than asked; that much is allowed.
  on_screen "$after" 1 || fail "outside the screen"
  ;;
wmmax)
  # The window manager's maximize: whole scales, the picture centred in the
  # client area; its unmaximize gives the window back.
  start -window -nomaximize -nohwstretch
  start_screens
  before=$(state)
  # A _NET_WM_STATE request, as the title bar's maximize button makes.
  wmctrl -i -r "$(xvfb_window)" -b add,maximized_vert,maximized_horz
  sleep 1.5
  during=$(state)
  read -r bw bh bx by <<<"$(green_box)"
  read -r l r t b w2 h2 x y <<<"$during"
  echo "before: $before; maximized: $during; picture ${bw}x${bh} at $bx,$by"
  [ $((bw % 320)) -eq 0 ] && [ $((bh % 224)) -eq 0 ] || fail "picture ${bw}x${bh} not at whole scales"
  near "$bx" $(((w2 - bw) / 2)) 1 || fail "picture not centred across"
  near "$by" $(((h2 - bh) / 2)) 1 || fail "picture not centred down"
  ;;
resized)
  # Maximized at the start (stretched, as large as the work area holds at
  # the picture's shape), sized by the user, then the window manager's
  # maximize: maximized again, not put back to the window from before the
  # start's maximize.
  # Maximized again means the same size at the same place: a window placed
  # by the frame the window manager's maximize took away lands lower right,
  # past the work area, and is then cut to it a pixel narrower.
  start -window
  start_screens
  read -r l r t b w0 h0 x0 y0 <<<"$(state)"
  xdotool windowsize "$(xvfb_window)" 640 480
  sleep 1.5
  read -r l r t b w1 h1 x y <<<"$(state)"
  wmctrl -i -r "$(xvfb_window)" -b add,maximized_vert,maximized_horz
  sleep 1.5
  read -r l r t b w2 h2 x2 y2 <<<"$(state)"
  echo "maximized ${w0}x${h0} at $x0,$y0; sized ${w1}x${h1}; maximized again ${w2}x${h2} at $x2,$y2"
  [ "$w1" -lt "$w0" ] || fail "the user's size was not taken"
  [ "$w2" -eq "$w0" ] && [ "$h2" -eq "$h0" ] || fail "not maximized again"
  [ "$x2" -eq "$x0" ] && [ "$y2" -eq "$y0" ] || fail "maximized again at another place"
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac
stop
echo PASS
