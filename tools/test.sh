#!/usr/bin/env bash
# Builds the release preset and runs every test, then the sanitizer build and
# its suite (without the tests labelled "long"), then builds every fuzz target
# with clang and runs each for 20 seconds on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
werror=()
[ "${CI:-}" = "true" ] && werror=(-DZYLA_WERROR=ON)
jobs=$(nproc)
for preset in release asan; do
  cmake --preset "$preset" "${werror[@]}"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
bash tests/fuzz/run_fuzz.sh 20
