#!/usr/bin/env bash
# Runs one command on an X display of its own: a private Xvfb server, ended after the command.
#   kx-xvfb.sh [-s "server options"] command [args...]
# The server chooses a free display number itself (-displayfd), so programs
# started side by side never meet on one number; a server that does not come
# up is started again, and a display that still cannot be reached fails the
# run with a message instead of letting the program (Qt) abort on it.
set -u
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
  server_args=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: kx-xvfb.sh [-s \"server options\"] command [args...]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kx-xvfb.XXXXXX") || exit 1
server=
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=
  fi
}
trap 'stop_server; rm -rf "$work"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Starts a server; sets DISPLAY once the server said it accepts clients.
start_server() {
  local fifo=$work/display number=
  rm -f "$fifo"
  mkfifo "$fifo" || return 1
  # shellcheck disable=SC2086  # the server options are words on purpose
  Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$fifo" >"$work/server.log" 2>&1 &
  server=$!
  # The server writes its number when it is ready, or closes the pipe by
  # dying; a server that hangs before either is given up after a minute.
  read -r -t 60 number <"$fifo"
  if [ -z "$number" ]; then
    stop_server
    return 1
  fi
  export DISPLAY=":$number"
  xdpyinfo >/dev/null 2>&1 || { stop_server; return 1; }
}

for attempt in 1 2 3; do
  start_server && break
  echo "kx-xvfb: X server attempt $attempt did not come up:" >&2
  tail -n 5 "$work/server.log" >&2
  if [ "$attempt" = 3 ]; then
    echo "kx-xvfb: no X display could be reached; the test did not run" >&2
    exit 1
  fi
done

unset WAYLAND_DISPLAY XAUTHORITY
"$@"
