#!/usr/bin/env bash
# Runs every benchmark program once, briefly, so that a broken benchmark is
# found by the tests. Real figures: run the programs in build/bin directly.
set -euo pipefail
build=$1
shopt -s nullglob
for b in "$build"/bin/*_bench; do
  echo "benchmark smoke: $(basename "$b")"
  "$b" --benchmark_min_time=0.01 >/dev/null
done
