#!/usr/bin/env bash
# A window without a sound device: on a virtual X screen the program runs
# with sound asked for where none can be opened, and the terminal shows one
# line that says so (with SDL's reason) and how to turn sound off, and none
# of the sound library's own probing; the log keeps the failure's code, and
# the run goes on silent to its end.
#   no_sound_xvfb.sh ZYLA CASE
# Cases: alsa (ALSA with a card that is not there: alsa-lib walks its
# configuration on the error stream), nodriver (an audio driver SDL does not
# have). Exit 77 = skipped (a tool is missing), never under CI, where it fails.
set -uo pipefail
zyla=$(realpath "$1")
case_name=$2
here=$(cd "$(dirname "$0")" && pwd)

. "$here/../../support/xvfb.sh"
xvfb_enter 800x600x24 python3 -- "$@"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
/usr/bin/python3 "$here/make_roms.py" roms

fail() { echo "FAIL: $*"; echo "--- stdout"; head -c 4000 out.txt; echo "--- stderr"; head -c 4000 err.txt; exit 1; }

case "$case_name" in
alsa)
  # The system's ALSA configuration, pointed at a card that no machine has.
  sound=(SDL_AUDIODRIVER=alsa ALSA_CARD=zyla_no_card)
  reason="ALSA: Couldn't open audio device: .*"
  ;;
nodriver)
  sound=(SDL_AUDIODRIVER=zyla_no_driver)
  reason="Audio target 'zyla_no_driver' not available"
  ;;
*)
  echo "unknown case $case_name"; exit 2 ;;
esac

# The legal notice and the information screen count toward -frames_to_run,
# so the run ends by itself; its files stay within a few megabytes.
(ulimit -f 8192
 exec env "${sound[@]}" timeout -s KILL 60 "$zyla" gradius2 -rompath roms -window -nomaximize \
   -log -frames_to_run 120) >out.txt 2>err.txt </dev/null
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
line="no sound device \\($reason\\): running without sound; -nosound turns sound off"
[ "$(grep -c "running without sound" out.txt err.txt | awk -F: '{ n += $2 } END { print n }')" = 1 ] ||
  fail "not told once that sound is off"
grep -Eqx "$line" err.txt || fail "no line \"$line\""
if grep -E "ALSA lib|Error creating sound device|XDG_RUNTIME_DIR" out.txt err.txt; then
  fail "the sound library's probing on the terminal"
fi
grep -qx "Error creating sound device: 00000001" error.log || fail "the code not in error.log"
echo "told: $(grep "no sound device" err.txt)"
echo PASS
