#!/usr/bin/env bash
# CPU use of the program while a start-up screen waits for a key: the test
# set is run headless from a fresh folder, left at each screen for a while,
# and the process's CPU time over that stretch is shown as a share of one
# core.
#   bash bench/waiting_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
zyla=$build/zyla
[ -x "$zyla" ] && [ -d "$build/gradius2" ] || { echo "build the project first: $build"; exit 1; }
hz=$(getconf CLK_TCK)

measure() {   # measure KEYS NAME: keys typed before the screen that waits
  local dir feeder pid t0 t1 s0 s1
  dir=$(mktemp -d)
  mkfifo "$dir/keys"
  (printf "$1"; exec sleep $((seconds + 10))) >"$dir/keys" &
  feeder=$!
  (cd "$dir" && exec env ZYLA_HEADLESS=1 "$zyla" gradius2 -rompath "$build") \
    <"$dir/keys" >/dev/null 2>&1 &
  pid=$!
  sleep 3
  t0=$(awk '{print $14 + $15}' /proc/$pid/stat); s0=$(date +%s%N)
  sleep "$seconds"
  t1=$(awk '{print $14 + $15}' /proc/$pid/stat); s1=$(date +%s%N)
  kill $pid $feeder
  wait $pid $feeder 2>/dev/null || true
  rm -rf "$dir"
  awk -v t=$((t1 - t0)) -v hz="$hz" -v ns=$((s1 - s0)) -v name="$2" \
    'BEGIN { printf "%-28s %6.2f%% of a core (%d ticks of 1/%d s in %.1f s)\n",
             name, 100 * t / hz / (ns / 1e9), t, hz, ns / 1e9 }'
}

measure "" "ROM warning prompt"
measure "x" "legal notice"
measure "xOK" "game information screen"
