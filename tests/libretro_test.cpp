// The libretro core as a front end sees it: the built library loaded through dlopen and played
// against the program's own loop on the same data, frame for frame and sample for sample; its
// states, run-ahead's pattern, the scaffold game without content, the disk-file message, and
// the pad, keyboard and sample arithmetic of the host itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/director.h"
#include "app/options.h"
#include "command_run.h"
#include "env_guard.h"
#include "libretro/core.h"
#include "program_loop.h"
#include "retro_frontend.h"
#include "sound/fplay_machine.h"
#include "sound_test_support.h"
#include "test_dirs.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kSamplesPerFrame = 735;  // 44,100 Hz at 60 frames a second
constexpr uint16_t kPadB = 1 << RETRO_DEVICE_ID_JOYPAD_B;

uint64_t frame_hash(const uint32_t *pixels, size_t count)
{
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the words
    for (size_t i = 0; i < count; i++) h = (h ^ pixels[i]) * 1099511628211ull;
    return h;
}

// What a run showed and played: every frame's hash and every sample.
struct Played {
    std::vector<uint64_t> frames;  // 0x00RRGGBB words, as the core sends them
    std::vector<int16_t> audio;
};

// The program's own loop on dir: every frame's picture, and the frame's samples rendered from
// its sound path as the audio device would take them.
Played play_program(const char *dir, const std::function<KeyBits(int)> &keys, int count)
{
    AppOptions opts{};
    app_options_parse(&opts, 0, nullptr, nullptr);
    opts.trace = 0;  // the core's trace is the one compared
    Played out;
    std::vector<uint32_t> xrgb(size_t(kFrameWidth) * kFrameHeight);
    int16_t samples[2 * kSamplesPerFrame];
    program_loop(dir, opts, count, keys, [&](int, Director *d) {
        for (size_t i = 0; i < xrgb.size(); i++) xrgb[i] = d->video.pixels[i] >> 8;
        out.frames.push_back(frame_hash(xrgb.data(), xrgb.size()));
        fplay_render(d->sound, samples, int(kSamplesPerFrame));
        out.audio.insert(out.audio.end(), samples, samples + 2 * kSamplesPerFrame);
    });
    return out;
}

// The core's run of count frames, pad(n) held in frame n, appended to out.
void play_core(RetroFrontEnd *fe, const std::function<uint16_t(int)> &pad, int first, int count, Played *out)
{
    fe->audio.clear();
    for (int n = first; n < first + count; n++) {
        fe->pad = pad(n);
        fe->run();
        out->frames.push_back(frame_hash(fe->frame.data(), fe->frame.size()));
    }
    out->audio.insert(out->audio.end(), fe->audio.begin(), fe->audio.end());
}

std::string demo_sgm1()
{
    return std::string(VEXLAN_DEMO_DIR) + "/SGM1.DAT";
}

// A scripted pad for the demo: fire held, the ship steered left and right now and then.
uint16_t demo_pad(int n)
{
    uint16_t pad = kPadB;
    if (n % 200 >= 120 && n % 200 < 150) pad |= 1 << RETRO_DEVICE_ID_JOYPAD_LEFT;
    if (n % 200 >= 160 && n % 200 < 180) pad |= 1 << RETRO_DEVICE_ID_JOYPAD_RIGHT;
    return pad;
}

KeyBits demo_keys(int n)
{
    KeyBits keys = kKeyFire;
    if (n % 200 >= 120 && n % 200 < 150) keys |= kKeyLeft;
    if (n % 200 >= 160 && n % 200 < 180) keys |= kKeyRight;
    return keys;
}

class LibretroCore : public ::testing::Test {
protected:
    // No variable of a smoke run may leak in from the test's own environment.
    EnvGuard hold_{"VEXLAN_HOLD", nullptr}, trace_{"VEXLAN_TRACE", nullptr},
        frames_{"VEXLAN_FRAMES", nullptr}, stop_{"VEXLAN_STOP", nullptr}, sustain_{"VEXLAN_SUSTAIN", nullptr},
        rom_{"VEXLAN_YM2608_ROM", nullptr}, assets_{"VEXLAN_ASSETS", nullptr};
    RetroFrontEnd fe;

    void SetUp() override { ASSERT_TRUE(fe.open(VEXLAN_LIBRETRO_CORE)) << fe.error; }
};

// The 1,500 frames of the program's golden trace under the pad's fire button: the trace lines
// equal the program's file, and every frame and sample equals the program's own loop.
TEST_F(LibretroCore, PlaysTheDemoExactlyAsTheProgramDoes)
{
    frames_.set("1500");
    Played want = play_program(
        VEXLAN_DEMO_DIR, [](int) { return kKeyFire; }, 1500);
    ASSERT_EQ(want.frames.size(), 1500u);

    trace_.set("1");
    testing::internal::CaptureStderr();
    bool loaded = fe.load(demo_sgm1().c_str());
    Played got;
    play_core(
        &fe, [](int) { return kPadB; }, 0, 1500, &got);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded);

    std::vector<uint8_t> golden = read_bytes(fs::path(VEXLAN_SOURCE_DIR) / "tests/data/demo_trace.txt");
    EXPECT_EQ(trace_lines(err), std::string(golden.begin(), golden.end()));
    EXPECT_EQ(fe.pixel_format, RETRO_PIXEL_FORMAT_XRGB8888);
    EXPECT_EQ(fe.frame_width, 640u);
    EXPECT_EQ(fe.frame_height, 400u);
    for (size_t n = 0; n < want.frames.size(); n++) ASSERT_EQ(got.frames[n], want.frames[n]) << "frame " << n;
    ASSERT_EQ(got.audio.size(), want.audio.size());
    EXPECT_TRUE(got.audio == want.audio);
    EXPECT_NE(std::count(got.audio.begin(), got.audio.end(), 0), std::ptrdiff_t(got.audio.size()))
        << "silent";
    EXPECT_EQ(fe.batch_sizes, std::vector<size_t>(1500, kSamplesPerFrame));
    EXPECT_TRUE(fe.messages.empty()) << fe.messages[0];
    // VEXLAN_FRAMES ended the game: the front end was asked to end the core, once the last
    // frame was shown; the core then shows that frame and plays silence
    EXPECT_TRUE(fe.shutdown_asked);
    fe.run();
    EXPECT_EQ(frame_hash(fe.frame.data(), fe.frame.size()), want.frames.back());
    EXPECT_EQ(std::count(fe.audio.end() - 2 * kSamplesPerFrame, fe.audio.end(), 0),
              std::ptrdiff_t(2 * kSamplesPerFrame));
}

// A state taken at a frame plays on exactly, in the same core and in a newly loaded one, and
// its room never changes during the session.
TEST_F(LibretroCore, StatesPlayOnIdentically)
{
    ASSERT_TRUE(fe.load(demo_sgm1().c_str()));
    const size_t room = fe.api.serialize_size();
    ASSERT_GT(room, 0u);
    int at = 0;
    for (int point : {1, 300, 370, 800}) {  // the title, stage 1 in play, its clear, stage 2
        Played skip;
        play_core(&fe, demo_pad, at, point - at, &skip);
        at = point;
        SCOPED_TRACE(point);
        std::vector<uint8_t> state = fe.save();
        ASSERT_EQ(state.size(), room);
        EXPECT_EQ(fe.api.serialize_size(), room);
        Played first, again, fresh;
        play_core(&fe, demo_pad, point, 240, &first);
        ASSERT_TRUE(fe.restore(state));
        play_core(&fe, demo_pad, point, 240, &again);
        EXPECT_EQ(again.frames, first.frames);
        EXPECT_TRUE(again.audio == first.audio);
        if (point == 300) {
            EXPECT_NE(std::count(first.audio.begin(), first.audio.end(), 0),
                      std::ptrdiff_t(first.audio.size()));
        }

        // a core loaded anew, as after a restart of the front end
        fe.close();
        ASSERT_TRUE(fe.open(VEXLAN_LIBRETRO_CORE)) << fe.error;
        ASSERT_TRUE(fe.load(demo_sgm1().c_str()));
        EXPECT_EQ(fe.api.serialize_size(), room);
        ASSERT_TRUE(fe.restore(state));
        play_core(&fe, demo_pad, point, 240, &fresh);
        EXPECT_EQ(fresh.frames, first.frames);
        EXPECT_TRUE(fresh.audio == first.audio);
        at = point + 240;
    }
    // the state of a 1,500-frame session still fits the room it was given at the start
    Played rest;
    play_core(&fe, demo_pad, at, 1500 - at, &rest);
    EXPECT_EQ(fe.api.serialize_size(), room);
    EXPECT_EQ(fe.save().size(), room);
}

// A damaged state or one of other data is refused, named in the log, and play goes on as if
// it had not been offered.
TEST_F(LibretroCore, RefusedStatesChangeNothing)
{
    ASSERT_TRUE(fe.load(demo_sgm1().c_str()));
    Played skip;
    play_core(&fe, demo_pad, 0, 300, &skip);
    std::vector<uint8_t> good = fe.save();
    std::vector<uint8_t> flipped = good;
    flipped[100] ^= 0x40;
    std::vector<uint8_t> cut(good.begin(), good.begin() + 64);
    std::vector<uint8_t> zeros(good.size(), 0);
    Played want;
    play_core(&fe, demo_pad, 300, 60, &want);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *line;
    } cases[] = {
        {"a flipped bit", flipped, "vexlan: state not loaded: damaged"},
        {"cut short", cut, "vexlan: state not loaded: cut short"},
        {"all zero", zeros, "vexlan: state not loaded: not a saved state"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(fe.restore(good));
        fe.log_lines.clear();
        EXPECT_FALSE(fe.restore(c.bytes)) << c.what;
        EXPECT_NE(std::find(fe.log_lines.begin(), fe.log_lines.end(), c.line), fe.log_lines.end()) << c.what;
        Played got;
        play_core(&fe, demo_pad, 300, 60, &got);
        EXPECT_EQ(got.frames, want.frames) << c.what;
    }
    // a state of the scaffold game (no content) is not one of the demo's
    fe.close();
    ASSERT_TRUE(fe.open(VEXLAN_LIBRETRO_CORE));
    ASSERT_TRUE(fe.load(nullptr));
    std::vector<uint8_t> other = fe.save();
    fe.close();
    ASSERT_TRUE(fe.open(VEXLAN_LIBRETRO_CORE));
    ASSERT_TRUE(fe.load(demo_sgm1().c_str()));
    EXPECT_FALSE(fe.restore(other));
    EXPECT_NE(
        std::find(fe.log_lines.begin(), fe.log_lines.end(), "vexlan: state not loaded: saved on other data"),
        fe.log_lines.end());
}

// One frame of run-ahead, as a front end does it every frame: put back the state of the last
// real frame, run this frame unseen and keep its state, then run the next one ahead and show
// it. The real frames and all the sound heard equal plain play, and the frame shown is the
// next plain frame whenever the input did not change.
TEST_F(LibretroCore, RunAheadPlaysLikePlainPlay)
{
    constexpr int kFrames = 600;
    ASSERT_TRUE(fe.load(demo_sgm1().c_str()));
    Played plain;
    play_core(&fe, demo_pad, 0, kFrames + 1, &plain);
    // the steering pad is the program's steering keys
    Played program = play_program(VEXLAN_DEMO_DIR, demo_keys, kFrames + 1);
    ASSERT_EQ(plain.frames, program.frames);
    ASSERT_TRUE(plain.audio == program.audio);

    fe.close();
    ASSERT_TRUE(fe.open(VEXLAN_LIBRETRO_CORE));
    ASSERT_TRUE(fe.load(demo_sgm1().c_str()));
    std::vector<uint8_t> state;
    std::vector<int16_t> heard;
    int shown_checked = 0;
    for (int n = 0; n < kFrames; n++) {
        if (!state.empty()) {
            ASSERT_TRUE(fe.restore(state)) << n;
        }
        fe.pad = demo_pad(n);
        fe.audio.clear();
        fe.run();  // frame n, unseen; its sound is the one heard
        ASSERT_EQ(frame_hash(fe.frame.data(), fe.frame.size()), plain.frames[size_t(n)]) << n;
        heard.insert(heard.end(), fe.audio.begin(), fe.audio.end());
        state = fe.save();
        ASSERT_FALSE(state.empty()) << n;
        fe.run();  // frame n + 1 with frame n's input, shown
        if (demo_pad(n + 1) == demo_pad(n)) {
            ASSERT_EQ(frame_hash(fe.frame.data(), fe.frame.size()), plain.frames[size_t(n) + 1]) << n;
            shown_checked++;
        }
    }
    EXPECT_GT(shown_checked, kFrames * 9 / 10);
    std::vector<int16_t> want(plain.audio.begin(), plain.audio.begin() + 2 * kSamplesPerFrame * kFrames);
    EXPECT_TRUE(heard == want);
}

// Without content the core plays the scaffold game, as the program does without data, and
// says nothing about disk files nobody asked it to read.
TEST_F(LibretroCore, NoContentPlaysTheScaffold)
{
    auto keys = [](int n) { return n % 90 < 45 ? KeyBits(kKeyFire | kKeyRight) : kKeyFire; };
    auto pad = [](int n) {
        return uint16_t(n % 90 < 45 ? kPadB | 1 << RETRO_DEVICE_ID_JOYPAD_RIGHT : kPadB);
    };
    fs::path empty = fresh_test_dir("libretro", "no_content_folder");
    Played want = play_program(empty.c_str(), keys, 300);
    ASSERT_TRUE(fe.load(nullptr));
    Played got;
    play_core(&fe, pad, 0, 300, &got);
    EXPECT_EQ(got.frames, want.frames);
    EXPECT_EQ(std::set<uint64_t>(got.frames.begin(), got.frames.end()).size() > 100, true)
        << "the picture moves";
    EXPECT_TRUE(fe.messages.empty());
    EXPECT_GT(fe.api.serialize_size(), 0u);
}

// Files missing or unusable in the loaded file's folder are listed on the screen in one line
// (the rows of the disk-file message) and in the log (the whole message); the game plays on
// as the program does. An older front end without the extended message call gets the plain
// one.
TEST_F(LibretroCore, MissingFilesGiveTheMessage)
{
    struct Case {
        const char *name;
        std::vector<const char *> files;
        bool damage_sgm1, old_front_end;
        const char *line;  // the on-screen line, empty for none
    } cases[] = {
        {"all there", {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"}, false, false, ""},
        {"driver files missing",
         {"SGM1.DAT"},
         false,
         false,
         "Vexlan \xE2\x80\x94 disk files needed: FPLAY.COM required MISSING; SONG.DAT required MISSING"},
        {"driver files missing, older front end",
         {"SGM1.DAT"},
         false,
         true,
         "Vexlan \xE2\x80\x94 disk files needed: FPLAY.COM required MISSING; SONG.DAT required MISSING"},
        {"SGM1.DAT damaged",
         {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"},
         true,
         false,
         "Vexlan \xE2\x80\x94 disk files needed: SGM1.DAT required damaged"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_test_dir("libretro_files", c.name);
        for (const char *f : c.files) fs::copy_file(fs::path(VEXLAN_DEMO_DIR) / f, dir / f);
        if (c.damage_sgm1) {
            std::vector<uint8_t> b = read_bytes(dir / "SGM1.DAT");
            b.resize(40);
            write_bytes(dir / "SGM1.DAT", b);
        }
        fe.close();
        ASSERT_TRUE(fe.open(VEXLAN_LIBRETRO_CORE));
        fe.refuse_ext_messages = c.old_front_end;
        fe.messages.clear();
        fe.log_lines.clear();
        ASSERT_TRUE(fe.load((dir / "SGM1.DAT").c_str()));
        if (!*c.line) {
            EXPECT_TRUE(fe.messages.empty()) << fe.messages[0];
        } else {
            ASSERT_EQ(fe.messages.size(), 1u);
            EXPECT_EQ(fe.messages[0], c.line);
            EXPECT_NE(std::find(fe.log_lines.begin(), fe.log_lines.end(), "Data directory:"),
                      fe.log_lines.end());
            EXPECT_NE(std::find(fe.log_lines.begin(), fe.log_lines.end(), dir.string()), fe.log_lines.end());
            EXPECT_NE(
                std::find(fe.log_lines.begin(), fe.log_lines.end(), "(the folder of the file you loaded):"),
                fe.log_lines.end());
        }
        Played got;
        play_core(
            &fe, [](int) { return kPadB; }, 0, 120, &got);
        EXPECT_EQ(fe.frames_sent, 120u);
        EXPECT_GT(std::set<uint64_t>(got.frames.begin(), got.frames.end()).size(), 1u) << "the game plays on";
    }
}

// The rhythm ROM is looked for in the front end's system folder.
TEST_F(LibretroCore, FindsTheRhythmRomInTheSystemFolder)
{
    fs::path sys = fresh_test_dir("libretro", "system");
    write_bytes(sys / "ym2608_adpcm_rom.bin", sound_test::forged_rom(3));
    for (bool offered : {false, true}) {
        fe.close();
        fe.system_dir = offered ? sys.string() : "";  // asked for when the environment is set
        ASSERT_TRUE(fe.open(VEXLAN_LIBRETRO_CORE));
        testing::internal::CaptureStderr();
        bool loaded = fe.load(demo_sgm1().c_str());
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(err.find("opna: ADPCM-A rhythm ROM loaded") != std::string::npos, offered) << err;
    }
}

// What the front end is told: the frame, its shape, the timing, the buttons' names and the
// core option, which changes the shape while the game runs.
TEST_F(LibretroCore, TellsTheFrontEndItsShapeTimingAndButtons)
{
    retro_system_info sys{};
    fe.api.get_system_info(&sys);
    EXPECT_STREQ(sys.valid_extensions, "dat");
    EXPECT_TRUE(sys.need_fullpath);
    EXPECT_EQ(fe.api.api_version(), unsigned(RETRO_API_VERSION));
    ASSERT_EQ(fe.variables.size(), 1u);
    EXPECT_EQ(fe.variables[0], "vexlan_aspect=Picture shape; 4:3|square pixels");

    ASSERT_TRUE(fe.load(demo_sgm1().c_str()));
    retro_system_av_info av{};
    fe.api.get_system_av_info(&av);
    EXPECT_EQ(av.geometry.base_width, 640u);
    EXPECT_EQ(av.geometry.base_height, 400u);
    EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 4.0f / 3.0f);
    EXPECT_EQ(av.timing.fps, 60.0);
    EXPECT_EQ(av.timing.sample_rate, 44100.0);
    std::vector<std::string> names = fe.descriptor_texts;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Down", "Fire", "Left", "Mode", "Move left / right",
                                               "Move up / down", "Right", "Shift", "Start", "Up"}));

    fe.aspect_option = "square pixels";
    fe.option_changed = true;
    fe.run();
    fe.api.get_system_av_info(&av);
    EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 1.6f);
    fe.aspect_option = "4:3";
    fe.option_changed = true;
    fe.run();
    fe.api.get_system_av_info(&av);
    EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 4.0f / 3.0f);
}

// A front end that offers its own frame memory gets the frame drawn there, with its pitch,
// and sees the same pictures as one that does not.
TEST_F(LibretroCore, DrawsIntoTheFrontEndsFrameMemoryWhenOffered)
{
    ASSERT_TRUE(fe.load(demo_sgm1().c_str()));
    Played own;
    play_core(&fe, demo_pad, 0, 400, &own);
    EXPECT_EQ(fe.frames_in_framebuffer, 0u);
    fe.offer_framebuffer = true;
    ASSERT_TRUE(fe.open(VEXLAN_LIBRETRO_CORE));
    ASSERT_TRUE(fe.load(demo_sgm1().c_str()));
    Played offered;
    play_core(&fe, demo_pad, 0, 400, &offered);
    EXPECT_EQ(fe.frames_in_framebuffer, 400u);
    EXPECT_EQ(offered.frames, own.frames);
}

// Frames a front end will not show or hear (run-ahead's unseen ones) are neither converted nor
// handed over, and the frames and sound it does take are those of plain play.
TEST_F(LibretroCore, FramesNotWantedAreNotSent)
{
    ASSERT_TRUE(fe.load(demo_sgm1().c_str()));
    Played plain;
    play_core(&fe, demo_pad, 0, 400, &plain);
    ASSERT_TRUE(fe.open(VEXLAN_LIBRETRO_CORE));
    ASSERT_TRUE(fe.load(demo_sgm1().c_str()));
    std::vector<int16_t> heard;
    for (int n = 0; n < 400; n++) {
        fe.audio_video = n % 2 ? 3 : 0;  // every other frame unwanted
        fe.pad = demo_pad(n);
        fe.audio.clear();
        size_t sent = fe.frames_sent;
        fe.run();
        if (n % 2) {
            ASSERT_EQ(fe.frames_sent, sent + 1) << n;
            ASSERT_EQ(frame_hash(fe.frame.data(), fe.frame.size()), plain.frames[size_t(n)]) << n;
            heard.insert(heard.end(), fe.audio.begin(), fe.audio.end());
        } else {
            ASSERT_EQ(fe.frames_sent, sent) << n;
            ASSERT_TRUE(fe.audio.empty()) << n;
        }
    }
    EXPECT_EQ(fe.frames_duped, 200u);
    std::vector<int16_t> want;
    for (int n = 1; n < 400; n += 2)
        want.insert(want.end(), plain.audio.begin() + 2 * kSamplesPerFrame * n,
                    plain.audio.begin() + 2 * kSamplesPerFrame * (n + 1));
    EXPECT_TRUE(heard == want);
}

// ---- the host's own pieces, without a library ----------------------------------------------

struct FakePad {
    uint16_t buttons;
    int16_t x, y;
    std::vector<unsigned> keys;
};
FakePad g_fake;  // the input callback takes no context

int16_t fake_input(unsigned port, unsigned device, unsigned index, unsigned id)
{
    if (port != 0) return 0;
    if (device == RETRO_DEVICE_JOYPAD) return (g_fake.buttons >> id) & 1;
    if (device == RETRO_DEVICE_ANALOG && index == RETRO_DEVICE_INDEX_ANALOG_LEFT)
        return id == RETRO_DEVICE_ID_ANALOG_X ? g_fake.x : g_fake.y;
    if (device == RETRO_DEVICE_KEYBOARD)
        return std::find(g_fake.keys.begin(), g_fake.keys.end(), id) != g_fake.keys.end();
    return 0;
}

TEST(LibretroHost, PadAndKeyboardPressTheProgramsKeys)
{
    auto b = [](unsigned id) { return uint16_t(1u << id); };
    struct Case {
        const char *what;
        FakePad in;
        KeyBits held, want;
    } cases[] = {
        {"nothing", {0, 0, 0, {}}, 0, 0},
        {"B fires", {b(RETRO_DEVICE_ID_JOYPAD_B), 0, 0, {}}, 0, kKeyFire},
        {"A is mode", {b(RETRO_DEVICE_ID_JOYPAD_A), 0, 0, {}}, 0, kKeyMode},
        {"Y is shift", {b(RETRO_DEVICE_ID_JOYPAD_Y), 0, 0, {}}, 0, kKeyShift},
        {"Start", {b(RETRO_DEVICE_ID_JOYPAD_START), 0, 0, {}}, 0, kKeyStart},
        {"Select quits nothing: the front end's", {b(RETRO_DEVICE_ID_JOYPAD_SELECT), 0, 0, {}}, 0, 0},
        {"the d-pad",
         {uint16_t(b(RETRO_DEVICE_ID_JOYPAD_UP) | b(RETRO_DEVICE_ID_JOYPAD_LEFT)), 0, 0, {}},
         0,
         KeyBits(kKeyUp | kKeyLeft)},
        {"the stick beyond its dead zone", {0, -20000, 20000, {}}, 0, KeyBits(kKeyLeft | kKeyDown)},
        {"the stick at the dead zone's edge", {0, 16000, -16000, {}}, 0, 0},
        {"keys of the program's table",
         {0, 0, 0, {RETROK_z, RETROK_KP8, RETROK_ESCAPE}},
         0,
         KeyBits(kKeyFire | kKeyUp | kKeyStart)},
        {"WASD", {0, 0, 0, {RETROK_a, RETROK_s}}, 0, KeyBits(kKeyLeft | kKeyDown)},
        {"Enter is mode", {0, 0, 0, {RETROK_RETURN}}, 0, kKeyMode},
        {"Alt+Enter is the fullscreen switch", {0, 0, 0, {RETROK_LALT, RETROK_RETURN}}, 0, 0},
        {"F10 quits nothing: the front end's", {0, 0, 0, {RETROK_F10}}, 0, 0},
        {"held keys always", {0, 0, 0, {}}, KeyBits(kKeyFire | kKeyRight), KeyBits(kKeyFire | kKeyRight)},
        {"a held QUIT still quits", {0, 0, 0, {}}, kKeyQuit, kKeyQuit},
    };
    LrFrontEnd fe{};
    EXPECT_EQ(lr_poll_keys(&fe, kKeyFire), kKeyFire) << "no input callback yet";
    fe.input_state = fake_input;
    for (const Case &c : cases) {
        g_fake = c.in;
        EXPECT_EQ(lr_poll_keys(&fe, c.held), c.want) << c.what;
    }
}

// Every frame gets its own samples and the fractions carry: over an hour at 60 frames a second
// exactly 3,600 x 44,100 samples, and at a rate that does not divide 44,100 (56.4 frames a
// second) every sample too.
TEST(LibretroHost, SamplesPerFrameCarryTheFraction)
{
    struct Case {
        unsigned num, den;
        unsigned fewest, most;
    } cases[] = {{60, 1, 735, 735}, {564, 10, 781, 782}};
    for (const Case &c : cases) {
        const uint64_t hour = uint64_t(c.num) * 3600 / c.den;  // frames
        uint64_t total = 0;
        for (uint64_t n = 0; n < hour; n++) {
            unsigned s = lr_frame_samples(n, 44100, c.num, c.den);
            ASSERT_TRUE(s >= c.fewest && s <= c.most) << c.num << "/" << c.den << " frame " << n << ": " << s;
            total += s;
        }
        EXPECT_EQ(total, 44100ull * 3600) << c.num << "/" << c.den;
    }
}

}  // namespace
