#!/usr/bin/env bash
# The window's close button ends a run as the exit key does: on a virtual X
# screen the board test set runs in a window past its start-up prompt and
# screens (a snapshot shows its frames run), then the window is asked to
# close as a window manager's button does; the program must end with status
# 0 having written the settings files and the high-score file.
#   close_xvfb.sh ZYLA CLOSE_WINDOW ROMPATH
# Exit 77 = skipped (a tool is missing), never under CI, where it fails.
set -uo pipefail
zyla=$1
closer=$2
rompath=$3

. "$(dirname "$0")/../../support/xvfb.sh"
xvfb_enter 1024x768x24 -- "$@"

dir=$(mktemp -d)
pid=
# The run is waited for before its folder goes: a run ending in order
# writes its settings there.
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid"; rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*"; cat out.txt err.txt; exit 1; }

# The main 68000 (CPU 2) sets its input latches to 00ff at start.
printf 'gradius2:\n2:060006:6:00:ff\n\n' >hiscore.dat
"$zyla" gradius2 -rompath "$rompath" -window -nosound >out.txt 2>err.txt </dev/null &
pid=$!
window=$(xvfb_wait_window) || fail "no window"
# The ROM warning, the legal notice (O then K), the game information; F12.
sleep 1
xvfb_press x; xvfb_press o; xvfb_press k; sleep 0.5; xvfb_press x; sleep 0.5; xvfb_press F12
for _ in $(seq 100); do
  [ -f snap/gradius2.png ] && break
  sleep 0.1
done
[ -f snap/gradius2.png ] || fail "no snapshot: the frames did not run"

"$closer" "$window" || fail "could not ask the window to close"
status=
for _ in $(seq 100); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; status=$?
    break
  fi
  sleep 0.1
done
[ -n "$status" ] || { kill -9 "$pid"; wait "$pid"; pid=; fail "still running after the close"; }
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(head -c 7 cfg/gradius2.cfg)" = ZYLACFG ] || fail "no game settings file"
[ "$(head -c 7 cfg/default.cfg)" = ZYLADEF ] || fail "no default settings file"
[ "$(od -An -tx1 hi/gradius2.hi | tr -d ' \n')" = 00ff00ff00ff ] || fail "high-score file wrong"
echo PASS
