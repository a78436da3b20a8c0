#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need. Run as root;
# does nothing when they are all present already.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev            # sanitizer and fuzzing build
  clang-format clang-tidy             # formatting check, static analysis
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3              # the embedded spooler store
  libpng-dev libjpeg-dev zlib1g-dev   # label images
  mingw-w64                           # portability check for 64-bit Windows
)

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
