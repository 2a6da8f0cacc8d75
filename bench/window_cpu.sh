#!/usr/bin/env bash
# CPU use of the program in a real window on a virtual X screen of
# 1920 x 1080 (Xvfb, no GPU: Mesa's software rasteriser where SDL takes
# OpenGL): the board test set running in a 1x window and in a maximized one
# (its picture stands still once its scrolling ended), both again with the
# profiler shown (a picture that changes every frame), the maximized one
# paused, and the legal notice waiting in a maximized
# window. Each figure is the process's CPU time over a stretch as a share of
# one core, and the X server's beside it.
#   bash bench/window_cpu.sh ZYLA ROMPATH [SECONDS]
set -uo pipefail
zyla=$(realpath "$1")
rompath=$(realpath "$2")
seconds=${3:-10}
. "$(dirname "$0")/../tests/support/xvfb.sh"
xvfb_enter 1920x1080x24 -- "$@"
hz=$(getconf CLK_TCK)
# The server is this script's sibling: xvfb_enter started both.
xserver=$(pgrep -P "$PPID" -x Xvfb | head -1)

cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# measure NAME KEYS OPTION...: starts the program, types KEYS (xdotool key
# names, "pause" = P after the game runs), then measures.
measure_case() {
  local name=$1 keys=$2 dir pid t0 t1 x0 x1 s0 s1
  shift 2
  dir=$(mktemp -d)
  (cd "$dir" && exec "$zyla" gradius2 -rompath "$rompath" -nosound "$@") >/dev/null 2>&1 </dev/null &
  pid=$!
  xvfb_wait_window >/dev/null || { echo "$name: no window"; kill $pid; rm -rf "$dir"; return; }
  sleep 1
  for k in $keys; do xvfb_press "$k"; done
  sleep 2
  t0=$(cpu $pid); x0=$(cpu "$xserver"); s0=$(date +%s%N)
  sleep "$seconds"
  t1=$(cpu $pid); x1=$(cpu "$xserver"); s1=$(date +%s%N)
  kill $pid; wait $pid 2>/dev/null
  rm -rf "$dir"
  awk -v t=$((t1 - t0)) -v x=$((x1 - x0)) -v hz="$hz" -v ns=$((s1 - s0)) -v name="$name" \
    'BEGIN { s = ns / 1e9; printf "%-28s program %5.1f%%  X server %5.1f%%\n", name, 100 * t / hz / s, 100 * x / hz / s }'
}
start="x o k x"
# ZYLA_BENCH_CASES: a pattern of the cases' names to run (all by default).
measure() {
  [[ "$1" == ${ZYLA_BENCH_CASES:-*} ]] || return 0
  measure_case "$@"
}
measure "1x window" "$start" -window -nomaximize
measure "maximized window" "$start" -window
# The profiler's figures change the picture every frame.
measure "1x window, profiler" "$start shift+F11" -window -nomaximize
measure "maximized, profiler" "$start shift+F11" -window
measure "maximized window, paused" "$start p" -window
measure "maximized, legal notice" "x" -window
