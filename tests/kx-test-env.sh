#!/usr/bin/env bash
# Runs one test program inside a fresh folder: it never sees the real home
# folder, the user's configuration or the system registry file.
set -eu
root=$1; shift
rm -rf "$root"
mkdir -p "$root/home" "$root/data" "$root/config" "$root/tmp"
export HOME="$root/home"
export XDG_DATA_HOME="$root/data"
export XDG_CONFIG_HOME="$root/config"
export TMPDIR="$root/tmp"
# Documents as the XDG user folders name it (unset, the base library uses $HOME/Documents).
export XDG_DOCUMENTS_DIR="$root/home/Documents"
export KX_REGISTRY_FILE="$root/registry.ini"
export KX_TEST_ROOT="$root"
# A socket's path holds about a hundred bytes, which a deep checkout folder
# exceeds: sockets go into a short folder of their own, one per test folder.
sockets_base="/tmp/kx-tests-$(id -u)"
mkdir -p -m 700 "$sockets_base"
[ -O "$sockets_base" ] || { echo "kx-test-env: $sockets_base is not ours" >&2; exit 1; }
export KX_TEST_SOCKETS="$sockets_base/$(printf %s "$root" | cksum | cut -d' ' -f1)"
rm -rf "$KX_TEST_SOCKETS"
mkdir -m 700 "$KX_TEST_SOCKETS"
export LANG=C LC_ALL=C
# Test programs run side by side: ImageMagick and OpenMP must not each claim
# every core, nor spin on them while waiting.
export MAGICK_THREAD_LIMIT=1 OMP_WAIT_POLICY=PASSIVE
unset LANGUAGE KX_USB_BACKEND KX_SIM_SCENARIO KX_SIM_CONTROL KX_TIME_SCALE
here=$(cd "$(dirname "$0")" && pwd)
export TSAN_OPTIONS="suppressions=$here/tsan.supp ${TSAN_OPTIONS:-}"
# A program that runs Qt's windows sets KX_TSAN_QT_HOST=1. Qt, and the X and
# GLib libraries under it, are not built for ThreadSanitizer and hand memory
# between their own threads (posted events, the xcb event reader) through
# futexes it cannot see. With the option, what calls from a library that is
# not instrumented do to memory (free, memcpy, ...) is not checked; their
# pthread locks still order ours, and every access our code makes itself is
# still checked. libstdc++ is such a library too: a race on one of our
# std::string objects would pass unseen, so the option is not for every
# program.
if [ "${KX_TSAN_QT_HOST:-}" = 1 ]; then
  TSAN_OPTIONS="$TSAN_OPTIONS ignore_noninstrumented_modules=1"
fi
export LSAN_OPTIONS="suppressions=$here/lsan.supp ${LSAN_OPTIONS:-}"
cd "$root"
# The program runs as a child, between two stamps kept beside the test
# folders: test.sh names the tests that ran when something appeared in the
# real home folder.
stamps="$(dirname "$root")/.runs"
mkdir -p "$stamps"
stamp="$stamps/$(basename "$root")"
touch "$stamp.started"
rm -f "$stamp.ended"
status=0
"$@" || status=$?
touch "$stamp.ended"
# A program ended by a signal ends this script with the same signal, so CTest
# reports the crash as one.
if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
  trap - "$((status - 128))" 2>/dev/null
  kill -s "$((status - 128))" $$ 2>/dev/null
fi
exit "$status"
