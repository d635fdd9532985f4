// The YM2608 (OPNA) sound chip: six 4-operator FM channels with LFO, the SSG (three square-wave
// tones, noise and envelope), the rhythm unit (six ADPCM-A instruments from the chip's sample
// ROM) and the ADPCM-B unit, with timers and status kept as registers.
//
// generate() makes one output sample at clock / 24 (medium fidelity): FM and rhythm are
// computed every 144 clocks (unverified) and held in between, the SSG is box-filtered from its own rate.
// Nothing here allocates after construction.
#pragma once
#include <cstdint>

#include "sound/ym2608/adpcm.h"
#include "sound/ym2608/fm.h"
#include "sound/ym2608/interface.h"
#include "sound/ym2608/ssg.h"

struct StateIn;
struct StateOut;

namespace opna {

class Ym2608 {
public:
    explicit Ym2608(ChipInterface &intf);

    // Output rate at the given input clock: clock / 48, / 24 or / 8 for Min, Med, Max.
    uint32_t sample_rate(uint32_t clock) const;
    void set_fidelity(Fidelity fidelity);

    // Registers and state to power-on values. The prescaler setting is kept. Both timers are
    // reported to the interface, stopped.
    void reset();

    // offset 0 = address bank 0, 1 = data bank 0, 2 = address bank 1, 3 = data bank 1
    // (from the chip's data sheet).
    void write(uint32_t offset, uint8_t data);

    // Status: bank 0 timer flags (bit 0 A, bit 1 B, bit 7 busy is never set);
    // bank 1 adds the ADPCM flags (unverified).
    uint8_t read_status() const;
    uint8_t read_status_hi() const;

    // The register at address (bank * 256 + register) as the chip holds it: the last value
    // written, except where the chip keeps something else (0xA4-0xA6 and 0xAC-0xAE reach their
    // register only with the next low-byte write; 0x110 keeps its flag masks) (unverified).
    uint8_t register_value(uint16_t address) const;
    // The address latch: the register last selected, bit 8 set when through bank 1's port.
    uint16_t address() const { return address_; }

    // Without a rhythm ROM behind the interface, key-ons at 0x10 are kept as the register's
    // value but start nothing: the decoder fed zeros would climb its 12-bit accumulator into
    // a sawtooth buzz instead of staying silent (measured on this chip). On by default.
    void set_rhythm_rom(bool present) { rhythm_rom_ = present; }

    // One output sample: out[0] left and out[1] right mix of FM, rhythm and ADPCM-B, out[2] SSG.
    void generate(int32_t out[3]);

    // Every register, operator, envelope, LFO, SSG tone, noise and envelope, rhythm and ADPCM-B
    // state, timers, status and address latch: what generate() and write() go on from.
    void save_state(StateOut *out) const;
    // Reads what save_state wrote: 0, or -1 (a damaged or impossible state) with the chip
    // unchanged. The interface and the rhythm-ROM presence flag stay the running chip's own.
    // The state names the fidelity it was saved at and is refused at any other: the output
    // schedule's position only means the same samples at the same output rate. The prescaler
    // is part of the state and the schedule is laid out again from it. A load taken reports
    // both timers to the interface as the state has them programmed; a refused one reports nothing.
    int load_state(StateIn *in);

private:
    void write_data(uint16_t address, uint8_t data);
    void set_prescale(uint32_t prescale);
    void configure_schedule();
    void clock_fm_sample();
    void clock_timers();
    void clear();
    void write_timer(uint16_t address, uint8_t data, uint8_t which);
    void report_timers(uint8_t which);
    // Periods in FM samples for the values in 0x24-0x26 (from the chip's data sheet).
    uint32_t timer_a_period() const
    {
        return 1024 - ((uint32_t(fm_.regs[0x24]) << 2) | (fm_.regs[0x25] & 3));
    }
    uint32_t timer_b_period() const { return (256 - uint32_t(fm_.regs[0x26])) * 16; }

    ChipInterface &intf_;
    FmEngine fm_;
    SsgEngine ssg_;
    RhythmEngine rhythm_;
    AdpcmBEngine adpcm_b_;

    Fidelity fidelity_ = Fidelity::Max;
    uint32_t prescale_ = 6;      // FM clock divider: 6, 3 or 2 (SSG: 4, 2 or 1) (unverified)
    uint16_t address_ = 0;       // last address written; bit 8 set for bank 1
    uint8_t irq_enable_ = 0x1f;  // 0x29; bit 7 enables channels 4-6 (from the chip's data sheet)
    uint8_t flag_control_ = 0x1c;
    uint8_t status_ = 0;
    bool rhythm_rom_ = true;  // see set_rhythm_rom

    // Timers count FM samples: A in 1-sample units, B in 16-sample units (unverified).
    uint32_t timer_a_count_ = 0;
    uint32_t timer_b_count_ = 0;

    // The output schedule repeats every 288 clocks, a common multiple of every output,
    // FM and SSG period. Each slot says whether an FM sample starts in it and when the
    // SSG steps inside it fall, as clock weights for the box filter.
    struct Slot {
        uint8_t fm;            // an FM sample is computed at the start of this output
        uint8_t steps;         // SSG steps inside this output (0-6)
        uint16_t weight_prev;  // clocks the value from before this output still holds
        uint16_t weight[6];    // clocks each new step value holds
    };
    Slot slots_[36] = {};
    uint32_t slot_count_ = 1;
    uint32_t slot_ = 0;
    uint64_t ssg_scale_ = 0;      // 2^40 / (3 * clocks per output / 2), rounded up: the SSG
                                  // mix is 2/3 of its mean over an output
    int32_t ssg_prev_ = 0;        // sum of the three SSG channels after the last step
    int32_t fm_out_[2] = {0, 0};  // held FM + rhythm + ADPCM-B mix
};

}  // namespace opna
