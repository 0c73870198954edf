#!/usr/bin/env bash
# A duplex colour scan through Debian's scanimage over the emulated DS-500,
# with two builds' libraries side by side in one run: wall time, pages per
# second and peak memory of the whole scanimage process, pages sent to
# /dev/null (PNM) so that only the driver and the frontend's reading count.
#   compare-scanimage.sh SHEETS DPI ROUNDS BIN_DIR [BIN_DIR...]
set -euo pipefail
sheets=$1 dpi=$2 rounds=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '{"devices": [{"id": "fremo1", "model": "fremo", "vendor_id": "0x3a7d", "product_id": "0x0501",
  "serial": "DN500SIM00000001", "ports": [2], "firmware": "GT303C0601DN00000001",
  "paper": {"sheets": %d, "size": "A4", "dpi": %d, "color": true, "duplex": true}}]}\n' \
  "$sheets" "$dpi" > "$work/scenario.json"
mkdir -p "$work/sane.d"
echo rysane > "$work/sane.d/dll.conf"
echo "| build | wall s | pages | pages per second | peak RSS MB |"
echo "|---|---|---|---|---|"
for ((round = 0; round < rounds; ++round)); do
  for bin in "$@"; do
    SANE_CONFIG_DIR="$work/sane.d" LD_LIBRARY_PATH="$bin" KX_USB_BACKEND=sim \
      KX_SIM_SCENARIO="$work/scenario.json" KX_TIME_SCALE=0.05 HOME="$work" \
      XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
      /usr/bin/time -f '%e %M' -o "$work/time" \
      scanimage -d rysane --duplex=yes --resolution "$dpi" --mode '24-bit colour' \
      --format=pnm --batch=/dev/null --batch-print > "$work/pages" 2>/dev/null || true
    read -r wall rss < "$work/time"
    pages=$(wc -l < "$work/pages")
    echo "| $bin | $wall | $pages | $(awk "BEGIN{printf \"%.1f\", $pages/$wall}") | $((rss / 1024)) |"
  done
done
