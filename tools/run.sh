#!/usr/bin/env bash
# Builds the program and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target zyla
exec build/release/zyla "$@"
