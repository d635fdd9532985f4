// The rhythm unit: six ADPCM-A instruments from the chip's sample ROM, their key-ons,
// levels and panning. It shares adpcm.h with the ADPCM-B unit.
#include <algorithm>
#include <cstring>

#include "sound/ym2608/adpcm.h"
#include "sound/ym2608/tables.h"

namespace opna {

namespace {

constexpr int8_t kStepDelta[8] = {-1, -1, -1, -1, 2, 5, 7, 9};

}  // namespace

void rhythm_reset(RhythmEngine *rhythm)
{
    std::memset(rhythm, 0, sizeof(*rhythm));
    // both pans on, instrument level 31
    for (int i = 0; i < 6; i++) rhythm->regs[8 + i] = 0xdf;
}

void rhythm_write(RhythmEngine *rhythm, uint8_t reg, uint8_t data)
{
    reg &= 0x0f;
    rhythm->regs[reg] = data;
    // 0x10  dump - BD SD TOP HH TOM RIM... as bits 0-5; dump (bit 7) stops instead of starting
    if (reg != 0) return;
    for (int i = 0; i < 6; i++) {
        if (!(data & (1u << i))) continue;
        RhythmVoice &v = rhythm->voice[i];
        v.playing = !(data & 0x80);
        if (v.playing) {
            // key-on restarts from the top, even while playing
            v.address = kRhythmStart[i];
            v.nibble = 0;
            v.byte = 0;
            v.accumulator = 0;
            v.step_index = 0;
        }
    }
}

uint32_t rhythm_clock(RhythmEngine *rhythm, ChipInterface &intf, uint32_t mask)
{
    uint32_t ended = 0;
    for (int i = 0; i < 6; i++) {
        if (!(mask & (1u << i))) continue;
        RhythmVoice &v = rhythm->voice[i];
        if (!v.playing) {
            v.accumulator = 0;
            continue;
        }
        uint32_t data;
        if (v.nibble == 0) {
            // stop when the next byte would be the one after the end address
            if (v.address == uint32_t(kRhythmEnd[i]) + 1) {
                v.playing = 0;
                v.accumulator = 0;
                ended |= 1u << i;
                continue;
            }
            v.byte = intf.external_read(Access::AdpcmA, v.address++);
            data = v.byte >> 4;
            v.nibble = 1;
        } else {
            data = v.byte & 0x0f;
            v.nibble = 0;
        }
        int32_t delta = int32_t((2 * (data & 7) + 1) * kAdpcmAStep[v.step_index] / 8);
        if (data & 8) delta = -delta;
        v.accumulator = (v.accumulator + delta) & 0xfff;
        v.step_index = int8_t(std::clamp(v.step_index + kStepDelta[data & 7], 0, 48));
    }
    return ended;
}

void rhythm_output(const RhythmEngine *rhythm, int32_t out[2])
{
    // 0x11  - - TL(6);  0x18-0x1D  L R - IL(5)
    uint32_t tl_att = (rhythm->regs[1] & 0x3f) ^ 0x3f;
    for (int i = 0; i < 6; i++) {
        uint8_t r = rhythm->regs[8 + i];
        uint32_t att = ((r & 0x1f) ^ 0x1f) + tl_att;
        if (att >= 63) continue;
        // 0.75 dB steps: a multiplier for the fine part, a shift for each 6 dB
        int32_t mul = 15 - int32_t(att & 7);
        int32_t shift = 5 + int32_t(att >> 3);
        int32_t acc = int16_t(uint16_t(rhythm->voice[i].accumulator << 4));  // sign-extended x16
        int32_t value = ((acc * mul) >> shift) & ~3;
        if (r & 0x80) out[0] += value;
        if (r & 0x40) out[1] += value;
    }
}

}  // namespace opna
