// The FM driver machine: loading FPLAY.COM and SONG.DAT, the host calls into the driver, the
// timer period, the chip-port shadow, and drivers that misbehave.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound/ym2608/ym2608.h"
#include "sound_test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Addresses the test drivers in tests/asm use.
constexpr uint16_t kLastAx = 0x0300;
constexpr uint16_t kCommands = 0x0302;
constexpr uint16_t kTicks = 0x0304;
constexpr int32_t kMiniPeriod = 178;  // Timer A 800 as fplay_mini programs it

Bytes asm_program(const char *name)
{
    std::string path = std::string(VEXLAN_TEST_ASM_DIR) + "/" + name + ".bin";
    Bytes out;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        int ch;
        while ((ch = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(ch));
        std::fclose(f);
    }
    return out;
}

void write_file(const std::string &path, const Bytes &data)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!data.empty()) {
        ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    }
    std::fclose(f);
}

Bytes pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + seed);
    return b;
}

uint16_t word_at(const SoundPath *sp, uint16_t a)
{
    const uint8_t *m = sp->machine.cpu.memory;
    return static_cast<uint16_t>(m[a] | m[static_cast<uint16_t>(a + 1)] << 8);
}

class FplayMachineTest : public testing::Test {
protected:
    void SetUp() override
    {
        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::string(VEXLAN_TEST_OUTPUT_DIR) + "/fplay/" + info->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Writes the two driver files; a null pointer leaves that file out.
    void files(const Bytes *com, const Bytes *song)
    {
        if (com) write_file(dir_ + "/FPLAY.COM", *com);
        if (song) write_file(dir_ + "/SONG.DAT", *song);
    }

    // fplay_load with its standard error.
    int load(std::string *log)
    {
        testing::internal::CaptureStderr();
        int res = sound_test::load_driver(sp, dir_);
        *log = testing::internal::GetCapturedStderr();
        return res;
    }

    void load_program(const char *name, std::string *log, int expect)
    {
        Bytes com = asm_program(name);
        ASSERT_FALSE(com.empty()) << "test program " << name << " not assembled";
        Bytes song = pattern(256, 1);
        files(&com, &song);
        ASSERT_EQ(load(log), expect) << *log;
    }

    std::string dir_;
    sound_test::OwnPath sp;  // each test's own
};

bool contains(const std::string &hay, const std::string &needle)
{
    return hay.find(needle) != std::string::npos;
}

// ---- loading -----------------------------------------------------------------------------------

TEST_F(FplayMachineTest, ReadyDriverLoadsAndReportsItsTracks)
{
    std::string log;
    load_program("fplay_mini", &log, 0);
    EXPECT_TRUE(contains(log, "fplay: 3 tracks, writes=2 unknown=00@0000 ready=1\n")) << log;
    FplayMachine *m = &sp->machine;
    EXPECT_EQ(m->ready, 1);
    EXPECT_EQ(m->busy, 0);
    EXPECT_EQ(opna_register(sp, 0x24), 0xC8);
    EXPECT_EQ(m->tick_countdown, kMiniPeriod);
    EXPECT_EQ(m->cpu.memory[0], 0xF4);
    EXPECT_EQ(m->cpu.reg[kFpSP], 0xFFFE);  // start-up's RET took the 0 pushed at 0xFFFC
    EXPECT_EQ(m->cpu.ip, 0);
    EXPECT_EQ(m->cpu.flags, 0x0202);
    EXPECT_EQ(m->cpu.memory[0x4000], 1);  // SONG.DAT
}

TEST_F(FplayMachineTest, StartupReturnsToZeroBeforeTheHltRuns)
{
    std::string log;
    load_program("fplay_mini", &log, 0);
    FplayCpu *c = &sp->machine.cpu;
    c->ip = kFplayStartupEntry;
    c->reg[kFpSP] = 0xFFFC;
    EXPECT_EQ(fplay_run(sp, kFplayStartupLimit), 0);
    EXPECT_EQ(c->ip, 0);
}

TEST_F(FplayMachineTest, MissingOrUnusableFilesGiveTheMissingMessage)
{
    const Bytes mini = asm_program("fplay_mini");
    ASSERT_FALSE(mini.empty());
    const Bytes song = pattern(100, 3);
    const Bytes empty;
    Bytes huge = mini;
    huge.resize(2 * 1024 * 1024, 0x90);

    struct Case {
        const char *what;
        const Bytes *com;
        const Bytes *song;
        const char *word;  // a file that is not there is missing; one that is there is unusable
    };
    const Case cases[] = {
        {"no SONG.DAT", &mini, nullptr, "missing"},
        {"no FPLAY.COM", nullptr, &song, "missing"},
        {"0-byte FPLAY.COM", &empty, &song, "could not be used"},
        {"0-byte SONG.DAT", &mini, &empty, "could not be used"},
        {"2 MiB FPLAY.COM", &huge, &song, "could not be used"},
    };
    for (const Case &k : cases) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fplay_unload(sp);
        files(k.com, k.song);
        std::string log;
        EXPECT_EQ(load(&log), -1) << k.what;
        EXPECT_EQ(log, std::string("fplay: FPLAY.COM or SONG.DAT ") + k.word + " in " + dir_ + "\n")
            << k.what;
        EXPECT_EQ(sp->machine.ready, 0) << k.what;
    }

    std::string log;
    testing::internal::CaptureStderr();
    EXPECT_EQ(fplay_load(sp, nullptr), -1);
    EXPECT_EQ(sound_test::load_driver(sp, nullptr), -1);
    EXPECT_EQ(sound_test::load_driver(sp, ""), -1);
    EXPECT_EQ(sound_test::load_driver(sp, dir_ + "/nowhere"), -1);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "fplay: FPLAY.COM or SONG.DAT missing in " + dir_ + "/nowhere\n");
}

TEST_F(FplayMachineTest, OneMebibyteIsStillAFile)
{
    Bytes com = asm_program("fplay_mini");
    ASSERT_FALSE(com.empty());
    com.resize(1024 * 1024, 0);
    Bytes song = pattern(16, 0);
    files(&com, &song);
    std::string log;
    EXPECT_EQ(load(&log), 0) << log;
}

TEST_F(FplayMachineTest, LargeFilesAreCutToTheirRegions)
{
    Bytes com = asm_program("fplay_mini");
    ASSERT_FALSE(com.empty());
    const size_t code = com.size();
    com.resize(65536);
    for (size_t i = code; i < com.size(); ++i)
        com[i] = static_cast<uint8_t>(0x11 + i * 3);  // past the code, up to the last byte
    Bytes small_song = {0x42};
    files(&com, &small_song);
    std::string log;
    ASSERT_EQ(load(&log), 0) << log;
    const uint8_t *mem = sp->machine.cpu.memory;
    EXPECT_EQ(mem[0xFFFF], com[0xFEFF]);  // 65,280 bytes kept
    EXPECT_EQ(mem[0x4001], com[0x3F01]);  // the driver shows past the one-byte song
    EXPECT_EQ(mem[0x4000], 0x42);
    EXPECT_EQ(mem[0], 0xF4);  // the cut bytes did not wrap to the start of memory
    for (int a = 1; a < 0x100; ++a) ASSERT_EQ(mem[a], 0) << a;

    Bytes song = pattern(60000, 5);
    files(&com, &song);
    fplay_unload(sp);
    ASSERT_EQ(load(&log), 0) << log;
    for (int i = 0; i < 49152 - 16; ++i)  // the top 16 bytes held the start-up's stack
        ASSERT_EQ(mem[0x4000 + i], song[i]) << i;
    EXPECT_EQ(mem[0xFFFE], song[49150]);
    EXPECT_EQ(mem[0xFFFF], song[49151]);
    EXPECT_EQ(mem[0], 0xF4);
    for (int a = 1; a < 0x100; ++a) ASSERT_EQ(mem[a], 0) << a;
}

// SONG.DAT comes from the caller (the asset set's copy): the file in the folder is not read
// again, and bytes the caller does not have count as a missing file.
TEST_F(FplayMachineTest, SongBytesComeFromTheCaller)
{
    Bytes com = asm_program("fplay_mini");
    ASSERT_FALSE(com.empty());
    Bytes on_disk = pattern(256, 9);
    files(&com, &on_disk);
    const Bytes given = pattern(300, 4);
    struct Case {
        const char *what;
        const uint8_t *song;
        size_t size;
        int result;
    } cases[] = {
        {"bytes handed in", given.data(), given.size(), 0},
        {"no bytes", nullptr, 0, -1},
        {"an empty song", given.data(), 0, -1},
        {"a song over the limit", given.data(), size_t{kFplayMaxFile} + 1, -1},
    };
    for (const Case &c : cases) {
        fplay_unload(sp);
        SoundFiles f = {dir_.c_str(), c.song, c.size, nullptr, nullptr, nullptr, 0, nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(fplay_load(sp, &f), c.result) << c.what;
        std::string log = testing::internal::GetCapturedStderr();
        if (c.result == 0) {
            EXPECT_EQ(sp->machine.cpu.memory[kFplaySongAddr], given[0]) << c.what;
            EXPECT_EQ(sp->machine.cpu.memory[kFplaySongAddr + 299], given[299]) << c.what;
        } else {
            EXPECT_EQ(log, "fplay: FPLAY.COM or SONG.DAT could not be used in " + dir_ + "\n") << c.what;
            EXPECT_EQ(sp->machine.unusable_files, kFplaySongUnusable) << c.what;
        }
    }
}

// A folder or a FIFO named FPLAY.COM counts as missing, and the FIFO does not hold up the load.
TEST_F(FplayMachineTest, DriverThatIsNoFileCountsAsMissing)
{
    const Bytes song = pattern(16, 0);
    for (int kind = 0; kind < 2; ++kind) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string com = dir_ + "/FPLAY.COM";
        if (kind == 0)
            fs::create_directories(com);
        else
            ASSERT_EQ(mkfifo(com.c_str(), 0600), 0);
        fplay_unload(sp);
        SoundFiles f = {dir_.c_str(), song.data(), song.size(), nullptr, nullptr, nullptr, 0, nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(fplay_load(sp, &f), -1) << kind;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "fplay: FPLAY.COM or SONG.DAT could not be used in " + dir_ + "\n");
        EXPECT_EQ(sp->machine.unusable_files, kFplayComUnusable) << kind;
    }
}

TEST_F(FplayMachineTest, NoTracksMeansNotReadyWithoutFault)
{
    std::string log;
    load_program("fplay_no_tracks", &log, -1);
    EXPECT_TRUE(contains(log, "fplay: 0 tracks, writes=0 unknown=00@0000 ready=0\n")) << log;
    EXPECT_EQ(sp->machine.ready, 0);
}

TEST_F(FplayMachineTest, UnsupportedInterruptInStartupMeansNotReady)
{
    std::string log;
    load_program("fplay_int_startup", &log, -1);
    EXPECT_TRUE(contains(log, "fplay: INT 10 at 0BD2\n")) << log;
    EXPECT_TRUE(contains(log, "fplay: 1 tracks, writes=0 unknown=CD@0BD2 ready=0\n")) << log;
    EXPECT_EQ(word_at(sp, 0x0400), 1);  // INT 21h failed with AX = 1 and the start-up went on
}

TEST_F(FplayMachineTest, StartupThatNeverReturnsStopsAtTheStepLimitAndIsNotReady)
{
    auto t0 = std::chrono::steady_clock::now();
    std::string log;
    Bytes com = asm_program("fplay_stuck_startup");
    ASSERT_FALSE(com.empty());
    Bytes song = pattern(64, 0);
    files(&com, &song);
    // The start-up wrote its two tracks before it began to loop, yet it never finished.
    EXPECT_EQ(load(&log), -1);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_TRUE(contains(log, "fplay: step limit at ip 0BD")) << log;
    // 4,000,000 instructions: three per round after the first, which was the XOR.
    EXPECT_EQ(word_at(sp, 0x0400), static_cast<uint16_t>((kFplayStartupLimit - 1) / 3));
    EXPECT_EQ(sp->machine.steps, kFplayStartupLimit);
    EXPECT_TRUE(contains(log, "fplay: 2 tracks, writes=0 unknown=00@0000 ready=0\n")) << log;
    EXPECT_EQ(sp->machine.ready, 0);
    EXPECT_EQ(sp->machine.unusable_files, 0u);  // both files were there and read
    EXPECT_LT(seconds, 60.0);

    // Not ready: commands are dropped and the callback gets silence.
    std::vector<int16_t> frames(2 * 1024, 0x2222);
    const uint64_t steps = sp->machine.steps;
    fplay_command(sp, 0, 1);
    fplay_render(sp, frames.data(), 1024);
    EXPECT_EQ(sp->machine.steps, steps);
    EXPECT_EQ(frames[0], 0);
    EXPECT_EQ(sp->machine.busy, 0);
}

// ---- timer period ---------------------------------------------------------------------------------

// The driver programs Timer A through the ports; the chip reports the period and the machine's
// ticks follow it, loaded or not (fplay_mini never loads it).
TEST_F(FplayMachineTest, TickPeriodFollowsTimerAAsTheChipReportsItNeverBelowEight)
{
    struct Case {
        uint8_t r24, r25;
        int32_t frames;
    };
    // clang-format off
    const Case cases[] = {
        {0xFF, 0x03, 8},    // NA 1023
        {0xFD, 0x02, 8},    // NA 1014, 7.95 frames
        {0xFD, 0x01, 8},    // NA 1013, 8.75 frames
        {0x00, 0x00, 814},  // NA 0
        {0xC8, 0x00, 178},  // NA 800
        {0x80, 0x00, 407},  // NA 512
        {0x00, 0xFC, 814},  // only the low two bits of 0x25 count
        {0x00, 0x01, 813},  // NA 1: 813.4 frames
        {0xF8, 0x00, 25},   // NA 992: 25.4 frames
        {0xFC, 0x00, 12},   // NA 1008: 12.7 frames
    };
    // clang-format on
    std::string log;
    load_program("fplay_mini", &log, 0);
    FplayMachine *m = &sp->machine;
    for (const Case &k : cases) {
        const int na = k.r24 * 4 + (k.r25 & 3);
        for (uint8_t load : {0x00, 0x15}) {
            fplay_port_out(sp, 0x188, 0x27);
            fplay_port_out(sp, 0x18A, load);
            fplay_port_out(sp, 0x188, 0x24);
            fplay_port_out(sp, 0x18A, k.r24);
            fplay_port_out(sp, 0x188, 0x25);
            fplay_port_out(sp, 0x18A, k.r25);
            EXPECT_EQ(sp->bridge.timer_period[opna::kTimerA], uint32_t(1024 - na)) << "NA " << na;
            EXPECT_EQ(sp->bridge.timer_enabled[opna::kTimerA], load ? 1 : 0) << "NA " << na;
            EXPECT_EQ(fplay_timer_period(uint32_t(1024 - na)), k.frames) << "NA " << na;
            EXPECT_EQ(fplay_tick_period(sp), k.frames) << "NA " << na;
            ASSERT_EQ(fplay_tick(sp), kFplayReturned);
            EXPECT_EQ(m->tick_countdown, k.frames) << "NA " << na << (load ? ", loaded" : ", not loaded");
        }
    }
    // Timer B and bank 1's 0x24-0x27 leave the ticks alone.
    fplay_port_out(sp, 0x188, 0x26);
    fplay_port_out(sp, 0x18A, 0x00);
    fplay_port_out(sp, 0x18C, 0x24);
    fplay_port_out(sp, 0x18E, 0x00);
    fplay_port_out(sp, 0x18C, 0x25);
    fplay_port_out(sp, 0x18E, 0x00);
    ASSERT_EQ(fplay_tick(sp), kFplayReturned);
    EXPECT_EQ(m->tick_countdown, 12);
    EXPECT_EQ(sp->bridge.timer_period[opna::kTimerB], 256u * 16);
}

TEST(FplayTimerPeriod, OutOfRangePeriodsStayInRange)
{
    EXPECT_EQ(fplay_timer_period(0), 8);
    EXPECT_EQ(fplay_timer_period(4096), 3256);  // Timer B's longest: 4096 x 144 / 7,987,200 s
    EXPECT_EQ(fplay_timer_period(UINT32_MAX), INT32_MAX);
}

// ---- commands, ticks, ports --------------------------------------------------------------------------

TEST_F(FplayMachineTest, CommandSetsAxAndReturnsWithTheStackBalanced)
{
    std::string log;
    load_program("fplay_mini", &log, 0);
    FplayMachine *m = &sp->machine;
    uint16_t stack = m->cpu.reg[kFpSP];
    fplay_command(sp, 1, 0x1FF);
    EXPECT_EQ(word_at(sp, kLastAx), 0x01FF);
    EXPECT_EQ(word_at(sp, kCommands), 1);
    EXPECT_EQ(m->cpu.reg[kFpSP], stack);
    EXPECT_EQ(m->cpu.ip, 0);
    EXPECT_EQ(m->busy, 0);
    fplay_command(sp, 3, 0);
    EXPECT_EQ(word_at(sp, kLastAx), 0x0300);
    EXPECT_EQ(word_at(sp, kCommands), 2);
}

TEST_F(FplayMachineTest, CommandsAreDroppedWhenNotReadyOrBusy)
{
    // Never loaded.
    fplay_command(sp, 0, 1);
    EXPECT_EQ(sp->machine.cpu.ip, 0);
    EXPECT_EQ(sp->machine.cpu.reg[kFpAX], 0);

    std::string log;
    load_program("fplay_mini", &log, 0);
    FplayMachine *m = &sp->machine;
    m->busy = 1;
    fplay_command(sp, 0, 1);
    EXPECT_EQ(word_at(sp, kCommands), 0);
    // A timer tick that falls due while busy waits as well.
    m->tick_countdown = 0;
    std::vector<int16_t> frames(2 * 4);
    fplay_render(sp, frames.data(), 4);
    EXPECT_EQ(word_at(sp, kTicks), 0);
    EXPECT_EQ(m->tick_countdown, 0);
    m->busy = 0;
    fplay_render(sp, frames.data(), 1);
    EXPECT_EQ(word_at(sp, kTicks), 1);
    EXPECT_EQ(m->tick_countdown, kMiniPeriod - 1);
    fplay_command(sp, 0, 1);
    EXPECT_EQ(word_at(sp, kCommands), 1);
}

TEST_F(FplayMachineTest, RenderGivesSilenceWhenNotReady)
{
    std::vector<int16_t> frames(2 * 300, 0x5555);
    fplay_render(sp, frames.data(), 300);
    for (int16_t s : frames) ASSERT_EQ(s, 0);
    fplay_render(sp, nullptr, 300);  // nothing to fill
    frames.assign(4, 0x1234);
    fplay_render(sp, frames.data(), 0);
    fplay_render(sp, frames.data(), -5);
    EXPECT_EQ(frames[0], 0x1234);
}

TEST_F(FplayMachineTest, TimerRoutineRunsEveryPeriodAndFollowsReprogramming)
{
    std::string log;
    load_program("fplay_mini", &log, 0);
    FplayMachine *m = &sp->machine;
    const uint32_t writes = m->port_writes;
    std::vector<int16_t> frames(2 * 4096);
    // Ticks fall on frames 178, 356, ... of a render that starts with the countdown at 178.
    const int n = kMiniPeriod * 5 + 1;
    fplay_render(sp, frames.data(), n);
    EXPECT_EQ(word_at(sp, kTicks), 5);
    EXPECT_EQ(m->port_writes, writes + 5);  // one register per tick
    EXPECT_EQ(m->tick_countdown, kMiniPeriod - 1);
    uint16_t stack = m->cpu.reg[kFpSP];

    // Function 4 sets Timer A to 0xFF * 4 = 1020, a period of 8 frames from the next tick on.
    fplay_command(sp, 4, 0xFF);
    EXPECT_EQ(opna_register(sp, 0x24), 0xFF);
    fplay_render(sp, frames.data(), kMiniPeriod - 1);  // up to the tick that was already due
    EXPECT_EQ(word_at(sp, kTicks), 5);
    fplay_render(sp, frames.data(), 1 + 8 * 10);
    EXPECT_EQ(word_at(sp, kTicks), 5 + 1 + 10);
    EXPECT_EQ(m->cpu.reg[kFpSP], stack);
}

TEST_F(FplayMachineTest, TickRunsTheTimerRoutineOnceWithoutFrames)
{
    std::string log;
    EXPECT_EQ(fplay_tick(sp), -1) << "nothing loaded";
    load_program("fplay_mini", &log, 0);
    FplayMachine *m = &sp->machine;
    const uint32_t writes = m->port_writes;
    uint16_t stack = m->cpu.reg[kFpSP];
    for (int i = 0; i < 3; i++) EXPECT_EQ(fplay_tick(sp), kFplayReturned);
    EXPECT_EQ(word_at(sp, kTicks), 3);
    EXPECT_EQ(m->port_writes, writes + 3);
    EXPECT_EQ(m->tick_countdown, kMiniPeriod) << "the next tick a whole period away";
    EXPECT_EQ(m->cpu.reg[kFpSP], stack);

    // A timer routine that runs away is stopped as in a render, and then not entered again.
    load_program("fplay_spin", &log, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(fplay_tick(sp), kFplayLimit);
    EXPECT_EQ(fplay_tick(sp), -1);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "fplay: step limit at ip 1000\n"
                   "fplay: timer routine stopped; no music until the next track\n");
    EXPECT_EQ(m->timer_stopped, 1);
}

TEST_F(FplayMachineTest, ChipPortsReachTheChipAndAreCounted)
{
    FplayMachine *m = &sp->machine;
    fplay_port_out(sp, 0x188, 0x28);
    fplay_port_out(sp, 0x18A, 0xF0);
    EXPECT_EQ((&sp->chip)->address(), 0x28);
    EXPECT_EQ(opna_register(sp, 0x28), 0xF0);
    EXPECT_EQ(m->port_writes, 1u);
    fplay_port_out(sp, 0x18B, 0x55);  // not a chip port
    fplay_port_out(sp, 0x189, 0x55);
    fplay_port_out(sp, 0x000, 0x55);
    EXPECT_EQ(m->port_writes, 1u);
    EXPECT_EQ(opna_register(sp, 0x28), 0xF0);
    fplay_port_out(sp, 0x18C, 0x10);
    fplay_port_out(sp, 0x18E, 0x1F);
    EXPECT_EQ((&sp->chip)->address(), 0x110);
    EXPECT_EQ(opna_register(sp, 0x110), 0x1F);
    EXPECT_EQ(opna_register(sp, 0x010), 0);
    EXPECT_EQ(m->port_writes, 2u);
    // One address latch: with a bank 1 register selected, bank 0's data port reaches nothing.
    fplay_port_out(sp, 0x18A, 0xE0);
    EXPECT_EQ(opna_register(sp, 0x28), 0xF0);
    EXPECT_EQ(m->port_writes, 3u);
    // The data port writes to the register last latched, again and again.
    fplay_port_out(sp, 0x188, 0x28);
    fplay_port_out(sp, 0x18A, 0xE0);
    fplay_port_out(sp, 0x18A, 0xD0);
    EXPECT_EQ(opna_register(sp, 0x28), 0xD0);
    EXPECT_EQ(m->port_writes, 5u);
    // Bank 1's 0x24/0x25 are not Timer A.
    fplay_port_out(sp, 0x18C, 0x24);
    fplay_port_out(sp, 0x18E, 0xFF);
    EXPECT_EQ(opna_register(sp, 0x124), 0xFF);
    EXPECT_EQ(opna_register(sp, 0x024), 0);
}

// ---- misbehaving drivers ---------------------------------------------------------------------------

TEST_F(FplayMachineTest, RoutinesThatNeverReturnStopAtTheirStepLimit)
{
    std::string log;
    load_program("fplay_spin", &log, 0);
    FplayMachine *m = &sp->machine;
    uint16_t stack = m->cpu.reg[kFpSP];

    testing::internal::CaptureStderr();
    fplay_command(sp, 0, 0);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "fplay: step limit at ip 0801\n");
    EXPECT_EQ(m->cpu.reg[kFpAX],
              static_cast<uint16_t>(kFplayCallLimit / 2));  // INC AX every other instruction
    EXPECT_EQ(m->busy, 0);
    EXPECT_EQ(m->cpu.reg[kFpSP], stack);  // the host's frame went with the cut-off call

    // No Timer A programmed: NA 0, a tick every 814 frames. The first is cut off at the limit
    // and the timer routine is not entered again; a music command that runs away itself does
    // not bring it back.
    std::vector<int16_t> frames(2 * 1700);
    testing::internal::CaptureStderr();
    fplay_render(sp, frames.data(), 1700);
    fplay_command(sp, 0, 1);
    fplay_render(sp, frames.data(), 1700);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "fplay: step limit at ip 1000\n"
                   "fplay: timer routine stopped; no music until the next track\n"
                   "fplay: step limit at ip 0801\n");
    EXPECT_EQ(m->timer_stopped, 1);
    EXPECT_EQ(m->ready, 1);
    EXPECT_EQ(m->cpu.reg[kFpSP], stack);
}

TEST_F(FplayMachineTest, StepLimitsSetOnTheMachineReplaceTheConstants)
{
    // A harness asks for short calls: the start-up and every later call stop at its figures,
    // and 0 (what fplay_unload leaves) still means the constants, as the tests above show.
    std::string log;
    FplayMachine *m = &sp->machine;
    m->startup_limit = 3001;
    Bytes com = asm_program("fplay_stuck_startup");
    ASSERT_FALSE(com.empty());
    Bytes song = pattern(64, 0);
    files(&com, &song);
    EXPECT_EQ(load(&log), -1);
    EXPECT_EQ(m->steps, 3001u);
    EXPECT_EQ(word_at(sp, 0x0400), 1000) << "three instructions a round after the XOR";

    fplay_unload(sp);
    EXPECT_EQ(m->call_limit, 0u);
    m->call_limit = 1000;
    load_program("fplay_spin", &log, 0);
    const uint64_t before = m->steps;
    testing::internal::CaptureStderr();
    fplay_command(sp, 0, 0);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "fplay: step limit at ip 0801\n");
    EXPECT_EQ(m->steps - before, 1000u);
    EXPECT_EQ(m->cpu.reg[kFpAX], 500) << "INC AX every other instruction";
    EXPECT_EQ(m->busy, 0);
}

TEST_F(FplayMachineTest, CutOffCallsLeaveTheStackBalanced)
{
    // Each cut-off call used to leave its 6-byte frame behind: 60 calls would have walked the
    // stack 360 bytes down into the driver's memory.
    std::string log;
    load_program("fplay_runaway_timer", &log, 0);
    FplayMachine *m = &sp->machine;
    const uint16_t stack = m->cpu.reg[kFpSP];
    const uint16_t ss = m->cpu.seg[kFpSS];
    std::vector<int16_t> frames(2 * 16);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 60; ++i) {
        fplay_command(sp, 0, i);              // comes back and re-arms the timer routine
        fplay_render(sp, frames.data(), 16);  // whose next tick runs away
        ASSERT_EQ(m->cpu.reg[kFpSP], stack) << "call " << i;
        ASSERT_EQ(m->cpu.seg[kFpSS], ss) << "call " << i;
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(word_at(sp, kTicks), 60);
    EXPECT_EQ(word_at(sp, kCommands), 60);
    // Nothing was written below the one frame a host call pushes.
    for (unsigned a = 0xF000; a < static_cast<uint16_t>(stack - 6); ++a)
        ASSERT_EQ(m->cpu.memory[a], 0) << std::hex << a;
}

TEST_F(FplayMachineTest, StepLimitLinesAreRationed)
{
    std::string log;
    load_program("fplay_spin", &log, 0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 10; ++i) fplay_command(sp, 1, i);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "fplay: step limit at ip 0801\n"
                   "fplay: step limit at ip 0801\n"
                   "fplay: step limit at ip 0801\n"
                   "fplay: step limit at ip 0801 again; later ones are not reported\n");
    EXPECT_EQ(sp->machine.limit_hits, 10u);

    // A new load starts the count again.
    fplay_unload(sp);
    load_program("fplay_spin", &log, 0);
    testing::internal::CaptureStderr();
    fplay_command(sp, 1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fplay: step limit at ip 0801\n");
}

TEST_F(FplayMachineTest, RunawayTimerCostsOneLimitPerMusicCommandNotPerTick)
{
    std::string log;
    load_program("fplay_runaway_timer", &log, 0);
    FplayMachine *m = &sp->machine;
    ASSERT_EQ(m->tick_countdown, 8);
    std::vector<int16_t> frames(2 * 1024);
    auto render_steps = [&](int count) {
        uint64_t before = m->steps;
        fplay_render(sp, frames.data(), count);
        return m->steps - before;
    };

    testing::internal::CaptureStderr();
    // One callback: 128 ticks fall due, the first runs into the limit and is the only one.
    EXPECT_EQ(render_steps(1024), kFplayCallLimit);
    EXPECT_EQ(word_at(sp, kTicks), 1);
    EXPECT_EQ(m->timer_stopped, 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(render_steps(1024), 0u) << "callback " << i;
    EXPECT_EQ(word_at(sp, kTicks), 1);

    // Commands still run, each under its own limit; only a music command re-arms the timer.
    fplay_command(sp, 1, 3);
    fplay_command(sp, 3, 0);
    fplay_command(sp, 4, 9);
    EXPECT_EQ(word_at(sp, kCommands), 3);
    EXPECT_EQ(render_steps(1024), 0u);
    fplay_command(sp, 0, 2);
    EXPECT_EQ(word_at(sp, kLastAx), 0x0002);
    EXPECT_EQ(render_steps(1024), kFplayCallLimit);
    EXPECT_EQ(word_at(sp, kTicks), 2);
    EXPECT_EQ(render_steps(1024), 0u);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "fplay: step limit at ip 1004\n"
                   "fplay: timer routine stopped; no music until the next track\n"
                   "fplay: step limit at ip 1004\n"
                   "fplay: timer routine stopped; no music until the next track\n");
    EXPECT_EQ(m->ready, 1);
    EXPECT_EQ(m->busy, 0);
    // The chip goes on producing frames throughout.
    EXPECT_EQ(m->tick_countdown, 0);
}

TEST_F(FplayMachineTest, LaterFaultKeepsReadyAndTheFirstRecord)
{
    std::string log;
    load_program("fplay_mini", &log, 0);
    FplayMachine *m = &sp->machine;
    m->cpu.memory[kFplayCommandEntry] = 0x0F;
    m->cpu.memory[kFplayTimerEntry] = 0xD8;
    testing::internal::CaptureStderr();
    fplay_command(sp, 0, 0);
    fplay_command(sp, 0, 0);
    m->tick_countdown = 0;
    std::vector<int16_t> frames(2 * 2);
    fplay_render(sp, frames.data(), 2);
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "fplay: unknown opcode 0F at 0801\n");
    EXPECT_EQ(m->ready, 1);
    EXPECT_EQ(m->busy, 0);
    EXPECT_EQ(m->cpu.fault_value, 0x0Fu);
    EXPECT_EQ(m->cpu.fault_addr, 0x0801);
}

TEST_F(FplayMachineTest, RandomDriversNeitherCrashNorHang)
{
    // Even rounds: a driver of random bytes throughout. Odd rounds: fplay_mini from its helper
    // at 0x0813 up to its timer routine, so it comes up ready, with random bytes as the body of
    // its command routine and in place of its timer routine.
    const Bytes mini = asm_program("fplay_mini");
    ASSERT_FALSE(mini.empty());
    std::mt19937 rng(20240601);
    std::vector<int16_t> frames(2 * 2048);
    auto t0 = std::chrono::steady_clock::now();
    int ready = 0;
    for (int round = 0; round < 16; ++round) {
        Bytes com(0x1000 + rng() % 0x4000);
        for (auto &b : com) b = static_cast<uint8_t>(rng());
        com[0x0280 - 0x0100] = static_cast<uint8_t>(1 + round);
        if (round % 2) {
            const size_t helper = 0x0813 - 0x0100, timer = 0x1000 - 0x0100;
            com.resize(std::max(com.size(), timer + 0x100));
            std::copy(mini.begin() + helper, mini.begin() + timer, com.begin() + helper);
        }
        Bytes song(1 + rng() % 60000);
        for (auto &b : song) b = static_cast<uint8_t>(rng());
        fplay_unload(sp);
        files(&com, &song);
        testing::internal::CaptureStderr();
        sound_test::load_driver(sp, dir_);
        ready += sp->machine.ready;
        for (int f = 0; f < 5; ++f) fplay_command(sp, f, static_cast<int>(rng()));
        fplay_render(sp, frames.data(), 2048);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(contains(log, " tracks, writes=")) << "round " << round;
        EXPECT_EQ(sp->machine.busy, 0);
        if (round % 2) {
            EXPECT_EQ(sp->machine.ready, 1) << "round " << round << ": " << log;
        }
    }
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 120.0);
    std::printf("  random drivers: %d of 16 came up ready, %.2f s\n", ready, seconds);
}

}  // namespace
