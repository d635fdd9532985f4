// The chip as a whole: the register map routed to its units, timers and status, the
// prescaler and fidelity, and the schedule that mixes the units into one output sample.
#include "sound/ym2608/ym2608.h"

namespace opna {

uint8_t ChipInterface::external_read(Access, uint32_t)
{
    return 0;
}

void ChipInterface::external_write(Access, uint32_t, uint8_t) {}

void ChipInterface::timer_changed(int, uint32_t, bool) {}

namespace {

constexpr uint32_t kSchedulePeriod = 288;  // clocks; every period below divides it

inline int32_t clamp16(int32_t v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// Clocks per output sample.
uint32_t output_clocks(Fidelity f)
{
    return f == Fidelity::Min ? 48 : (f == Fidelity::Med ? 24 : 8);
}

}  // namespace

Ym2608::Ym2608(ChipInterface &intf) : intf_(intf)
{
    set_fidelity(Fidelity::Max);
    clear();
}

uint32_t Ym2608::sample_rate(uint32_t clock) const
{
    return clock / output_clocks(fidelity_);
}

void Ym2608::set_fidelity(Fidelity fidelity)
{
    fidelity_ = fidelity;
    configure_schedule();
}

void Ym2608::reset()
{
    clear();
    report_timers(0x03);
}

void Ym2608::clear()
{
    fm_reset(&fm_);
    ssg_reset(&ssg_);
    rhythm_reset(&rhythm_);
    adpcm_b_reset(&adpcm_b_);
    address_ = 0;
    irq_enable_ = 0x1f;
    flag_control_ = 0x1c;
    status_ = 0;
    timer_a_count_ = timer_b_count_ = 0;
    slot_ = 0;
    ssg_prev_ = 0;
    fm_out_[0] = fm_out_[1] = 0;
}

void Ym2608::set_prescale(uint32_t prescale)
{
    prescale_ = prescale;
    configure_schedule();
}

// Lays out one schedule period: FM samples every 24 * prescale clocks, SSG steps every
// 16 * prescale / 3 * 2 clocks (32, 16 or 8) (unverified), outputs every output_clocks().
void Ym2608::configure_schedule()
{
    const uint32_t out = output_clocks(fidelity_);
    const uint32_t fm = 24 * prescale_;
    const uint32_t ssg = 8 * (prescale_ * 2 / 3);
    slot_count_ = kSchedulePeriod / out;
    for (uint32_t k = 0; k < slot_count_; k++) {
        Slot &s = slots_[k];
        const uint32_t start = k * out, end = start + out;
        uint32_t first_fm = (start + fm - 1) / fm * fm;
        s.fm = first_fm < end;
        s.steps = 0;
        uint32_t t = (start + ssg - 1) / ssg * ssg;
        s.weight_prev = uint16_t((t < end ? t : end) - start);
        for (; t < end; t += ssg) {
            uint32_t next = t + ssg < end ? t + ssg : end;
            s.weight[s.steps++] = uint16_t(next - t);
        }
    }
    // the SSG mix is 2/3 of the mean over an output: sum * 2 / (3 * out), as a multiply;
    // exact because sums stay below 2^22 and the divisor below 2^7
    const uint64_t divisor = 3 * out / 2;
    ssg_scale_ = ((uint64_t(1) << 40) + divisor - 1) / divisor;
    slot_ %= slot_count_;
}

void Ym2608::write(uint32_t offset, uint8_t data)
{
    switch (offset & 3) {
        case 0:
            address_ = data;
            // selecting 0x2D-0x2F sets the prescaler; the data byte does not matter.
            // 0x2E only takes effect from the default setting (unverified).
            if (data == 0x2d)
                set_prescale(6);
            else if (data == 0x2e && prescale_ == 6)
                set_prescale(3);
            else if (data == 0x2f)
                set_prescale(2);
            break;
        case 1:
            if (!(address_ & 0x100)) write_data(address_, data);
            break;
        case 2: address_ = uint16_t(0x100 | data); break;
        case 3:
            if (address_ & 0x100) write_data(address_, data);
            break;
    }
}

void Ym2608::write_data(uint16_t address, uint8_t data)
{
    if (address < 0x10) {
        ssg_write(&ssg_, uint8_t(address), data);
    } else if (address < 0x20) {
        if (address == 0x10 && !rhythm_rom_)
            rhythm_.regs[0] = data;
        else
            rhythm_write(&rhythm_, uint8_t(address), data);
    } else if (address == 0x29) {
        // 0x29  SCH - - IRQ enables(5)   bit 7 turns on channels 4-6 and the upper status (from the chip's data sheet)
        irq_enable_ = data;
    } else if (address < 0x100) {
        // 0x24  NA high 8 bits     0x25  - - - - - - NA low 2 bits     0x26  NB
        // 0x27  mode(2) reset-B reset-A enable-B enable-A load-B load-A (from the chip's data sheet)
        // Every write that ends here ends in a tail call, so the common ones cost no stack frame.
        if (address < 0x28 && address >= 0x24) {
            if (address != 0x27) return write_timer(address, data, address == 0x26 ? 0x02 : 0x01);
            const uint8_t was = fm_.regs[0x27];
            if (data & 0x10) status_ &= uint8_t(~0x01);
            if (data & 0x20) status_ &= uint8_t(~0x02);
            if ((data & 0x01) && !(was & 0x01)) timer_a_count_ = 0;
            if ((data & 0x02) && !(was & 0x02)) timer_b_count_ = 0;
            // the driver clears the flags on every tick; only a change of load bit is news
            if ((data ^ was) & 0x03) return write_timer(address, data, uint8_t((data ^ was) & 0x03));
        }
        fm_write(&fm_, address, data);
    } else if (address < 0x110) {
        status_ |= adpcm_b_write(&adpcm_b_, intf_, uint8_t(address), data);
    } else if (address == 0x110) {
        // 0x110  IRQ reset, then flag masks (from the chip's data sheet)
        if (data & 0x80)
            status_ = 0;
        else
            flag_control_ = data;
    } else {
        fm_write(&fm_, address, data);
    }
}

uint8_t Ym2608::register_value(uint16_t address) const
{
    address &= 0x1ff;
    if (address < 0x10) return ssg_.regs[address];
    if (address < 0x20) return rhythm_.regs[address & 0x0f];
    if (address == 0x29) return irq_enable_;
    if (address >= 0x100 && address < 0x110) return adpcm_b_.regs[address & 0x0f];
    if (address == 0x110) return flag_control_;
    return fm_.regs[address];
}

uint8_t Ym2608::read_status() const
{
    return status_ & 0x03;
}

uint8_t Ym2608::read_status_hi() const
{
    return status_ & uint8_t(~flag_control_ | 0x03);
}

// Writes a timer register, then tells the interface about timer A (bit 0 of which) and timer B
// (bit 1) as they now stand.
void Ym2608::write_timer(uint16_t address, uint8_t data, uint8_t which)
{
    fm_write(&fm_, address, data);
    report_timers(which);
}

void Ym2608::report_timers(uint8_t which)
{
    const uint8_t loaded = fm_.regs[0x27];
    if (which & 0x01) intf_.timer_changed(kTimerA, timer_a_period(), (loaded & 0x01) != 0);
    if (which & 0x02) intf_.timer_changed(kTimerB, timer_b_period(), (loaded & 0x02) != 0);
}

// Timer A counts FM samples, timer B 16 of them; both run only while loaded (unverified).
void Ym2608::clock_timers()
{
    const uint8_t mode = fm_.regs[0x27];
    if (mode & 0x01) {
        uint32_t period = timer_a_period();
        if (++timer_a_count_ >= period) {
            timer_a_count_ = 0;
            if (mode & 0x04) status_ |= 0x01;
        }
    }
    if (mode & 0x02) {
        uint32_t period = timer_b_period();
        if (++timer_b_count_ >= period) {
            timer_b_count_ = 0;
            if (mode & 0x08) status_ |= 0x02;
        }
    }
}

void Ym2608::clock_fm_sample()
{
    uint32_t env = fm_clock(&fm_);
    // the rhythm steps with the envelope generator; TOM and RIM only every second time (unverified)
    if ((env & 3) == 0) rhythm_clock(&rhythm_, intf_, (env & 4) ? 0x0f : 0x3f);
    status_ |= adpcm_b_clock(&adpcm_b_, intf_);
    clock_timers();

    int32_t out[2] = {0, 0};
    fm_output(&fm_, out, (irq_enable_ & 0x80) ? 0x3f : 0x07);
    rhythm_output(&rhythm_, out);
    adpcm_b_output(&adpcm_b_, out);
    fm_out_[0] = clamp16(out[0]);
    fm_out_[1] = clamp16(out[1]);
}

void Ym2608::generate(int32_t out[3])
{
    const Slot &s = slots_[slot_];
    if (++slot_ == slot_count_) slot_ = 0;
    if (s.fm) clock_fm_sample();

    int32_t ssg = s.weight_prev * ssg_prev_;
    for (uint32_t i = 0; i < s.steps; i++) {
        ssg_prev_ = ssg_step(&ssg_);
        ssg += s.weight[i] * ssg_prev_;
    }
    out[0] = fm_out_[0];
    out[1] = fm_out_[1];
    out[2] = int32_t((uint64_t(uint32_t(ssg)) * ssg_scale_) >> 40);
}

}  // namespace opna
