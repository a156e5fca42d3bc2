#!/usr/bin/env bash
# Builds the fuzz targets with clang (build folder BUILD, default build-fuzz) and runs each for SECONDS (default
# 30), seeded from the shared corpus (scripts/fuzz-seeds.py). Fails on any finding: a crash, a sanitizer report, an
# input that runs longer than 25 s (instrumented) or takes more than 2 GB; the input is left as BUILD/findings/TARGET-*.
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
CXX=clang++ CC=clang cmake -S . -B "$build" -DTARNWICK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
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
failed=0
for target in "${targets[@]}"; do
  # the generator's inputs are choices: long ones from the start, no longer than it reads
  options=(-max_len=65536)
  case $target in
    load_save | catalogue | export) inputs=("$seeds/movies") ;;
    as2) inputs=("$seeds/as2") ;;
    abc) inputs=("$seeds/abc") ;;
    *) inputs=() options=(-max_len=4096 -len_control=0) ;;
  esac
  work=$build/work/$target
  log=$build/findings/$target${FUZZ_TAG:+-$FUZZ_TAG}.log  # FUZZ_TAG tells apart runs of one target side by side
  mkdir -p "$work"
  echo "== fuzz_$target for ${seconds}s"
  # A fixed seed: a short run tries the same inputs on every machine, so CI gives the same answer twice.
  if ! timeout $((seconds + 300)) "$build/tests/fuzz/fuzz_$target" -seed=1 -max_total_time="$seconds" -timeout=25 \
      -rss_limit_mb=2048 "${options[@]}" -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
      "$work" "${inputs[@]}" >"$log" 2>&1; then
    echo "fuzz_$target found a fault:"
    grep -E "ERROR|SUMMARY|Test unit written|==[0-9]+==" "$log" | head -20
    failed=1
  fi
  grep -E "^#[0-9]+.*DONE|stat::number_of_executed_units" "$log" | tail -2
done
exit $failed
