#!/usr/bin/env bash
# The printer application's throughput: jobs a second of `ktr server` with
# one printer printing, and with four printers printing at once, the server
# pinned to the same four cores both times (taskset). Each printer is a
# simulated printer (`ktr printer simulate`, its pages not kept) on other
# cores, so that what is timed is the server's drawing, colour engine and
# command streams.
#
# Each round queues JOBS one-page jobs of the label PDF on each printer
# while the printers are paused, starts them (Resume-Printer), and ends
# when the server has completed them all. The script shows the median of
# RUNS rounds, one printer and four printers alternating, so that drift on a
# shared machine hits both alike. Beside the rates it shows the server's
# CPU time a job and the share of its cores that other processes took
# meanwhile.
#
#   bash scripts/server-bench.sh KTR [RUNS] [JOBS] [PDF]   # KTR: the built ktr tool
#
# SERVER_CORES (default 0-3) are the server's cores; OTHER_CORES (default
# the rest) those of the simulators and clients. Needs cups-ipp-utils
# (ipptool) and util-linux (taskset).
set -euo pipefail
ktr=$(realpath "${1:?usage: server-bench.sh KTR [RUNS] [JOBS] [PDF]}")
runs=${2:-5}
jobs=${3:-40}
here=$(cd "$(dirname "$0")/.." && pwd)
pdf=$(realpath "${4:-$here/samples/label-100x50.pdf}")
cores=$(nproc --all)
server_cores=${SERVER_CORES:-0-3}
other_cores=${OTHER_CORES:-4-$((cores - 1))}
# This script and what it starts keep off the server's cores.
taskset -cp "$other_cores" $$ >/dev/null
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export KTR_STORE=$work/store
cd "$work"

# Four simulated printers on free loopback ports.
for i in 0 1 2 3; do
  taskset -c "$other_cores" "$ktr" printer simulate --listen 127.0.0.1:0 --state "$work/state$i" \
    2>"$work/simulator$i.log" &
  pids+=($!)
  for _ in $(seq 100); do grep -q 'listening on ' "$work/simulator$i.log" && break; sleep 0.05; done
  address=$(sed -n 's/.*listening on \([^ ]*\).*/\1/p' "$work/simulator$i.log" | head -1)
  [ -n "$address" ] || { echo "simulator $i did not start" >&2; cat "$work/simulator$i.log" >&2; exit 1; }
  "$ktr" printer add "Label$i" --port "socket://$address" >/dev/null
done

# The server on a loopback port below the ephemeral range that nothing
# listens on; another port when it cannot listen there after all.
for _ in $(seq 20); do
  port=$((20000 + RANDOM % 12000))
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
  taskset -c "$server_cores" "$ktr" server --listen "127.0.0.1:$port" 2>"$work/server.log" &
  server=$!
  for _ in $(seq 200); do grep -q 'ktr server: \(serving\|cannot\)' "$work/server.log" && break; sleep 0.05; done
  grep -q 'ktr server: serving' "$work/server.log" && break
  wait "$server" || true
done
pids+=($server)
grep -q 'ktr server: serving 4 printers' "$work/server.log" || { cat "$work/server.log" >&2; exit 1; }
# On a shared machine other processes still run on those cores; where it
# may (as root), the server and its threads are put ahead of them.
priority="normal priority"
if renice -n -10 -p $(ls "/proc/$server/task") >/dev/null 2>&1; then priority="nice -10"; fi

# Pause-Printer and Resume-Printer: a round's jobs are all queued first,
# then the printers started together, so that what is timed is printing,
# not the clients sending.
for op in Pause Resume; do
  cat >"$work/${op,,}.test" <<EOF
{
    NAME "$op-Printer"
    OPERATION $op-Printer
    GROUP operation-attributes-tag
    ATTR charset attributes-charset utf-8
    ATTR naturalLanguage attributes-natural-language en
    ATTR uri printer-uri \$uri
    ATTR name requesting-user-name \$user
    STATUS successful-ok
}
EOF
done
printers() { # OP N: the operation on the first N printers
  for ((p = 0; p < $2; p++)); do
    ipptool "ipp://127.0.0.1:$port/ipp/print/Label$p" "$work/$1.test" >/dev/null
  done
}

# The server's CPU time so far, in clock ticks (user + system).
cpu() { awk '{print $14 + $15}' "/proc/$server/stat"; }
# The busy time of the server's cores so far, in clock ticks, whoever used
# them (taskset keeps the server on them, not other processes off them).
server_cpus=()
IFS=, read -ra parts <<<"$server_cores"
for part in "${parts[@]}"; do
  for ((c = ${part%-*}; c <= ${part#*-}; c++)); do server_cpus+=("$c"); done
done
busy() {
  local pattern
  pattern=$(printf '^cpu%s |' "${server_cpus[@]}")
  grep -E "${pattern%|}" /proc/stat | awk '{busy += $2 + $3 + $4} END {print busy}'
}
completed() { grep -c '\] Completed, ' "$work/server.log" || true; }
# One round on the first N printers: prints the seconds it took.
round() {
  local n=$1 before target start ticks cores clients=()
  before=$(completed)
  target=$((before + n * jobs))
  printers pause "$n"
  for ((p = 0; p < n; p++)); do
    (for ((j = 0; j < jobs; j++)); do
      taskset -c "$other_cores" ipptool -d filetype=application/pdf -f "$pdf" \
        "ipp://127.0.0.1:$port/ipp/print/Label$p" print-job.test >/dev/null ||
        echo "a job was not taken" >&2
    done) &
    clients+=($!)
  done
  wait "${clients[@]}"
  start=$(date +%s.%N)
  ticks=$(cpu)
  cores=$(busy)
  printers resume "$n"
  while [ "$(completed)" -lt "$target" ]; do
    if grep -q '\] Aborted, ' "$work/server.log"; then
      echo "a job failed:" >&2
      grep -v DNS-SD "$work/server.log" | tail -20 >&2
      exit 1
    fi
    sleep 0.02
  done
  awk -v start="$start" -v end="$(date +%s.%N)" -v ticks=$(($(cpu) - ticks)) -v cores=$(($(busy) - cores)) \
    -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f %.3f %.3f\n", end - start, ticks / hz, (cores - ticks) / hz }'
}
med() { sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }

# A first round warms the caches, the PDF reader and the printers up.
round 4 >/dev/null
: >"$work/one"
: >"$work/four"
for _ in $(seq "$runs"); do
  round 1 >>"$work/one"
  round 4 >>"$work/four"
done
one=$(cut -d' ' -f1 "$work/one" | med)
four=$(cut -d' ' -f1 "$work/four" | med)
one_cpu=$(cut -d' ' -f2 "$work/one" | med)
four_cpu=$(cut -d' ' -f2 "$work/four" | med)
one_others=$(cut -d' ' -f3 "$work/one" | med)
four_others=$(cut -d' ' -f3 "$work/four" | med)
echo "machine: $(nproc --all) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "server on cores $server_cores ($priority); simulators and clients on $other_cores;" \
  "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$(basename "$pdf"), $jobs one-page jobs a printer, median of $runs rounds:"
awk -v one="$one" -v four="$four" -v c1="$one_cpu" -v c4="$four_cpu" -v o1="$one_others" -v o4="$four_others" \
  -v jobs="$jobs" -v n="${#server_cpus[@]}" 'BEGIN {
  r1 = jobs / one; r4 = 4 * jobs / four
  printf "  one printer:   %6.2f s  %6.2f jobs/s  server CPU %5.1f ms a job; others used %3.0f%% of its cores\n",
    one, r1, 1000 * c1 / jobs, 100 * o1 / (n * one)
  printf "  four printers: %6.2f s  %6.2f jobs/s  server CPU %5.1f ms a job; others used %3.0f%% of its cores\n",
    four, r4, 1000 * c4 / (4 * jobs), 100 * o4 / (n * four)
  printf "  four printers at once: %.2f x one printer\n", r4 / r1
}'
