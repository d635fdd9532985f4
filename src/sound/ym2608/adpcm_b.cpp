// The ADPCM-B unit: one delta-T voice decoded from external memory, its registers, and its
// end-of-sample and buffer-ready status. It shares adpcm.h with the rhythm unit.
#include <algorithm>
#include <cstring>

#include "sound/ym2608/adpcm.h"

namespace opna {

namespace {

// Step-size multipliers (x/64) by the nibble's magnitude bits (unverified).
constexpr int32_t kStepScale[8] = {57, 57, 57, 57, 77, 102, 128, 153};
constexpr int32_t kStepMin = kAdpcmBStepMin, kStepMax = kAdpcmBStepMax;

// 0x100  start rec mem repeat spoff - - reset
// 0x101  L R - - sample da/ad ram-type rom
enum : uint8_t { kStart = 0x80, kRecord = 0x40, kExternal = 0x20, kRepeat = 0x10, kReset = 0x01 };

// Address registers count in units of 32 bytes with 8-bit memory, 4 bytes with 1-bit memory.
uint32_t address_shift(const AdpcmBEngine *b)
{
    return (b->regs[1] & 0x02) ? 5 : 2;
}

uint32_t start_address(const AdpcmBEngine *b)
{
    return uint32_t(b->regs[2] | (b->regs[3] << 8)) << address_shift(b);
}

// Inclusive: the stop register names the last unit played.
uint32_t end_address(const AdpcmBEngine *b)
{
    return ((uint32_t(b->regs[4] | (b->regs[5] << 8)) + 1) << address_shift(b)) - 1;
}

void restart(AdpcmBEngine *b)
{
    b->address = start_address(b);
    b->nibble = 0;
    b->position = 0;
    b->accumulator = 0;
    b->previous = 0;
    b->step = kStepMin;
}

}  // namespace

void adpcm_b_reset(AdpcmBEngine *b)
{
    std::memset(b, 0, sizeof(*b));
    b->step = kStepMin;
}

uint8_t adpcm_b_write(AdpcmBEngine *b, ChipInterface &intf, uint8_t reg, uint8_t data)
{
    reg &= 0x0f;
    b->regs[reg] = data;
    if (reg == 0x00) {
        if (data & kReset) {
            b->playing = 0;
            return 0;
        }
        if ((data & kStart) && (data & kExternal) && !(data & kRecord)) {
            restart(b);
            b->playing = 1;
        } else if (!(data & kStart)) {
            b->playing = 0;
        }
        if ((data & kRecord) && (data & kExternal)) b->address = start_address(b);
        return 0;
    }
    // 0x108: in record mode, the byte goes to memory at the current address
    if (reg == 0x08 && (b->regs[0] & kRecord) && (b->regs[0] & kExternal)) {
        if (b->address > end_address(b)) return 0x04;
        intf.external_write(Access::AdpcmB, b->address++, data);
        return 0x08;
    }
    return 0;
}

uint8_t adpcm_b_clock(AdpcmBEngine *b, ChipInterface &intf)
{
    if (!b->playing) return 0;
    // 0x109-0x10A  delta-N: playback rate as a fraction of the FM sample rate, x65536
    b->position += uint32_t(b->regs[9] | (b->regs[10] << 8));
    uint8_t status = 0;
    while (b->position >= 0x10000 && b->playing) {
        b->position -= 0x10000;
        uint32_t data;
        if (b->nibble == 0) {
            if (b->address > end_address(b)) {
                status |= 0x04;
                if (b->regs[0] & kRepeat) {
                    restart(b);
                } else {
                    b->playing = 0;
                    break;
                }
            }
            b->byte = intf.external_read(Access::AdpcmB, b->address++);
            data = b->byte >> 4;
            b->nibble = 1;
        } else {
            data = b->byte & 0x0f;
            b->nibble = 0;
        }
        b->previous = b->accumulator;
        int32_t delta = ((2 * int32_t(data & 7) + 1) * b->step) >> 3;
        if (data & 8) delta = -delta;
        b->accumulator = std::clamp(b->accumulator + delta, -32768, 32767);
        b->step = std::clamp((b->step * kStepScale[data & 7]) >> 6, kStepMin, kStepMax);
    }
    return status;
}

void adpcm_b_output(const AdpcmBEngine *b, int32_t out[2])
{
    if (!b->playing) return;
    // linear interpolation between the last two samples by the playback position
    int64_t span = int64_t(b->accumulator) - b->previous;
    int32_t sample = b->previous + int32_t((span * int64_t(b->position & 0xffff)) >> 16);
    // 0x10B  level, x/256; the unit sits at half the scale of one FM channel's headroom
    int32_t value = ((sample * int32_t(b->regs[0x0b])) >> 8) >> 1;
    if (b->regs[1] & 0x80) out[0] += value;
    if (b->regs[1] & 0x40) out[1] += value;
}

}  // namespace opna
