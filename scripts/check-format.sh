#!/usr/bin/env bash
# Fails when a tracked C or C++ source is not formatted as .clang-format says.
# Generated files keep their generator's layout and are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
generated='^cc/tables/colour_tables\.cpp$'
git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' | grep -Ev "$generated" |
  xargs -r -P "$(nproc)" -n 40 clang-format --dry-run -Werror
echo "formatting: clean"
