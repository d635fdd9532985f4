// Arbitrary register traffic into the chip: each 3-byte record is a write (offset, data)
// followed by up to 63 output samples; the first byte also picks the fidelity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sound/ym2608/ym2608.h"

namespace {

struct PatternMemory : opna::ChipInterface {
    uint8_t external_read(opna::Access access, uint32_t address) override
    {
        return uint8_t(address * (access == opna::Access::AdpcmA ? 131 : 29));
    }
    void external_write(opna::Access, uint32_t, uint8_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static PatternMemory memory;
    static opna::Ym2608 chip(memory);
    if (size == 0) return 0;
    chip.set_fidelity(opna::Fidelity(data[0] % 3));
    chip.reset();
    int32_t out[3];
    for (size_t i = 1; i + 2 < size; i += 3) {
        chip.write(data[i], data[i + 1]);
        for (int k = data[i + 2] & 63; k > 0; k--) {
            chip.generate(out);
            if (out[0] < -32768 || out[0] > 32767 || out[1] < -32768 || out[1] > 32767 || out[2] < 0 ||
                out[2] > 32764)
                std::abort();
        }
    }
    return 0;
}
