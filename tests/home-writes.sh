#!/usr/bin/env bash
# Lists what this system wrote into the real home folder since a marker file, and the tests that ran then.
#   home-writes.sh MARKER BUILD_DIR...   (exit 1 when something was written)
# Only what this system writes is looked at: its product folders under the XDG
# homes, the base library's per-program "Log" and "Cfg" folders, SANE
# settings and files named after it; whatever else on the machine writes under
# the home folder (a profiler, an editor, the compiler cache) is left alone.
# Each test run leaves a start and an end stamp in <build>/test-env/.runs
# (tests/kx-test-env.sh); the tests whose run spans a file's time are named.
set -u
marker=$1; shift
home=${HOME:?}
self='(^|/)[^/]*(dornell|rysane)[^/]*(/|$)'
sane='(^|/)sane\.d(/|$)'
program='^\.config/[^/]+/(log|cfg)(/|$)'
named='(^|/)kx[^/]*$|\.(hsc|schm)$'
# The checkout and the build folders may lie inside the home folder.
prune=(-path "$home/.cache" -o -path "$home/.ccache" -o -path "$(cd "$(dirname "$0")/.." && pwd)")
for build in "$@"; do
  [ -n "$build" ] && prune+=(-o -path "$build")
done
written=$(find "$home" -xdev -maxdepth 6 \( "${prune[@]}" \) -prune \
               -o -newer "$marker" -printf '%P\n' 2>/dev/null |
          grep -Ei "$self|$sane|$program|$named" | sort | head -20)
[ -z "$written" ] && exit 0

runs=()
for build in "$@"; do
  runs+=("$build"/test-env/.runs/*.started)
done

echo "test.sh: tests wrote into the real home folder $home:" >&2
while IFS= read -r path; do
  at=$(stat -c %Y "$home/$path" 2>/dev/null || echo 0)
  named_in_path= during=
  for started in "${runs[@]}"; do
    [ -e "$started" ] || continue
    test=$(basename "$started" .started)
    ended=${started%.started}.ended
    from=$(stat -c %Y "$started")
    to=$(stat -c %Y "$ended" 2>/dev/null || date +%s)
    [ "$from" -le $((at + 1)) ] && [ "$to" -ge $((at - 1)) ] || continue
    case "$path" in *"$test"*) named_in_path="$named_in_path $test" ;; esac
    during="$during $test"
  done
  echo "  ~/$path  (written by:${named_in_path:-${during:- no test of this run}})" >&2
done <<<"$written"
exit 1
