#!/usr/bin/env bash
# Builds everything and runs the whole test suite:
#   0. formatting check (clang-format);
#   1. release build (gcc, the packagers' Release configuration, warnings
#      as errors): unit and end-to-end tests, the byte-exact print tests on
#      every instruction set the processor offers, benchmark smoke run;
#   2. sanitizer build (clang, AddressSanitizer + UndefinedBehaviorSanitizer):
#      the same tests, a short run of every fuzzer on its seed corpus, and
#      clang-tidy over the library and program sources;
#   3. the Windows package (mingw-w64 cross build of the DLLs, warnings as
#      errors) and a short run of it under Wine and Xvfb against the native
#      build.
# A test case that runs past 5 minutes is stopped and run once more (a rare
# hang has been seen once and never reproduced; a second hang fails the run).
# ctest runs from a scratch folder: the tests find the built programs
# themselves, from any working folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh tests
jobs=$(nproc)
stage() { printf '\n=== %s ===\n' "$*"; }
top=$(pwd)
elsewhere=$(mktemp -d)
trap 'rm -rf "$elsewhere"' EXIT
# ctest over BUILD_DIR, run from $elsewhere.
run_ctest() {
  local build=$1
  shift
  (cd "$elsewhere" && ctest --test-dir "$top/$build" -j"$jobs" --output-on-failure --timeout 300 --repeat after-timeout:2 "$@")
}

stage "formatting"
bash scripts/check-format.sh

stage "release build and tests"
# The default Release flags (-O3), whatever an earlier configuration left.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O3 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O3 -DNDEBUG" -DKTR_WERROR=ON -DKTR_TESTS=ON -DKTR_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
run_ctest build
# The byte-exact tests (label every-path) again on the loops for each lower
# instruction set (KTR_CPU can only lower what the processor has).
for cpu in avx2 ssse3 portable; do
  echo "byte-exact tests with KTR_CPU=$cpu"
  KTR_CPU=$cpu run_ctest build -L every-path >"build/every-path-$cpu.log" || { cat "build/every-path-$cpu.log"; exit 1; }
done
bash scripts/bench-smoke.sh build
# The Debian package's Depends against the libraries its files load.
bash scripts/check-package.sh build

stage "sanitizer build and tests"
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKTR_SANITIZE=ON -DKTR_FUZZ=ON -DKTR_BENCH=OFF -DKTR_WERROR=ON >/dev/null
cmake --build build-san -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build-san
bash scripts/fuzz-smoke.sh build-san

stage "static analysis (clang-tidy)"
bash scripts/run-clang-tidy.sh build-san

stage "Windows package (mingw-w64) under Wine"
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DKTR_WERROR=ON >/dev/null
cmake --build build-windows -j"$jobs"
bash scripts/wine-stage.sh build build-windows

stage "all passed"
