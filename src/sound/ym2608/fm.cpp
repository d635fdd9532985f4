// The FM unit: register writes, phase steps, the envelope generators with their SSG-EG modes,
// the LFO, and the six channels' output by connection.
#include "sound/ym2608/fm.h"

#include <algorithm>
#include <cstring>

#include "sound/ym2608/tables.h"

namespace opna {

namespace {

constexpr int32_t kNoPm = 0x7fffffff;  // forces the vibrato steps to be recomputed

// Slot register offsets: S1 at +0, S2 at +8, S3 at +4, S4 at +12.
constexpr uint16_t kSlotOffset[4] = {0, 8, 4, 12};

inline uint32_t bits(uint32_t value, int start, int length)
{
    return (value >> start) & ((1u << length) - 1);
}

inline uint32_t block_freq_at(const FmEngine *fm, uint16_t hi, uint16_t lo)
{
    return (uint32_t(fm->regs[hi] & 0x3f) << 8) | fm->regs[lo];
}

// 5-bit key code: block and F11, then a rounding bit from F11-F8.
inline uint32_t key_code(uint32_t block_freq)
{
    return (bits(block_freq, 10, 4) << 1) | bits(0xfe80, bits(block_freq, 7, 4), 1);
}

inline uint32_t effective_rate(uint32_t raw, uint32_t ksr)
{
    return raw == 0 ? 0 : std::min<uint32_t>(raw + ksr, 63);
}

// LFO vibrato: F-number offset from its top 7 bits, depth pms, LFO position pm (-7..7).
inline int32_t pm_adjust(uint32_t fnum_top, uint32_t pms, int32_t pm)
{
    uint32_t shifts = kPmShifts[pms][pm < 0 ? -pm : pm];
    int32_t adjust = int32_t((fnum_top >> (shifts & 15)) + (fnum_top >> (shifts >> 4)));
    if (pms > 5) adjust <<= pms - 5;
    adjust >>= 2;
    return pm < 0 ? -adjust : adjust;
}

uint32_t phase_step(const FmChannel &ch, const FmOperator &op, int32_t pm)
{
    uint32_t fnum = bits(op.block_freq, 0, 11) << 1;
    if (ch.pm_sens != 0) {
        fnum += uint32_t(pm_adjust(bits(op.block_freq, 4, 7), ch.pm_sens, pm));
        fnum &= 0xfff;
    }
    uint32_t step = (fnum << bits(op.block_freq, 11, 3)) >> 2;
    // detune may push the step out of range; the adder is 17 bits wide
    step = (step + uint32_t(op.detune)) & 0x1ffff;
    return (step * op.multiple) >> 1;
}

// Inlined into the refresh as before; the state restore is its only other caller.
[[gnu::always_inline]] inline void refresh_operator(const FmEngine *fm, const FmChannel &ch, FmOperator &op, int slot)
{
    const uint8_t *r = fm->regs;
    const uint16_t o = op.reg;

    uint32_t bf = block_freq_at(fm, 0xa4 + ch.reg, 0xa0 + ch.reg);
    // channel 3 special mode: S1, S2, S3 take their own frequencies (S4 keeps the channel's)
    if (ch.reg == 2 && bits(r[0x27], 6, 2) != 0) {
        if (slot == 0)
            bf = block_freq_at(fm, 0xad, 0xa9);
        else if (slot == 1)
            bf = block_freq_at(fm, 0xae, 0xaa);
        else if (slot == 2)
            bf = block_freq_at(fm, 0xac, 0xa8);
    }
    op.block_freq = bf;
    uint32_t kc = key_code(bf);

    // 0x30-0x3F  - DT(3) MUL(4)
    uint32_t dt = bits(r[0x30 + o], 4, 3);
    int32_t detune = kDetune[kc][dt & 3];
    op.detune = (dt & 4) ? -detune : detune;
    op.multiple = bits(r[0x30 + o], 0, 4) * 2;
    if (op.multiple == 0) op.multiple = 1;
    op.phase_step = phase_step(ch, op, 0);

    // 0x40-0x4F  - TL(7)
    op.total_level = bits(r[0x40 + o], 0, 7) << 3;

    // 0x80-0x8F  SL(4) RR(4); SL 15 means the bottom of the range (31)
    uint32_t sl = bits(r[0x80 + o], 4, 4);
    sl |= (sl + 1) & 0x10;
    op.eg_sustain = sl << 5;

    // 0x50-0x5F  KS(2) - AR(5);  0x60-0x6F  AM - - DR(5);  0x70-0x7F  - - - SR(5)
    uint32_t ksr = kc >> (bits(r[0x50 + o], 6, 2) ^ 3);
    op.eg_rate[EnvAttack] = uint8_t(effective_rate(bits(r[0x50 + o], 0, 5) * 2, ksr));
    op.eg_rate[EnvDecay] = uint8_t(effective_rate(bits(r[0x60 + o], 0, 5) * 2, ksr));
    op.eg_rate[EnvSustain] = uint8_t(effective_rate(bits(r[0x70 + o], 0, 5) * 2, ksr));
    op.eg_rate[EnvRelease] = uint8_t(effective_rate(bits(r[0x80 + o], 0, 4) * 4 + 2, ksr));
    op.am_enable = uint8_t(bits(r[0x60 + o], 7, 1));

    // 0x90-0x9F  - - - - SSG-EG enable, mode(3)
    op.ssg_eg = uint8_t(bits(r[0x90 + o], 0, 4));
}

void start_attack(FmOperator &op, bool restart)
{
    if (op.env_state == EnvAttack) return;
    op.env_state = EnvAttack;
    if (!restart) {
        // the inverted SSG-EG modes start inverted; restarts keep their own state
        op.ssg_inverted = (op.ssg_eg & 8) && (op.ssg_eg & 4);
        op.phase = 0;
    }
    if (op.eg_rate[EnvAttack] >= 62) op.env_att = 0;
}

void start_release(FmOperator &op)
{
    if (op.env_state == EnvRelease) return;
    op.env_state = EnvRelease;
    // an inverted SSG-EG envelope releases from where it was heard
    if (op.ssg_inverted) {
        op.env_att = (0x200 - op.env_att) & 0x3ff;
        op.ssg_inverted = 0;
    }
}

void sample_key(FmOperator &op)
{
    uint8_t key = op.keyon_live != 0;
    if (key == op.key_state) return;
    op.key_state = key;
    if (key)
        start_attack(op, false);
    else
        start_release(op);
}

// Once the attenuation passes the midpoint (0x200), SSG-EG repeats, holds or inverts.
void clock_ssg_eg(FmOperator &op)
{
    if (!(op.env_att & 0x200)) return;
    uint32_t mode = op.ssg_eg & 7;
    if (mode & 1) {
        // hold modes: end inverted for 3 and 5, plain for 1 and 7
        op.ssg_inverted = uint8_t(bits(mode, 2, 1) ^ bits(mode, 1, 1));
        if (op.env_state != EnvAttack) op.env_att = op.ssg_inverted ? 0x200 : 0x3ff;
    } else {
        // repeat modes: alternate (2, 6) flips, restarts from attack
        op.ssg_inverted ^= uint8_t(bits(mode, 1, 1));
        if (op.env_state == EnvDecay || op.env_state == EnvSustain) start_attack(op, true);
        if (!(mode & 2)) op.phase = 0;
    }
    if (op.env_state == EnvRelease) op.env_att = 0x3ff;
}

void clock_envelope(FmOperator &op, uint32_t counter)
{
    if (op.env_state == EnvAttack && op.env_att == 0) op.env_state = EnvDecay;
    // straight on to sustain when the sustain level is already reached
    if (op.env_state == EnvDecay && op.env_att >= op.eg_sustain) op.env_state = EnvSustain;

    uint32_t rate = op.eg_rate[op.env_state];
    uint32_t shift = rate >> 2;
    counter <<= shift;
    // a rate steps when the shifted counter has no fraction left (5.11 fixed point)
    if (counter & 0x7ff) return;
    uint32_t index = bits(counter, shift <= 11 ? 11 : int(shift), 3);
    uint32_t inc = bits(kEnvIncrement[rate], int(4 * index), 4);

    if (op.env_state == EnvAttack) {
        // exponential approach to 0; rates 62-63 only act at key-on
        if (rate < 62) op.env_att = uint16_t(op.env_att - (((op.env_att + 1u) * inc + 15) >> 4));
        return;
    }
    uint32_t att = op.env_att;
    if (!(op.ssg_eg & 8))
        att += inc;
    else if (att < 0x200)
        att += 4 * inc;  // SSG-EG runs four times faster, up to the midpoint
    op.env_att = uint16_t(std::min<uint32_t>(att, 0x3ff));
}

inline int32_t op_volume(const FmOperator &op, uint32_t phase, uint32_t am_offset)
{
    if (op.env_att > kEnvQuiet) return 0;
    uint32_t env = op.env_att;
    if (op.ssg_inverted) env = (0x200 - env) & 0x3ff;
    if (op.am_enable) env += am_offset;
    env = std::min<uint32_t>(env + op.total_level, 0x3ff);
    uint32_t sine = kSineWave[phase & 0x3ff];
    int32_t v = attenuation_to_volume((sine & 0x7fff) + (env << 2));
    return (sine & 0x8000) ? -v : v;
}

inline int32_t clamp16(int32_t v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

inline void refresh_channel(const FmEngine *fm, FmChannel &ch)
{
    const uint8_t *r = fm->regs;
    // 0xB0-0xB2  - - FB(3) ALG(3)
    ch.algorithm = uint8_t(bits(r[0xb0 + ch.reg], 0, 3));
    uint32_t fb = bits(r[0xb0 + ch.reg], 3, 3);
    ch.feedback_shift = uint8_t(fb ? 10 - fb : 0);
    // 0xB4-0xB6  L R AMS(2) - PMS(3)   pan, LFO depth for amplitude and pitch
    uint8_t b4 = r[0xb4 + ch.reg];
    ch.pan = uint8_t(bits(b4, 6, 2));
    ch.am_shift = uint8_t((1u << (bits(b4, 4, 2) ^ 3)) - 1);
    ch.pm_sens = uint8_t(bits(b4, 0, 3));
    ch.pm_dynamic = (r[0x22] & 8) && ch.pm_sens != 0;
}

void refresh(FmEngine *fm)
{
    fm->active = 0;
    for (int c = 0; c < 6; c++) {
        FmChannel &ch = fm->ch[c];
        refresh_channel(fm, ch);

        bool active = false;
        for (int s = 0; s < 4; s++) {
            FmOperator &op = ch.op[s];
            refresh_operator(fm, ch, op, s);
            sample_key(op);
            active |= op.env_state != EnvRelease || op.env_att < kEnvQuiet;
        }
        if (active) fm->active |= uint8_t(1u << c);
    }
    fm->modified = 0;
    fm->refresh_count = 0;
    fm->lfo_pm_applied = kNoPm;
}

// The LFO's AM and PM positions at its counter; position 0 is also where a stopped LFO is held.
inline void lfo_outputs(FmEngine *fm)
{
    // AM: a 7-bit triangle from bits 8-14; the first half is inverted
    uint32_t am = bits(fm->lfo_counter, 8, 6);
    if (!bits(fm->lfo_counter, 14, 1)) am ^= 0x3f;
    fm->lfo_am = am;
    // PM: 3 bits from 10-12, mirrored by bit 13, negated by bit 14
    int32_t pm = int32_t(bits(fm->lfo_counter, 10, 3));
    if (bits(fm->lfo_counter, 13, 1)) pm ^= 7;
    fm->lfo_pm = bits(fm->lfo_counter, 14, 1) ? -pm : pm;
}

// LFO: 128 steps per cycle; rate r steps every kLfoPeriod[r] + 1 FM samples counted as below.
void clock_lfo(FmEngine *fm)
{
    // 0x22  - - - - enable rate(3)
    if (!(fm->regs[0x22] & 8)) {
        // held at position 0, where the AM depth is greatest
        fm->lfo_counter = 0;
        fm->lfo_am = 0x3f;
        fm->lfo_pm = 0;
        return;
    }
    uint32_t sub = fm->lfo_counter & 0xff;
    fm->lfo_counter++;
    if (sub >= kLfoPeriod[fm->regs[0x22] & 7])
        fm->lfo_counter += 0x101 - sub;  // one step, and the sub-count restarts at 2

    lfo_outputs(fm);
}

void output_channel(FmChannel &ch, int32_t out[2], uint32_t am)
{
    FmOperator *op = ch.op;
    int32_t mod = 0;
    if (ch.feedback_shift) mod = (ch.feedback[0] + ch.feedback[1]) >> ch.feedback_shift;
    int32_t o1 = op_volume(op[0], (op[0].phase >> 10) + uint32_t(mod), am);
    ch.feedback_in = int16_t(o1);
    if (ch.pan == 0) return;

    auto vol = [&](int i, int32_t m) { return op_volume(op[i], (op[i].phase >> 10) + uint32_t(m >> 1), am); };
    int32_t o2, o3, o4, sum;
    // modulation inputs are summed before the halving
    switch (ch.algorithm) {
        case 0:  // S1 > S2 > S3 > S4
            o2 = vol(1, o1);
            o3 = vol(2, o2);
            o4 = vol(3, o3);
            sum = o4 >> 1;
            break;
        case 1:  // (S1 + S2) > S3 > S4
            o2 = vol(1, 0);
            o3 = vol(2, o1 + o2);
            o4 = vol(3, o3);
            sum = o4 >> 1;
            break;
        case 2:  // (S1 + (S2 > S3)) > S4
            o2 = vol(1, 0);
            o3 = vol(2, o2);
            o4 = vol(3, o1 + o3);
            sum = o4 >> 1;
            break;
        case 3:  // ((S1 > S2) + S3) > S4
            o2 = vol(1, o1);
            o3 = vol(2, 0);
            o4 = vol(3, o2 + o3);
            sum = o4 >> 1;
            break;
        case 4:  // (S1 > S2) + (S3 > S4)
            o2 = vol(1, o1);
            o3 = vol(2, 0);
            o4 = vol(3, o3);
            sum = clamp16((o4 >> 1) + (o2 >> 1));
            break;
        case 5:  // S1 > each of S2, S3, S4
            o2 = vol(1, o1);
            o3 = vol(2, o1);
            o4 = vol(3, o1);
            sum = clamp16((o4 >> 1) + (o2 >> 1));
            sum = clamp16(sum + (o3 >> 1));
            break;
        case 6:  // (S1 > S2) + S3 + S4
            o2 = vol(1, o1);
            o3 = vol(2, 0);
            o4 = vol(3, 0);
            sum = clamp16((o4 >> 1) + (o2 >> 1));
            sum = clamp16(sum + (o3 >> 1));
            break;
        default:  // S1 + S2 + S3 + S4
            o2 = vol(1, 0);
            o3 = vol(2, 0);
            o4 = vol(3, 0);
            sum = clamp16((o4 >> 1) + (o1 >> 1));
            sum = clamp16(sum + (o2 >> 1));
            sum = clamp16(sum + (o3 >> 1));
            break;
    }
    if (ch.pan & 2) out[0] += sum;
    if (ch.pan & 1) out[1] += sum;
}

}  // namespace

void fm_reset(FmEngine *fm)
{
    std::memset(fm, 0, sizeof(*fm));
    // both outputs on by default
    fm->regs[0xb4] = fm->regs[0xb5] = fm->regs[0xb6] = 0xc0;
    fm->regs[0x1b4] = fm->regs[0x1b5] = fm->regs[0x1b6] = 0xc0;
    fm->lfo_am = 0x3f;
    for (int c = 0; c < 6; c++) {
        FmChannel &ch = fm->ch[c];
        ch.reg = uint16_t((c % 3) + (c / 3) * 0x100);
        for (int s = 0; s < 4; s++) {
            ch.op[s].reg = uint16_t(ch.reg + kSlotOffset[s]);
            ch.op[s].env_att = 0x3ff;
            ch.op[s].env_state = EnvRelease;
        }
    }
    fm->modified = 1;
}

void fm_write(FmEngine *fm, uint16_t address, uint8_t data)
{
    if (!fm) return;
    address &= 0x1ff;
    fm->modified = 1;

    // 0xA0-0xAF: the high byte (A4-A6, AC-AE) is latched and only reaches its register
    // with the next low-byte write (A0-A2, A8-AA). One latch for A4-A6 and one for AC-AE
    // per bank, shared by the channels. Registers 0xB8-0xBF hold the latches.
    if ((address & 0xf0) == 0xa0) {
        if ((address & 3) == 3) return;
        uint16_t latch = uint16_t(0xb8 | ((address >> 3) & 1) | (address & 0x100));
        if (address & 4)
            fm->regs[latch] = uint8_t(data | 0x80);
        else if (fm->regs[latch] & 0x80) {
            fm->regs[address] = data;
            fm->regs[address | 4] = fm->regs[latch] & 0x3f;
            fm->regs[latch] = 0;
        }
        return;
    }
    if ((address & 0xf8) == 0xb8) return;
    fm->regs[address] = data;

    // 0x28  S4 S3 S2 S1 - bank(1) channel(2)   key on/off; channel code 3 is no channel
    if (address == 0x28) {
        uint32_t c = bits(data, 0, 2);
        if (c == 3) return;
        c += bits(data, 2, 1) * 3;
        for (int s = 0; s < 4; s++) fm->ch[c].op[s].keyon_live = uint8_t(bits(data, 4 + s, 1));
    }
}

uint32_t fm_clock(FmEngine *fm)
{
    if (fm->modified || fm->refresh_count++ >= kRefreshPeriod) refresh(fm);

    // the envelope generator runs every third FM sample
    if (bits(++fm->env_counter, 0, 2) == 3) fm->env_counter++;
    bool env_tick = bits(fm->env_counter, 0, 2) == 0;
    uint32_t env_count = fm->env_counter >> 2;

    clock_lfo(fm);
    // vibrato steps change only when the LFO's pitch position does
    bool pm_moved = fm->lfo_pm != fm->lfo_pm_applied;
    fm->lfo_pm_applied = fm->lfo_pm;

    for (int c = 0; c < 6; c++) {
        FmChannel &ch = fm->ch[c];
        ch.feedback[0] = ch.feedback[1];
        ch.feedback[1] = ch.feedback_in;
        for (int s = 0; s < 4; s++) {
            FmOperator &op = ch.op[s];
            if (op.ssg_eg & 8)
                clock_ssg_eg(op);
            else
                op.ssg_inverted = 0;
            // released and inaudible: only a key-on (which clears the phase) brings it back
            if (op.env_state == EnvRelease && op.env_att > kEnvQuiet) {
                if (env_tick && op.env_att != 0x3ff) clock_envelope(op, env_count);
                continue;
            }
            if (env_tick) clock_envelope(op, env_count);
            if (ch.pm_dynamic && pm_moved) op.phase_step = phase_step(ch, op, fm->lfo_pm);
            op.phase += op.phase_step;
        }
    }
    return fm->env_counter;
}

void fm_restore_derived(FmEngine *fm)
{
    lfo_outputs(fm);
    // between samples the vibrato steps always stand at the LFO's current position
    fm->lfo_pm_applied = fm->lfo_pm;
    for (int c = 0; c < 6; c++) {
        FmChannel &ch = fm->ch[c];
        refresh_channel(fm, ch);
        for (int s = 0; s < 4; s++) {
            FmOperator &op = ch.op[s];
            refresh_operator(fm, ch, op, s);
            // a released, inaudible operator keeps an older step, unused until the key-on's refresh
            if (ch.pm_dynamic) op.phase_step = phase_step(ch, op, fm->lfo_pm);
        }
    }
}

void fm_output(FmEngine *fm, int32_t out[2], uint32_t chanmask)
{
    chanmask &= fm->active;
    for (int c = 0; c < 6; c++) {
        if (!(chanmask & (1u << c))) continue;
        FmChannel &ch = fm->ch[c];
        output_channel(ch, out, (fm->lfo_am << 1) >> ch.am_shift);
    }
}

}  // namespace opna
