#!/usr/bin/env bash
# Builds the fuzz targets with clang (build folder BUILD, default build-fuzz) and runs each for SECONDS (default
# 30), seeded from the shared corpus (scripts/fuzz-seeds.py), as many at once as there are CPUs. Fails on any
# finding: a crash, a sanitizer report, an input that runs longer than 25 s (instrumented) or takes more than 2 GB;
# the input is left as BUILD/findings/TARGET-*.
# A BUILD that is configured already is used as it is: a fuzz build (-DTARNWICK_FUZZ=ON) or a clang sanitizer build
# (-DTARNWICK_SANITIZE=ON), which builds the fuzz targets beside the tests.
# Usage: scripts/fuzz.sh [SECONDS] [BUILD] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${2:-build-fuzz}
shift 2 || shift $# || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(load_save catalogue as2 abc generated export)
corpus=$(cmake -L -N build 2>/dev/null | sed -n 's/^TARNWICK_CORPUS_DIR:PATH=//p')
corpus=${corpus:-$PWD/../shared/corpus}
if [ ! -f "$build/CMakeCache.txt" ]; then
  CXX=clang++ CC=clang cmake -S . -B "$build" -DTARNWICK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
# A short run starts from every eighth corpus movie: running all of them once takes minutes.
if [ "$seconds" -lt 600 ]; then
  seeds=$build/seeds-short
  [ -d "$seeds" ] || python3 scripts/fuzz-seeds.py "$corpus" "$seeds" 65536 8
else
  seeds=$build/seeds
  [ -d "$seeds" ] || python3 scripts/fuzz-seeds.py "$corpus" "$seeds"
fi
mkdir -p "$build/findings"
# The targets save and reload through scratch files: on a memory file system the saves' flushes cost nothing.
export TMPDIR=${FUZZ_TMPDIR:-/dev/shm}
[ -d "$TMPDIR" ] && [ -w "$TMPDIR" ] || export TMPDIR=/tmp
# One target's run; its exit status tells whether it found a fault, and what it printed is left in BUILD/work.
run_target() {
  local target=$1 options inputs
  # the generator's inputs are choices: long ones from the start, no longer than it reads
  options=(-max_len=65536)
  case $target in
    load_save | catalogue | export) inputs=("$seeds/movies") ;;
    as2) inputs=("$seeds/as2") ;;
    abc) inputs=("$seeds/abc") ;;
    *) inputs=() options=(-max_len=4096 -len_control=0) ;;
  esac
  local work=$build/work/$target
  local log=$build/findings/$target${FUZZ_TAG:+-$FUZZ_TAG}.log  # FUZZ_TAG tells apart runs of one target side by side
  local report=$build/work/$target.report
  mkdir -p "$work"
  {
    echo "== fuzz_$target for ${seconds}s"
    # A fixed seed: a short run tries the same inputs on every machine, so CI gives the same answer twice.
    local status=0
    timeout $((seconds + 300)) "$build/tests/fuzz/fuzz_$target" -seed=1 -max_total_time="$seconds" -timeout=25 \
      -rss_limit_mb=2048 "${options[@]}" -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
      "$work" "${inputs[@]}" >"$log" 2>&1 || status=1
    if [ $status -ne 0 ]; then
      echo "fuzz_$target found a fault:"
      grep -E "ERROR|SUMMARY|Test unit written|==[0-9]+==" "$log" | head -20 || true
    fi
    grep -E "^#[0-9]+.*DONE|stat::number_of_executed_units" "$log" | tail -2 || true
    return $status
  } >"$report"
}

# The targets run side by side, one a CPU; each prints its report when it ends.
slots=$(nproc)
pids=() names=()
failed=0
wait_one() {
  local pid=${pids[0]} name=${names[0]}
  pids=("${pids[@]:1}") names=("${names[@]:1}")
  wait "$pid" || failed=1
  cat "$build/work/$name.report"
}
for target in "${targets[@]}"; do
  [ ${#pids[@]} -lt "$slots" ] || wait_one
  run_target "$target" &
  pids+=($!) names+=("$target")
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done
exit $failed
