#!/usr/bin/env bash
# The window's close button ends a run as the exit key does: on a virtual X
# screen the board test set runs in a window past its start-up prompt and
# screens (a snapshot shows its frames run), then the window is asked to
# close as a window manager's button does; the program must end with status
# 0 having written the settings files and the high-score file.
#   close_xvfb.sh ZYLA CLOSE_WINDOW ROMPATH      Exit 77 = skipped (no Xvfb).
set -uo pipefail
zyla=$1
closer=$2
rompath=$3

if [ -z "${ZYLA_XVFB_INNER:-}" ]; then
  for tool in xvfb-run xdotool; do
    command -v $tool >/dev/null || { echo "no $tool: skipped"; exit 77; }
  done
  export ZYLA_XVFB_INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi
unset ZYLA_HEADLESS
# A sanitizer build reports the window system's own leftovers at exit.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*"; cat out.txt err.txt; exit 1; }

# The main 68000 (CPU 2) sets its input latches to 00ff at start.
printf 'gradius2:\n2:060006:6:00:ff\n\n' >hiscore.dat
"$zyla" gradius2 -rompath "$rompath" -window -nosound >out.txt 2>err.txt </dev/null &
pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --name "ZYLA" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window"
press() {
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; sleep 0.4
}
# The ROM warning, the legal notice (O then K), the game information; F12.
sleep 1
press x; press o; press k; sleep 0.5; press x; sleep 0.5; press F12
for _ in $(seq 100); do
  [ -f snap/gradius2.png ] && break
  sleep 0.1
done
[ -f snap/gradius2.png ] || { kill "$pid"; fail "no snapshot: the frames did not run"; }

"$closer" "$window" || { kill "$pid"; fail "could not ask the window to close"; }
status=
for _ in $(seq 100); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; status=$?
    break
  fi
  sleep 0.1
done
[ -n "$status" ] || { kill -9 "$pid"; fail "still running after the close"; }
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(head -c 7 cfg/gradius2.cfg)" = ZYLACFG ] || fail "no game settings file"
[ "$(head -c 7 cfg/default.cfg)" = ZYLADEF ] || fail "no default settings file"
[ "$(od -An -tx1 hi/gradius2.hi | tr -d ' \n')" = 00ff00ff00ff ] || fail "high-score file wrong"
echo PASS
