#!/usr/bin/env bash
# One contact sheet per language of every screenshot the program's tests
# wrote: <folder>/contact_sheet_english.png and contact_sheet_chinese.png,
# each picture labelled with its file name, for a person to look over.
# Usage: contact_sheets.sh SCREENSHOT_FOLDER
set -euo pipefail
folder=$1
shopt -s nullglob
status=0
for language in english chinese; do
  shots=()
  for shot in "$folder"/*"$language"*.png; do
    [[ $(basename "$shot") == contact_sheet_* ]] || shots+=("$shot")
  done
  if [ ${#shots[@]} -eq 0 ]; then
    echo "no $language screenshots in $folder" >&2
    status=1
    continue
  fi
  montage -depth 8 -label '%t' -font DejaVu-Sans -pointsize 14 -geometry 480x384+8+8 -tile 5x -background '#d0d0d0' \
          "${shots[@]}" "$folder/contact_sheet_$language.png"
  echo "$folder/contact_sheet_$language.png: ${#shots[@]} screenshots"
done
exit $status
