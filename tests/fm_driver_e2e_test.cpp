// The engine's own FM driver (testdata/driver) run for real: the machine loads FPLAY.COM and
// SONG.DAT, the processor runs them, the bridge drives the chip, and the tests listen to the
// frames that come out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound_test_support.h"

namespace {

const std::string kDriverDir = VEXLAN_TEST_DRIVER_DIR;
constexpr int kRate = 44100;
constexpr uint16_t kTickCounter = 0x0282;  // the driver's count of timer ticks (README)

enum Command { kPlay = 0, kEffect = 1, kStop = 3, kStopEffect = 4 };

std::vector<int16_t> render(SoundPath *sp, int frames)
{
    std::vector<int16_t> out(size_t(frames) * 2);
    fplay_render(sp, out.data(), frames);
    return out;
}

// Left channel (the test songs are centred, so left and right match).
std::vector<double> left(const std::vector<int16_t> &stereo)
{
    std::vector<double> l(stereo.size() / 2);
    for (size_t i = 0; i < l.size(); i++) l[i] = stereo[2 * i];
    return l;
}

double rms(const std::vector<double> &x)
{
    double e = 0;
    for (double v : x) e += v * v;
    return x.empty() ? 0 : std::sqrt(e / double(x.size()));
}

int peak(const std::vector<int16_t> &stereo)
{
    int p = 0;
    for (int16_t v : stereo) p = std::max(p, std::abs(int(v)));
    return p;
}

// x under a Hann window, so that a strong tone does not leak into distant bins.
std::vector<double> hann(const std::vector<double> &x)
{
    std::vector<double> w(x);
    for (size_t i = 0; i < w.size(); i++)
        w[i] *= 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(w.size() - 1));
    return w;
}

// Power at frequency hz of an already windowed signal (Goertzel).
double goertzel(const std::vector<double> &xw, double hz)
{
    const double c = 2 * std::cos(2 * M_PI * hz / kRate);
    double s1 = 0, s2 = 0;
    for (double v : xw) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

double power_at(const std::vector<double> &x, double hz)
{
    return goertzel(hann(x), hz);
}

// Strongest frequency between lo and hi Hz: a 2 Hz scan, then 0.1 Hz steps around its best.
double peak_frequency(const std::vector<double> &x, double lo, double hi)
{
    const std::vector<double> xw = hann(x);
    double best = -1, best_hz = lo;
    auto scan = [&](double from, double to, double step) {
        for (double hz = from; hz <= to; hz += step) {
            const double p = goertzel(xw, hz);
            if (p > best) {
                best = p;
                best_hz = hz;
            }
        }
    };
    scan(lo, hi, 2.0);
    scan(best_hz - 2.0, best_hz + 2.0, 0.1);
    return best_hz;
}

uint16_t driver_word(const SoundPath *sp, uint16_t addr)
{
    const uint8_t *m = sp->machine.cpu.memory;
    return uint16_t(m[addr] | m[uint16_t(addr + 1)] << 8);
}

class DriverRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::testing::internal::CaptureStderr();
        load_result = sound_test::load_driver(sp, kDriverDir);
        load_log = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(load_result, 0) << load_log;
    }
    // Commands must never fault the processor.
    void command(int function, int argument)
    {
        fplay_command(sp, function, argument);
        EXPECT_EQ(sp->machine.cpu.fault_value, 0u)
            << "command " << function << " " << argument << " faulted at " << sp->machine.cpu.fault_addr;
    }

    sound_test::OwnPath sp;  // each test's own
    int load_result = -1;
    std::string load_log;
};

TEST_F(DriverRun, LoadLineReportsTheSongsTracksAndReady)
{
    std::ifstream f(kDriverDir + "/SONG.DAT", std::ios::binary);
    std::vector<uint8_t> song((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GT(song.size(), 4u);
    const std::string head = "fplay: " + std::to_string(song[4]) + " tracks, writes=";
    EXPECT_NE(load_log.find(head), std::string::npos) << load_log;
    EXPECT_NE(load_log.find(" unknown=00@0000 ready=1\n"), std::string::npos) << load_log;
    FplayMachine *m = &sp->machine;
    EXPECT_EQ(m->ready, 1);
    EXPECT_EQ(m->cpu.memory[kFplayTracksAddr], song[4]);
    EXPECT_GT(m->port_writes, 50u) << "start-up sets the chip up";
    EXPECT_EQ(opna_register(sp, 0x29) & 0x80, 0x80) << "FM channels 4-6 enabled";
    EXPECT_EQ(opna_register(sp, 0x27) & 0x05, 0x05) << "Timer A loaded and enabled";
}

TEST_F(DriverRun, RejectsASongWithoutItsSignature)
{
    // A driver that plays whatever sits at 0x4000 would report tracks for garbage; ours checks.
    const std::string dir = std::string(VEXLAN_TEST_OUTPUT_DIR) + "/fm_driver_bad_song";
    std::filesystem::create_directories(dir);
    std::ifstream in(kDriverDir + "/FPLAY.COM", std::ios::binary);
    std::ofstream(dir + "/FPLAY.COM", std::ios::binary) << in.rdbuf();
    std::ofstream(dir + "/SONG.DAT", std::ios::binary) << std::string(512, '\x03');
    fplay_unload(sp);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(sound_test::load_driver(sp, dir), -1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("fplay: 0 tracks"), std::string::npos) << log;
    EXPECT_NE(log.find("unknown=00@0000 ready=0"), std::string::npos) << log;
}

TEST_F(DriverRun, TimerRoutineRunsAtThePeriodOfTheProgrammedTimerA)
{
    const FplayMachine *m = &sp->machine;
    const int na = opna_register(sp, 0x24) * 4 + (opna_register(sp, 0x25) & 3);
    EXPECT_EQ(na, 454) << "the Timer A value the driver documents";
    // (1024 - NA) x 144 / 7,987,200 s in 44,100 Hz frames, rounded down
    const int period = int((int64_t(1024 - na) * 31752 / 1024) / 39);
    ASSERT_GT(period, 8);

    // Watch the driver's own tick counter frame by frame.
    std::vector<int> tick_frames;
    uint16_t last = driver_word(sp, kTickCounter);
    int16_t frame[2];
    for (int i = 0; i < 20 * period + 5; i++) {
        fplay_render(sp, frame, 1);
        const uint16_t now = driver_word(sp, kTickCounter);
        EXPECT_LE(uint16_t(now - last), 1) << "more than one tick in a frame";
        if (now != last) tick_frames.push_back(i);
        last = now;
    }
    ASSERT_EQ(tick_frames.size(), 20u);
    EXPECT_EQ(tick_frames[0], period) << "first tick one period after start-up";
    for (size_t i = 1; i < tick_frames.size(); i++)
        EXPECT_EQ(tick_frames[i] - tick_frames[i - 1], period) << "tick " << i;
    EXPECT_EQ(m->cpu.fault_value, 0u);
}

TEST_F(DriverRun, TrackZeroIsASineAtA440)
{
    command(kPlay, 0);
    render(sp, kRate / 4);  // let the attack settle
    const std::vector<double> x = left(render(sp, kRate / 2));
    EXPECT_GT(rms(x), 200.0);
    const double f = peak_frequency(x, 100, 2000);
    EXPECT_NEAR(f, 440.0, 4.4);
    // a pure sine: no second or third harmonic to speak of
    const double fundamental = power_at(x, f);
    EXPECT_LT(power_at(x, 2 * f), fundamental * 1e-3);
    EXPECT_LT(power_at(x, 3 * f), fundamental * 1e-3);
}

TEST_F(DriverRun, TrackOneIsTheSsgToneAtItsProgrammedPeriod)
{
    command(kPlay, 1);
    render(sp, kRate / 4);
    const int period = opna_register(sp, 0x00) | (opna_register(sp, 0x01) & 0x0F) << 8;
    EXPECT_EQ(period, 284);
    const double expected = 7987200.0 / 64 / period;  // 439.4 Hz
    const std::vector<double> x = left(render(sp, kRate / 2));
    EXPECT_GT(rms(x), 200.0);
    EXPECT_NEAR(peak_frequency(x, 100, 2000), expected, expected * 0.01);
    // SSG A is the only sound: the FM channels stay keyed off
    EXPECT_EQ(opna_register(sp, 0x28) & 0xF0, 0);
}

TEST_F(DriverRun, StopFallsSilentAfterTheRelease)
{
    for (int track : {0, 1, 2}) {
        SCOPED_TRACE(track);
        command(kPlay, track);
        EXPECT_GT(peak(render(sp, kRate / 2)), 200);
        command(kStop, 0);
        render(sp, kRate);  // the release (rates of 10 and up in the song)
        const std::vector<int16_t> after = render(sp, kRate / 4);
        EXPECT_LE(peak(after), 4);
        // and it stays silent: the sequencer does not carry on
        EXPECT_LE(peak(render(sp, kRate)), 4);
    }
}

TEST_F(DriverRun, EffectIsHeardOverTheMusicWhichGoesOn)
{
    command(kPlay, 0);
    render(sp, kRate / 4);
    const double before = rms(left(render(sp, kRate / 10)));
    ASSERT_GT(before, 100.0);

    command(kEffect, 0);
    render(sp, kRate / 50);  // the effect starts on the next tick
    const double during = rms(left(render(sp, kRate / 10)));
    EXPECT_GT(during, before * 1.5);

    render(sp, kRate / 2);  // the effect is over by now
    const std::vector<double> x = left(render(sp, kRate / 4));
    EXPECT_NEAR(rms(x), before, before * 0.1) << "the music carries on unchanged";
    EXPECT_NEAR(peak_frequency(x, 100, 2000), 440.0, 4.4);
}

TEST_F(DriverRun, TrackTwoDrivesFmSsgAndRhythm)
{
    command(kPlay, 2);
    bool fm_bank0 = false, fm_bank1 = false, ssg = false, rhythm = false;
    double energy = 0;
    FplayMachine *m = &sp->machine;
    for (int i = 0; i < 2 * kRate / 441; i++) {
        energy += rms(left(render(sp, 441)));
        const uint8_t key = opna_register(sp, 0x28);
        if ((key & 0xF0) && !(key & 4)) fm_bank0 = true;
        if ((key & 0xF0) && (key & 4)) fm_bank1 = true;
        if (opna_register(sp, 0x08) & 0x0F) ssg = true;
        if (opna_register(sp, 0x10) & 0x3F && !(opna_register(sp, 0x10) & 0x80)) rhythm = true;
    }
    EXPECT_TRUE(fm_bank0);
    EXPECT_TRUE(fm_bank1);
    EXPECT_TRUE(ssg);
    EXPECT_TRUE(rhythm);
    EXPECT_GT(energy, 0.0);
    EXPECT_EQ(m->cpu.fault_value, 0u);
}

TEST_F(DriverRun, OddCommandsAreIgnoredSafely)
{
    command(kPlay, 0);
    render(sp, kRate / 4);
    const double before = rms(left(render(sp, kRate / 10)));
    command(kPlay, 200);      // no such track: the music goes on
    command(kEffect, 77);     // no such effect
    command(2, 0);            // undefined function
    command(kStopEffect, 0);  // no effect playing
    command(0x7F, 0xFF);
    render(sp, kRate / 20);
    EXPECT_NEAR(rms(left(render(sp, kRate / 10))), before, before * 0.1);
}

// Two sound paths in one process are two machines and two chips: each plays its own track,
// rendered in turns in uneven blocks, sample for sample as it plays alone.
TEST(TwoSoundPaths, EachPlaysItsOwnSongSideBySide)
{
    constexpr int kFrames = kRate / 2;
    auto load = [](SoundPath *p) {
        ::testing::internal::CaptureStderr();
        int loaded = sound_test::load_driver(p, kDriverDir);
        ::testing::internal::GetCapturedStderr();
        return loaded;
    };
    auto alone = [&](int track) {
        sound_test::OwnPath p;
        EXPECT_EQ(load(p), 0);
        fplay_command(p, kPlay, track);
        return render(p, kFrames);
    };
    const std::vector<int16_t> alone0 = alone(0), alone2 = alone(2);
    ASSERT_NE(alone0, alone2) << "the two tracks must differ for the test to mean anything";

    sound_test::OwnPath a, b;
    ASSERT_EQ(load(a), 0);
    ASSERT_EQ(load(b), 0);  // a second load starts nothing over in the first path
    fplay_command(a, kPlay, 0);
    fplay_command(b, kPlay, 2);
    std::vector<int16_t> got_a, got_b;
    for (int done = 0, step = 0; done < kFrames; step++) {
        const int n = std::min(kFrames - done, 97 + 211 * (step % 5));
        const std::vector<int16_t> block_a = render(a, n), block_b = render(b, n);
        got_a.insert(got_a.end(), block_a.begin(), block_a.end());
        got_b.insert(got_b.end(), block_b.begin(), block_b.end());
        done += n;
    }
    EXPECT_TRUE(got_a == alone0) << "track 0 beside track 2";
    EXPECT_TRUE(got_b == alone2) << "track 2 beside track 0";
}

}  // namespace
