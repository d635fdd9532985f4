// Behaviour of the chip beyond the reference scripts: other fidelities, ADPCM-B, timers and
// status, and safety under arbitrary register traffic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "sound/ym2608/tables.h"
#include "sound/ym2608/ym2608.h"

namespace {

// One register write through the address and data ports of its bank.
void write_reg(opna::Ym2608 &chip, uint16_t address, uint8_t data)
{
    uint32_t bank = address >> 8 ? 2 : 0;
    chip.write(bank, uint8_t(address));
    chip.write(bank + 1, data);
}

struct Chip {
    opna::ChipInterface none;
    opna::Ym2608 chip{none};

    explicit Chip(opna::Fidelity f = opna::Fidelity::Med)
    {
        chip.set_fidelity(f);
        chip.reset();
    }
    void reg(uint16_t address, uint8_t data) { write_reg(chip, address, data); }
};

// A single sine carrier on channel 1 (algorithm 7, only S4 audible) at block 4, F-number f.
void sine_voice(Chip &c, uint16_t fnum)
{
    c.reg(0xb0, 0x07);
    for (int slot = 0; slot < 4; slot++) {
        uint16_t o = uint16_t(slot * 4);
        c.reg(0x30 + o, 0x01);                     // DT 0, MUL 1
        c.reg(0x40 + o, slot == 3 ? 0x00 : 0x7f);  // only S4 is heard
        c.reg(0x50 + o, 0x1f);                     // fastest attack
        c.reg(0x60 + o, 0x00);
        c.reg(0x70 + o, 0x00);
        c.reg(0x80 + o, 0x0f);
    }
    c.reg(0xa4, uint8_t((4 << 3) | (fnum >> 8)));
    c.reg(0xa0, uint8_t(fnum));
    c.reg(0x28, 0xf0);
}

// Rising zero crossings of channel ch over seconds of output.
double frequency(Chip &c, int ch, double seconds)
{
    uint32_t rate = c.chip.sample_rate(7987200);
    uint32_t n = uint32_t(rate * seconds);
    int32_t out[3], prev = 0;
    int crossings = 0;
    double level = 0;
    for (uint32_t i = 0; i < n; i++) {
        c.chip.generate(out);
        level = ch == 2 ? 5000 : 0;  // the SSG swings between 0 and its level
        if (prev <= level && out[ch] > level) crossings++;
        prev = out[ch];
    }
    return crossings / seconds;
}

TEST(Ym2608Fidelity, OutputRatesFollowTheFidelity)
{
    struct Case {
        opna::Fidelity f;
        uint32_t rate;
    } cases[] = {{opna::Fidelity::Min, 166400}, {opna::Fidelity::Med, 332800}, {opna::Fidelity::Max, 998400}};
    for (const Case &k : cases) {
        Chip c(k.f);
        EXPECT_EQ(c.chip.sample_rate(7987200), k.rate);
    }
}

TEST(Ym2608Fidelity, PitchIsTheSameAtEveryFidelityAndPrescaler)
{
    // F-number 1038 at block 4 is 440 Hz: 1038 * 55466.7 / 2^(20 - 4 + 1)
    const double expected = 1038 * (7987200.0 / 144) / double(1 << 17);
    for (opna::Fidelity f : {opna::Fidelity::Min, opna::Fidelity::Med, opna::Fidelity::Max}) {
        Chip c(f);
        sine_voice(c, 1038);
        EXPECT_NEAR(frequency(c, 0, 0.5), expected, 4.0) << int(f);
    }
    // the SSG at TP 284 is 124,800 / 284 = 439.4 Hz at every fidelity
    for (opna::Fidelity f : {opna::Fidelity::Min, opna::Fidelity::Med, opna::Fidelity::Max}) {
        Chip c(f);
        c.reg(0x00, 284 & 0xff);
        c.reg(0x01, 284 >> 8);
        c.reg(0x07, 0x3e);
        c.reg(0x08, 0x0f);
        EXPECT_NEAR(frequency(c, 2, 0.5), 124800.0 / 284, 4.0) << int(f);
    }
    // a faster prescaler raises every pitch: /3 doubles it, /2 triples it
    for (uint8_t select : {0x2e, 0x2f}) {
        Chip c;
        c.chip.write(0, select);
        sine_voice(c, 1038);
        EXPECT_NEAR(frequency(c, 0, 0.5), expected * (select == 0x2e ? 2 : 3), 6.0) << int(select);
    }
}

// ADPCM-B memory: a byte pattern at a start address, zeros elsewhere.
struct SampleMemory : opna::ChipInterface {
    std::vector<uint8_t> mem = std::vector<uint8_t>(1 << 16, 0);
    std::vector<uint32_t> written;
    uint8_t external_read(opna::Access access, uint32_t address) override
    {
        return access == opna::Access::AdpcmB && address < mem.size() ? mem[address] : 0;
    }
    void external_write(opna::Access access, uint32_t address, uint8_t data) override
    {
        if (access == opna::Access::AdpcmB && address < mem.size()) {
            mem[address] = data;
            written.push_back(address);
        }
    }
};

struct AdpcmB {
    SampleMemory memory;
    opna::Ym2608 chip{memory};
    AdpcmB()
    {
        chip.set_fidelity(opna::Fidelity::Med);
        chip.reset();
    }
    void reg(uint8_t r, uint8_t d)
    {
        chip.write(2, r);
        chip.write(3, d);
    }
    // 8-bit memory, 32-byte units: start unit s, stop unit e, rate delta-N, level, pan bits
    void play(uint16_t s, uint16_t e, uint16_t delta_n, uint8_t pan, bool repeat = false)
    {
        reg(0x01, uint8_t(pan | 0x02));
        reg(0x02, uint8_t(s));
        reg(0x03, uint8_t(s >> 8));
        reg(0x04, uint8_t(e));
        reg(0x05, uint8_t(e >> 8));
        reg(0x09, uint8_t(delta_n));
        reg(0x0a, uint8_t(delta_n >> 8));
        reg(0x0b, 0xff);
        reg(0x00, uint8_t(0xa0 | (repeat ? 0x10 : 0)));
    }
};

TEST(Ym2608AdpcmB, PlaysFromMemoryOnThePannedSideAndStopsAtTheEnd)
{
    AdpcmB b;
    // alternating large positive and negative steps make an audible square-ish wave
    for (int i = 0; i < 64; i++) b.memory.mem[0x20 + i] = 0x7f;
    b.play(1, 2, 0x8000, 0x80);  // 64 bytes at half the FM rate, left only
    int32_t out[3];
    for (int i = 0; i < 6 * 400; i++) b.chip.generate(out);
    EXPECT_FALSE(b.chip.read_status_hi() & 0x04) << "the end flag is masked after reset";
    b.reg(0x10, 0x00);  // unmask the flags
    b.play(1, 2, 0x8000, 0x80);
    int32_t peak_left = 0, peak_right = 0;
    for (int i = 0; i < 6 * 400; i++) {
        b.chip.generate(out);
        peak_left = std::max(peak_left, std::abs(out[0]));
        peak_right = std::max(peak_right, std::abs(out[1]));
    }
    EXPECT_GT(peak_left, 1000);
    EXPECT_EQ(peak_right, 0);
    EXPECT_TRUE(b.chip.read_status_hi() & 0x04) << "end of sample flag";
    b.chip.generate(out);
    EXPECT_EQ(out[0], 0) << "silent after the end";
}

TEST(Ym2608AdpcmB, RepeatRestartsAndZeroMemoryDriftsUpward)
{
    AdpcmB b;
    b.play(0, 0, 0xffff, 0xc0, true);  // 32 zero bytes, repeating
    int32_t out[3];
    int32_t last = 0;
    for (int i = 0; i < 6 * 200; i++) {
        b.chip.generate(out);
        last = out[0];
    }
    // a zero nibble is the smallest positive step, so silence in memory is a rising level
    EXPECT_GT(last, 0);
    EXPECT_EQ(out[0], out[1]);
    b.reg(0x00, 0x01);  // reset stops playback
    b.chip.generate(out);
    for (int i = 0; i < 6; i++) b.chip.generate(out);
    EXPECT_EQ(out[0], 0);
}

TEST(Ym2608AdpcmB, RecordModeWritesMemoryThroughTheInterface)
{
    AdpcmB b;
    b.reg(0x01, 0x02);
    b.reg(0x02, 0x02);
    b.reg(0x03, 0x00);
    b.reg(0x04, 0x02);
    b.reg(0x05, 0x00);
    b.reg(0x00, 0x60);  // record into external memory
    for (uint8_t v : {0x11, 0x22, 0x33}) b.reg(0x08, v);
    ASSERT_EQ(b.memory.written.size(), 3u);
    EXPECT_EQ(b.memory.written[0], 0x40u);
    EXPECT_EQ(b.memory.mem[0x42], 0x33);
}

TEST(Ym2608Timers, FlagsRiseAtTheProgrammedPeriodAndResetOnRequest)
{
    Chip c;
    // timer A = 1000: 24 FM samples of 144 clocks; timer B = 250: 6 * 16 FM samples
    c.reg(0x24, 1000 >> 2);
    c.reg(0x25, 1000 & 3);
    c.reg(0x26, 250);
    c.reg(0x27, 0x0f);  // load and enable both
    int32_t out[3];
    int fm_samples_until_a = 0, fm_samples_until_b = 0;
    for (int n = 0; n < 6 * 200; n++) {
        c.chip.generate(out);
        if (n % 6 == 0) {
            int k = n / 6 + 1;
            if (!fm_samples_until_a && (c.chip.read_status() & 1)) fm_samples_until_a = k;
            if (!fm_samples_until_b && (c.chip.read_status() & 2)) fm_samples_until_b = k;
        }
    }
    EXPECT_EQ(fm_samples_until_a, 24);
    EXPECT_EQ(fm_samples_until_b, 96);
    c.reg(0x27, 0x3f);  // reset both flags, keep running
    EXPECT_EQ(c.chip.read_status() & 3, 0);
    c.reg(0x27, 0x00);  // stopped timers raise nothing
    c.reg(0x27, 0x30);
    for (int n = 0; n < 6 * 200; n++) c.chip.generate(out);
    EXPECT_EQ(c.chip.read_status() & 3, 0);
}

// The host's view of the timers: every report the chip makes.
struct TimerLog : opna::ChipInterface {
    struct Report {
        int timer;
        uint32_t period;
        bool enabled;
        bool operator==(const Report &o) const
        {
            return timer == o.timer && period == o.period && enabled == o.enabled;
        }
    };
    std::vector<Report> reports;
    void timer_changed(int timer, uint32_t period, bool enabled) override
    {
        reports.push_back({timer, period, enabled});
    }
};

std::ostream &operator<<(std::ostream &os, const TimerLog::Report &r)
{
    return os << (r.timer == opna::kTimerA ? "A " : "B ") << r.period << (r.enabled ? " loaded" : " stopped");
}

struct TimerChip {
    TimerLog log;
    opna::Ym2608 chip{log};
    TimerChip()
    {
        chip.set_fidelity(opna::Fidelity::Med);
        chip.reset();
        log.reports.clear();
    }
    void reg(uint16_t address, uint8_t data) { write_reg(chip, address, data); }
    // FM samples until timer (bit 0 A, bit 1 B) raises its flag; 0 when not within limit.
    uint32_t samples_until_flag(uint8_t bit, uint32_t limit)
    {
        int32_t out[3];
        for (uint32_t k = 1; k <= limit; k++) {
            for (int n = 0; n < 6; n++) chip.generate(out);  // six outputs per FM sample at Med
            if (chip.read_status() & bit) return k;
        }
        return 0;
    }
};

TEST(Ym2608Timers, ConstructionReportsNothingAndResetReportsBothStopped)
{
    TimerLog log;
    opna::Ym2608 chip{log};
    EXPECT_TRUE(log.reports.empty()) << "the host may not be whole while the chip is built";
    chip.write(0, 0x24);
    chip.write(1, 0x10);
    chip.write(0, 0x27);
    chip.write(1, 0x03);
    log.reports.clear();
    chip.reset();
    const std::vector<TimerLog::Report> want = {{opna::kTimerA, 1024, false}, {opna::kTimerB, 4096, false}};
    EXPECT_EQ(log.reports, want);
}

TEST(Ym2608Timers, TimerAReportsThePeriodItCounts)
{
    struct Case {
        uint16_t na;
        uint8_t r25_high;  // bits of 0x25 above the low two, which do not count
    };
    const Case cases[] = {{0, 0},       {1, 0},    {512, 0xfc},  {800, 0},
                          {1013, 0x80}, {1014, 0}, {1022, 0x40}, {1023, 0}};
    for (const Case &k : cases) {
        TimerChip c;
        c.reg(0x24, uint8_t(k.na >> 2));
        c.reg(0x25, uint8_t(k.r25_high | (k.na & 3)));
        const uint32_t period = 1024u - k.na;
        ASSERT_EQ(c.log.reports.size(), 2u) << "one report per register, NA " << k.na;
        EXPECT_EQ(c.log.reports.back(), (TimerLog::Report{opna::kTimerA, period, false})) << "NA " << k.na;
        c.reg(0x27, 0x05);  // load A, flag enabled
        EXPECT_EQ(c.log.reports.back(), (TimerLog::Report{opna::kTimerA, period, true})) << "NA " << k.na;
        EXPECT_EQ(c.samples_until_flag(0x01, 1100), period)
            << "the flag rises after the reported period, NA " << k.na;
    }
}

TEST(Ym2608Timers, TimerBReportsThePeriodItCounts)
{
    for (uint16_t nb : {0, 1, 250, 255}) {
        TimerChip c;
        c.reg(0x26, uint8_t(nb));
        const uint32_t period = (256u - nb) * 16;
        ASSERT_EQ(c.log.reports.size(), 1u) << "NB " << nb;
        EXPECT_EQ(c.log.reports[0], (TimerLog::Report{opna::kTimerB, period, false})) << "NB " << nb;
        c.reg(0x27, 0x0a);
        EXPECT_EQ(c.log.reports.back(), (TimerLog::Report{opna::kTimerB, period, true})) << "NB " << nb;
        EXPECT_EQ(c.samples_until_flag(0x02, 4200), period) << "NB " << nb;
    }
}

TEST(Ym2608Timers, LoadBitsReportOnlyTheTimerTheyChange)
{
    struct Step {
        uint8_t value;  // written to 0x27
        std::vector<TimerLog::Report> want;
    };
    const TimerLog::Report a_on{opna::kTimerA, 1024, true}, a_off{opna::kTimerA, 1024, false};
    const TimerLog::Report b_on{opna::kTimerB, 4096, true}, b_off{opna::kTimerB, 4096, false};
    const Step steps[] = {
        {0x01, {a_on}},          // load A
        {0x15, {}},              // A stays loaded; flag enable and reset are no programming
        {0x03, {b_on}},          // load B beside it
        {0x00, {a_off, b_off}},  // stop both
        {0x30, {}},              // flag resets alone
        {0x02, {b_on}},
        {0x01, {a_on, b_off}},
    };
    TimerChip c;
    for (const Step &s : steps) {
        c.log.reports.clear();
        c.reg(0x27, s.value);
        EXPECT_EQ(c.log.reports, s.want) << "0x27 = " << int(s.value);
    }
}

TEST(Ym2608Timers, OtherRegistersReportNothing)
{
    TimerChip c;
    for (uint16_t address : {0x21, 0x22, 0x23, 0x28, 0x29, 0x2a, 0x124, 0x125, 0x126, 0x127, 0x10, 0x07})
        c.reg(address, 0xff);
    EXPECT_TRUE(c.log.reports.empty());
}

TEST(Ym2608Ports, DataGoesOnlyToTheBankOfTheLastAddressWrite)
{
    Chip a, b;
    sine_voice(a, 1038);
    sine_voice(b, 1038);
    // address in bank 1, then data on the bank 0 port: must not reach 0xB4 of either bank
    b.chip.write(2, 0xb4);
    b.chip.write(1, 0x00);
    int32_t oa[3], ob[3];
    bool same = true, sounding = false;
    for (int i = 0; i < 6000; i++) {
        a.chip.generate(oa);
        b.chip.generate(ob);
        same &= oa[0] == ob[0] && oa[1] == ob[1];
        sounding |= ob[0] != 0;
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(sounding);
}

// Random register traffic, including every odd address and bank, must keep the outputs in
// range, and the same traffic must always give the same output (no uninitialised state).
TEST(Ym2608Robustness, RandomWritesStayInRangeAndRepeatExactly)
{
    auto run = [](uint32_t seed, std::vector<int32_t> *trace) {
        std::mt19937 rng(seed);
        struct Rom : opna::ChipInterface {
            uint8_t external_read(opna::Access, uint32_t address) override { return uint8_t(address * 37); }
        } rom;
        opna::Ym2608 chip(rom);
        chip.set_fidelity(opna::Fidelity(seed % 3));
        chip.reset();
        int32_t out[3];
        for (int step = 0; step < 20000; step++) {
            chip.write(rng() & 3, uint8_t(rng()));
            if (rng() % 4 == 0) chip.write(rng() & 3, uint8_t(0x28));
            for (uint32_t k = rng() % 40; k > 0; k--) {
                chip.generate(out);
                ASSERT_GE(out[0], -32768);
                ASSERT_LE(out[0], 32767);
                ASSERT_GE(out[1], -32768);
                ASSERT_LE(out[1], 32767);
                ASSERT_GE(out[2], 0);
                ASSERT_LE(out[2], 32764);
                trace->push_back(out[0] ^ (out[1] << 8) ^ (out[2] << 16));
            }
        }
    };
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::vector<int32_t> first, second;
        run(seed, &first);
        run(seed, &second);
        EXPECT_EQ(first, second) << "seed " << seed;
    }
}

}  // namespace

namespace {

// The chip's two ROMs as stored in the source must equal their published formulas.
TEST(Ym2608Tables, LogSineAndExponentRomsFollowTheirFormulas)
{
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(opna::kLogSin[i], std::lround(-std::log2(std::sin((2 * i + 1) * pi / 1024.0)) * 256.0))
            << i;
        EXPECT_EQ(opna::kExp[i], std::lround(std::exp2((255 - i) / 256.0) * 1024.0) - 1024) << i;
    }
    // the full wave: quarter mirrored, negative second half
    EXPECT_EQ(opna::kSineWave[0], opna::kLogSin[0]);
    EXPECT_EQ(opna::kSineWave[0x1ff], opna::kLogSin[0]);
    EXPECT_EQ(opna::kSineWave[0x200], opna::kLogSin[0] | 0x8000);
    EXPECT_EQ(opna::kSineWave[0x100], opna::kLogSin[0xff]);
}

}  // namespace
