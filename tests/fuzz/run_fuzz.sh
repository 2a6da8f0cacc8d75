#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers of outside files (the "fuzz"
# preset: clang, AddressSanitizer, UndefinedBehaviorSanitizer, leak checks)
# and runs each for a while on a scratch copy of its seed corpus, several at
# once. Fails when a target does not build, or when any run ends in a crash,
# a leak, a sanitizer report, a time-out or running out of memory; the log of
# a failed run is printed and the input that caused it kept in the build
# folder.
# Usage: run_fuzz.sh [seconds] [target...]   (FUZZ_JOBS: runs at once, by
# default one a core up to one a target; the build takes every core)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
secs=${1:-60}
shift || true
all="zip png hdimage wav ini cfg state inp cheat hiscore datafile language overlay m68k_paths"
targets=${*:-$all}
count=$(printf '%s\n' $targets | wc -l)
jobs=${FUZZ_JOBS:-$(( $(nproc) > count ? count : $(nproc) ))}
build=$root/build/fuzz
bin=$build/tests/fuzz
out=$build/fuzz-runs
corpus=$here/corpus

cd "$root"
cmake --preset fuzz > /dev/null
echo "== building the fuzz targets"
cmake --build --preset fuzz -j "$(nproc)" --target $(printf 'fuzz_%s ' $targets) | tail -n 1
for t in $targets; do
    [ -x "$bin/fuzz_$t" ] || { echo "fuzz_$t did not build"; exit 1; }
    echo "built fuzz_$t"
done

rm -rf "$out"
mkdir -p "$out"
# One run: a scratch corpus from the seeds (the save-state seed is the
# state the target saves of the running board), then the fuzzer.
run_one() {
    local t=$1
    local work=$out/$t
    mkdir -p "$work/corpus"
    if [ -d "$corpus/$t" ]; then cp -r "$corpus/$t/." "$work/corpus/"; fi
    local max_len=65536
    if [ "$t" = state ]; then
        ZYLA_FUZZ_SEEDS=$work/corpus "$bin/fuzz_state" > "$work/seed.log" 2>&1 ||
            { echo "FAIL fuzz_state: no seed state"; cat "$work/seed.log"; return 1; }
        max_len=$(stat -c %s "$work/corpus/board.sta")
    fi
    local status=0
    (cd "$work" && "$bin/fuzz_$t" -max_total_time="$secs" -timeout=25 -rss_limit_mb=2048 \
        -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$work/" \
        "$work/corpus" < /dev/null > "$work/log" 2>&1) || status=$?
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    if [ $status -ne 0 ] || grep -qE 'ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:|ERROR: libFuzzer' "$work/log"; then
        echo "FAIL fuzz_$t (status $status)"
        tail -n 60 "$work/log"
        ls "$work"/crash-* 2> /dev/null || true
        return 1
    fi
    echo "ran fuzz_$t for ${secs}s: ${runs:-?} inputs, clean"
}
export -f run_one
export out bin corpus secs

echo "== running each target for ${secs}s, $jobs at once"
# The save-state target is the slowest to start: it goes first.
ordered=$(for t in $targets; do [ "$t" = state ] && echo "$t"; done; for t in $targets; do [ "$t" != state ] && echo "$t"; done; true)
if printf '%s\n' $ordered | xargs -P "$jobs" -I{} bash -c 'run_one {}'; then
    echo "== every fuzz target ran clean"
else
    echo "== a fuzz target failed"
    exit 1
fi
