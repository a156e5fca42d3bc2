#!/usr/bin/env bash
# The engine's threaded tests under ThreadSanitizer: builds only what they need (the COM tests, the engine library,
# comprobe, swfprobe, regsvr) in a build folder of its own and runs them. Any report fails the run.
# Usage: scripts/tsan.sh [BUILD_DIR] (default build-tsan); JOBS sets the parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -DTARNWICK_WERROR=ON -DTARNWICK_SANITIZE=thread -DTARNWICK_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target engine_com_tests
# halt_on_error: the first report ends the test program with an error, children (comprobe) included.
# second_deadlock_stack: both stacks of a lock-order report.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
# The parse and save threads, the notification thread, the main object with its worker threads and the item members
# that run on engine threads; the corpus sweeps are left to the other builds.
ctest --test-dir "$build" --output-on-failure -j"$jobs" \
  -R '^(ParseThread|SaveThread|Notify|Activated|ItemMembers|CharacterOps)\.'
