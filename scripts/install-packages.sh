#!/usr/bin/env bash
# Installs the Debian 12 packages the package needs. Run as root; does
# nothing when they are all present already.
#
#   bash scripts/install-packages.sh main   # building the libraries and ktr
#   bash scripts/install-packages.sh bench  # the peers the benchmark scripts time
#                                           # (../shared/bench/peer.sh, scripts/pdf-bench.sh)
#   bash scripts/install-packages.sh tests  # the test command: also the tests,
#                                           # sanitizer, fuzzing and Windows builds
#   bash scripts/install-packages.sh        # everything: the tests and the bench peers
set -euo pipefail

# Building the libraries and the tool (the main job).
main_packages=(
  cmake ninja-build g++ pkg-config
  libsqlite3-dev                      # the embedded spooler store
  libpng-dev libjpeg-dev zlib1g-dev   # label images
  libpoppler-cpp-dev                  # PDF labels
  libpappl-dev libcups2-dev           # ktr server, the printer application
)
# The test command on top of that.
test_packages=(
  git                                 # the formatting and clang-tidy checks list the tracked sources
  sqlite3                             # tests look into the store
  clang libclang-rt-14-dev            # sanitizer and fuzzing build
  clang-format clang-tidy             # formatting check, static analysis
  libgtest-dev libgmock-dev libbenchmark-dev
  mingw-w64                           # the Windows package
  wine wine64 xvfb xauth imagemagick  # the Windows package under Wine
  cups cups-client cups-ipp-utils cups-filters  # ktr server through ipptool and a private cupsd
  curl chromium                       # ktr server's web pages: forms, and screenshots in headless Chromium
)

# The benchmarks' peers: Gutenprint's library, and CUPS with Gutenprint.
bench_packages=(
  libgutenprint-dev                   # ../shared/bench/peer.sh
  cups cups-filters printer-driver-gutenprint poppler-utils time valgrind   # scripts/pdf-bench.sh, instruction counts
)

case "${1:-all}" in
  main) packages=("${main_packages[@]}") ;;
  bench) packages=("${main_packages[@]}" "${bench_packages[@]}") ;;
  tests) packages=("${main_packages[@]}" "${test_packages[@]}") ;;
  all) packages=("${main_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
  *) echo "usage: $0 [main|bench|tests|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
