#!/usr/bin/env bash
# scanimage -L over our backend (the emulated DS-500) beside SANE's own test
# backend, median wall time of N interleaved runs each, and the number of
# libraries each backend brings into the process.
#   compare-list.sh BIN_DIR [RUNS]
set -euo pipefail
bin=$1 runs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '{"devices": [{"id": "fremo1", "model": "fremo", "vendor_id": "0x3a7d", "product_id": "0x0501",
  "serial": "DN500SIM00000001", "ports": [2], "firmware": "GT303C0601DN00000001"}]}\n' > "$work/scenario.json"
mkdir -p "$work/ours" "$work/test"
echo rysane > "$work/ours/dll.conf"
echo test > "$work/test/dll.conf"
run() {
  SANE_CONFIG_DIR="$work/$1" LD_LIBRARY_PATH="$bin" KX_USB_BACKEND=sim KX_SIM_SCENARIO="$work/scenario.json" \
    HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" scanimage -L >/dev/null 2>&1
}
ours=() test=()
for ((i = 0; i < runs; ++i)); do
  s=$(date +%s%N); run ours; ours+=($(( ($(date +%s%N) - s) / 1000000 )))
  s=$(date +%s%N); run test; test+=($(( ($(date +%s%N) - s) / 1000000 )))
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
libs=$(ldd "$bin/libsane-rysane.so.1" | wc -l)
x11=$(ldd "$bin/libsane-rysane.so.1" | grep -ciE 'libX11|libGL|gdal' || true)
echo "| backend | scanimage -L, ms (median of $runs) |"
echo "|---|---|"
echo "| rysane (emulated DS-500) | $(median "${ours[@]}") |"
echo "| SANE test backend | $(median "${test[@]}") |"
echo
echo "libsane-rysane.so.1: $libs libraries in its closure, $x11 of them X11, GL or GDAL"
