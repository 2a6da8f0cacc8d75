#!/usr/bin/env bash
# The whole board in a real window: the zyla program on the test set on a
# virtual X screen (Xvfb), keys pressed in its window with xdotool (X past
# the ROM warning, O K past the legal notice, X past the game information),
# ending through -frames_to_run. The screenshot of the screen must show the
# test set's picture (placed and stretched as the window has it), and the
# sound the emulation made each sound chip's tone: it is taken as the
# program hands it to its sound device, through the device that plays into
# a file (ZYLA_AUDIO_FILE), so it does not hang on how a real-time device
# keeps up with a loaded machine. SDL's own device's delivery is tested
# apart (tests/platform/sdl).
#   board_window.sh ZYLA BOARD_CHECK ROMPATH
# Exit 77 = skipped (a tool is missing), never under CI, where it fails.
set -uo pipefail
zyla=$1
check=$2
rompath=$3

. "$(dirname "$0")/../support/xvfb.sh"
xvfb_enter 1280x1024x24 import -- "$@"

dir=$(mktemp -d)
keep=0
trap '[ $keep = 1 ] || rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*"; echo "--- stdout"; cat out.txt; echo "--- stderr"; sort err.txt | uniq -c | head -20; keep=1; echo "files kept in $dir"; exit 1; }

export ZYLA_AUDIO_FILE="$dir/audio.raw"
# Throttled to 60 frames a second: 500 frames take about 8 seconds, the
# start screens' frames among them.
timeout -s KILL 100 "$zyla" gradius2 -rompath "$rompath" -window -nomaximize -frames_to_run 500 \
  >out.txt 2>err.txt </dev/null &
pid=$!

xvfb_wait_window >/dev/null || fail "no window"
xvfb_gap=0.3
for _ in $(seq 300); do grep -q "Press any key" out.txt && break; sleep 0.1; done
xvfb_press x
xvfb_press o
xvfb_press k
sleep 0.5
xvfb_press x
# The scrolling ends 64 frames into the game, the last sound about 2.2 s
# into it. The sound file grows by 4 bytes a sample as the emulation makes
# it: the screenshots wait until it is past the last tone (4.75 s from the
# start), then go on until one shows the picture (a loaded machine may run
# behind), while the run lasts.
for _ in $(seq 300); do
  [ "$(stat -c %s audio.raw 2>/dev/null || echo 0)" -ge $((44100 * 4 * 52 / 10)) ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
shown=0
for _ in $(seq 20); do
  kill -0 $pid 2>/dev/null || break
  import -window root shot.png || fail "no screenshot"
  if "$check" picture shot.png 0 >check.txt; then shown=1; break; fi
  sleep 0.3
done
cat check.txt

status=
for _ in $(seq 600); do
  if ! kill -0 $pid 2>/dev/null; then
    wait $pid; status=$?
    break
  fi
  sleep 0.1
done
[ -n "$status" ] || { kill $pid; fail "did not end through -frames_to_run"; }
[ "$status" = 0 ] || fail "exit status $status"

[ $shown = 1 ] || fail "the window does not show the test set's picture"
"$check" audio audio.raw 44100 || fail "the sound is not each chip's tone"
echo PASS
