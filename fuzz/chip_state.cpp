// Arbitrary bytes as a saved state of the chip: a load either refuses them or leaves a chip that
// saves the same bytes again and runs 4,000 samples inside its output ranges, never reaching for
// memory the chip cannot address. No seeds at build time: the test suite writes a saved state
// to test-output/chip_state/seed-med for a corpus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/state_io.h"
#include "sound/ym2608/ym2608.h"

namespace {

struct PatternMemory : opna::ChipInterface {
    uint8_t external_read(opna::Access access, uint32_t address) override
    {
        // memory beyond what the chip can address means the load let through a wild address
        if (access == opna::Access::AdpcmA ? address >= 0x2000 : address > 0x1fffff) std::abort();
        return uint8_t(address * (access == opna::Access::AdpcmA ? 131 : 29));
    }
    void external_write(opna::Access, uint32_t address, uint8_t) override
    {
        if (address > 0x1fffff) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static PatternMemory memory;
    static opna::Ym2608 chip(memory);
    // a state loads only at the fidelity it names (its first byte): follow it most of the time
    if (size > 0) chip.set_fidelity(opna::Fidelity(data[0] % 3));
    StateIn in = state_in(data, size);
    if (chip.load_state(&in) != 0) return 0;
    // the state read must be the state written
    StateOut out{};
    chip.save_state(&out);
    if (out.failed || out.size != in.pos || __builtin_memcmp(out.data, data, out.size) != 0) std::abort();
    state_out_free(&out);
    int32_t s[3];
    for (int k = 0; k < 4000; k++) {
        chip.generate(s);
        if (s[0] < -32768 || s[0] > 32767 || s[1] < -32768 || s[1] > 32767 || s[2] < 0 || s[2] > 32764)
            std::abort();
    }
    return 0;
}
