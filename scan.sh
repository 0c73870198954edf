#!/usr/bin/env bash
# The main job: scan pages from an emulated scanner into image files, through
# Debian's scanimage and the SANE backend rysane.
#
#   ./scan.sh [family] [sheets] [options...]
#   ./scan.sh --app [family] [sheets]
#     --app    start the main program DornellScan2 over the emulated scanner
#              instead (on $DISPLAY, else on a virtual display it names)
#     family   fremo (default, the DS-500), brelo (DS-210) or cindra (DS-430);
#              or set KX_FAMILY
#     sheets   sheets in the emulated feeder (default 3); or set KX_SHEETS
#     options  --simplex, --mode colour|gray|bw, --dpi N, -f jpg|png|bmp|tif,
#              -o folder
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build=${KX_BUILD_DIR:-$root/build}

app=no
if [[ ${1:-} == --app ]]; then app=yes; shift; fi
family=${KX_FAMILY:-fremo}
sheets=${KX_SHEETS:-3}
if [[ $# -gt 0 && $1 =~ ^(fremo|brelo|cindra)$ ]]; then family=$1; shift; fi
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then sheets=$1; shift; fi

usage() {
  echo "usage: ./scan.sh [fremo|brelo|cindra] [sheets] [--simplex] [--mode colour|gray|bw]" \
       "[--dpi N] [-f jpg|png|bmp|tif] [-o folder]" >&2
  echo "       ./scan.sh --app [fremo|brelo|cindra] [sheets]" >&2
  exit 2
}
duplex=yes mode= dpi= format=jpg out=
while [[ $# -gt 0 ]]; do
  [[ $app == no ]] || usage
  case $1 in
    --simplex) duplex=no ;;
    --mode) [[ $# -ge 2 ]] || usage; mode=$2; shift ;;
    --dpi) [[ $# -ge 2 && $2 =~ ^[0-9]+$ ]] || usage; dpi=$2; shift ;;
    -f) [[ $# -ge 2 ]] || usage; format=$2; shift ;;
    -o) [[ $# -ge 2 ]] || usage; out=$2; shift ;;
    *) usage ;;
  esac
  shift
done
case $mode in ""|colour|color|gray|grey|bw) ;; *) usage ;; esac
case $format in
  jpg) sane_format=jpeg ;;
  png) sane_format=png ;;
  tif) sane_format=tiff ;;
  bmp) sane_format=pnm ;;  # scanimage writes no BMP: PNM pages are converted after
  *) usage ;;
esac

# Install and build what is missing: everything the first time, then the
# backend and what it loads.
if [[ ! -f $build/build.ninja ]] || ! command -v scanimage >/dev/null; then
  "$root/scripts/build.sh"
else
  cmake --build "$build" --target sane kxsim >/dev/null
fi
[[ $app == no ]] || cmake --build "$build" --target DornellScan2 >/dev/null

out=${out:-"$root/scan-output/$family-$(date +%Y%m%d-%H%M%S)"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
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

# SANE's dll backend loads only our backend, from the build folder.
mkdir -p "$build/sane.d"
echo rysane > "$build/sane.d/dll.conf"
export SANE_CONFIG_DIR="$build/sane.d" LD_LIBRARY_PATH="$build/bin${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# The device's own timing by default: the emulator's work (drawing and
# encoding a 600 dpi page) is not scaled, so shortened driver limits can run
# out before a page is ready on a busy machine.
export KX_USB_BACKEND=sim KX_SIM_SCENARIO="$out/scenario.json" KX_TIME_SCALE=${KX_TIME_SCALE:-1}

if [[ $app == yes ]]; then
  # The TWAIN road: our manager finds the data source in the build folder, and
  # the data source the SANE library through a registry file of this run.
  printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\DornellScan]\n"DriverPath64"="%s"\n' "$build/bin" > "$out/registry.ini"
  export KX_REGISTRY_FILE="$out/registry.ini" TWAIN_DS_PATH="$build/bin"
  echo "scan.sh: DornellScan2 over the emulated $family with $sheets sheet(s); Scan > Scan puts the pages into"
  echo "         ~/Documents/DornellScan2/Cache/ (removed when the program closes; Scan > Scan to... keeps them)"
  if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
    exec "$build/bin/DornellScan2"
  fi
  command -v Xvfb >/dev/null || { echo "scan.sh: no display, and no Xvfb to make one (apt-get install xvfb)" >&2; exit 1; }
  mkfifo "$out/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$out/display" >"$out/xvfb.log" 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null' EXIT
  read -r -t 60 number <"$out/display" || { echo "scan.sh: Xvfb did not start (see $out/xvfb.log)" >&2; exit 1; }
  export DISPLAY=:$number
  echo "scan.sh: no display given: DornellScan2 runs on the virtual display :$number until you end it (Ctrl+C)."
  echo "         Watch it with 'x11vnc -display :$number' and a VNC viewer, or take a picture with"
  echo "         'import -window root -display :$number shot.png'."
  "$build/bin/DornellScan2"
  exit
fi

args=(-d rysane "--duplex=$duplex" "--format=$sane_format" "--batch=$out/page-%04d.$sane_format")
[[ -n $dpi ]] && args+=(--resolution "$dpi")
case $mode in
  colour|color) args+=(--mode Color) ;;
  gray|grey) args+=(--mode Gray) ;;
  bw) args+=(--mode Lineart) ;;
esac

status=0
scanimage "${args[@]}" || status=$?
shopt -s nullglob
if [[ $format == bmp ]]; then
  for page in "$out"/page-*.pnm; do convert "$page" "${page%.pnm}.bmp" && rm "$page"; done
elif [[ $format != "$sane_format" ]]; then
  for page in "$out"/page-*."$sane_format"; do mv "$page" "${page%.*}.$format"; done
fi
pages=("$out"/page-*."$format")
echo "scan.sh: ${#pages[@]} page(s) of $sheets $family sheet(s) are in $out"
[[ ${#pages[@]} -gt 0 && $status -eq 0 ]]
