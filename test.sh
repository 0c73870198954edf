#!/usr/bin/env bash
# Builds everything and runs every test. Exit code 0 only when all pass.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/build.sh"
build=${KX_BUILD_DIR:-$root/build}

# Tests run in folders of their own; the real home folder must not change.
marker=$(mktemp)
status=0
# One test more than cores: many tests spend part of their time waiting on an
# emulated device's clock, a display or a child process.
jobs=$(( $(nproc) + 1 ))
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=$?

# A sanitizer pass: configures a build folder with the sanitizer, builds only
# the tests that carry the pass's label (and what they need), runs them.
#   sanitizer_pass <address|thread> <build folder> <label>
sanitizer_pass() {
  (export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
   export CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,time_macros
   cmake -S "$root" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_SANITIZE="$1" \
         -DKX_BUILD_BENCH=OFF >/dev/null &&
   cmake --build "$2" --parallel "$(nproc)" --target "$3_tests") || return 1
  (cd "$2" && ctest --output-on-failure -j "$jobs" --timeout 900 -L "^$3\$")
}

# CI then runs the tests that exercise threads or read outside input (label
# sanitize) built with AddressSanitizer and UndefinedBehaviorSanitizer
# (KX_SANITIZE_PASS=1 asks for it elsewhere), and the tests of the driver, the
# emulator, the SANE library and the settings library's hosts and SANE road
# (label thread_checked) under ThreadSanitizer (KX_TSAN_PASS=1). Each builds
# only its tests and what they need.
if [ -n "${CI:-}" ] || [ "${KX_SANITIZE_PASS:-}" = 1 ]; then
  echo "test.sh: AddressSanitizer pass"
  asan=${KX_ASAN_BUILD_DIR:-$root/build-asan}
  sanitizer_pass address "$asan" sanitize || status=1
fi
if [ -n "${CI:-}" ] || [ "${KX_TSAN_PASS:-}" = 1 ]; then
  echo "test.sh: ThreadSanitizer pass"
  tsan=${KX_TSAN_BUILD_DIR:-$root/build-tsan}
  sanitizer_pass thread "$tsan" thread_checked || status=1
fi

if [ -n "${CI:-}" ]; then
  "$root/tests/home-writes.sh" "$marker" "$build" "${asan:-}" "${tsan:-}" || status=1
fi
rm -f "$marker"
exit $status
