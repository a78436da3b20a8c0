#!/usr/bin/env bash
# Times a PDF label through `ktr print` and through CUPS with Gutenprint
# (cupsfilter with Gutenprint's Epson Stylus C88 PPD at 1440 x 1440 dpi),
# from the same PDF file to printer bytes, alternating runs so that machine
# drift hits both alike. Prints the median CPU seconds (user + system, the
# filters CUPS starts included) and wall seconds of each, and the ratios.
#
#   bash scripts/pdf-bench.sh KTR [RUNS] [PDF]   # KTR: path of the built ktr tool
#
# Needs the packages of `scripts/install-packages.sh bench` (cups,
# cups-filters, printer-driver-gutenprint) and GNU time. The PDF is
# samples/label-100x50.pdf unless given; ktr prints it on paper 301 (die-cut
# 100 x 50 mm) at 1200 dpi, fitted and at actual size.
set -euo pipefail
ktr=$(realpath "${1:?usage: pdf-bench.sh KTR [RUNS] [PDF]}")
runs=${2:-5}
here=$(cd "$(dirname "$0")/.." && pwd)
pdf=$(realpath "${3:-$here/samples/label-100x50.pdf}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/lib/cups/driver/gutenprint.5.3 cat gutenprint.5.3://escp2-c88/expert >"$work/c88.ppd"
# The page size in whole points, as cupsfilter takes a custom size.
size=$(pdfinfo "$pdf" | awk '/^Page size:/ {printf "%.0fx%.0f", $3, $5}')
cups=(cupsfilter -p "$work/c88.ppd" -e -m printer/foo -o StpQuality=HighPhoto -o Resolution=1442x720dpi
  -o "PageSize=Custom.$size" "$pdf")
t() { /usr/bin/time -f '%U %S %e' -o "$work/t" "$@" >"$work/out" 2>/dev/null; awk '{printf "%.3f %.3f\n", $1+$2, $3}' "$work/t"; }
med() { sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
: >"$work/fit"; : >"$work/actual"; : >"$work/cups"
for i in $(seq "$runs"); do
  t "$ktr" print -q -o "$work/fit.prn" --paper 301 --resolution 1200 "$pdf" >>"$work/fit"
  t "$ktr" print -q -o "$work/actual.prn" --paper 301 --resolution 1200 --actual-size "$pdf" >>"$work/actual"
  t "${cups[@]}" >>"$work/cups"
done
[ -s "$work/out" ] || { echo "cupsfilter wrote nothing" >&2; exit 1; }
printf '%-22s %9s %9s\n' "$(basename "$pdf")" 'cpu s' 'wall s'
for who in fit actual cups; do
  name=$(case $who in fit) echo "ktr, fitted" ;; actual) echo "ktr, actual size" ;; cups) echo "CUPS + Gutenprint" ;; esac)
  printf '%-22s %9s %9s\n' "$name" "$(cut -d' ' -f1 "$work/$who" | med)" "$(cut -d' ' -f2 "$work/$who" | med)"
done
for who in fit actual; do
  awk -v w="$who" -v a="$(cut -d' ' -f1 "$work/$who" | med)" -v b="$(cut -d' ' -f1 "$work/cups" | med)" \
    -v c="$(cut -d' ' -f2 "$work/$who" | med)" -v d="$(cut -d' ' -f2 "$work/cups" | med)" \
    'BEGIN{printf "ktr %s / CUPS + Gutenprint: cpu %.2f, wall %.2f\n", w, a/b, c/d}'
done
