#!/usr/bin/env bash
# Coverage-guided fuzzing of the scheme readers with clang's libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer. Not part of the tests.
# Usage: scheme/fuzz/run-libfuzzer.sh [SECONDS] [JOBS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-300}
jobs=${2:-1}
out=${KX_FUZZ_DIR:-$root/build-fuzz/scheme}
command -v clang++ >/dev/null || { echo "run-libfuzzer: needs clang++ (apt-get install clang)" >&2; exit 1; }
mkdir -p "$out/corpus"
cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true

clang++ -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/scheme" -I"$root/edition" -I"$here" \
  "$root"/scheme/*.cpp "$here/scheme_fuzz_target.cpp" "$here/scheme_fuzz_libfuzzer.cpp" \
  -lcjson -o "$out/scheme_libfuzzer"

# The legacy migration writes into this folder at every input; keep it in memory.
export SCHEME_FUZZ_SCRATCH=${SCHEME_FUZZ_SCRATCH:-/dev/shm/scheme-fuzz-$$}
cd "$out"
"$out/scheme_libfuzzer" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -max_len=4096 \
  -dict="$here/scheme.dict" "$out/corpus"
rm -rf "$SCHEME_FUZZ_SCRATCH"
