// The chip's saved state: a restored chip goes on sample for sample, saving again gives the
// same bytes, and a damaged or impossible state is refused with the chip left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/state_io.h"
#include "sound/ym2608/ym2608.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A rhythm ROM and ADPCM-B memory of patterned bytes: every decoder step does real work.
struct PatternMemory : opna::ChipInterface {
    uint8_t external_read(opna::Access access, uint32_t address) override
    {
        if (access == opna::Access::AdpcmA) return address < 0x2000 ? uint8_t(address * 2654435761u >> 24) : 0;
        return address < 0x10000 ? uint8_t(address * 131 + (address >> 7)) : 0;
    }
};

struct Chip {
    PatternMemory memory;
    opna::Ym2608 chip{memory};

    explicit Chip(opna::Fidelity f = opna::Fidelity::Med)
    {
        chip.set_fidelity(f);
        chip.reset();
    }
    void reg(uint16_t address, uint8_t data)
    {
        uint32_t bank = address >> 8 ? 2 : 0;
        chip.write(bank, uint8_t(address));
        chip.write(bank + 1, data);
    }
    // Output samples, all three outputs of each in a row.
    std::vector<int32_t> run(int n)
    {
        std::vector<int32_t> v;
        v.reserve(size_t(n) * 3);
        int32_t out[3];
        for (int i = 0; i < n; i++) {
            chip.generate(out);
            v.insert(v.end(), out, out + 3);
        }
        return v;
    }
    Bytes save() const
    {
        StateOut o{};
        chip.save_state(&o);
        EXPECT_FALSE(o.failed);
        Bytes b(o.data, o.data + o.size);
        state_out_free(&o);
        return b;
    }
    // 0 and every byte used, or -1.
    int load(const Bytes &b)
    {
        StateIn in = state_in(b.data(), b.size());
        if (chip.load_state(&in) != 0) return -1;
        return state_section_done(&in);
    }
};

// Two FM voices (one on channel 4, behind 0x29 bit 7) with feedback, LFO vibrato and tremolo
// and SSG-EG; SSG tone, noise and a repeating envelope; all six rhythm instruments; ADPCM-B on
// repeat; both timers loaded with flags.
void play_everything(Chip &c, uint8_t ssg_shape = 0x0e)
{
    c.reg(0x29, 0x83);
    c.reg(0x22, 0x0d);  // LFO on, rate 5
    for (uint16_t bank : {0x000, 0x100}) {
        c.reg(bank + 0xb0, 0x24);  // FB 4, algorithm 4
        c.reg(bank + 0xb4, 0xf5);  // both sides, AMS 3, PMS 5
        for (int slot = 0; slot < 4; slot++) {
            uint16_t o = uint16_t(bank + slot * 4);
            c.reg(o + 0x30, uint8_t(0x11 + slot));
            c.reg(o + 0x40, uint8_t(slot & 1 ? 0x04 : 0x20));
            c.reg(o + 0x50, 0x1c);
            c.reg(o + 0x60, 0x85);  // AM on, DR 5
            c.reg(o + 0x70, 0x03);
            c.reg(o + 0x80, 0x46);
            c.reg(o + 0x90, slot == 2 ? 0x0a : 0x00);  // SSG-EG alternate on S3
        }
        c.reg(bank + 0xa4, uint8_t(bank ? 0x22 : 0x24));
        c.reg(bank + 0xa0, uint8_t(bank ? 0x9b : 0x0e));
    }
    c.reg(0x28, 0xf0);
    c.reg(0x28, 0xf4);
    // SSG: A tone, B noise, C tone on the envelope
    c.reg(0x00, 0x1c);
    c.reg(0x01, 0x01);
    c.reg(0x04, 0x90);
    c.reg(0x06, 0x07);
    c.reg(0x07, 0x2a);  // tone A and C, noise B
    c.reg(0x08, 0x0c);
    c.reg(0x09, 0x0a);
    c.reg(0x0a, 0x10);
    c.reg(0x0b, 0x40);
    c.reg(0x0c, 0x00);
    c.reg(0x0d, ssg_shape);
    // rhythm
    c.reg(0x11, 0x3a);
    for (int i = 0; i < 6; i++) c.reg(uint16_t(0x18 + i), uint8_t(0xdc - i));
    c.reg(0x10, 0x3f);
    // ADPCM-B: 8-bit memory, units 2-5, 3/4 of the FM rate, repeating
    c.reg(0x101, 0xc2);
    c.reg(0x102, 0x02);
    c.reg(0x103, 0x00);
    c.reg(0x104, 0x05);
    c.reg(0x105, 0x00);
    c.reg(0x109, 0x00);
    c.reg(0x10a, 0xc0);
    c.reg(0x10b, 0xc0);
    c.reg(0x100, 0xb0);
    // timers
    c.reg(0x24, 0xf0);
    c.reg(0x26, 0xe0);
    c.reg(0x27, 0x0f);
}

// Register traffic after the save: a key-off, a new pitch through the latch, a rhythm key-on,
// a timer flag reset.
void later_writes(Chip &c)
{
    c.reg(0x28, 0x00);
    c.reg(0xa4, 0x1a);
    c.reg(0xa0, 0x40);
    c.reg(0x10, 0x05);
    c.reg(0x27, 0x3f);
    c.reg(0x28, 0xf0);
}

// Everything the chip shows from outside besides its output.
std::vector<uint32_t> visible(const opna::Ym2608 &chip)
{
    std::vector<uint32_t> v;
    for (uint16_t a = 0; a < 0x200; a++) v.push_back(chip.register_value(a));
    v.push_back(chip.read_status());
    v.push_back(chip.read_status_hi());
    v.push_back(chip.address());
    return v;
}

struct Scene {
    const char *name;
    opna::Fidelity fidelity;
    uint8_t prescale_select;  // 0 keeps the default; else the address 0x2E or 0x2F
    int warmup;               // samples before the save
    bool pending_latch;       // a frequency high byte waits in its latch at the save
};

const Scene kScenes[] = {
    {"medium fidelity", opna::Fidelity::Med, 0, 3001, false},
    {"maximum fidelity, prescaler /2", opna::Fidelity::Max, 0x2f, 9007, false},
    {"minimum fidelity, prescaler /3", opna::Fidelity::Min, 0x2e, 1503, false},
    {"a latched high byte and a write since the last FM sample", opna::Fidelity::Med, 0, 2000, true},
};

void set_scene(Chip &c, const Scene &s)
{
    if (s.prescale_select) c.chip.write(0, s.prescale_select);
    play_everything(c);
    c.run(s.warmup);
    if (s.pending_latch) c.reg(0x1a5, 0x2c);
}

TEST(Ym2608State, RestoredChipGoesOnSampleForSample)
{
    for (const Scene &s : kScenes) {
        Chip a(s.fidelity);
        set_scene(a, s);
        const Bytes state = a.save();
        // long enough to pass a periodic refresh (4096 FM samples) at every fidelity
        const int n = 30000 * (s.fidelity == opna::Fidelity::Max ? 3 : 1);
        std::vector<int32_t> expected = a.run(n);
        for (int k = 0; k < 3; k++) {
            // every output moves, so equal runs mean something
            int32_t lo = expected[size_t(k)], hi = lo;
            for (size_t i = size_t(k); i < expected.size(); i += 3) {
                lo = std::min(lo, expected[i]);
                hi = std::max(hi, expected[i]);
            }
            EXPECT_GT(hi - lo, 1000) << s.name << ", output " << k;
        }
        later_writes(a);
        if (s.pending_latch) a.reg(0x1a1, 0x77);
        std::vector<int32_t> expected_later = a.run(n / 2);

        Chip b(s.fidelity);
        ASSERT_EQ(b.load(state), 0) << s.name;
        EXPECT_EQ(b.save(), state) << s.name << ": saving again changed the bytes";
        EXPECT_EQ(b.run(n), expected) << s.name;
        later_writes(b);
        if (s.pending_latch) b.reg(0x1a1, 0x77);
        EXPECT_EQ(b.run(n / 2), expected_later) << s.name;
        EXPECT_EQ(visible(b.chip), visible(a.chip)) << s.name;
        EXPECT_EQ(b.save(), a.save()) << s.name;
    }
}

TEST(Ym2608State, SavedRightAfterResetAndAfterSilenceRestoresToo)
{
    // the power-on state, and a chip whose voices have all been released and gone quiet
    Chip fresh;
    Chip quiet;
    play_everything(quiet);
    quiet.run(2000);
    for (uint16_t r = 0x80; r < 0x90; r++) {
        quiet.reg(r, 0xff);  // fastest release
        quiet.reg(uint16_t(0x100 + r), 0xff);
    }
    quiet.reg(0x28, 0x00);
    quiet.reg(0x28, 0x04);
    quiet.reg(0x10, 0xbf);
    quiet.run(60000);
    for (Chip *a : {&fresh, &quiet}) {
        const Bytes state = a->save();
        Chip b;
        play_everything(b);  // anything the load must overwrite
        ASSERT_EQ(b.load(state), 0);
        EXPECT_EQ(b.save(), state);
        play_everything(*a);
        play_everything(b);
        EXPECT_EQ(b.run(20000), a->run(20000));
    }
}

TEST(Ym2608State, WritesASeedForTheFuzzTarget)
{
    Chip a;
    set_scene(a, kScenes[0]);
    const Bytes state = a.save();
    const std::filesystem::path dir = std::filesystem::path(VEXLAN_TEST_OUTPUT_DIR) / "chip_state";
    std::filesystem::create_directories(dir);
    FILE *f = std::fopen((dir / "seed-med").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(state.data(), 1, state.size(), f), state.size());
    EXPECT_EQ(std::fclose(f), 0);
}

// Byte offsets of the saved fields, in the order they are written.
namespace at {
constexpr size_t kFidelity = 0, kPrescale = 1, kSlot = 2, kAddress = 3, kFlagControl = 6, kStatus = 7;
constexpr size_t kTimerA = 8, kTimerB = 12, kSsgPrev = 16, kFmOut = 20;
constexpr size_t kFm = 28, kFmRegs = kFm;
constexpr size_t kEnvCounter = kFmRegs + 0x200, kLfoCounter = kEnvCounter + 4, kRefreshCount = kLfoCounter + 4;
constexpr size_t kModified = kRefreshCount + 4, kActive = kModified + 1, kChannels = kActive + 1;
constexpr size_t kChannelSize = 6 + 4 * 10;
// channel c: feedback[2], feedback_in, then per operator env_state, key_state, keyon_live,
// ssg_inverted, env_att, phase
constexpr size_t feedback(int c) { return kChannels + size_t(c) * kChannelSize; }
constexpr size_t op(int c, int s) { return feedback(c) + 6 + size_t(s) * 10; }
constexpr size_t kEnvState = 0, kKeyState = 1, kKeyonLive = 2, kSsgInverted = 3, kEnvAtt = 4;
constexpr size_t kSsg = kChannels + 6 * kChannelSize, kSsgRegs = kSsg;
constexpr size_t kToneCount = kSsgRegs + 16, kToneHigh = kToneCount + 12, kNoiseCount = kToneHigh + 12;
constexpr size_t kLfsr = kNoiseCount + 4, kEnvCount = kLfsr + 4, kEnvStep = kEnvCount + 4;
constexpr size_t kRhythm = kEnvStep + 4, kRhythmRegs = kRhythm;
// voice i: address, playing, nibble, byte, step_index, accumulator
constexpr size_t voice(int i) { return kRhythmRegs + 16 + size_t(i) * 12; }
constexpr size_t kVoicePlaying = 4, kVoiceNibble = 5, kVoiceStep = 7, kVoiceAcc = 8;
constexpr size_t kAdpcmB = voice(6), kAdpcmBRegs = kAdpcmB;
constexpr size_t kBPlaying = kAdpcmB + 16, kBNibble = kBPlaying + 1, kBAddress = kBPlaying + 3;
constexpr size_t kBPosition = kBAddress + 4, kBAcc = kBPosition + 4, kBPrevious = kBAcc + 4, kBStep = kBPrevious + 4;
constexpr size_t kEnd = kBStep + 4;
}  // namespace at

void put(Bytes &b, size_t offset, size_t width, uint32_t value)
{
    for (size_t i = 0; i < width; i++) b[offset + i] = uint8_t(value >> (8 * i));
}

uint32_t get(const Bytes &b, size_t offset, size_t width)
{
    uint32_t v = 0;
    for (size_t i = 0; i < width; i++) v |= uint32_t(b[offset + i]) << (8 * i);
    return v;
}

// The chip whose state is damaged: medium fidelity, both FM voices and all rhythm playing,
// the SSG envelope held, no write since the last FM sample.
Bytes damage_source(Chip &a)
{
    play_everything(a, 0x0d);  // an envelope shape that holds
    a.reg(0x0b, 0x04);          // and has run its cycle by the save
    a.run(1207);
    return a.save();
}

TEST(Ym2608State, TheOffsetsTheDamageTableUsesAreWhereTheFieldsAre)
{
    Chip a;
    const Bytes state = damage_source(a);
    ASSERT_EQ(state.size(), at::kEnd);
    EXPECT_EQ(get(state, at::kAddress, 2), a.chip.address());
    for (uint16_t r = 0x20; r < 0x100; r++) {
        if (r == 0x29) continue;
        EXPECT_EQ(state[at::kFmRegs + r], a.chip.register_value(r)) << r;
    }
    for (uint16_t r = 0; r < 16; r++) {
        EXPECT_EQ(state[at::kSsgRegs + r], a.chip.register_value(r)) << r;
        EXPECT_EQ(state[at::kRhythmRegs + r], a.chip.register_value(uint16_t(0x10 + r))) << r;
        EXPECT_EQ(state[at::kAdpcmBRegs + r], a.chip.register_value(uint16_t(0x100 + r))) << r;
    }
    // the keyed channels and their fields as the scene left them
    for (int c : {0, 3})
        for (int s = 0; s < 4; s++) {
            EXPECT_EQ(state[at::op(c, s) + at::kKeyState], 1);
            EXPECT_EQ(state[at::op(c, s) + at::kKeyonLive], 1);
        }
    EXPECT_EQ(state[at::kModified], 0);
    EXPECT_EQ(state[at::kActive], 0x09);
    EXPECT_EQ(state[at::voice(1) + at::kVoicePlaying], 1);
    EXPECT_EQ(state[at::kBPlaying], 1);
    EXPECT_EQ(get(state, at::kBStep, 4) >= 127, true);
    EXPECT_EQ(get(state, at::kEnvStep, 4), 32u);  // the holding shape has run its cycle
}

struct Patch {
    size_t offset;
    size_t width;
    uint32_t value;
};

struct Damage {
    const char *name;
    Patch patch[2];  // width 0: unused
};

// Each a value the chip can never hold, or one its lookups, shifts and loops cannot take.
const Damage kDamage[] = {
    {"state from another fidelity", {{at::kFidelity, 1, uint8_t(opna::Fidelity::Max)}}},
    {"prescaler 4", {{at::kPrescale, 1, 4}}},
    {"schedule slot past the last (12 at medium fidelity)", {{at::kSlot, 1, 12}}},
    {"address latch past bank 1", {{at::kAddress, 2, 0x200}}},
    {"flag control with the reset bit", {{at::kFlagControl, 1, 0x80}}},
    {"status bit 4", {{at::kStatus, 1, 0x10}}},
    {"timer A count at 1024", {{at::kTimerA, 4, 1024}}},
    {"timer B count at 4096", {{at::kTimerB, 4, 4096}}},
    {"SSG sum negative", {{at::kSsgPrev, 4, 0xffffffffu}}},
    {"SSG sum above three loudest channels", {{at::kSsgPrev, 4, 3 * 16382 + 1}}},
    {"held FM output past 16 bits", {{at::kFmOut + 4, 4, 32768}}},
    {"SSG register copy in the FM registers", {{at::kFmRegs + 0x07, 1, 0x3f}}},
    {"0x29 copy in the FM registers", {{at::kFmRegs + 0x29, 1, 0x80}}},
    {"ADPCM-B register copy in the FM registers", {{at::kFmRegs + 0x10b, 1, 1}}},
    {"frequency high byte of 7 bits", {{at::kFmRegs + 0xa5, 1, 0x40}}},
    {"register 0xA3", {{at::kFmRegs + 0xa3, 1, 1}}},
    {"latch without its pending bit", {{at::kFmRegs + 0x1b9, 1, 0x22}}},
    {"register 0xBC", {{at::kFmRegs + 0xbc, 1, 0x80}}},
    {"envelope counter low bits 3", {{at::kEnvCounter, 4, 0x1233}}},
    {"LFO sub-count past the longest period", {{at::kLfoCounter, 4, 0x0500 + 110}}},
    {"refresh count past its period", {{at::kRefreshCount, 4, 4097}}},
    {"modified flag 2", {{at::kModified, 1, 2}}},
    {"seventh channel active", {{at::kActive, 1, 0x49}}},
    {"sounding channel not active", {{at::kActive, 1, 0x08}}},
    {"feedback past the loudest output", {{at::feedback(0), 2, 8169}}},
    {"feedback input below the quietest", {{at::feedback(3) + 4, 2, uint16_t(-8169)}}},
    {"envelope state 4", {{at::op(0, 1) + at::kEnvState, 1, 4}}},
    {"released while keyed", {{at::op(0, 2) + at::kEnvState, 1, 3}}},
    {"attacking while not keyed", {{at::op(1, 0) + at::kEnvState, 1, 0}}},
    {"key state 2", {{at::op(3, 0) + at::kKeyState, 1, 2}}},
    {"key-on unsampled without a write", {{at::op(3, 3) + at::kKeyonLive, 1, 0}}},
    {"SSG-EG inversion 2", {{at::op(0, 2) + at::kSsgInverted, 1, 2}}},
    {"envelope attenuation past 10 bits", {{at::op(0, 3) + at::kEnvAtt, 2, 0x400}}},
    {"tone count at a 13-bit period", {{at::kToneCount + 8, 4, 4095}}},
    {"tone output 2", {{at::kToneHigh + 4, 4, 2}}},
    {"noise count at the longest period", {{at::kNoiseCount, 4, 62}}},
    {"noise generator stuck at 0", {{at::kLfsr, 4, 0}}},
    {"noise generator of 18 bits", {{at::kLfsr, 4, 0x20001}}},
    {"envelope count at a 17-bit period", {{at::kEnvCount, 4, 0xffff}}},
    {"envelope step past a holding shape's end", {{at::kEnvStep, 4, 33}}},
    {"rhythm step index 49", {{at::voice(2) + at::kVoiceStep, 1, 49}}},
    {"rhythm step index negative", {{at::voice(0) + at::kVoiceStep, 1, 0xff}}},
    {"rhythm accumulator of 13 bits", {{at::voice(4) + at::kVoiceAcc, 4, 0x1000}}},
    {"rhythm accumulator negative", {{at::voice(5) + at::kVoiceAcc, 4, 0xffffffffu}}},
    {"rhythm address past its instrument", {{at::voice(1), 4, 0x0441}}},
    {"rhythm address before its instrument", {{at::voice(3), 4, 0x1b7f}}},
    {"rhythm second nibble before any byte", {{at::voice(2), 4, 0x0440}, {at::voice(2) + at::kVoiceNibble, 1, 1}}},
    {"rhythm playing 2", {{at::voice(0) + at::kVoicePlaying, 1, 2}}},
    {"stopped rhythm voice elsewhere in the ROM", {{at::voice(4) + at::kVoicePlaying, 1, 0}, {at::voice(4), 4, 0x10}}},
    {"ADPCM-B playing 2", {{at::kBPlaying, 1, 2}}},
    {"ADPCM-B nibble 2", {{at::kBNibble, 1, 2}}},
    {"ADPCM-B address past its memory", {{at::kBAddress, 4, 0x200001}}},
    {"ADPCM-B position of a whole sample", {{at::kBPosition, 4, 0x10000}}},
    {"ADPCM-B accumulator past 16 bits", {{at::kBAcc, 4, 32768}}},
    {"ADPCM-B previous sample past 16 bits", {{at::kBPrevious, 4, uint32_t(-32769)}}},
    {"ADPCM-B step below its least", {{at::kBStep, 4, 126}}},
    {"ADPCM-B step above its greatest", {{at::kBStep, 4, 24577}}},
};

// Values the chip can reach, so they must load.
const Damage kReachable[] = {
    {"continuing envelope shape far into its cycles", {{at::kSsgRegs + 0x0d, 1, 0x0e}, {at::kEnvStep, 4, 100000}}},
    {"timer A count at 1023", {{at::kTimerA, 4, 1023}}},
    {"LFO sub-count at the longest period", {{at::kLfoCounter, 4, 0x0500 + 109}}},
    {"refresh count at its period", {{at::kRefreshCount, 4, 4096}}},
    {"ADPCM-B address one past its memory", {{at::kBAddress, 4, 0x200000}}},
    {"rhythm address one past its instrument", {{at::voice(1), 4, 0x0440}}},
};

Bytes patched(Bytes b, const Damage &d)
{
    for (const Patch &p : d.patch)
        if (p.width) put(b, p.offset, p.width, p.value);
    return b;
}

TEST(Ym2608State, DamagedFieldsAreRefusedAndLeaveTheChipAsItWas)
{
    Chip a;
    const Bytes state = damage_source(a);
    ASSERT_EQ(state.size(), at::kEnd);
    for (const Damage &d : kDamage) {
        // a chip in another state than the one saved, and its twin never asked to load
        Chip target, twin;
        play_everything(target);
        play_everything(twin);
        target.run(777);
        twin.run(777);
        const Bytes before = target.save();
        EXPECT_EQ(target.load(patched(state, d)), -1) << d.name;
        EXPECT_EQ(target.save(), before) << d.name;
        EXPECT_EQ(target.run(6000), twin.run(6000)) << d.name;
    }
    for (const Damage &d : kReachable) {
        Chip target;
        EXPECT_EQ(target.load(patched(state, d)), 0) << d.name;
        target.run(6000);
    }
}

// The timers as the chip reports them.
struct TimerLog : opna::ChipInterface {
    struct Report {
        int timer;
        uint32_t period;
        bool enabled;
        bool operator==(const Report &) const = default;
    };
    std::vector<Report> reports;
    void timer_changed(int timer, uint32_t period, bool enabled) override
    {
        reports.push_back({timer, period, enabled});
    }
};

TEST(Ym2608State, ALoadReportsTheTimersItsStateProgrammedAndARefusalNothing)
{
    Chip a;
    play_everything(a);  // A: NA 0x3c0 (period 64), B: NB 0xe0 (period 512), both loaded
    a.reg(0x27, 0x05);   // timer B stops
    const Bytes state = a.save();
    TimerLog log;
    opna::Ym2608 b(log);
    b.set_fidelity(opna::Fidelity::Med);
    Bytes damaged = state;
    damaged[at::kPrescale] = 5;
    StateIn bad = state_in(damaged.data(), damaged.size());
    EXPECT_EQ(b.load_state(&bad), -1);
    EXPECT_TRUE(log.reports.empty());
    StateIn in = state_in(state.data(), state.size());
    ASSERT_EQ(b.load_state(&in), 0);
    const std::vector<TimerLog::Report> expected = {{opna::kTimerA, 64, true}, {opna::kTimerB, 512, false}};
    EXPECT_EQ(log.reports, expected);
}

TEST(Ym2608State, TruncatedStatesAreRefused)
{
    Chip a;
    const Bytes state = damage_source(a);
    Chip target, twin;
    play_everything(target);
    play_everything(twin);
    const Bytes before = target.save();
    for (size_t n = 0; n < state.size(); n++) {
        Bytes cut(state.begin(), state.begin() + ptrdiff_t(n));
        StateIn in = state_in(cut.data(), cut.size());
        ASSERT_EQ(target.chip.load_state(&in), -1) << n << " bytes";
    }
    EXPECT_EQ(target.save(), before);
    EXPECT_EQ(target.run(6000), twin.run(6000));
}

}  // namespace
