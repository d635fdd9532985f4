// The sound path as one record: the machine that runs the FM driver, the bridge from its port
// writes to the YM2608 and from the chip's output to 44,100 Hz frames, the chip itself, and the
// audio device the commands lock. Its owner creates it and passes it first to every fplay_,
// opna_ and sound_ function; the driver's OUTs reach the chip through the processor's own
// pointer to its path (FplayCpu::path), the audio callback through the device's userdata.
// Paths are independent: two in one process play side by side.
//
// The chip holds the only copy of the chip's registers and its one address latch; the machine
// reads Timer A from there.
#pragma once

#include "common/state_io.h"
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
    SoundHost host;  // the audio device; all null when there is none
    FplayMachine machine;

    SoundPath();
    SoundPath(const SoundPath &) = delete;
    SoundPath &operator=(const SoundPath &) = delete;
};

// A new sound path in *out: nothing loaded, no ROM, no device. 0, or -1 (and *out null) when
// memory runs out.
int sound_path_create(SoundPath **out);
// Frees the path; null is ignored. Its audio device must be closed first.
void sound_path_destroy(SoundPath *path);

// The path's state, taken between sound commands under the audio device's lock: the driver
// machine (processor and 64 KiB), its timer countdown and counters, the bridge's resampling
// position and the timers the chip reported, and the chip's whole state. The rhythm ROM, the
// audio device and the step limits are the running path's own.
void sound_state_save(SoundPath *path, StateOut *out);
// Reads what sound_state_save wrote: 0, or -1 for a damaged or impossible state, with the path
// unchanged.
int sound_state_load(SoundPath *path, StateIn *in);
