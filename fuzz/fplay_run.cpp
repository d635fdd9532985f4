// Random code through the FM driver machine's run loop: the input is laid out as a driver with
// its stack and registers, then run for a bounded number of instructions. Nothing may crash or
// touch memory outside the machine; faults and step limits are fine. Each input logs its first
// fault, so run it with -close_fd_mask=2.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sound/fplay_machine.h"

namespace {

uint16_t take16(const uint8_t *&data, size_t &size)
{
    if (size < 2) return 0;
    uint16_t v = static_cast<uint16_t>(data[0] | data[1] << 8);
    data += 2;
    size -= 2;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fplay_unload();
    FplayMachine *m = fplay_machine();
    FplayCpu *c = &m->cpu;
    // The first 28 bytes seed the registers, segments, flags and IP; the rest is code at 0x0100,
    // repeated so that wild jumps land in random code too.
    for (int i = 0; i < 8; ++i) c->reg[i] = take16(data, size);
    for (int i = 0; i < 4; ++i) c->seg[i] = take16(data, size);
    c->flags = take16(data, size);
    c->ip = static_cast<uint16_t>(0x0100 + (take16(data, size) & 0x0FFF));
    c->memory[0] = 0xF4;
    if (size > 0) {
        for (uint32_t a = 0x0100, i = 0; a < 0x10000; ++a, ++i) c->memory[a] = data[i % size];
    }
    m->ready = 1;
    // A host call on the same state pushes its frame wherever SS:SP point; after code that
    // ran into the limit it would only spin through its 400,000 instructions again.
    if (fplay_run(20000) != kFplayLimit) fplay_command(size ? data[0] : 0, size > 1 ? data[1] : 0);
    return 0;
}
