#!/usr/bin/env bash
# Start-up time of DornellScan2: from starting the program to its main window
# mapped on a virtual display (Xvfb), cold (each run in a fresh home folder:
# no settings, fontconfig's cache built anew) and warm (the same home again).
# Usage: bench/app/app_startup.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-5}
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${DISPLAY:-}" ] || [ "${KX_BENCH_ON_DISPLAY:-}" != 1 ]; then
  KX_BENCH_ON_DISPLAY=1 QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none \
    exec "$root/tests/kx-xvfb.sh" -s "-screen 0 1920x1080x24" "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A fresh home folder for the program, as the tests make one.
fresh_home() {
  rm -rf "$work/home"
  mkdir -p "$work/home/home" "$work/home/config" "$work/home/data" "$work/home/tmp"
  export HOME="$work/home/home" XDG_CONFIG_HOME="$work/home/config" \
         XDG_DATA_HOME="$work/home/data" TMPDIR="$work/home/tmp" \
         KX_REGISTRY_FILE="$work/home/registry.ini"
}

# Milliseconds from the start to the first visible window of the program.
start_ms() {
  local start end pid window=""
  start=$(date +%s%N)
  "$build/bin/DornellScan2" -language=english 2>/dev/null &
  pid=$!
  until window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1) && [ -n "$window" ]; do :; done
  end=$(date +%s%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo $(((end - start) / 1000000))
}

cold=() warm=()
for _ in $(seq "$runs"); do
  fresh_home
  cold+=("$(start_ms)")
done
fresh_home
start_ms >/dev/null
for _ in $(seq "$runs"); do warm+=("$(start_ms)"); done
echo "cold, ms: ${cold[*]}"
echo "warm, ms: ${warm[*]}"
