// The chip's state as bytes: one description per unit for saving and loading, the ranges every
// counter can reach, and the values derived from registers laid out again instead of read.
#include <algorithm>

#include "common/state_io.h"
#include "sound/ym2608/tables.h"
#include "sound/ym2608/ym2608.h"

namespace opna {

namespace {

// The loudest operator output: attenuation_to_volume(0).
constexpr int32_t kFmVolumeMax = int32_t((kExp[0] | 0x400u) << 2);
// The LFO's sub-step count never passes its longest period.
constexpr uint32_t kLfoSubMax = *std::max_element(kLfoPeriod, kLfoPeriod + 8);
// Counters restart when they reach their period, so each stays below its longest one.
constexpr uint32_t kTimerACountMax = 1024 - 1;      // period 1024 - NA, NA = 0
constexpr uint32_t kTimerBCountMax = 256 * 16 - 1;  // period (256 - NB) * 16, NB = 0
constexpr uint32_t kToneCountMax = 0xfff - 1;       // 12-bit tone period
constexpr uint32_t kNoiseCountMax = 2 * 31 - 1;     // noise period 2 * NP, 5-bit NP
constexpr uint32_t kEnvCountMax = 0xffff - 1;       // 16-bit envelope period
constexpr uint32_t kLfsrMask = 0x1ffff;             // 17-bit noise LFSR, never 0
const int32_t kSsgSumMax = 3 * kSsgAmplitude[31];  // three channels at the loudest level
// One past the last byte ADPCM-B can address: the 16-bit stop register in 32-byte units.
constexpr uint32_t kAdpcmBAddressLimit = 0x10000u << 5;

// The chip's own fields beside its units.
struct ChipFields {
    uint8_t fidelity;  // only to refuse a state from another output rate
    uint8_t prescale;
    uint8_t slot;
    uint16_t address;
    uint8_t irq_enable;
    uint8_t flag_control;
    uint8_t status;
    uint32_t timer_a_count;
    uint32_t timer_b_count;
    int32_t ssg_prev;
    int32_t fm_out[2];
};

template <typename S, typename R>
void chip_io(S *s, R &c)
{
    state_io(s, c.fidelity);
    state_io(s, c.prescale);
    state_check(s, c.prescale == 6 || c.prescale == 3 || c.prescale == 2);
    state_io(s, c.slot);
    state_io(s, c.address);
    state_check(s, c.address <= 0x1ff);  // 8-bit register, bit 8 for bank 1
    state_io(s, c.irq_enable);
    state_io(s, c.flag_control);
    state_check(s, c.flag_control < 0x80);  // 0x110 with bit 7 resets instead of storing
    state_io(s, c.status);
    state_check(s, c.status <= 0x0f);  // timers A, B, end of sample, buffer ready
    state_io(s, c.timer_a_count);
    state_check(s, c.timer_a_count <= kTimerACountMax);
    state_io(s, c.timer_b_count);
    state_check(s, c.timer_b_count <= kTimerBCountMax);
    state_io(s, c.ssg_prev);
    state_check(s, c.ssg_prev >= 0 && c.ssg_prev <= kSsgSumMax);
    state_io(s, c.fm_out);
    for (int32_t v : c.fm_out) state_check(s, v >= -32768 && v <= 32767);
}

// Registers and runtime counters; the values a refresh derives are not stored.
template <typename S, typename R>
void fm_io(S *s, R &fm)
{
    state_io(s, fm.regs);
    state_io(s, fm.env_counter);
    state_check(s, (fm.env_counter & 3) != 3);  // the low bits count 0-2 (every third sample)
    state_io(s, fm.lfo_counter);
    state_check(s, (fm.lfo_counter & 0xff) <= kLfoSubMax);
    state_io(s, fm.refresh_count);
    state_check(s, fm.refresh_count <= kRefreshPeriod);
    state_io(s, fm.modified);
    state_check(s, fm.modified <= 1);
    state_io(s, fm.active);
    state_check(s, fm.active < 0x40);  // six channels
    for (auto &ch : fm.ch) {
        state_io(s, ch.feedback);
        state_io(s, ch.feedback_in);
        for (int32_t v : {int32_t(ch.feedback[0]), int32_t(ch.feedback[1]), int32_t(ch.feedback_in)})
            state_check(s, v >= -kFmVolumeMax && v <= kFmVolumeMax);
        for (auto &op : ch.op) {
            state_io(s, op.env_state);
            state_check(s, op.env_state <= EnvRelease);  // indexes eg_rate
            state_io(s, op.key_state);
            state_check(s, op.key_state <= 1);
            state_io(s, op.keyon_live);
            state_check(s, op.keyon_live <= 1);
            state_io(s, op.ssg_inverted);
            state_check(s, op.ssg_inverted <= 1);
            state_io(s, op.env_att);
            state_check(s, op.env_att <= 0x3ff);  // 10 bits
            state_io(s, op.phase);                // wraps; only bits 10-19 are used
        }
    }
}

// What the FM registers can hold: the other units' addresses and 0x29 never reach them, the
// frequency high bytes arrive through their latches as 6 bits, and only the two latches of each
// bank among 0xB8-0xBF are ever written (bit 7 set while one waits).
bool fm_registers_reachable(const FmEngine &fm)
{
    const uint8_t *r = fm.regs;
    for (uint32_t a = 0x00; a < 0x20; a++)
        if (r[a] != 0) return false;
    if (r[0x29] != 0) return false;
    for (uint32_t a = 0x100; a <= 0x110; a++)
        if (r[a] != 0) return false;
    for (uint32_t bank : {0x000u, 0x100u}) {
        for (uint32_t a = bank + 0xa0; a < bank + 0xb0; a++) {
            if ((a & 3) == 3 && r[a] != 0) return false;
            if ((a & 3) != 3 && (a & 4) && r[a] > 0x3f) return false;
        }
        for (uint32_t a = bank + 0xb8; a < bank + 0xc0; a++) {
            bool latch = a < bank + 0xba;
            if (r[a] != 0 && !(latch && (r[a] & 0x80))) return false;
        }
    }
    return true;
}

// How key states, envelopes and the active mask hang together between samples.
bool fm_consistent(const FmEngine &fm)
{
    if (!fm_registers_reachable(fm)) return false;
    for (int c = 0; c < 6; c++) {
        for (const FmOperator &op : fm.ch[c].op) {
            // only a key-off releases and only a key-on attacks
            if ((op.env_state == EnvRelease) != (op.key_state == 0)) return false;
            // without a write since the last refresh, the keys were sampled as written
            if (!fm.modified && op.key_state != op.keyon_live) return false;
            // a channel left out at the last refresh was all released and quiet, and a
            // released envelope only falls further
            if (!(fm.active & (1u << c)) && (op.env_state != EnvRelease || op.env_att < kEnvQuiet))
                return false;
        }
    }
    return true;
}

template <typename S, typename R>
void ssg_io(S *s, R &ssg)
{
    state_io(s, ssg.regs);
    state_io(s, ssg.tone_count);
    for (uint32_t v : ssg.tone_count) state_check(s, v <= kToneCountMax);
    state_io(s, ssg.tone_high);
    for (uint32_t v : ssg.tone_high) state_check(s, v <= 1);
    state_io(s, ssg.noise_count);
    state_check(s, ssg.noise_count <= kNoiseCountMax);
    state_io(s, ssg.noise_lfsr);
    state_check(s, ssg.noise_lfsr != 0 && ssg.noise_lfsr <= kLfsrMask);
    state_io(s, ssg.env_count);
    state_check(s, ssg.env_count <= kEnvCountMax);
    state_io(s, ssg.env_step);
    // shapes that hold (or do not continue) stop counting at 32; the others count on
    const uint8_t shape = ssg.regs[0x0d];
    state_check(s, (!(shape & 1) && (shape & 8)) || ssg.env_step <= 32);
}

template <typename S, typename R>
void rhythm_io(S *s, R &rhythm)
{
    state_io(s, rhythm.regs);
    for (int i = 0; i < 6; i++) {
        auto &v = rhythm.voice[i];
        state_io(s, v.address);
        state_io(s, v.playing);
        state_check(s, v.playing <= 1);
        state_io(s, v.nibble);
        state_check(s, v.nibble <= 1);
        state_io(s, v.byte);
        state_io(s, v.step_index);
        state_check(s, v.step_index >= 0 && v.step_index <= 48);  // indexes kAdpcmAStep
        state_io(s, v.accumulator);
        state_check(s, v.accumulator >= 0 && v.accumulator <= 0xfff);  // 12 bits
        // inside the instrument's range or one past its end (0 before the first key-on); a
        // voice playing its second nibble has fetched a byte
        const uint32_t first = kRhythmStart[i], past = uint32_t(kRhythmEnd[i]) + 1;
        const bool inside = v.address >= first && v.address <= past;
        state_check(s, v.playing ? inside && (!v.nibble || v.address > first) : inside || v.address == 0);
    }
}

template <typename S, typename R>
void adpcm_b_io(S *s, R &b)
{
    state_io(s, b.regs);
    state_io(s, b.playing);
    state_check(s, b.playing <= 1);
    state_io(s, b.nibble);
    state_check(s, b.nibble <= 1);
    state_io(s, b.byte);
    state_io(s, b.address);
    state_check(s, b.address <= kAdpcmBAddressLimit);
    state_io(s, b.position);
    state_check(s, b.position < 0x10000);  // whole samples are consumed at each clock
    state_io(s, b.accumulator);
    state_check(s, b.accumulator >= -32768 && b.accumulator <= 32767);
    state_io(s, b.previous);
    state_check(s, b.previous >= -32768 && b.previous <= 32767);
    state_io(s, b.step);
    state_check(s, b.step >= kAdpcmBStepMin && b.step <= kAdpcmBStepMax);
}

}  // namespace

void Ym2608::save_state(StateOut *out) const
{
    const ChipFields c = {uint8_t(fidelity_),  uint8_t(prescale_),    uint8_t(slot_),
                          address_,            irq_enable_,           flag_control_,
                          status_,             timer_a_count_,        timer_b_count_,
                          ssg_prev_,           {fm_out_[0], fm_out_[1]}};
    chip_io(out, c);
    fm_io(out, fm_);
    ssg_io(out, ssg_);
    rhythm_io(out, rhythm_);
    adpcm_b_io(out, adpcm_b_);
}

int Ym2608::load_state(StateIn *in)
{
    // Everything is read into copies and checked; the chip takes them only when all is well.
    ChipFields c{};
    FmEngine fm;
    fm_reset(&fm);  // the channel and slot register offsets
    SsgEngine ssg;
    ssg_reset(&ssg);
    RhythmEngine rhythm;
    rhythm_reset(&rhythm);
    AdpcmBEngine b;
    adpcm_b_reset(&b);

    chip_io(in, c);
    fm_io(in, fm);
    ssg_io(in, ssg);
    rhythm_io(in, rhythm);
    adpcm_b_io(in, b);
    state_check(in, c.fidelity == uint8_t(fidelity_));
    // same fidelity, so the same number of slots
    state_check(in, c.slot < slot_count_);
    state_check(in, fm_consistent(fm));
    if (in->failed) return -1;

    fm_restore_derived(&fm);
    ssg_restore_derived(&ssg);
    fm_ = fm;
    ssg_ = ssg;
    rhythm_ = rhythm;
    adpcm_b_ = b;
    prescale_ = c.prescale;
    configure_schedule();
    slot_ = c.slot;
    address_ = c.address;
    irq_enable_ = c.irq_enable;
    flag_control_ = c.flag_control;
    status_ = c.status;
    timer_a_count_ = c.timer_a_count;
    timer_b_count_ = c.timer_b_count;
    ssg_prev_ = c.ssg_prev;
    fm_out_[0] = c.fm_out[0];
    fm_out_[1] = c.fm_out[1];
    // the host's copy of the timers follows the registers, as after a reset
    report_timers(0x03);
    return 0;
}

}  // namespace opna
