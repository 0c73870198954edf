#!/usr/bin/env bash
# The main job: scan pages from an emulated scanner into image files.
#
#   ./scan.sh [family] [sheets] [kxscan options...]
#     family   fremo (default, the DS-500), brelo (DS-210) or cindra (DS-430);
#              or set KX_FAMILY
#     sheets   sheets in the emulated feeder (default 3); or set KX_SHEETS
#     options  passed to the front end: --simplex, --mode colour|gray|bw,
#              --dpi N, -f jpg|png|bmp|tif, -o folder
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${KX_BUILD_DIR:-$root/build}

family=${KX_FAMILY:-fremo}
sheets=${KX_SHEETS:-3}
if [[ $# -gt 0 && $1 =~ ^(fremo|brelo|cindra)$ ]]; then family=$1; shift; fi
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then sheets=$1; shift; fi

# Build what is missing: everything the first time, then the front end and
# what it needs.
if [[ ! -f $build/build.ninja ]]; then
  "$root/scripts/build.sh"
else
  cmake --build "$build" --target kxscan >/dev/null
fi

out="$root/scan-output/$family-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"
case $family in
  fremo)  device='{"id": "fremo1", "model": "fremo", "vendor_id": "0x3a7d", "product_id": "0x0501",
                   "serial": "DN500SIM00000001", "ports": [2], "firmware": "GT303C0601DN00000001",
                   "paper": {"sheets": '"$sheets"', "size": "A4", "dpi": 200}}' ;;
  brelo)  device='{"id": "brelo1", "model": "brelo", "vendor_id": "0x3a7d", "product_id": "0x0210",
                   "serial": "DS2100000001", "firmware": "BR210A01",
                   "paper": {"sheets": '"$sheets"', "size": "A4", "color": true, "duplex": true}}' ;;
  cindra) device='{"id": "cindra1", "model": "cindra", "vendor_id": "0x3a7d", "product_id": "0x0430",
                   "serial": "CD0123456789AB", "ports": [4], "firmware": "CDRA230801",
                   "paper": {"sheets": '"$sheets"', "size": "A4", "duplex": true}}' ;;
esac
printf '{"devices": [%s]}\n' "$device" > "$out/scenario.json"

KX_USB_BACKEND=sim KX_SIM_SCENARIO="$out/scenario.json" KX_TIME_SCALE=${KX_TIME_SCALE:-0.05} \
  "$build/bin/kxscan" -o "$out" "$@"
echo "scan.sh: the pages of $sheets $family sheet(s) are in $out"
