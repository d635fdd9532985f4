#!/bin/sh
# Installs the build into a temporary prefix, checks the installed files, and plays the demo
# with the installed program, headless.
# usage: install_test.sh CMAKE BUILD_DIR DEMO_DIR MODE
#   MODE argument: the demo folder is the program's argument
#   MODE xdg:      the demo is copied to a temporary XDG_DATA_HOME/vexlan; no argument
set -u
cmake=$1 build=$2 demo=$3 mode=$4
demo=$(cd "$demo" && pwd) || exit 1  # the program runs from another folder
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vexlan-install.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "install test: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }

for tool in vexlan vexlan-check vexlan-render vexlan-shot vexkit sgm1pack opna-script; do
    [ -x "$prefix/bin/$tool" ] || fail "bin/$tool is missing"
    "$prefix/bin/$tool" --version | grep -q "^$tool [0-9]" || fail "$tool --version says no version"
done
[ -s "$prefix/share/man/man6/vexlan.6" ] || fail "the manual page is missing"
# the tools' page, and a page per tool that leads to it
tools_page=$prefix/share/man/man1/vexlan-tools.1
[ -s "$tools_page" ] || fail "the tools' manual page is missing"
for tool in vexlan-check vexlan-render vexlan-shot vexkit sgm1pack opna-script; do
    page=$prefix/share/man/man1/$tool.1
    [ "$(cat "$page" 2>/dev/null)" = ".so man1/vexlan-tools.1" ] || fail "man1/$tool.1 does not lead to vexlan-tools.1"
    name_line=$(sed -n '/^\.SH NAME/{n;p;}' "$tools_page" | sed 's/\\-/-/g')
    case "$name_line" in *"$tool"*) ;; *) fail "vexlan-tools.1 does not name $tool" ;; esac
done
if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man -l "$tools_page" >"$tmp/man.txt" 2>"$tmp/man.err" || fail "man cannot format vexlan-tools.1"
    [ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err" >&2; fail "man warns about vexlan-tools.1"; }
fi

# the metainfo software centres read, beside the desktop entry it launches
metainfo=$prefix/share/metainfo/org.vexlan.vexlan.metainfo.xml
[ -f "$metainfo" ] || fail "the metainfo file is missing"
grep -q '<launchable type="desktop-id">vexlan.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch vexlan.desktop"
appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.log" 2>&1 ||
    { cat "$tmp/appstream.log" >&2; fail "appstreamcli validate refuses the metainfo"; }
[ -s "$prefix/share/doc/vexlan/README.md" ] || fail "the README is missing"

# The libretro core where front ends look for cores, and its info file beside other cores' (the
# build passes both paths, relative to the prefix, when it builds the core). The installed core
# must load and name itself as its info file does: the same name, version and extensions.
if [ -n "${VEXLAN_INSTALLED_CORE:-}" ]; then
    core=$prefix/$VEXLAN_INSTALLED_CORE
    core_info=$prefix/${VEXLAN_INSTALLED_CORE_INFO:-}
    [ -f "$core" ] || fail "the libretro core is missing ($VEXLAN_INSTALLED_CORE)"
    [ -f "$core_info" ] || fail "the libretro core's info file is missing (${VEXLAN_INSTALLED_CORE_INFO:-})"
    info_value() { sed -n "s/^$1 = \"\(.*\)\"\$/\1/p" "$core_info"; }
    # A core built with the sanitizers loads into a plain Python only after their runtimes
    # (the build names them); Python's own allocations at exit are not the core's leaks.
    if [ -n "${VEXLAN_CORE_PRELOAD:-}" ]; then
        export LD_PRELOAD="$VEXLAN_CORE_PRELOAD" ASAN_OPTIONS=detect_leaks=0
    elif [ "${VEXLAN_CORE_SANITIZED:-OFF}" = ON ]; then
        echo "install test: no sanitizer runtime to preload for this compiler; the installed core is not loaded"
        core=""
    fi
    [ -z "$core" ] || python3 - "$core" "$(info_value corename)" "$(info_value display_version)" \
        "$(info_value supported_extensions)" >"$tmp/core.log" 2>&1 <<'PYTHON' ||
import ctypes, sys

core, name, version, extensions = sys.argv[1:]

class SystemInfo(ctypes.Structure):  # struct retro_system_info
    _fields_ = [("library_name", ctypes.c_char_p), ("library_version", ctypes.c_char_p),
                ("valid_extensions", ctypes.c_char_p), ("need_fullpath", ctypes.c_bool),
                ("block_extract", ctypes.c_bool)]

lib = ctypes.CDLL(core)
lib.retro_api_version.restype = ctypes.c_uint
if lib.retro_api_version() != 1:
    sys.exit("retro_api_version is %d, not 1" % lib.retro_api_version())
info = SystemInfo()
lib.retro_get_system_info(ctypes.byref(info))
said = (info.library_name.decode(), info.library_version.decode(), info.valid_extensions.decode())
if said != (name, version, extensions):
    sys.exit("the core says %s, its info file %s" % (said, (name, version, extensions)))
print("libretro core: %s %s, extensions %s" % said)
PYTHON
        { cat "$tmp/core.log" >&2; fail "the installed libretro core does not load or does not match its info file"; }
    unset LD_PRELOAD ASAN_OPTIONS
    [ -z "$core" ] || cat "$tmp/core.log"
else
    echo "install test: this build has no libretro core; its installation is not checked"
fi

desktop=$prefix/share/applications/vexlan.desktop
[ -f "$desktop" ] || fail "the desktop entry is missing"
[ "$(head -n 1 "$desktop")" = "[Desktop Entry]" ] || fail "the desktop entry has no [Desktop Entry] group"
for line in "Type=Application" "Name=Vexlan" "Exec=vexlan" "Icon=vexlan"; do
    grep -qx "$line" "$desktop" || fail "the desktop entry lacks $line"
done
grep -q '^Categories=\(.*;\)\{0,1\}Game;' "$desktop" || fail "the desktop entry is not in the Game category"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the entry"
fi

# every icon: a PNG whose header says its size
for size in 16 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/vexlan.png
    [ -f "$png" ] || fail "the ${size}x${size} icon is missing"
    sig=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
    [ "$sig" = 89504e470d0a1a0a ] || fail "the ${size}x${size} icon is not a PNG"
    dims=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
    want="0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))"
    [ "$dims" = "$want" ] || fail "the ${size}x${size} icon is $dims"
done

# the installed program plays the demo, from a folder with nothing else to find
mkdir -p "$tmp/home" "$tmp/cwd" "$tmp/no-system-data"
case $mode in
argument) set -- "$demo" ;;
xdg)
    mkdir -p "$tmp/xdg/vexlan"
    cp "$demo/SGM1.DAT" "$demo/FPLAY.COM" "$demo/SONG.DAT" "$tmp/xdg/vexlan/" || fail "cannot copy the demo"
    set -- ;;
*) fail "unknown mode $mode (argument or xdg)" ;;
esac
(cd "$tmp/cwd" && env -u VEXLAN_ASSETS -u VEXLAN_HOLD -u VEXLAN_STOP -u VEXLAN_TRACE -u VEXLAN_SUSTAIN \
    -u VEXLAN_YM2608_ROM -u VEXLAN_RECORD -u VEXLAN_REPLAY HOME="$tmp/home" XDG_DATA_HOME="$tmp/xdg" \
    XDG_DATA_DIRS="$tmp/no-system-data" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VEXLAN_FAST=1 \
    VEXLAN_FRAMES=120 "$prefix/bin/vexlan" "$@") >"$tmp/run.log" 2>&1
status=$?
cat "$tmp/run.log"
[ $status -eq 0 ] || fail "the installed program exited with $status"
grep -q "SGM1.DAT, FPLAY.COM, and SONG.DAT found" "$tmp/run.log" || fail "the installed program did not find the demo"
grep -q "^smoke: frame limit 120" "$tmp/run.log" || fail "the installed program did not play 120 frames"
echo "install test ($mode): passed"
