#!/usr/bin/env bash
# The real program on a virtual display: the window's size, place and title,
# its language, the close question in Qt's language, and "config.ini" after.
# Usage: window_on_display_test.sh PROGRAM CLOSE_TOOL SCREENSHOTS SCREEN EXPECTED LANGUAGE_ARGUMENT
#   SCREEN: WIDTHxHEIGHT; EXPECTED: WIDTHxHEIGHT of the window; run under
#   tests/kx-xvfb.sh with that screen, inside tests/kx-test-env.sh.
set -euo pipefail
program=$1 close_tool=$2 shots=$3 screen=$4 expected=$5 argument=$6
language=chinese
[ "$argument" = "-language=english" ] && language=english
name="main_window_${language}_${screen}"
mkdir -p "$shots"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$program" "$argument" 2>"$KX_TEST_ROOT/program.log" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

# The main window: the one visible window of the program.
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" | head -n1) ||
  fail "no window within 60 s"
eval "$(xdotool getwindowgeometry --shell "$window")"
title=$(xdotool getwindowname "$window")
echo "window $WIDTH x $HEIGHT at $X,$Y titled '$title'"
screen_width=${screen%x*} screen_height=${screen#*x}
[ "${WIDTH}x${HEIGHT}" = "$expected" ] || fail "window is ${WIDTH}x${HEIGHT}, not $expected"
[ "$X" -eq $(((screen_width - WIDTH) / 2)) ] && [ "$Y" -eq $(((screen_height - HEIGHT) / 2)) ] ||
  fail "window at $X,$Y is not centred"
if [ "$language" = english ]; then want="Dornell Scribant EX V1.0"; else want="Dornell Scribant EX 扫描软件"; fi
[ "$title" = "$want" ] || fail "title '$title', not '$want'"

# A screenshot once the window has drawn its menus (more than a few colours).
shoot() {
  for _ in $(seq 100); do
    import -window root "$shots/$1.png"
    [ "$(identify -format %k "$shots/$1.png")" -gt 16 ] && return 0
    sleep 0.1
  done
  fail "$1: the screen stayed blank"
}
shoot "$name"

# Closing asks "Are you sure to close?" in a message box whose buttons are Qt's own.
"$close_tool" "$window"
box=""
for _ in $(seq 600); do
  box=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$window" | head -n1) && [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended without asking"
  sleep 0.1
done
[ -n "$box" ] || fail "no close question"
echo "question titled '$(xdotool getwindowname "$box")'"
shoot "${name}_close_question"
xdotool windowfocus --sync "$box"
xdotool key --clearmodifiers Return
status=0
for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid" || status=$?
trap - EXIT
[ "$status" -eq 0 ] || fail "the program ended with $status"
config="$XDG_CONFIG_HOME/DornellScan2/Cfg/config.ini"
grep -qx "language=$language"$'\r'"\?" "$config" || fail "config.ini does not hold language=$language"
echo "PASS: $name"
