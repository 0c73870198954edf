#!/usr/bin/env bash
# scanimage -L over our backend beside SANE's own test backend, median wall
# time of N interleaved runs each, and the libraries our backend brings into
# the process. Our backend runs over libusb with no scanner attached: the
# emulator would bring OpenCV's image codecs back into the process itself.
#   compare-list.sh BIN_DIR [RUNS]
set -euo pipefail
bin=$1 runs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ours" "$work/test"
echo rysane > "$work/ours/dll.conf"
echo test > "$work/test/dll.conf"
run() {
  SANE_CONFIG_DIR="$work/$1" LD_LIBRARY_PATH="$bin" KX_USB_BACKEND=libusb \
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
echo "| rysane (libusb, no scanner) | $(median "${ours[@]}") |"
echo "| SANE test backend | $(median "${test[@]}") |"
echo
echo "libsane-rysane.so.1: $libs libraries in its closure, $x11 of them X11, GL or GDAL"
