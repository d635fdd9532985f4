// The SSG: register writes, the tone and noise counters, the envelope shapes and the
// mixed output of the three channels.
#include "sound/ym2608/ssg.h"

#include <cstring>

#include "sound/ym2608/tables.h"

namespace opna {

namespace {

// 0x0D  - - - - continue attack alternate hold
// The first cycle runs levels 0-31 (falling unless attack); afterwards the shape repeats,
// alternates, or holds at the level its bits select.
void update_envelope(SsgEngine *ssg)
{
    uint32_t shape = ssg->regs[0x0d];
    uint32_t cont = (shape >> 3) & 1, attack = (shape >> 2) & 1;
    uint32_t alt = (shape >> 1) & 1, hold = shape & 1;
    uint32_t level;
    if ((hold || !cont) && ssg->env_step >= 32) {
        ssg->env_step = 32;
        level = ((attack ^ alt) & cont) ? 31 : 0;
    } else {
        if (alt) attack ^= (ssg->env_step >> 5) & 1;
        level = (ssg->env_step & 31) ^ (attack ? 0 : 31);
    }
    ssg->env_amp = kSsgAmplitude[level];
}

void update_derived(SsgEngine *ssg)
{
    const uint8_t *r = ssg->regs;
    for (int c = 0; c < 3; c++) {
        // 0x00-0x05  tone period, 12 bits (low byte, then 4 high bits); 0 acts as 1
        uint32_t period = (uint32_t(r[2 * c + 1] & 0x0f) << 8) | r[2 * c];
        ssg->tone_period[c] = period ? period : 1;
        // 0x07  - - noise C B A, tone C B A (1 = off)
        ssg->tone_off[c] = (r[7] >> c) & 1;
        ssg->noise_off[c] = (r[7] >> (c + 3)) & 1;
        // 0x08-0x0A  - - - env level(4); fixed level v sounds at entry 2v + 1, 0 is silent
        uint8_t level = r[8 + c];
        if (level & 0x10)
            ssg->fixed_amp[c] = -1;
        else
            ssg->fixed_amp[c] = (level & 0x0f) ? kSsgAmplitude[(level & 0x0f) * 2 + 1] : 0;
    }
    // 0x06  - - - NP(5); 0 acts as 1
    uint32_t np = r[6] & 0x1f;
    ssg->noise_period = 2 * (np ? np : 1);
    // 0x0B-0x0C  envelope period, 16 bits; 0 acts as 1
    uint32_t ep = (uint32_t(r[0x0c]) << 8) | r[0x0b];
    ssg->env_period = ep ? ep : 1;
    update_envelope(ssg);
}

}  // namespace

void ssg_reset(SsgEngine *ssg)
{
    std::memset(ssg, 0, sizeof(*ssg));
    ssg->noise_lfsr = 1;
    update_derived(ssg);
}

void ssg_write(SsgEngine *ssg, uint8_t reg, uint8_t data)
{
    reg &= 0x0f;
    ssg->regs[reg] = data;
    // writing the shape restarts the envelope
    if (reg == 0x0d) ssg->env_step = 0;
    update_derived(ssg);
}

void ssg_restore_derived(SsgEngine *ssg)
{
    update_derived(ssg);
}

int32_t ssg_step(SsgEngine *ssg)
{
    for (int c = 0; c < 3; c++) {
        if (++ssg->tone_count[c] >= ssg->tone_period[c]) {
            ssg->tone_high[c] ^= 1;
            ssg->tone_count[c] = 0;
        }
    }
    if (++ssg->noise_count >= ssg->noise_period) {
        ssg->noise_count = 0;
        uint32_t x = ssg->noise_lfsr;
        ssg->noise_lfsr = (x | (((x ^ (x >> 3)) & 1) << 17)) >> 1;
    }
    if (++ssg->env_count >= ssg->env_period) {
        ssg->env_step++;
        ssg->env_count = 0;
        update_envelope(ssg);
    }

    // a channel sounds while each of its enabled sources is high
    const uint32_t noise = ssg->noise_lfsr & 1;
    int32_t sum = 0;
    for (int c = 0; c < 3; c++) {
        if ((ssg->tone_off[c] | ssg->tone_high[c]) & (ssg->noise_off[c] | noise))
            sum += ssg->fixed_amp[c] < 0 ? ssg->env_amp : ssg->fixed_amp[c];
    }
    return sum;
}

}  // namespace opna
