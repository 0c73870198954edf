#!/usr/bin/env bash
# Usage: fuzz-readers.sh <build folder> [seconds per reader, default 600] [parallel runs, default 4]
# Fuzzes every reader of the image formats library with its own seeds (the
# hostile files of the tests among them), each for the given time, plus the
# BMP decoder's own target. Meant for an AddressSanitizer build; a crash
# stops that reader's run with the sanitizer's report in its log.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-600}
jobs=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/imgfmt-fuzz.XXXXXX")
"$here/make-reader-corpus.sh" "$work/all" >/dev/null
for kind in bmp png jpg tif gif pdf ofd pgm; do
  mkdir -p "$work/$kind"
  cp "$work"/all/*."$kind" "$work/$kind/"
done
cp "$work"/all/*.ppm "$work/pgm/"
run() {
  local kind=$1
  mkdir -p "$work/tmp-$kind"
  if TMPDIR="$work/tmp-$kind" "$build/bin/imgfmt_reader_fuzz" "$work/$kind" "$seconds" >"$work/$kind.log" 2>&1; then
    echo "$kind: clean ($(tail -1 "$work/$kind.log"))"
  else
    echo "$kind: FAILED, see $work/$kind.log"
    return 1
  fi
}
export -f run
export work build seconds
status=0
printf '%s\n' bmp png jpg tif gif pdf ofd pgm | xargs -P "$jobs" -I{} bash -c 'run {}' || status=1
if "$build/bin/imgfmt_bmp_fuzz" "$here/bmp_corpus" "$seconds" >"$work/bmp-decoder.log" 2>&1; then
  echo "bmp decoder: clean ($(tail -1 "$work/bmp-decoder.log"))"
else
  echo "bmp decoder: FAILED, see $work/bmp-decoder.log"
  status=1
fi
exit $status
