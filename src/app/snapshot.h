// Snapshots: the whole state of a running program in bytes, and back. The director (state,
// stage, score, high score, frame counter, keys of this frame and the last, smoke-run
// progress), the scaffold game, the VM with its graphics and loaded chunks, and the sound path.
// What the engine borrows (the disk data, chunk buffers under image slots) is stored as
// references and rebuilt; the run's own settings (options, limits, the rhythm ROM, the audio
// device) are not part of it.
//
// The bytes, all numbers little-endian:
//   offset 0  "VXLNSNAP"           magic
//          8  u32 version          kSnapshotVersion
//         12  u32 size             of the whole snapshot, this header and the CRC included
//         16  u32 data checksum    recording_data_checksum of the folder the run plays
//         20  sections             "DIRC" director, "SCAF" scaffold game, "VMST" VM (only when
//                                  the run has one), "SNDP" sound path, in that order; each a
//                                  tag, a u32 length and its bytes
//   size - 4  u32 CRC-32           of every byte before it
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/state_io.h"

struct Director;

constexpr uint32_t kSnapshotVersion = 1;
constexpr size_t kSnapshotHeaderSize = 20;
// The largest snapshot read from a file: the VM's 40 chunk slots full, with room to spare.
constexpr size_t kSnapshotFileLimit = 16u << 20;

enum SnapshotRefusal {
    kSnapshotAccepted = 0,
    kSnapshotNotState,     // too short for the header, or another magic
    kSnapshotBadVersion,   // another version's
    kSnapshotTruncated,    // shorter than its stated size
    kSnapshotDamaged,      // the CRC does not match, or a section is missing, out of order,
                           // out of range or impossible
    kSnapshotOtherData,    // made on another data set (or the scaffold game against the VM)
    kSnapshotNoMemory,     // the running state could not be kept aside while loading
};

// "not a saved state", "saved by another version", ...
const char *snapshot_refusal_text(SnapshotRefusal why);

// Writes d's whole state into out (rewound first). 0, or -1 when memory ran out. Between
// frames only, as everything else that reads the engine.
int snapshot_save(const Director *d, StateOut *out);

// Puts back a state snapshot_save wrote. 0; or -1 with the reason in *why (when not null) and
// d exactly as it was.
int snapshot_load(Director *d, const uint8_t *bytes, size_t size, SnapshotRefusal *why);
