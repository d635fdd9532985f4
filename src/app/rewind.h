// Rewind: the frames just played, kept so that holding Backspace runs the game backwards.
// The newest frame's snapshot is kept whole; each older frame as the XOR of its snapshot with
// the next newer one's, deflated (consecutive frames differ in few bytes: about 2 KB a frame
// on the demo, measured by BM_RewindKeepFrame, against 13 KB for whole snapshots deflated).
// A step back undoes the newest difference and loads the result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/state_io.h"

struct Director;

// 60 seconds at the game's 56 frames a second, with room to spare; the bytes cap is the
// budget's (64 MB for a minute).
constexpr uint32_t kRewindFrames = 4096;
constexpr size_t kRewindBytes = 48u << 20;

struct RewindFrame {
    size_t offset;  // of its deflated difference in the store
    uint32_t size;  // deflated bytes
    uint32_t state_size;  // bytes of the older frame's snapshot
};

struct RewindRing {
    StateOut newest;              // the newest frame's snapshot, whole; empty before the first
    StateOut scratch;             // the next snapshot, then the difference
    uint8_t *store;               // the deflated differences, a ring of kRewindBytes
    RewindFrame frame[kRewindFrames];  // oldest at first, count of them
    uint32_t first, count;
    size_t head;                  // where the next difference goes in the store
};

// Empties the ring (the store is allocated at the first frame kept).
void rewind_clear(RewindRing *r);
void rewind_free(RewindRing *r);
// Keeps the frame d has just played. 0, or -1 when memory ran out (the ring is then empty).
int rewind_keep(RewindRing *r, const Director *d);
// Puts d back one frame: 0, or -1 when no older frame is kept (d unchanged).
int rewind_step_back(RewindRing *r, Director *d);
// Frames d can go back.
uint32_t rewind_depth(const RewindRing *r);
