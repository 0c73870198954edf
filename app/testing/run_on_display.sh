#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: Xvfb with the screen given
# (WIDTHxHEIGHTxDEPTH) tells its display number through -displayfd, so tests
# side by side never meet on one display. The display ends with the command.
# Usage: run_on_display.sh SCREEN COMMAND...
set -euo pipefail
screen=$1; shift
work=$(mktemp -d "${TMPDIR:-/tmp}/display.XXXXXX")
mkfifo "$work/number"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/number" 2>"$work/xvfb.log" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$work"' EXIT
number=""
if ! read -r -t 60 number <"$work/number" || [ -z "$number" ]; then
  echo "run_on_display: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none
"$@"
