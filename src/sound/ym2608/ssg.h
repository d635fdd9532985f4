// The SSG: three square-wave tones, one noise source and one envelope, stepped at the
// SSG rate (clock / 32 with the default prescaler) (unverified).
#pragma once
#include <cstdint>

namespace opna {

struct SsgEngine {
    uint8_t regs[16];
    uint32_t tone_count[3];
    uint32_t tone_high[3];
    uint32_t noise_count;  // the LFSR shifts once per two noise periods (unverified)
    uint32_t noise_lfsr;   // 17 bits; bit 0 is the output (unverified)
    uint32_t env_count;
    uint32_t env_step;  // 0-31 in the first cycle, counting on after

    // Derived from the registers when they are written.
    uint32_t tone_period[3];  // at least 1
    uint32_t noise_period;    // steps per LFSR shift: 2 * NP, at least 2
    uint32_t env_period;      // at least 1
    uint32_t tone_off[3];     // 1 when the mixer disables the tone
    uint32_t noise_off[3];
    int32_t fixed_amp[3];  // amplitude of the fixed level, or -1 when the envelope drives it
    int32_t env_amp;       // amplitude of the envelope's current level
};

void ssg_reset(SsgEngine *ssg);
void ssg_write(SsgEngine *ssg, uint8_t reg, uint8_t data);
// One SSG step; returns the sum of the three channels' amplitudes (0 to 3 * 16382).
int32_t ssg_step(SsgEngine *ssg);
// After a state is read: periods, mixer flags and amplitudes from the registers and the
// envelope step, as a write leaves them.
void ssg_restore_derived(SsgEngine *ssg);

}  // namespace opna
