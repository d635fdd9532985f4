// Random code through the FM driver machine's run loop: the input is laid out as a driver with
// its stack and registers, then run for a bounded number of instructions. Nothing may crash or
// touch memory outside the machine; faults and step limits are fine. Each input logs its first
// fault, so run it with -close_fd_mask=2.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_fill.h"
#include "sound/fplay_machine.h"
#include "sound/sound_path.h"

namespace {

// Instructions for the run and for the host call after it. Code that runs this long only loops,
// and a loop shows the processor nothing new after its first rounds.
constexpr uint32_t kSteps = 10000;

uint16_t take16(const uint8_t *&data, size_t &size)
{
    if (size < 2) return 0;
    uint16_t v = static_cast<uint16_t>(data[0] | data[1] << 8);
    data += 2;
    size -= 2;
    return v;
}

// One sound path serves every input, as one machine did: making one per input would cost more
// than most inputs run.
SoundPath *shared_path()
{
    static SoundPath *path = [] {
        SoundPath *p = nullptr;
        if (sound_path_create(&p) != 0) abort();
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SoundPath *sp = shared_path();
    fplay_unload(sp);
    FplayMachine *m = &sp->machine;
    FplayCpu *c = &m->cpu;
    // The first 28 bytes seed the registers, segments, flags and IP; the rest is code at 0x0100,
    // repeated so that wild jumps land in random code too.
    for (int i = 0; i < 8; ++i) c->reg[i] = take16(data, size);
    for (int i = 0; i < 4; ++i) c->seg[i] = take16(data, size);
    c->flags = take16(data, size);
    c->ip = static_cast<uint16_t>(0x0100 + (take16(data, size) & 0x0FFF));
    c->memory[0] = 0xF4;
    // the code at 0x0100, repeated to the end of memory
    fuzz_fill_repeating(c->memory + 0x0100, 0x10000 - 0x0100, data, size);
    m->ready = 1;
    // The host call's limit as low as the first run's: the same code only spins on there.
    m->call_limit = kSteps;
    // A host call on the same state pushes its frame wherever SS:SP point; after code that
    // ran into the limit it would only spin through its instructions again.
    if (fplay_run(sp, kSteps) != kFplayLimit) fplay_command(sp, size ? data[0] : 0, size > 1 ? data[1] : 0);
    if (m->busy) abort();
    return 0;
}
