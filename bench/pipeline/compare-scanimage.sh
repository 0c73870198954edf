#!/usr/bin/env bash
# A duplex scan through Debian's scanimage over the emulated DS-500, with two
# builds' libraries side by side in one run: wall time, pages per second and
# peak memory of the whole scanimage process. Every page goes as PNM into one
# file of a temporary folder (scanimage replaces its target by rename, so a
# device file there would be replaced by a regular one).
#   compare-scanimage.sh SHEETS DPI ROUNDS BIN_DIR [BIN_DIR...]
# KX_BENCH_MODE picks the mode (default '24-bit colour'; 'Black and white').
# KX_BENCH_SIM, a folder holding a libkxsim.so, makes every build scan from
# that one emulator (the driver loads it from its own folder), so that the
# builds differ in the driver alone. The emulated device's lock lives in a
# temporary folder of the run's own, so another run on the machine cannot
# hold it. KX_BENCH_MEM, a number of megabytes, sets the driver's memory limit
# ("mem"/"max_img" of its configuration) in place of its default.
set -euo pipefail
sheets=$1 dpi=$2 rounds=$3
shift 3
mode=${KX_BENCH_MODE:-24-bit colour}
color=true
[[ $mode == "24-bit colour" ]] || color=false
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
names=("$@")
builds=("$@")
if [[ -n ${KX_BENCH_SIM:-} ]]; then
  for i in "${!builds[@]}"; do
    folder="$work/build$i"
    mkdir -p "$folder"
    ln -s "$(realpath "${builds[$i]}")"/* "$folder/"
    ln -sf "$(realpath "$KX_BENCH_SIM")/libkxsim.so" "$folder/libkxsim.so"
    builds[$i]=$folder
  done
fi
printf '{"devices": [{"id": "fremo1", "model": "fremo", "vendor_id": "0x3a7d", "product_id": "0x0501",
  "serial": "DN500SIM00000001", "ports": [2], "firmware": "GT303C0601DN00000001",
  "paper": {"sheets": %d, "size": "A4", "dpi": %d, "color": %s, "duplex": true}}]}\n' \
  "$sheets" "$dpi" "$color" > "$work/scenario.json"
mkdir -p "$work/sane.d" "$work/out" "$work/data/DornellScan/config"
echo rysane > "$work/sane.d/dll.conf"
# The options in English, as the mode names above are.
printf '[language]\ncode-page=20127\n' > "$work/data/DornellScan/config/debug.cfg"
[[ -z ${KX_BENCH_MEM:-} ]] || printf '[mem]\nmax_img=%s\n' "$KX_BENCH_MEM" >> "$work/data/DornellScan/config/debug.cfg"
echo "| build | mode | wall s | pages | pages per second | peak RSS MB |"
echo "|---|---|---|---|---|---|"
for ((round = 0; round < rounds; ++round)); do
  for i in "${!builds[@]}"; do
    bin=${builds[$i]}
    SANE_CONFIG_DIR="$work/sane.d" LD_LIBRARY_PATH="$bin" KX_USB_BACKEND=sim \
      KX_SIM_SCENARIO="$work/scenario.json" KX_TIME_SCALE=0.05 HOME="$work" TMPDIR="$work" \
      XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
      /usr/bin/time -f '%e %M' -o "$work/time" \
      scanimage -d rysane --duplex=yes --resolution "$dpi" --mode "$mode" \
      --format=pnm --batch="$work/out/page.pnm" --batch-print > "$work/pages" 2> "$work/err" || tail -n 3 "$work/err" >&2
    read -r wall rss < <(tail -n 1 "$work/time")
    pages=$(wc -l < "$work/pages")
    echo "| ${names[$i]} | $mode | $wall | $pages | $(awk "BEGIN{printf \"%.1f\", $pages/$wall}") | $((rss / 1024)) |"
  done
done
