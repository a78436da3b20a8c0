#!/usr/bin/env bash
# Runs every fuzzer of a KTR_FUZZ build briefly on its seed corpus, each
# for SECONDS (20) or the shorter time its ktr_fuzzer declaration gives.
# Usage: fuzz-smoke.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-${KTR_FUZZ_SECONDS:-20}}
list="$build/fuzzers.txt"
[ -s "$list" ] || { echo "no fuzzers"; exit 0; }
while IFS='|' read -r name corpus own; do
  [ -n "$name" ] || continue
  work=$(mktemp -d)
  seeds=()
  [ -n "$corpus" ] && [ -d "$corpus" ] && seeds=("$corpus")
  # A fuzzer's own time, when it has one, unless the one asked for is shorter.
  run=$seconds
  [ -n "$own" ] && [ "$own" -lt "$seconds" ] && run=$own
  echo "fuzzing $name for ${run}s"
  "$build/bin/$name" -max_total_time="$run" -print_final_stats=0 "$work" "${seeds[@]}" 2>&1 | tail -n 3
  rm -rf "$work"
done < "$list"
