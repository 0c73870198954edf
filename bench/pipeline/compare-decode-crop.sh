#!/usr/bin/env bash
# Decode + crop + deskew of the page set's colour skew pages beside a bare
# libjpeg-turbo decode: in process (bench_decode_crop) and as whole
# processes (bench_decode_crop --one against djpeg), for each build given.
#   compare-decode-crop.sh PAGE_SET BIN_DIR [BIN_DIR...]
set -euo pipefail
pages=$1
shift
for dpi in 300 600; do
  for bin in "$@"; do
    echo "in process, $bin: $("$bin/bench_decode_crop" "$pages" --mode color --dpi "$dpi" --runs 5)"
  done
done
ms() { local s=$(date +%s%N); "$@" >/dev/null 2>&1; echo $(( ($(date +%s%N) - s) / 1000 )); }
for bin in "$@"; do
  ratios=()
  for page in "$pages"/color300_skew*_[0-9]*.jpg; do
    [[ $page == *_white.jpg ]] && continue
    ours=() bare=()
    for run in 1 2 3; do
      ours+=($(ms "$bin/bench_decode_crop" --one "$page"))
      bare+=($(ms djpeg -outfile /dev/null "$page"))
    done
    o=$(printf '%s\n' "${ours[@]}" | sort -n | sed -n 2p)
    b=$(printf '%s\n' "${bare[@]}" | sort -n | sed -n 2p)
    ratios+=($(awk "BEGIN{printf \"%.3f\", $o/$b}"))
  done
  echo "whole processes, $bin: ${#ratios[@]} pages, median of (decode+crop+deskew process / djpeg process) $(printf '%s\n' "${ratios[@]}" | sort -n | sed -n "$(( (${#ratios[@]} + 1) / 2 ))p")"
done
