#!/usr/bin/env bash
# Builds the package and runs its main job on a fresh embedded store: a
# printer is added, the sample label is printed on it, and the job's command
# stream is read back (a summary, the command list, a picture of the page).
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

ktr print samples/label.png --printer "KTR-9100E Label"
ktr dump "$out/label.prn" --summary
ktr dump "$out/label.prn" > "$out/label.txt"
ktr preview "$out/label.prn" -o "$out/label-page1.png"
echo "command list: $out/label.txt; page picture: $out/label-page1.png"
