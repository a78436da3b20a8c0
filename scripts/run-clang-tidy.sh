#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the library and program sources, not
# tests, benchmarks, fuzzers or generated tables, in parallel; fails on any
# finding. Usage: run-clang-tidy.sh BUILD_DIR (configured, so that it holds
# compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json" >&2; exit 2; }
# Only sources the build compiles here (the Win32 adapters are not).
mapfile -t files < <(git ls-files -- '*.cpp' |
  grep -Ev '(^|/)(tests|bench|fuzz)/|^cc/tablegen/|^cc/tables/colour_tables\.cpp$|^platform/win32/' |
  while read -r f; do grep -q "\"file\": \"$(pwd)/$f\"" "$build/compile_commands.json" && echo "$f"; done)
echo "clang-tidy: ${#files[@]} files"
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>/dev/null
echo "clang-tidy: clean"
