#!/usr/bin/env bash
# The io-control's BMP conversion as a whole process beside tiffcp -c g4 and
# cjpeg at the same quality, each command the median of N interleaved runs.
#   compare-conversion.sh PAGE_SET BIN_DIR [BEFORE_BIN_DIR] [RUNS]
set -euo pipefail
pages=$1 bin=$2 before=${3:-} runs=${4:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
page=$(ls "$pages"/color300_skew+2.0_*.jpg | grep -v white | head -1)
convert "$page" -type truecolor BMP3:"$work/colour.bmp"
convert "$page" -colorspace gray -threshold 60% -type bilevel BMP3:"$work/bits.bmp"
convert "$work/bits.bmp" -compress none "$work/bits.tif"

ms_of() {  # median wall time of a command in milliseconds
  local times=() i
  for ((i = 0; i < runs; ++i)); do
    local start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    times+=($(( ($(date +%s%N) - start) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p" | awk '{printf "%.1f", $1 / 1000}'
}

g4_ours=$(ms_of "$bin/bench_convert_bmp" g4 "$work/bits.bmp" "$work/ours.tif")
g4_peer=$(ms_of tiffcp -c g4 "$work/bits.tif" "$work/peer.tif")
jpg_ours=$(ms_of "$bin/bench_convert_bmp" jpeg "$work/colour.bmp" "$work/ours.jpg" 75)
jpg_peer=$(ms_of cjpeg -quality 75 -outfile "$work/peer.jpg" "$work/colour.bmp")
if [ -n "$before" ]; then
  g4_before=$(ms_of "$before/bench_convert_bmp" g4 "$work/bits.bmp" "$work/before.tif")
  jpg_before=$(ms_of "$before/bench_convert_bmp" jpeg "$work/colour.bmp" "$work/before.jpg" 75)
else
  g4_before=– jpg_before=–
fi
# The Group 4 pages decode to the same pixels; the JPEG pages' distance from the peer's.
same_g4=$(cmp -s <(convert "$work/ours.tif" gray:-) <(convert "$work/peer.tif" gray:-) && echo "same pixels" || echo "pixels differ")
same_jpg="PSNR $(compare -metric PSNR "$work/ours.jpg" "$work/peer.jpg" null: 2>&1 || true) dB"
echo "| conversion | ours ms | before ms | peer ms | ours / peer | output against the peer's |"
echo "|---|---|---|---|---|---|"
echo "| 1-bit BMP to Group 4 TIFF (peer: tiffcp -c g4) | $g4_ours | $g4_before | $g4_peer | $(awk "BEGIN{printf \"%.2f\", $g4_ours/$g4_peer}") | $same_g4 |"
echo "| 24-bit BMP to JPEG quality 75 (peer: cjpeg -quality 75) | $jpg_ours | $jpg_before | $jpg_peer | $(awk "BEGIN{printf \"%.2f\", $jpg_ours/$jpg_peer}") | $same_jpg |"
