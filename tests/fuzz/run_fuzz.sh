#!/bin/bash
# Builds the libFuzzer targets of the file-format readers with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for a
# while on a scratch copy of its corpus. Usage: run_fuzz.sh [seconds] [target...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
secs=${1:-60}
shift || true
targets=${*:-"zip png hdimage wav"}
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $san" \
    -DZYLA_ALLOC_ON_MALLOC=ON -DZYLA_BUILD_TESTS=OFF -DZYLA_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" --target zylacore > /dev/null

for t in $targets; do
    clang++ -std=c++20 -g -O1 -fsanitize=fuzzer $san -I"$root/src" \
        "$here/fuzz_$t.cpp" "$build/libzylacore.a" -lz -lpthread -ldl -o "$build/fuzz_$t"
    work=$(mktemp -d)
    cp -r "$here/corpus/$t/." "$work/"
    echo "== fuzz_$t for ${secs}s"
    (cd "$work" && "$build/fuzz_$t" -max_total_time="$secs" -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$build/crash-$t-" "$work" 2>&1 | tail -n 12)
    rm -rf "$work"
done
