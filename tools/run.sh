#!/usr/bin/env bash
# Builds the program in the repository and runs it with the given arguments
# in the folder it was called from (so relative paths such as -rompath, and
# the cfg/, snap/ and hi/ folders the program writes, are the caller's). The
# build's own output goes to the standard error stream only.
#
# Without arguments it builds the board test set too (our own Twin 16
# program, laid out as the gradius2 ROM set in the build folder) and runs it
# in build/release/testset-run: in a window where there is a display,
# otherwise headless with the start keys typed for it, taking a snapshot
# after a few seconds.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build/release
targets=(zyla)
[ $# -gt 0 ] || targets+=(testset)
(
  cd "$repo"
  bash tools/install-deps.sh
  cmake --preset release
  cmake --build --preset release -j "$(nproc)" --target "${targets[@]}"
) >&2
if [ $# -gt 0 ]; then
  exec "$build/zyla" "$@"
fi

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
  "$build/zyla" gradius2 -rompath "$build" -frames_to_run 600 || status=$?
[ -f snap/gradius2.png ] && echo "Snapshot of the running board: $run/snap/gradius2.png"
exit $status
