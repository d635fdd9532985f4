// Growing the output, and the section frames.
#include "common/state_io.h"

#include <cstdlib>

// Grows the heap buffer behind a StateOut and frames sections in it. Writing runs begin, the
// fields, then end, which goes back to fill in the length; state_section_next undoes this, handing
// out a view into the input's own bytes, not a copy.
void state_out_free(StateOut *o)
{
    if (!o) return;
    std::free(o->data);
    *o = StateOut{};
}

int state_out_reserve(StateOut *o, size_t n)
{
    if (o->failed) return -1;
    if (o->capacity - o->size >= n) return 0;
    // Keeping the total within half of SIZE_MAX means the doubling below cannot wrap.
    if (n > SIZE_MAX / 2 - o->size) {
        o->failed = 1;
        return -1;
    }
    // doubling: a snapshot of a megabyte or two grows a handful of times, then never again
    size_t want = o->capacity ? o->capacity : 65536;
    while (want - o->size < n) want *= 2;
    auto *grown = static_cast<uint8_t *>(std::realloc(o->data, want));
    // A failed realloc leaves the old block allocated, and data still owns it.
    if (!grown) {
        o->failed = 1;
        return -1;
    }
    o->data = grown;
    o->capacity = want;
    return 0;
}

size_t state_section_begin(StateOut *o, uint32_t tag)
{
    state_io(o, tag);
    // An offset, not a pointer, because later writes may move the buffer.
    const size_t at = o->size;
    state_io(o, uint32_t{0});  // the length, once it is known
    return at;
}

void state_section_end(StateOut *o, size_t begun)
{
    if (o->failed || begun + 4 > o->size) return;
    const size_t length = o->size - begun - 4;
    if (length > UINT32_MAX) {
        o->failed = 1;
        return;
    }
    // Low byte first: a length of 300 is stored as 2C 01 00 00.
    for (int i = 0; i < 4; i++) o->data[begun + size_t(i)] = uint8_t(length >> (8 * i));
}

int state_section_next(StateIn *in, uint32_t *tag, StateIn *section)
{
    *section = StateIn{};
    if (in->failed || in->pos == in->size) return -1;
    uint32_t length = 0;
    state_io(in, *tag);
    state_io(in, length);
    if (in->failed || in->size - in->pos < length) {
        in->failed = 1;
        return -1;
    }
    *section = state_in(in->data + in->pos, length);
    in->pos += length;
    return 0;
}
