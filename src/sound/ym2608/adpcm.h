// The chip's two ADPCM units: the rhythm unit (ADPCM-A, six instruments in the chip's
// sample ROM) and ADPCM-B (one delta-T voice from external memory).
#pragma once
#include <cstdint>

#include "sound/ym2608/interface.h"

namespace opna {

// The instruments' fixed ranges in the internal ROM, inclusive byte addresses (unverified).
inline constexpr uint16_t kRhythmStart[6] = {0x0000, 0x01c0, 0x0440, 0x1b80, 0x1d00, 0x1f80};
inline constexpr uint16_t kRhythmEnd[6] = {0x01bf, 0x043f, 0x1b7f, 0x1cff, 0x1f7f, 0x1fff};

struct RhythmVoice {
    uint32_t address;  // next ROM byte to fetch
    uint8_t playing;
    uint8_t nibble;  // 0: the next step fetches a byte and uses its high nibble
    uint8_t byte;
    int8_t step_index;    // 0-48
    int32_t accumulator;  // 12 bits, wrapping (unverified)
};

struct RhythmEngine {
    uint8_t regs[16];      // 0x10-0x1F, decoded by the low 4 bits
    RhythmVoice voice[6];  // BD SD TOP HH TOM RIM (from the chip's data sheet)
};

void rhythm_reset(RhythmEngine *rhythm);
void rhythm_write(RhythmEngine *rhythm, uint8_t reg, uint8_t data);
// Steps the voices in mask by one sample; returns the voices that reached their end.
uint32_t rhythm_clock(RhythmEngine *rhythm, ChipInterface &intf, uint32_t mask);
void rhythm_output(const RhythmEngine *rhythm, int32_t out[2]);

// ADPCM-B step size bounds.
constexpr int32_t kAdpcmBStepMin = 127, kAdpcmBStepMax = 24576;

struct AdpcmBEngine {
    uint8_t regs[16];  // 0x100-0x10F
    uint8_t playing;
    uint8_t nibble;
    uint8_t byte;
    uint32_t address;   // next memory byte
    uint32_t position;  // 16.16 playback position between samples
    int32_t accumulator;
    int32_t previous;  // last decoded sample, for interpolation
    int32_t step;
};

void adpcm_b_reset(AdpcmBEngine *b);
// Returns end-of-sample and buffer-ready status bits to raise (0x04, 0x08) (from the chip's data sheet).
uint8_t adpcm_b_write(AdpcmBEngine *b, ChipInterface &intf, uint8_t reg, uint8_t data);
// One FM sample of playback; returns 0x04 when the sample ended.
uint8_t adpcm_b_clock(AdpcmBEngine *b, ChipInterface &intf);
void adpcm_b_output(const AdpcmBEngine *b, int32_t out[2]);

}  // namespace opna
