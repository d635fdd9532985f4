#!/usr/bin/env bash
# The include check on small trees: it passes a tree that keeps to the graph and names each
# crossing of one that does not.
set -euo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

tree() {   # tree DIR FILE CONTENT...: writes one file per pair
    local dir="$1"; shift
    while [ $# -gt 0 ]; do
        mkdir -p "$dir/$(dirname "$1")"
        printf '%s\n' "$2" > "$dir/$1"
        shift 2
    done
}

fail=0
expect() {   # expect NAME STATUS TEXT: the last run's status, and TEXT in its output (none
             # at all for an empty TEXT)
    local seen=1
    if [ -z "$3" ]; then [ ! -s "$work/out" ] || seen=0; else grep -qF -- "$3" "$work/out" || seen=0; fi
    if [ "$status" != "$2" ] || [ "$seen" = 0 ]; then
        echo "FAIL $1: status $status, wanted $2 with: $3"; cat "$work/out"; fail=1
    fi
}
run() { status=0; "$check" "$1" > "$work/out" 2>&1 || status=$?; }

good="$work/good"
tree "$good" \
    src/common/frame.h '#pragma once' \
    src/gfx/sprites.cpp '#include "common/frame.h"' \
    src/vm/vm.h '#include "gfx/draw.h"' \
    src/vm/screen_ops.cpp '#include "sound/sound.h"' \
    src/sound/sound.h '#pragma once' \
    src/platform/audio_sdl2.cpp '#include "sound/fplay_machine.h"' \
    src/app/main.cpp '#include "platform/video.h"
#include "scaffold/stages.h"
#include <SDL.h>
#include "local.h"'
run "$good"
expect good 0 ""

bad="$work/bad"
cp -r "$good" "$bad"
tree "$bad" \
    src/gfx/compose.h '#pragma once
#include "vm/vm.h"' \
    src/platform/input.h '#include "app/keymap.h"' \
    src/platform/video.cpp '#include "sound/fplay_machine.h"' \
    src/vm/native.cpp '#include "sound/fplay_machine.h"' \
    src/scaffold/scaffold.cpp '  #  include "app/director.h"' \
    src/extra/x.cpp '#include "common/frame.h"'
run "$bad"
expect gfx_to_vm 1 'src/gfx/compose.h:2: gfx -> vm ("vm/vm.h"): not allowed'
expect platform_to_app 1 'src/platform/input.h:1: platform -> app ("app/keymap.h"): not allowed'
expect platform_sound_outside_audio 1 'src/platform/video.cpp:1: platform -> sound ("sound/fplay_machine.h"): only from'
expect vm_sound_beyond_commands 1 'src/vm/native.cpp:1: vm -> sound ("sound/fplay_machine.h"): only sound/sound.h'
expect scaffold_to_app 1 'src/scaffold/scaffold.cpp:1: scaffold -> app ("app/director.h"): not allowed'
expect unknown_module 1 'src/extra/x.cpp: module extra is not in the graph'
expect count 1 'check-includes: 6 include(s) cross the module graph'
exit "$fail"
