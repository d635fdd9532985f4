// The sound commands: function numbers and arguments, the device lock around every driver
// call, the open attempts, and the audio device's callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "env_guard.h"
#include "output_files.h"
#include "platform/audio_sdl2.h"
#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound/sound.h"
#include "sound/wav.h"
#include "sound_test_support.h"
#include "test_dirs.h"

namespace {

const std::string kDriverDir = VEXLAN_TEST_DRIVER_DIR;

// A device that records what the commands do with it, and which path it was opened for.
struct FakeDevice {
    int opens, open_result, locks, unlocks;
    bool opened_flag;
    SoundPath *opened_for;
    static FakeDevice &of(void *device) { return *static_cast<FakeDevice *>(device); }
    static void open(void *device, SoundPath *path)
    {
        FakeDevice &d = of(device);
        d.opens++;
        d.opened_flag = d.open_result == 1;
        d.opened_for = path;
    }
    static int opened(void *device) { return of(device).opened_flag; }
    static void lock(void *device) { of(device).locks++; }
    static void unlock(void *device) { of(device).unlocks++; }
    void reset(int result)
    {
        *this = FakeDevice{};
        open_result = result;
    }
};

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const SoundHost host = {&fake, FakeDevice::open, FakeDevice::opened, FakeDevice::lock, FakeDevice::unlock};
        sound_set_host(sp, &host);
    }
    sound_test::OwnPath sp;  // each test's own
    FakeDevice fake{};
};

TEST_F(SoundTest, StartLoadsTheDriverAndOpensTheDeviceEvenWithoutFiles)
{
    fake.reset(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sound_test::start_sound(sp, std::string(VEXLAN_TEST_OUTPUT_DIR) + "/no-such-dir"), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("fplay: FPLAY.COM or SONG.DAT missing in"), std::string::npos) << err;
    EXPECT_EQ(fake.opens, 1);
    EXPECT_EQ(fake.opened_for, sp.p) << "the device renders the path that opened it";
    int16_t frames[2 * 64];
    std::fill(std::begin(frames), std::end(frames), int16_t(7));
    fplay_render(sp, frames, 64);
    for (int16_t s : frames) ASSERT_EQ(s, 0) << "silence without a driver";
}

TEST_F(SoundTest, MusicTrackTakesTheLowByteAndLogsTheWholeNumber)
{
    fake.reset(1);
    testing::internal::CaptureStderr();
    ASSERT_EQ(sound_test::start_sound(sp, kDriverDir), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(opna_register(sp, 0x1a0), 0) << "nothing on FM 4 before the tune";

    testing::internal::CaptureStderr();
    EXPECT_EQ(sound_play_music(sp, 258), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio_sdl2: play music track 258\n");
    // track 2 is the one that plays FM 4 and 5 in bank 1
    std::vector<int16_t> frames(2 * 44100);
    fplay_render(sp, frames.data(), 44100);
    EXPECT_NE(opna_register(sp, 0x1a0) | opna_register(sp, 0x1a1), 0);
    // every command held the device lock, and no open was needed once it was open
    sound_play_effect(sp, 0);
    sound_stop_music(sp);
    sound_function4(sp, 0x104);
    EXPECT_EQ(fake.locks, 4);
    EXPECT_EQ(fake.unlocks, 4);
    EXPECT_EQ(fake.opens, 1);
}

TEST_F(SoundTest, WithoutADeviceMusicAndEffectsRetryTheOpenButStopDoesNot)
{
    fake.reset(0);
    sound_play_effect(sp, 1);
    sound_play_effect(sp, 1);
    testing::internal::CaptureStderr();
    sound_play_music(sp, 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fake.opens, 3);
    sound_stop_music(sp);
    sound_function4(sp, 2);
    EXPECT_EQ(fake.opens, 3);
    EXPECT_EQ(fake.locks, 0) << "no device, no lock";
}

// The SDL device: open failures are reported every time, then a real (dummy) device plays.
TEST_F(SoundTest, SdlDeviceReportsFailedOpensThenPlaysThroughTheCallback)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    AudioDevice audio{};
    const SoundHost host = audio_sdl2_host(&audio);
    sound_set_host(sp, &host);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_close(&audio);
    testing::internal::CaptureStderr();
    sound_play_effect(sp, 0);
    sound_play_effect(sp, 0);
    sound_stop_music(sp);
    std::string err = testing::internal::GetCapturedStderr();
    size_t first = err.find("audio_sdl2: open failed: ");
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_NE(err.find("audio_sdl2: open failed: ", first + 1), std::string::npos) << "reported again";
    EXPECT_EQ(audio_is_open(&audio), 0);

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    testing::internal::CaptureStderr();
    EXPECT_EQ(sound_test::start_sound(sp, kDriverDir), 0);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(audio_is_open(&audio), 1) << err;
    EXPECT_NE(audio.device, 0u);

    // the callback renders whole frames only, and leaves tiny buffers alone
    SDL_LockAudioDevice(audio.device);
    sound_set_host(sp, nullptr);  // the lock is already held here
    testing::internal::CaptureStderr();
    sound_play_music(sp, 0);
    testing::internal::GetCapturedStderr();
    std::vector<Uint8> buf(4098, 0xAB);
    audio_callback(&audio, buf.data(), 3);
    EXPECT_EQ(buf[0], 0xAB);
    audio_callback(&audio, buf.data(), 4098);
    EXPECT_EQ(buf[4096], 0xAB);
    EXPECT_EQ(buf[4097], 0xAB);
    bool sound = false;
    for (size_t i = 0; i + 2 < 4096; i += 2) sound |= buf[i] != 0 || buf[i + 1] != 0;
    EXPECT_TRUE(sound) << "the A4 track is heard";
    SDL_UnlockAudioDevice(audio.device);

    // muted (volume 0) the same track gives silence; the device pauses and resumes
    audio_set_volume(&audio, 0);
    SDL_LockAudioDevice(audio.device);
    audio_callback(&audio, buf.data(), 4096);
    SDL_UnlockAudioDevice(audio.device);
    int loud = 0;
    for (size_t i = 0; i < 4096; i++) loud += buf[i] != 0;
    EXPECT_EQ(loud, 0) << "volume 0 still sounds";
    audio_set_paused(&audio, 1);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(audio.device), SDL_AUDIO_PAUSED);
    audio_set_paused(&audio, 0);
    EXPECT_EQ(SDL_GetAudioDeviceStatus(audio.device), SDL_AUDIO_PLAYING);
    audio_close(&audio);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// No usable audio back end: one line, and from then on the commands neither try to open a
// device nor take a lock; the driver still runs them.
TEST_F(SoundTest, AudioSubsystemThatCannotStartLeavesTheProgramSilent)
{
    AudioDevice audio{};
    const SoundHost host = audio_sdl2_host(&audio);
    sound_set_host(sp, &host);
    audio_close(&audio);
    {
        EnvGuard driver("SDL_AUDIODRIVER", "no-such-driver");
        testing::internal::CaptureStderr();
        EXPECT_EQ(audio_start_subsystem(&audio), -1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("audio_sdl2: no audio (", 0), 0u) << err;
        EXPECT_NE(err.find("); the game runs without sound\n"), std::string::npos) << err;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(sound_test::start_sound(sp, kDriverDir), 0);
    sound_play_music(sp, 1);
    sound_play_effect(sp, 0);
    sound_play_effect(sp, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("audio_sdl2: open failed"), std::string::npos) << err;
    EXPECT_NE(err.find("audio_sdl2: play music track 1\n"), std::string::npos) << err;
    EXPECT_EQ(audio_is_open(&audio), 0);
    EXPECT_EQ(audio.device, 0u);
    EXPECT_EQ(sp->machine.cpu.memory[0], 0xF4);  // the driver ran the commands and came back
    EXPECT_EQ(sp->machine.busy, 0);

    // A start that works afterwards makes the device available again.
    EnvGuard driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_EQ(audio_start_subsystem(&audio), 0) << SDL_GetError();
    testing::internal::CaptureStderr();
    sound_play_effect(sp, 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(audio_is_open(&audio), 1);
    audio_close(&audio);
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

// The file a WAV of these frames must be, laid out field by field from the RIFF/WAVE format.
std::vector<uint8_t> wav_file(const std::vector<int16_t> &samples, uint32_t rate)
{
    std::vector<uint8_t> b;
    auto text = [&b](const char *t) {
        for (int i = 0; i < 4; i++) b.push_back(uint8_t(t[i]));
    };
    auto u16 = [&b](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const uint32_t data = uint32_t(samples.size() * 2);
    text("RIFF");
    u32(36 + data);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(2);  // stereo
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    text("data");
    u32(data);
    for (int16_t v : samples) u16(uint16_t(v));
    return b;
}

// Samples with both signs and both ends of the range, so a byte order or sign slip shows.
std::vector<int16_t> test_samples(size_t frames)
{
    std::vector<int16_t> v(frames * 2);
    uint32_t x = 12345;
    for (size_t i = 0; i < v.size(); i++) {
        x = x * 1103515245u + 12345u;
        v[i] = int16_t(x >> 16);
    }
    if (!v.empty()) v[0] = -32768, v[v.size() - 1] = 32767;
    return v;
}

// However the frames arrive (one block, single frames, blocks across the writer's own buffer,
// none at all), the file is the same bytes as the whole buffer written at once.
TEST(WavStream, BlocksOfAnySizeGiveTheSameFileAsTheWholeBuffer)
{
    struct Case {
        const char *name;
        size_t frames;
        std::vector<size_t> blocks;  // repeated until the frames are all given
        uint32_t rate;
    } cases[] = {
        {"one block", 10000, {10000}, 44100},
        {"single frames", 3000, {1}, 44100},
        {"blocks across the buffer", 20000, {4095, 1, 4097, 8192}, 22050},
        {"renderer blocks", 44100, {1024}, 44100},
        {"no frames", 0, {1}, 44100},
    };
    std::filesystem::path dir = fresh_test_dir("wav", "blocks");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> samples = test_samples(c.frames);
        const std::vector<uint8_t> want = wav_file(samples, c.rate);
        std::string whole = (dir / "whole.wav").string(), streamed = (dir / "streamed.wav").string();
        const char *why = nullptr;
        ASSERT_EQ(wav_write(whole.c_str(), samples.data(), c.frames, c.rate, &why), 0) << why;
        EXPECT_EQ(read_bytes(whole), want);

        WavStream w{};
        ASSERT_EQ(wav_stream_begin(&w, streamed.c_str(), c.rate, &why), 0) << why;
        for (size_t done = 0, k = 0; done < c.frames; k++) {
            size_t n = std::min(c.blocks[k % c.blocks.size()], c.frames - done);
            ASSERT_EQ(wav_stream_append(&w, samples.data() + 2 * done, n), 0);
            done += n;
        }
        EXPECT_EQ(w.frames, c.frames);
        ASSERT_EQ(wav_stream_commit(&w, &why), 0) << why;
        EXPECT_EQ(read_bytes(streamed), want);
    }
    EXPECT_EQ(folder_listing(dir), (std::vector<std::string>{"streamed.wav", "whole.wav"}));
}

// A disk that fills up halfway, a stream given up, and more frames than a WAV file can say:
// no file is left and the one already there stays as it was.
TEST(WavStream, AFailureMidwayLeavesNoFileAndTheOldOneAsItWas)
{
    std::filesystem::path dir = fresh_test_dir("wav", "failures");
    std::string old = (dir / "old.wav").string();
    std::vector<int16_t> samples = test_samples(1024);
    ASSERT_EQ(wav_write(old.c_str(), samples.data(), 16), 0);
    const std::vector<uint8_t> before = read_bytes(old);
    const char *why = nullptr;

    WavStream w{};
    ASSERT_EQ(wav_stream_begin(&w, old.c_str(), 44100, &why), 0) << why;
    int failed_at = -1;
    {
        FileSizeLimit full(64 * 1024);
        for (int block = 0; block < 44 && failed_at < 0; block++)  // a second, 176 KB
            if (wav_stream_append(&w, samples.data(), 1024) != 0) failed_at = block;
    }
    EXPECT_GT(failed_at, 0) << "the limit was not reached midway";
    EXPECT_EQ(wav_stream_append(&w, samples.data(), 1), -1) << "the failure must stay";
    EXPECT_EQ(wav_stream_commit(&w, &why), -1);
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(read_bytes(old), before);
    EXPECT_EQ(folder_listing(dir), std::vector<std::string>{"old.wav"});

    ASSERT_EQ(wav_stream_begin(&w, old.c_str(), 44100, &why), 0) << why;
    ASSERT_EQ(wav_stream_append(&w, samples.data(), 1024), 0);
    wav_stream_abort(&w);
    EXPECT_EQ(read_bytes(old), before);
    EXPECT_EQ(folder_listing(dir), std::vector<std::string>{"old.wav"});

    // a count beyond the 32-bit sizes is refused before a sample is read
    ASSERT_EQ(wav_stream_begin(&w, old.c_str(), 44100, &why), 0) << why;
    ASSERT_EQ(wav_stream_append(&w, samples.data(), 1024), 0);
    EXPECT_EQ(wav_stream_append(&w, samples.data(), size_t(kWavFrameLimit)), -1);
    EXPECT_EQ(wav_stream_commit(&w, &why), -1);
    EXPECT_STREQ(why, "too long for a WAV file");
    EXPECT_EQ(wav_write(old.c_str(), samples.data(), size_t(kWavFrameLimit) + 1, 44100, &why), -1);
    EXPECT_STREQ(why, "too long for a WAV file");
    EXPECT_EQ(read_bytes(old), before);
    EXPECT_EQ(folder_listing(dir), std::vector<std::string>{"old.wav"});
    // a folder that is not there: nothing is begun
    std::string nowhere = (dir / "none" / "x.wav").string();
    EXPECT_EQ(wav_stream_begin(&w, nowhere.c_str(), 44100, &why), -1);
    EXPECT_EQ(w.file.temp, nullptr);
}

}  // namespace
