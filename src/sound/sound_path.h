// The sound path as one record: the machine that runs the FM driver, the bridge from its port
// writes to the YM2608 and from the chip's output to 44,100 Hz frames, the chip itself, and the
// audio device the commands lock. There is one per process, the audio device's; the driver's
// OUTs (fplay_port_out) and the sound commands reach it through sound_path().
//
// The chip holds the only copy of the chip's registers and its one address latch; the machine
// reads Timer A from there.
#pragma once

#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound/sound.h"
#include "sound/ym2608/ym2608.h"

// The chip comes first and the driver's 64 KiB machine last: with the machine in front of the
// chip the test song's benchmark ran 5-10% slower for the same instructions (measured).
struct SoundPath {
    OpnaIfc ifc;  // the chip's memory side: the bridge's rhythm ROM
    opna::Ym2608 chip;
    OpnaBridge bridge;
    const SoundHost *host;  // the audio device; null when there is none
    FplayMachine machine;

    SoundPath();
    SoundPath(const SoundPath &) = delete;
    SoundPath &operator=(const SoundPath &) = delete;
};

// The one sound path of the process.
SoundPath *sound_path();
