#!/usr/bin/env bash
# Checks the Debian package's dependencies against what it installs: every
# outside library that an installed program or library loads (NEEDED in
# `objdump -p`) must come from a package that CPACK_DEBIAN_PACKAGE_DEPENDS
# names, or `apt install ./ktr9100e_*.deb` leaves a ktr that does not start.
# Run after a build (a second or two):
#
#   bash scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
config="$build/CPackConfig.cmake"
[ -f "$config" ] || { echo "check-package: no $config (configure $build first)" >&2; exit 2; }
depends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p' "$config")
[ -n "$depends" ] || { echo "check-package: no CPACK_DEBIAN_PACKAGE_DEPENDS in $config" >&2; exit 2; }
declare -A named=()
IFS=',' read -ra entries <<<"$depends"
for entry in "${entries[@]}"; do
  read -r package _ <<<"$entry" # the name, without a version
  named[$package]=1
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
folder="$stage/usr/lib/ktr9100e"
[ -d "$folder" ] || { echo "check-package: nothing installed in lib/ktr9100e" >&2; exit 1; }

# The package that owns a library file, under any of the names usrmerge gives it.
owner() {
  local path=$1 real candidate
  real=$(readlink -f "$path")
  for candidate in "$path" "$real" "${path#/usr}" "/usr$path" "${real#/usr}"; do
    dpkg -S "$candidate" 2>/dev/null | head -n1 | cut -d: -f1 && return 0
  done
  return 1
}

missing=0 checked=0
declare -A seen=()
for file in "$folder"/*; do
  objdump -p "$file" >/dev/null 2>&1 || continue # not an ELF file
  # Where the loader finds each library (ldd), for the ones the file names.
  resolved=$(ldd "$file" 2>/dev/null || true)
  while read -r soname; do
    [ -e "$folder/$soname" ] && continue # one of the package's own
    [ -n "${seen[$soname]:-}" ] && continue
    seen[$soname]=1
    path=$(awk -v s="$soname" '$1 == s && $2 == "=>" {print $3; exit} $1 ~ "/" s "$" {print $1; exit}' <<<"$resolved")
    if [ -z "$path" ] || [ "$path" = "not" ]; then
      echo "check-package: $soname (NEEDED by ${file##*/}) is not found on this machine" >&2
      missing=1
      continue
    fi
    package=$(owner "$path") || { echo "check-package: no Debian package owns $path ($soname)" >&2; missing=1; continue; }
    checked=$((checked + 1))
    if [ -z "${named[$package]:-}" ]; then
      echo "check-package: ${file##*/} loads $soname from $package, which the package's Depends do not name" >&2
      missing=1
    fi
  done < <(objdump -p "$file" | awk '$1 == "NEEDED" {print $2}')
done
((missing == 0)) || exit 1
echo "check-package: the Depends name the packages of all $checked outside libraries the installed files load"
