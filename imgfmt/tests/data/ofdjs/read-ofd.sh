#!/usr/bin/env bash
# Usage: read-ofd.sh <install folder> <file.ofd>
# Installs ofd.js 0.2.6 and its XML parser with npm into the folder (once;
# tests running side by side wait for each other), then reads the file.
set -euo pipefail
dir=$1 file=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
exec 9>"$dir/.lock"
flock -w 600 9
if [ ! -f "$dir/node_modules/ofd.js/lib/ofd.common.js" ] || [ ! -d "$dir/node_modules/@xmldom/xmldom" ]; then
  if ! out=$(cd "$dir" && npm install --prefix "$dir" --no-audit --no-fund --ignore-scripts \
        --fetch-retries 2 --fetch-timeout 60000 ofd.js@0.2.6 @xmldom/xmldom@0.9.12 2>&1); then
    echo "read-ofd: npm could not install the outside OFD reader ofd.js 0.2.6 (is the npm registry reachable?):" >&2
    echo "$out" | tail -5 >&2
    exit 3
  fi
fi
exec 9>&-
NODE_PATH="$dir/node_modules" exec node "$here/read-ofd.js" "$file"
