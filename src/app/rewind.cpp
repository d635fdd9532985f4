// The rewind ring: whole newest snapshot, deflated differences behind it.
#include "app/rewind.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/director.h"
#include "app/snapshot.h"

namespace {

// Room for out->size + n bytes, the new ones zero.
bool grow_zeroed(StateOut *o, size_t size)
{
    if (size > o->size && state_out_reserve(o, size - o->size) != 0) return false;
    if (size > o->size) std::memset(o->data + o->size, 0, size - o->size);
    o->size = size;
    return true;
}

void drop_oldest(RewindRing *r)
{
    r->first = (r->first + 1) % kRewindFrames;
    r->count--;
}

// The frame count - 1 from the oldest.
RewindFrame &newest_frame(RewindRing *r)
{
    return r->frame[(r->first + r->count - 1) % kRewindFrames];
}

}  // namespace

void rewind_clear(RewindRing *r)
{
    if (!r) return;
    state_out_rewind(&r->newest);
    r->first = r->count = 0;
    r->head = 0;
}

void rewind_free(RewindRing *r)
{
    if (!r) return;
    state_out_free(&r->newest);
    state_out_free(&r->scratch);
    std::free(r->store);
    r->store = nullptr;
    rewind_clear(r);
}

uint32_t rewind_depth(const RewindRing *r)
{
    return r ? r->count : 0;
}

int rewind_keep(RewindRing *r, const Director *d)
{
    if (!r || !d) return -1;
    if (!r->store && !(r->store = static_cast<uint8_t *>(std::malloc(kRewindBytes)))) return -1;
    if (snapshot_save(d, &r->scratch) != 0) {
        rewind_clear(r);
        return -1;
    }
    if (r->newest.size == 0) {
        std::swap(r->newest, r->scratch);
        return 0;
    }
    // The difference older ^ newer over the longer of the two, the shorter read as zeros; it
    // replaces the older snapshot in place, which is not needed whole any more.
    const uint32_t older_size = uint32_t(r->newest.size);
    const size_t length = std::max(r->newest.size, r->scratch.size);
    if (!grow_zeroed(&r->newest, length)) {
        rewind_clear(r);
        return -1;
    }
    uint8_t *diff = r->newest.data;
    const uint8_t *newer = r->scratch.data;
    const size_t common = r->scratch.size;
    for (size_t i = 0; i < common; i++) diff[i] ^= newer[i];

    // Deflated at the head of the store, wrapping to its start when it does not fit before the
    // end; the oldest frames give way.
    uLongf packed = compressBound(uLong(length));
    if (packed > kRewindBytes) {
        rewind_clear(r);
        return -1;
    }
    if (r->head + packed > kRewindBytes) r->head = 0;
    auto overlaps = [&](const RewindFrame &f) {
        return f.offset < r->head + packed && r->head < f.offset + f.size;
    };
    // The store fills in the order frames come, so the frames in the way are always the oldest.
    while (r->count > 0 && (r->count == kRewindFrames || overlaps(r->frame[r->first]))) drop_oldest(r);
    if (compress2(r->store + r->head, &packed, diff, uLong(length), Z_BEST_SPEED) != Z_OK) {
        rewind_clear(r);
        return -1;
    }
    RewindFrame &f = r->frame[(r->first + r->count) % kRewindFrames];
    f = RewindFrame{r->head, uint32_t(packed), older_size};
    r->count++;
    r->head += packed;
    std::swap(r->newest, r->scratch);
    return 0;
}

int rewind_step_back(RewindRing *r, Director *d)
{
    if (!r || !d || r->count == 0) return -1;
    const RewindFrame f = newest_frame(r);
    // The difference, inflated into scratch, over the length it was made at.
    const size_t length = std::max(size_t(f.state_size), r->newest.size);
    state_out_rewind(&r->scratch);
    if (!grow_zeroed(&r->scratch, length)) return -1;
    uLongf got = uLongf(length);
    if (uncompress(r->scratch.data, &got, r->store + f.offset, f.size) != Z_OK || got != length) {
        rewind_clear(r);
        return -1;
    }
    const size_t common = std::min(length, r->newest.size);
    for (size_t i = 0; i < common; i++) r->scratch.data[i] ^= r->newest.data[i];
    r->scratch.size = f.state_size;
    if (snapshot_load(d, r->scratch.data, r->scratch.size, nullptr) != 0) {
        rewind_clear(r);
        return -1;
    }
    r->count--;
    r->head = f.offset;  // its space is free again
    std::swap(r->newest, r->scratch);
    return 0;
}
