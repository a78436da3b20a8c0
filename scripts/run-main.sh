#!/usr/bin/env bash
# Builds the package and runs its main job on a fresh embedded store.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKTR_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"

out=out
rm -rf "$out" && mkdir -p "$out"
ktr() { build/bin/ktr --store "$out/store.db" "$@"; }

ktr printer add "KTR-9100E Label" --port "$out/label.prn"
ktr printer show "KTR-9100E Label"
