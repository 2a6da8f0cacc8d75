#!/usr/bin/env bash
# Builds the program and runs it with the given arguments. Without
# arguments it builds the board test set too (our own Twin 16 program, laid
# out as the gradius2 ROM set in the build folder) and runs it: in a window
# where there is a display, otherwise headless with the start keys typed
# for it, taking a snapshot after a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset release -j "$(nproc)" --target zyla
  exec build/release/zyla "$@"
fi

cmake --build --preset release -j "$(nproc)" --target zyla testset
build=$PWD/build/release
run=$build/testset-run
mkdir -p "$run"
cd "$run"
echo "Running the board test set (gradius2 from $build) in $run."
echo "It is home-made, so the ROM check reports wrong CRCs."
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Press a key to pass the ROM warning, O then K for the notice, a key for the"
  echo "game information; then Esc ends the run (F12 takes a snapshot)."
  exec "$build/zyla" gradius2 -rompath "$build" -window
fi
echo "No display: headless, the keys typed for it; 600 frames (10 seconds)."
rm -rf snap
status=0
(printf 'xOKx'; sleep 5; printf '\033[24~') |
  ZYLA_HEADLESS=1 "$build/zyla" gradius2 -rompath "$build" -frames_to_run 600 || status=$?
[ -f snap/gradius2.png ] && echo "Snapshot of the running board: $run/snap/gradius2.png"
exit $status
