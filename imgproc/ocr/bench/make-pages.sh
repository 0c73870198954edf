#!/usr/bin/env bash
# Renders N A4 300-dpi gray pages of 40 English text lines into a folder: make-pages.sh folder [N]
set -euo pipefail
folder=$1; count=${2:-5}
mkdir -p "$folder"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
for ((p = 1; p <= count; p++)); do
  args=()
  for ((l = 0; l < 40; l++)); do
    args+=(-annotate "+150+$((200 + l * 80))" "Page $p line $l: the scanner turns paper into clear images quickly")
  done
  convert -size 2480x3508 xc:white -units PixelsPerInch -density 300 -fill black -font "$font" \
    -pointsize 11 "${args[@]}" -type Grayscale "$folder/page-$p.png"
done
