#!/usr/bin/env bash
# -mouse hides the cursor over the window once the game reads the mouse:
# on a virtual X screen the board test set runs in a window past its
# start-up screens with the pointer over the window; the cursor shows again
# while the game is paused, and without -mouse it always shows.
#   cursor_xvfb.sh ZYLA CURSOR_SHOWN ROMPATH
# Exit 77 = skipped (a tool is missing), never under CI, where it fails.
set -uo pipefail
zyla=$(realpath "$1")
shown=$(realpath "$2")
rompath=$(realpath "$3")

. "$(dirname "$0")/../../support/xvfb.sh"
xvfb_enter 1024x768x24 -- "$@"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*"; cat err.txt; exit 1; }

# run OPTION...: "before after paused" cursor states: at the legal notice,
# in the game, paused.
run() {
  (ulimit -f 8192; exec timeout -s KILL 60 "$zyla" gradius2 -rompath "$rompath" -window \
     -nomaximize -nosound "$@") >out.txt 2>err.txt </dev/null &
  local pid=$! window before after paused
  window=$(xvfb_wait_window) || { kill "$pid"; fail "no window"; }
  sleep 1
  xdotool mousemove --window "$window" 100 100
  sleep 0.3
  xvfb_press x
  before=$("$shown")
  xvfb_press o; xvfb_press k; sleep 0.5; xvfb_press x; sleep 1
  xdotool mousemove --window "$window" 120 110
  sleep 0.3
  after=$("$shown")
  xvfb_press p; sleep 0.5
  paused=$("$shown")
  kill "$pid"; wait "$pid" 2>/dev/null
  echo "$before $after $paused"
}

with=$(run -mouse)
without=$(run -nomouse)
echo "-mouse: $with; -nomouse: $without (legal notice, game, paused)"
[ "$with" = "shown hidden shown" ] || fail "-mouse: $with"
[ "$without" = "shown shown shown" ] || fail "-nomouse: $without"
echo PASS
