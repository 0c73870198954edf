#!/usr/bin/env bash
# The main job: scan pages from an emulated scanner into image files.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/build.sh"
echo "scan.sh: the driver cannot scan yet; nothing was scanned." >&2
exit 1
