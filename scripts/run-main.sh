#!/usr/bin/env bash
# Builds the package (its libraries, programs and ktr), then runs the main
# job on a fresh embedded store: a printer is added, the sample label is
# printed on it, and the job's command stream is read back (a summary, the
# command list, a picture of the page). Package and build output go to
# out/main-job.log.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
out=out
rm -rf "$out" && mkdir -p "$out"
log="$out/main-job.log"
: >"$log"
stage() { printf '\n=== %s ===\n' "$*"; }
# Runs a quiet step; on failure shows the end of the log.
logged() {
  if ! "$@" >>"$log" 2>&1; then
    echo "failed: $* (the last lines of $log follow)" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
}

stage "installing the packages the build needs"
echo "(apt-get: from seconds to a minute or two on a fresh machine, as the mirror answers; its output in $log)"
step=$SECONDS
logged bash scripts/install-packages.sh main
echo "packages ready in $((SECONDS - step)) s"

stage "building the package"
# The same build folder as the test command, which turns the tests, the
# benchmarks and -O3 on. -O2 here: a sixth less compiling, the same code
# paths.
logged cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DKTR_TESTS=OFF -DKTR_BENCH=OFF
# The whole package without tests or benchmarks (ktr and the libraries it
# needs are nearly all of it), so that `cmake --install build` has every
# file its rules name.
echo "(compiling on $(nproc) cores, under two minutes on two; the output in $log)"
step=$SECONDS
logged cmake --build build -j"$(nproc)"
echo "built in $((SECONDS - step)) s: build/bin/ktr and the package's programs and libraries in build/bin"

ktr() { build/bin/ktr --store "$out/store.db" "$@"; }
printer="KTR-9100E Label"

stage "adding a printer"
ktr printer add "$printer" --port "$out/label.prn"
ktr printer show "$printer"

stage "printing the sample label"
ktr print samples/label.png --printer "$printer"

stage "reading the job's command stream back"
ktr dump "$out/label.prn" --summary
ktr dump "$out/label.prn" >"$out/label.txt"
ktr preview "$out/label.prn" -o "$out/label-page1.png"

stage "done in $((SECONDS - started)) s"
echo "store:        $out/store.db"
echo "job output:   $out/label.prn"
echo "command list: $out/label.txt"
echo "page picture: $out/label-page1.png"
echo "log:          $log"
