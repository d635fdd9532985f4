#include "sound/ym2608/ssg.h"

#include <cstring>

#include "sound/ym2608/tables.h"

namespace opna {

void ssg_reset(SsgEngine *ssg)
{
    std::memset(ssg, 0, sizeof(*ssg));
    ssg->noise_lfsr = 1;
}

void ssg_write(SsgEngine *ssg, uint8_t reg, uint8_t data)
{
    reg &= 0x0f;
    ssg->regs[reg] = data;
    // writing the shape restarts the envelope
    if (reg == 0x0d)
        ssg->env_step = 0;
}

int32_t ssg_step(SsgEngine *ssg)
{
    const uint8_t *r = ssg->regs;

    // 0x00-0x05  tone period, 12 bits (low byte, then 4 high bits); 0 acts as 1
    for (int c = 0; c < 3; c++) {
        uint32_t period = (uint32_t(r[2 * c + 1] & 0x0f) << 8) | r[2 * c];
        if (++ssg->tone_count[c] >= period) {
            ssg->tone_high[c] ^= 1;
            ssg->tone_count[c] = 0;
        }
    }

    // 0x06  - - - NP(5)   the LFSR shifts once per two noise periods; 0 acts as 1
    uint32_t noise_period = r[6] & 0x1f;
    if (++ssg->noise_count >= 2 * (noise_period ? noise_period : 1)) {
        ssg->noise_count = 0;
        uint32_t x = ssg->noise_lfsr;
        ssg->noise_lfsr = (x | (((x ^ (x >> 3)) & 1) << 17)) >> 1;
    }

    // 0x0B-0x0C  envelope period, 16 bits; 0 acts as 1
    if (++ssg->env_count >= ((uint32_t(r[0x0c]) << 8) | r[0x0b])) {
        ssg->env_step++;
        ssg->env_count = 0;
    }

    // 0x0D  - - - - continue attack alternate hold
    uint32_t shape = r[0x0d];
    uint32_t cont = (shape >> 3) & 1, attack = (shape >> 2) & 1;
    uint32_t alt = (shape >> 1) & 1, hold = shape & 1;
    uint32_t env_level;
    if ((hold || !cont) && ssg->env_step >= 32) {
        ssg->env_step = 32;
        env_level = ((attack ^ alt) & cont) ? 31 : 0;
    } else {
        if (alt)
            attack ^= (ssg->env_step >> 5) & 1;
        env_level = (ssg->env_step & 31) ^ (attack ? 0 : 31);
    }

    // 0x07  - - noise C B A, tone C B A (1 = off)
    // 0x08-0x0A  - - - env level(4); a channel sounds while its enabled sources are high
    int32_t sum = 0;
    uint32_t noise = ssg->noise_lfsr & 1;
    for (int c = 0; c < 3; c++) {
        uint32_t tone_on = ((r[7] >> c) & 1) | ssg->tone_high[c];
        uint32_t noise_on = ((r[7] >> (c + 3)) & 1) | noise;
        if (!(tone_on & noise_on))
            continue;
        uint8_t level = r[8 + c];
        if (level & 0x10)
            sum += kSsgAmplitude[env_level];
        else if (level & 0x0f)
            sum += kSsgAmplitude[(level & 0x0f) * 2 + 1];
    }
    return sum;
}

} // namespace opna
