// Fixed tables of the YM2608, computed once from the chip's published formulas.
#pragma once
#include <cstdint>

namespace opna {

// Quarter-wave log-sine ROM: attenuation in 4.8 fixed point, -log2(sin) * 256.
extern const uint16_t *const kLogSin;   // 256 entries
// Exponent ROM, stored reversed so a larger attenuation reads a smaller value:
// entry i is the 10-bit mantissa of 2^((255 - i) / 256), without its implied leading 1.
extern const uint16_t *const kExp;      // 256 entries
// Full sine as attenuation: bits 0-14 the 4.8 attenuation, bit 15 the sign.
extern const uint16_t *const kSineWave; // 1024 entries

// Detune offsets in phase-step units, by 5-bit key code and detune magnitude 0-3.
extern const uint8_t kDetune[32][4];

// Envelope increments: eight 4-bit steps per rate, chosen by the counter's low bits.
extern const uint32_t kEnvIncrement[64];

// LFO pitch modulation: two right-shifts of the F-number's top 7 bits,
// by PMS (0-7) and the LFO's 3-bit magnitude.
extern const uint8_t kPmShifts[8][8];

// SSG amplitude by 5-bit level (0 = silent, 31 = loudest).
extern const int32_t kSsgAmplitude[32];

// ADPCM-A step sizes, 49 steps.
extern const uint16_t kAdpcmAStep[49];

// Converts a 5.8 attenuation to a 13-bit magnitude (max 8168).
inline int32_t attenuation_to_volume(uint32_t att)
{
    return int32_t(((kExp[att & 0xff] | 0x400u) << 2) >> (att >> 8));
}

} // namespace opna
