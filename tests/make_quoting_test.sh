#!/bin/sh
# The Makefile hands folder names to the shell whole: an install prefix and a data folder with
# spaces, quotes and a ';' in their names are used as named and never run as commands.
# usage: make_quoting_test.sh SOURCE_DIR BUILD_DIR DEMO_DIR
set -u
src=$1 build=$2 demo=$3
fail() { echo "make quoting test: $*" >&2; exit 1; }
command -v make >/dev/null 2>&1 || { echo "make quoting test: skipped: no make"; exit 0; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vexlan-make.XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT
# this runs under ctest, itself perhaps under make: the inner make gets no jobserver of the outer
unset MAKEFLAGS MFLAGS MAKELEVEL

prefix="$tmp/My Games;touch $tmp/ran-prefix;'x"
make -C "$src" install BUILD="$build" PREFIX="$prefix" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log" >&2; fail "make install into a prefix with spaces failed"; }
[ -x "$prefix/bin/vexlan" ] || { cat "$tmp/install.log" >&2; fail "the program is not in the prefix as named"; }
[ ! -e "$tmp/ran-prefix" ] || fail "a part of PREFIX ran as a command"

data="$tmp/data with space;touch $tmp/ran-data;'x"
mkdir -p "$data"
cp "$demo/SGM1.DAT" "$demo/FPLAY.COM" "$demo/SONG.DAT" "$data/" || fail "cannot copy the demo"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VEXLAN_FAST=1 VEXLAN_FRAMES=20 \
    make -C "$src" run BUILD="$build" DATA="$data" >"$tmp/run.log" 2>&1 ||
    { cat "$tmp/run.log" >&2; fail "make run with a data folder with spaces failed"; }
grep -qxF "vexlan: data directory: $data" "$tmp/run.log" || { cat "$tmp/run.log" >&2; fail "make run did not play the folder as named"; }
[ ! -e "$tmp/ran-data" ] || fail "a part of DATA ran as a command"
echo "make quoting test: passed"
