// The FM unit: six channels of four operators, the LFO and the envelope generators.
// Register writes are stored; the per-operator values derived from them (phase step,
// rates, levels) are recomputed at the next FM sample after any write.
#pragma once
#include <cstdint>

namespace opna {

enum EnvState : uint8_t { EnvAttack = 0, EnvDecay = 1, EnvSustain = 2, EnvRelease = 3 };

constexpr uint16_t kEnvQuiet = 0x380;       // below this a released operator can still be heard
constexpr uint32_t kRefreshPeriod = 4096;  // FM samples between refreshes without a write
// LFO sub-steps per step by rate (0x22 bits 0-2); see clock_lfo.
inline constexpr uint8_t kLfoPeriod[8] = {109, 78, 72, 68, 63, 45, 9, 6};

struct FmOperator {
    uint16_t reg;  // offset of this slot inside 0x30-0x9F and 0x130-0x19F
    uint8_t env_state;
    uint8_t key_state;   // key as last sampled
    uint8_t keyon_live;  // key as last written through 0x28
    uint8_t ssg_inverted;
    uint16_t env_att;  // 10-bit attenuation, 0 loudest
    uint32_t phase;    // 10.10: the top 10 bits index the sine

    // Derived from the registers at the last refresh.
    uint32_t block_freq;  // block(3) and F-number(11)
    int32_t detune;
    uint32_t multiple;     // x.1 multiplier: 1 stands for 0.5 (from the chip's data sheet)
    uint32_t phase_step;   // per FM sample; follows the LFO when the channel has vibrato
    uint32_t total_level;  // TL * 8, in envelope units
    uint32_t eg_sustain;   // sustain level in envelope units
    uint8_t eg_rate[4];    // effective 6-bit rates by envelope state
    uint8_t ssg_eg;        // SSG-EG enable (bit 3) and mode (bits 0-2)
    uint8_t am_enable;
};

struct FmChannel {
    uint16_t reg;  // channel offset: 0-2 in bank 0, 0x100-0x102 in bank 1
    uint8_t algorithm;
    uint8_t feedback_shift;  // 0 when feedback is off, else 10 - FB
    uint8_t pan;             // bit 1 left, bit 0 right
    uint8_t am_shift;        // LFO AM depth as a right shift: 7, 3, 1, 0 (unverified)
    uint8_t pm_sens;
    uint8_t pm_dynamic;   // phase step recomputed every sample from the LFO
    int16_t feedback[2];  // operator 1's last two outputs
    int16_t feedback_in;  // operator 1's output of the current sample
    FmOperator op[4];     // S1, S2, S3, S4
};

struct FmEngine {
    uint8_t regs[0x200];
    FmChannel ch[6];
    uint32_t env_counter;    // x.2: the low two bits count FM samples up to 3
    uint32_t lfo_counter;    // step count in bits 8-14, sub-step count in bits 0-7
    uint32_t lfo_am;         // 0-63 attenuation
    int32_t lfo_pm;          // -7..7
    int32_t lfo_pm_applied;  // the LFO position the vibrato phase steps were computed for
    uint32_t refresh_count;  // FM samples since the derived values were last refreshed
    uint8_t modified;        // a register changed since the last refresh
    uint8_t active;          // channels that can still sound, bit per channel
};

void fm_reset(FmEngine *fm);
// Register write; addresses 0x100-0x1FF are bank 1. 0x29 is not stored here.
void fm_write(FmEngine *fm, uint16_t address, uint8_t data);
// Advances one FM sample: key state, envelopes, LFO and phases.
// Returns the envelope counter (x.2), which also paces the rhythm unit.
uint32_t fm_clock(FmEngine *fm);
// Adds the channels in chanmask to out[0] (left) and out[1] (right).
void fm_output(FmEngine *fm, int32_t out[2], uint32_t chanmask);
// After a state is read: the channel and operator values a refresh derives from the registers,
// and the LFO's outputs from its counter. Phase steps follow the LFO's pitch position where the
// channel has vibrato. Key states, envelopes and the active mask are left as they are.
void fm_restore_derived(FmEngine *fm);

}  // namespace opna
