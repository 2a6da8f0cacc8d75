#!/usr/bin/env bash
# The whole board in a real window: the zyla program on the test set on a
# virtual X screen (Xvfb), keys pressed in its window with xdotool (X past
# the ROM warning, O K past the legal notice, X past the game information),
# the sound through SDL's disk audio driver into a file, ending through
# -frames_to_run. The screenshot of the screen must show the test set's
# picture (placed and stretched as the window has it), the sound file each
# sound chip's tone.
#   board_window.sh ZYLA BOARD_CHECK ROMPATH
# Exit 77 = skipped (a tool is missing), never under CI, where it fails.
set -uo pipefail
zyla=$1
check=$2
rompath=$3

if [ -z "${ZYLA_XVFB_INNER:-}" ]; then
  for tool in xvfb-run xdotool import; do
    if ! command -v $tool >/dev/null; then
      echo "no $tool"
      [ "${CI:-}" = "true" ] && exit 1
      exit 77
    fi
  done
  export ZYLA_XVFB_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
unset ZYLA_HEADLESS
here=$(cd "$(dirname "$0")" && pwd)
# A sanitizer build: what system libraries leak is not ours to report.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan_system.supp"

dir=$(mktemp -d)
keep=0
trap '[ $keep = 1 ] || rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*"; echo "--- stdout"; cat out.txt; echo "--- stderr"; sort err.txt | uniq -c | head -20; keep=1; echo "files kept in $dir"; exit 1; }

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/audio.raw"
# Throttled to 60 frames a second: 400 frames take about 7 seconds.
"$zyla" gradius2 -rompath "$rompath" -window -nomaximize -frames_to_run 400 >out.txt 2>err.txt </dev/null &
pid=$!

win=
for _ in $(seq 300); do
  win=$(xdotool search --name "ZYLA" 2>/dev/null | head -1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "no window"
press() {   # holds KEY down for a few frames
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; sleep 0.3
}
for _ in $(seq 300); do grep -q "Press any key" out.txt && break; sleep 0.1; done
press x
press o
press k
sleep 0.5
press x
# The scrolling ends 64 frames into the game: screenshots until one shows
# the picture (a loaded machine may run behind), while the run lasts.
sleep 1.5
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
