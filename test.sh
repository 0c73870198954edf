#!/usr/bin/env bash
# Builds everything and runs every test. Exit code 0 only when all pass.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/build.sh"
build=${KX_BUILD_DIR:-$root/build}

# Tests run in folders of their own; the real home folder must not change.
marker=$(mktemp)
status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 600) || status=$?

# CI also runs the whole suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer (KX_SANITIZE_PASS=1 asks for it elsewhere).
if [ -n "${CI:-}" ] || [ "${KX_SANITIZE_PASS:-}" = 1 ]; then
  asan=${KX_ASAN_BUILD_DIR:-$root/build-asan}
  KX_BUILD_DIR=$asan "$root/scripts/build.sh" -DKX_SANITIZE=address -DKX_BUILD_BENCH=OFF || status=1
  (cd "$asan" && ctest --output-on-failure -j "$(nproc)" --timeout 900) || status=$?
fi

# CI then runs the tests of the driver, the emulator and the SANE library
# (label thread_checked) under ThreadSanitizer (KX_TSAN_PASS=1 asks for it
# elsewhere): only they and what they need are built.
if [ -n "${CI:-}" ] || [ "${KX_TSAN_PASS:-}" = 1 ]; then
  echo "test.sh: ThreadSanitizer pass"
  tsan=${KX_TSAN_BUILD_DIR:-$root/build-tsan}
  (export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
   export CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,time_macros
   cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_SANITIZE=thread \
         -DKX_BUILD_BENCH=OFF >/dev/null &&
   cmake --build "$tsan" --parallel "$(nproc)" --target thread_checked_tests) || status=1
  (cd "$tsan" && ctest --output-on-failure -j "$(nproc)" --timeout 900 -L thread_checked) || status=$?
fi

if [ -n "${CI:-}" ]; then
  "$root/tests/home-writes.sh" "$marker" "$build" "${asan:-}" "${tsan:-}" || status=1
fi
rm -f "$marker"
exit $status
