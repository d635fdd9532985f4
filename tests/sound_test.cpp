// The sound commands: function numbers and arguments, the device lock around every driver
// call, the open attempts, and the audio device's callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "env_guard.h"
#include "platform/audio_sdl2.h"
#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound/sound.h"
#include "sound_test_support.h"

namespace {

const std::string kDriverDir = VEXLAN_TEST_DRIVER_DIR;

// A device that records what the commands do with it.
struct FakeDevice {
    static int opens, open_result, locks, unlocks;
    static bool opened_flag;
    static void open()
    {
        opens++;
        opened_flag = open_result == 1;
    }
    static int opened() { return opened_flag; }
    static void lock() { locks++; }
    static void unlock() { unlocks++; }
    static void reset(int result)
    {
        opens = locks = unlocks = 0;
        open_result = result;
        opened_flag = false;
    }
};
int FakeDevice::opens, FakeDevice::open_result, FakeDevice::locks, FakeDevice::unlocks;
bool FakeDevice::opened_flag;
const SoundHost kFakeHost = {FakeDevice::open, FakeDevice::opened, FakeDevice::lock, FakeDevice::unlock};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fplay_unload();
        opna_clear();
        sound_set_host(&kFakeHost);
    }
    void TearDown() override { sound_set_host(nullptr); }
};

TEST_F(SoundTest, StartLoadsTheDriverAndOpensTheDeviceEvenWithoutFiles)
{
    FakeDevice::reset(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sound_test::start_sound(std::string(VEXLAN_TEST_OUTPUT_DIR) + "/no-such-dir"), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("fplay: FPLAY.COM or SONG.DAT missing in"), std::string::npos) << err;
    EXPECT_EQ(FakeDevice::opens, 1);
    int16_t frames[2 * 64];
    std::fill(std::begin(frames), std::end(frames), int16_t(7));
    fplay_render(frames, 64);
    for (int16_t s : frames) ASSERT_EQ(s, 0) << "silence without a driver";
}

TEST_F(SoundTest, MusicTrackTakesTheLowByteAndLogsTheWholeNumber)
{
    FakeDevice::reset(1);
    testing::internal::CaptureStderr();
    ASSERT_EQ(sound_test::start_sound(kDriverDir), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(opna_register(0x1a0), 0) << "nothing on FM 4 before the tune";

    testing::internal::CaptureStderr();
    EXPECT_EQ(sound_play_music(258), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio_sdl2: play music track 258\n");
    // track 2 is the one that plays FM 4 and 5 in bank 1
    std::vector<int16_t> frames(2 * 44100);
    fplay_render(frames.data(), 44100);
    EXPECT_NE(opna_register(0x1a0) | opna_register(0x1a1), 0);
    // every command held the device lock, and no open was needed once it was open
    sound_play_effect(0);
    sound_stop_music();
    sound_function4(0x104);
    EXPECT_EQ(FakeDevice::locks, 4);
    EXPECT_EQ(FakeDevice::unlocks, 4);
    EXPECT_EQ(FakeDevice::opens, 1);
}

TEST_F(SoundTest, WithoutADeviceMusicAndEffectsRetryTheOpenButStopDoesNot)
{
    FakeDevice::reset(0);
    sound_play_effect(1);
    sound_play_effect(1);
    testing::internal::CaptureStderr();
    sound_play_music(0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(FakeDevice::opens, 3);
    sound_stop_music();
    sound_function4(2);
    EXPECT_EQ(FakeDevice::opens, 3);
    EXPECT_EQ(FakeDevice::locks, 0) << "no device, no lock";
}

// The SDL device: open failures are reported every time, then a real (dummy) device plays.
TEST_F(SoundTest, SdlDeviceReportsFailedOpensThenPlaysThroughTheCallback)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    sound_set_host(audio_sdl2_host());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_close();
    testing::internal::CaptureStderr();
    sound_play_effect(0);
    sound_play_effect(0);
    sound_stop_music();
    std::string err = testing::internal::GetCapturedStderr();
    size_t first = err.find("audio_sdl2: open failed: ");
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_NE(err.find("audio_sdl2: open failed: ", first + 1), std::string::npos) << "reported again";
    EXPECT_EQ(audio_is_open(), 0);

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    testing::internal::CaptureStderr();
    EXPECT_EQ(sound_test::start_sound(kDriverDir), 0);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(audio_is_open(), 1) << err;
    EXPECT_NE(audio_device_id(), 0u);

    // the callback renders whole frames only, and leaves tiny buffers alone
    SDL_LockAudioDevice(audio_device_id());
    sound_set_host(nullptr);  // the lock is already held here
    testing::internal::CaptureStderr();
    sound_play_music(0);
    testing::internal::GetCapturedStderr();
    std::vector<Uint8> buf(4098, 0xAB);
    audio_callback(nullptr, buf.data(), 3);
    EXPECT_EQ(buf[0], 0xAB);
    audio_callback(nullptr, buf.data(), 4098);
    EXPECT_EQ(buf[4096], 0xAB);
    EXPECT_EQ(buf[4097], 0xAB);
    bool sound = false;
    for (size_t i = 0; i + 2 < 4096; i += 2) sound |= buf[i] != 0 || buf[i + 1] != 0;
    EXPECT_TRUE(sound) << "the A4 track is heard";
    SDL_UnlockAudioDevice(audio_device_id());

    // muted (volume 0) the same track gives silence; the device pauses and resumes
    audio_set_volume(0);
    SDL_LockAudioDevice(audio_device_id());
    audio_callback(nullptr, buf.data(), 4096);
    SDL_UnlockAudioDevice(audio_device_id());
    int loud = 0;
    for (size_t i = 0; i < 4096; i++) loud += buf[i] != 0;
    EXPECT_EQ(loud, 0) << "volume 0 still sounds";
    audio_set_paused(1);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(audio_device_id()), SDL_AUDIO_PAUSED);
    audio_set_paused(0);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(audio_device_id()), SDL_AUDIO_PLAYING);
    audio_close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// No usable audio back end: one line, and from then on the commands neither try to open a
// device nor take a lock; the driver still runs them.
TEST_F(SoundTest, AudioSubsystemThatCannotStartLeavesTheProgramSilent)
{
    sound_set_host(audio_sdl2_host());
    audio_close();
    {
        EnvGuard driver("SDL_AUDIODRIVER", "no-such-driver");
        testing::internal::CaptureStderr();
        EXPECT_EQ(audio_start_subsystem(), -1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("audio_sdl2: no audio (", 0), 0u) << err;
        EXPECT_NE(err.find("); the game runs without sound\n"), std::string::npos) << err;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(sound_test::start_sound(kDriverDir), 0);
    sound_play_music(1);
    sound_play_effect(0);
    sound_play_effect(0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("audio_sdl2: open failed"), std::string::npos) << err;
    EXPECT_NE(err.find("audio_sdl2: play music track 1\n"), std::string::npos) << err;
    EXPECT_EQ(audio_is_open(), 0);
    EXPECT_EQ(audio_device_id(), 0u);
    EXPECT_EQ(fplay_machine()->cpu.memory[0], 0xF4);  // the driver ran the commands and came back
    EXPECT_EQ(fplay_machine()->busy, 0);

    // A start that works afterwards makes the device available again.
    EnvGuard driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_EQ(audio_start_subsystem(), 0) << SDL_GetError();
    testing::internal::CaptureStderr();
    sound_play_effect(0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(audio_is_open(), 1);
    audio_close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The volume after the mix: a known buffer, each sample scaled toward zero, never beyond its
// own size, so full-scale samples cannot clip.
TEST(SoundVolume, ScalesEachSampleTowardZeroWithoutClipping)
{
    const int16_t in[] = {0, 1, -1, 99, -99, 100, -100, 1000, -1000, 32767, -32768};
    struct Case {
        int percent;
        int16_t out[11];
    };
    // clang-format off
    const Case cases[] = {
        {100, {0, 1, -1, 99, -99, 100, -100, 1000, -1000, 32767, -32768}},
        {150, {0, 1, -1, 99, -99, 100, -100, 1000, -1000, 32767, -32768}},  // beyond 100 is 100
        {50,  {0, 0,  0, 49, -49,  50,  -50,  500,  -500, 16383, -16384}},
        {1,   {0, 0,  0,  0,   0,   1,   -1,   10,   -10,   327,   -327}},
        {0,   {0, 0,  0,  0,   0,   0,    0,    0,     0,     0,      0}},
        {-5,  {0, 0,  0,  0,   0,   0,    0,    0,     0,     0,      0}},  // below 0 is silence
    };
    // clang-format on
    for (const Case &c : cases) {
        int16_t buf[11];
        std::copy(std::begin(in), std::end(in), buf);
        sound_apply_volume(buf, 11, c.percent);
        for (int i = 0; i < 11; i++) EXPECT_EQ(buf[i], c.out[i]) << c.percent << "% of " << in[i];
    }
    int16_t buf[2] = {500, 600};
    sound_apply_volume(buf, 1, 10);  // only count samples
    EXPECT_EQ(buf[0], 50);
    EXPECT_EQ(buf[1], 600);
    sound_apply_volume(nullptr, 4, 10);
}

}  // namespace
