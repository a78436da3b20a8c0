#!/usr/bin/env bash
# Runs the README's two commands as a newcomer meets them: each in a fresh
# Debian 12 minbase root (debootstrap), on a clean clone of this
# repository's HEAD, in a chroot with its own mount and process namespaces,
# pinned to a given number of cores, and timed. Run it by hand, as root,
# before a release; it needs debootstrap, util-linux and git on the host and
# Debian's mirror within reach (the commands download their packages, and
# the times include that).
#
#   bash scripts/fresh-root-check.sh                 # the main job on 2 and 4 cores, the tests on 4
#   bash scripts/fresh-root-check.sh main:2 tests:2  # the runs named COMMAND:CORES
#
# Each run gets a copy of one debootstrapped root, so that no run finds
# what another installed. Work folder: $KTR_FRESH_ROOT_WORK (else a new
# folder under /var/tmp), kept afterwards with each run's log and the
# report; pass KTR_FRESH_ROOT_KEEP=0 to remove the roots when done.
# KTR_FRESH_ROOT_MIRROR names another Debian mirror; a run on N cores uses
# cores FIRST to FIRST+N-1, FIRST being $KTR_FRESH_ROOT_FIRST_CPU (else 0).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
mirror=${KTR_FRESH_ROOT_MIRROR:-http://deb.debian.org/debian}
runs=("$@")
((${#runs[@]})) || runs=(main:2 main:4 tests:4)

[ "$(id -u)" -eq 0 ] || { echo "fresh-root-check: run as root" >&2; exit 2; }
for tool in debootstrap unshare chroot taskset git; do
  command -v "$tool" >/dev/null || { echo "fresh-root-check: needs $tool" >&2; exit 2; }
done
for run in "${runs[@]}"; do
  case "$run" in
    main:[0-9]* | tests:[0-9]*) ;;
    *) echo "fresh-root-check: a run is main:CORES or tests:CORES, not '$run'" >&2; exit 2 ;;
  esac
  cores=${run#*:}
  ((cores >= 1 && ${KTR_FRESH_ROOT_FIRST_CPU:-0} + cores <= $(nproc))) || { echo "fresh-root-check: $cores cores asked, $(nproc) here" >&2; exit 2; }
done

work=${KTR_FRESH_ROOT_WORK:-$(mktemp -d /var/tmp/ktr-fresh-root.XXXXXX)}
mkdir -p "$work"
report="$work/report.txt"
echo "fresh-root-check: working in $work"

base="$work/base"
if [ ! -x "$base/bin/bash" ]; then
  echo "fresh-root-check: debootstrap --variant=minbase bookworm (log: $work/debootstrap.log)"
  rm -rf "$base"
  if ! debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work/debootstrap.log" 2>&1; then
    tail -n 20 "$work/debootstrap.log" >&2
    exit 1
  fi
  # apt inside the root reaches the same mirror with the host's resolver.
  cp /etc/resolv.conf "$base/etc/resolv.conf"
fi

# The committed state of this repository, not the work tree's changes.
clone="$work/clone"
rm -rf "$clone"
git clone --quiet --no-hardlinks --no-checkout "$repo" "$clone"
git -C "$clone" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"
commit=$(git -C "$clone" rev-parse --short HEAD)

# Runs COMMAND (main or tests) on CORES cores in the root ROOT. The new
# mount namespace takes /proc, /dev, /sys and the temporary folders with it
# when the run ends; the new process namespace keeps the run's processes
# (simulators, the status monitor, Wine) apart from the host's.
run_in_root() {
  local root=$1 command=$2 cores=$3
  local first=${KTR_FRESH_ROOT_FIRST_CPU:-0}
  local script=scripts/run-main.sh
  [ "$command" = tests ] && script=scripts/run-tests.sh
  unshare --mount --pid --fork --propagation private bash -euc '
    root=$1 cpus=$2 script=$3
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mount -t tmpfs tmpfs "$root/tmp"
    exec taskset -c "$cpus" chroot "$root" /usr/bin/env -i \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      HOME=/root LANG=C.UTF-8 TERM=dumb \
      bash -c "cd /root/ktr && bash $script"
  ' fresh-root "$root" "$first-$((first + cores - 1))" "$script"
}

printf 'fresh-root-check of %s on %s (%s cores, %s)\n' "$commit" "$(hostname)" "$(nproc)" \
  "$(grep -qw avx512f /proc/cpuinfo && echo AVX-512 || echo no AVX-512)" >"$report"
failed=0
for run in "${runs[@]}"; do
  command=${run%%:*} cores=${run#*:}
  root="$work/root-$command-$cores"
  log="$work/$command-$cores.log"
  echo "fresh-root-check: $command on $cores cores (log: $log)"
  rm -rf "$root"
  cp -a "$base" "$root"
  cp -a "$clone" "$root/root/ktr"
  started=$(date +%s)
  if run_in_root "$root" "$command" "$cores" >"$log" 2>&1; then result=passed; else result=FAILED failed=1; fi
  seconds=$(($(date +%s) - started))
  line=$(printf '%-6s %2s cores  %-6s  %4d s  (%dm%02ds)  host load at the end: %s' "$command" "$cores" "$result" \
    "$seconds" $((seconds / 60)) $((seconds % 60)) "$(cut -d' ' -f1-3 /proc/loadavg)")
  echo "$line" | tee -a "$report"
  [ "$result" = passed ] || tail -n 30 "$log" >&2
  [ "${KTR_FRESH_ROOT_KEEP:-1}" = 0 ] && rm -rf "$root"
done
echo "fresh-root-check: report in $report"
cat "$report"
exit "$failed"
