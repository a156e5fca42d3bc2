#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/run-tests.sh [BUILD_DIR] [extra cmake options...]
# A build folder that is already configured (the README's first command made it) is built as it is, so nothing it
# built compiles again; a new one is configured with warnings as errors, as CI builds it. Extra options configure
# the folder anew with them.
# The corpus sweeps read a fixed sample of the corpus; TARNWICK_CORPUS_FULL=1 makes them read every movie.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
scripts/install-deps.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DTARNWICK_WERROR=ON "$@"
elif [ $# -gt 0 ]; then
  cmake -S . -B "$build" "$@"
fi
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
