#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) and checks what a user
# gets: the layout, every RUNPATH, SANE's scanimage listing the emulated
# scanner through the installed backend, and the installed program starting
# on the installed TWAIN road and closing.
# Usage: install_layout_test.sh BUILD PREFIX LIBDIR SYSCONFDIR CLOSE_TOOL
#   run inside tests/kx-test-env.sh, under tests/kx-xvfb.sh.
set -euo pipefail
build=$1 prefix=$2 libdir=$3 sysconf=$4 close_tool=$5
stage=$KX_TEST_ROOT/stage
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" >"$KX_TEST_ROOT/install.log" || fail "cmake --install (see $KX_TEST_ROOT/install.log)"
root=$stage$prefix
private=$root/$libdir/DornellScan

# Every file and link, by its path below the prefix (the machine files may lie outside it).
sysrel=${sysconf#"$prefix"/}
expected=$(sort <<LIST
$(for link in bin/DornellScan2 "$libdir/sane/libsane-rysane.so.1" lib/twain/dornelltwain.ds; do
    echo "$link -> $(realpath -m --relative-to="/$(dirname "$link")" "/$libdir/DornellScan/$(basename "$link")")"; done)
lib/udev/rules.d/60-dornellscan.rules
share/applications/dornellscan2.desktop
share/icons/hicolor/32x32/apps/dornellscan2.png
$(for f in DornellScan2 PriorSweep FreshProbe dornelltwain.ds libRyBase.so libscanner.so libsane-rysane.so.1 \
            libRySaneDialogs.so libRyTwainUI.so libRyTwainUser.so libRyImgFmt.so libRyImgProc.so libRyVersion.so \
            liblang.so libtwaindsm.so libmupdf.so libpdflib.so libQuorbitOCRdetect.so libkxsim.so; do
    echo "$libdir/DornellScan/$f"; done)
$sysrel/sane.d/dll.d/rysane
$sysrel/xdg/DornellScan/registry.ini
LIST
)
found=$(cd "$stage" && find . \( -type f -o -type l \) -printf '%P\n' | while read -r path; do
  shown=/$path
  [[ $shown == "$prefix"/* ]] && shown=${shown#"$prefix"/}
  if [ -L "$stage/$path" ]; then echo "$shown -> $(readlink "$stage/$path")"; else echo "$shown"; fi
done | sort)
diff <(echo "$expected") <(echo "$found") || fail "the installed files differ from the layout (< expected, > installed)"
for link in bin/DornellScan2 "$libdir/sane/libsane-rysane.so.1" lib/twain/dornelltwain.ds; do
  [ -e "$root/$link" ] || fail "$link leads nowhere"
done

# RUNPATH: our files find each other in the private folder and never in the
# build; what else they need, the system has.
system_libraries=$(ldconfig -p | awk '{print $1}')
for file in "$private"/*; do
  runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  want='$ORIGIN'
  [ "$(basename "$file")" = libsane-rysane.so.1 ] && want='$ORIGIN:$ORIGIN/../DornellScan'
  [ "$runpath" = "$want" ] || fail "$(basename "$file"): RUNPATH '$runpath', not '$want'"
  for needed in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [ -f "$private/$needed" ] || grep -qxF "$needed" <<<"$system_libraries" ||
      fail "$(basename "$file") needs $needed, which is neither installed nor on the system"
  done
done
driver=$(env -u LD_LIBRARY_PATH ldd "$root/$libdir/sane/libsane-rysane.so.1" | sed -n 's/.*libscanner.so => \([^ ]*\).*/\1/p')
[ -n "$driver" ] && [ "$(realpath "$driver")" = "$(realpath "$private/libscanner.so")" ] ||
  fail "the backend in SANE's folder does not find the driver in the private folder"
grep -qx 'ATTR{idVendor}=="3a7d", ATTR{idProduct}=="0501".*TAG+="uaccess"' "$root/lib/udev/rules.d/60-dornellscan.rules" ||
  fail "the udev rule does not name the DS-500"
grep -qx "\"DriverPath64\"=\"$prefix/$libdir/DornellScan\"" "$stage$sysconf/xdg/DornellScan/registry.ini" ||
  fail "registry.ini does not lead the data source to the private folder"
desktop-file-validate "$root/share/applications/dornellscan2.desktop" ||
  fail "the desktop entry does not validate"
[ "$(identify -format '%m %wx%h' "$root/share/icons/hicolor/32x32/apps/dornellscan2.png")" = "PNG 32x32" ] ||
  fail "the icon is not a 32x32 PNG"

# The emulated scanner, as a user would reach it with the backend installed
# elsewhere than the system's folders: SANE's configuration folder with the
# dll.d entry, and the backend's folder in LD_LIBRARY_PATH.
cat >"$KX_TEST_ROOT/scenario.json" <<'JSON'
{"devices": [{"id": "fremo1", "model": "fremo", "vendor_id": "0x3a7d", "product_id": "0x0501",
              "serial": "DN500SIM00000001", "ports": [2], "firmware": "GT303C0601DN00000001",
              "paper": {"sheets": 1, "size": "A4", "dpi": 200}}]}
JSON
export KX_USB_BACKEND=sim KX_SIM_SCENARIO=$KX_TEST_ROOT/scenario.json
listed=$(SANE_CONFIG_DIR=$stage$sysconf/sane.d LD_LIBRARY_PATH=$root/$libdir/sane timeout 60 scanimage -L 2>&1) || true
echo "$listed"
grep -q "device \`rysane:Dornell DS-500' is a Dornell DS-500" <<<"$listed" || fail "scanimage -L does not list the emulated scanner"

# The installed program, with the registry file a package would install
# (pointed into the staging folder) and the manager's installed source folder.
sed "s|=\"$prefix/|=\"$root/|" "$stage$sysconf/xdg/DornellScan/registry.ini" >"$KX_REGISTRY_FILE"
export TWAIN_DS_PATH=$root/lib/twain QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none
"$root/bin/DornellScan2" -language=english 2>"$KX_TEST_ROOT/program.log" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" | head -n1) || fail "no window within 60 s"
[ "$(xdotool getwindowname "$window")" = "Dornell Scribant EX V1.0" ] || fail "window titled '$(xdotool getwindowname "$window")'"
# At start the program opens the one source there is: the whole road, loaded from the installed files.
for lib in DornellScan2 libRyTwainUser.so libtwaindsm.so dornelltwain.ds libsane-rysane.so.1 libscanner.so libkxsim.so; do
  for _ in $(seq 300); do grep -q "$private/$lib\$" "/proc/$pid/maps" && break; sleep 0.1; done
  grep -q "$private/$lib\$" "/proc/$pid/maps" || fail "the program did not load $lib from the private folder"
done
! grep -q "$build/bin/" "/proc/$pid/maps" || fail "the program loaded a file of the build folder"
"$close_tool" "$window"
for _ in $(seq 600); do
  box=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$window" | head -n1) && [ -n "$box" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -n "${box:-}" ]; then xdotool windowfocus --sync "$box"; xdotool key --clearmodifiers Return; fi
for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
status=0
wait "$pid" || status=$?
trap - EXIT
[ "$status" -eq 0 ] || fail "the program ended with $status (see $KX_TEST_ROOT/program.log)"
rm -rf "$stage"
echo "PASS"
