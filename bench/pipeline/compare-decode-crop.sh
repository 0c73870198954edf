#!/usr/bin/env bash
# Decode + crop + deskew of the page set's colour skew pages beside a bare
# libjpeg-turbo decode: in process (bench_decode_crop, which times both on
# each page in turn) and as whole processes (bench_decode_crop --one against
# djpeg), for each build given. The builds and the peer take turns within
# every round, so the machine's load falls on all of them alike.
#   compare-decode-crop.sh PAGE_SET ROUNDS BIN_DIR [BIN_DIR...]
set -euo pipefail
pages=$1 rounds=$2
shift 2
builds=("$@")
# djpeg writes its pages into a file of its own: a device file could be
# replaced by a program that writes by rename.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

for dpi in 300 600; do
  declare -A ratios=() per_page=()
  for ((round = 1; round <= rounds; ++round)); do
    for bin in "${builds[@]}"; do
      line=$("$bin/bench_decode_crop" "$pages" --mode color --dpi "$dpi" --runs 5)
      echo "in process, $bin, round $round: $line"
      ratios[$bin]+=" $(sed 's/.*ratio of medians \([0-9.]*\).*/\1/' <<<"$line")"
      per_page[$bin]+=" $(sed 's/.*median ratio \([0-9.]*\).*/\1/' <<<"$line")"
    done
  done
  for bin in "${builds[@]}"; do
    # shellcheck disable=SC2086
    echo "in process, colour $dpi dpi, $bin: median over $rounds rounds of the ratio of medians" \
      "$(median ${ratios[$bin]}), of the median per-page ratio $(median ${per_page[$bin]})"
  done
  unset ratios per_page
done

ms() { local s; s=$(date +%s%N); "$@" >/dev/null 2>&1; echo $(( ($(date +%s%N) - s) / 1000 )); }
for dpi in 300 600; do
  declare -A page_ratios=()
  for page in "$pages"/color"${dpi}"_skew*_[0-9]*.jpg; do
    [[ $page == *_white.jpg ]] && continue
    declare -A ours=()
    bare=()
    for ((run = 1; run <= rounds; ++run)); do
      for bin in "${builds[@]}"; do ours[$bin]+=" $(ms "$bin/bench_decode_crop" --one "$page")"; done
      bare+=("$(ms djpeg -outfile "$work/djpeg.ppm" "$page")")
    done
    b=$(median "${bare[@]}")
    for bin in "${builds[@]}"; do
      # shellcheck disable=SC2086
      page_ratios[$bin]+=" $(awk "BEGIN{printf \"%.3f\", $(median ${ours[$bin]}) / $b}")"
    done
    unset ours
  done
  for bin in "${builds[@]}"; do
    n=$(wc -w <<<"${page_ratios[$bin]}")
    # shellcheck disable=SC2086
    echo "whole processes, colour $dpi dpi, $bin: $n pages, median of (decode+crop+deskew process / djpeg process)" \
      "$(median ${page_ratios[$bin]})"
  done
done
