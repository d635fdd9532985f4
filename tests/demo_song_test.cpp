// The demo's own music (demo/song.asm, built into the demo's SONG.DAT) against the demo that
// asks for it: every track and effect the demo's scripts and native routine ask for is in the
// song, and the song played by our driver is music: tracks that move between pitches, loop and
// stay clear of clipping, a game-over phrase that ends, effects that are short.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "kit/dis.h"
#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound_test_support.h"

namespace {

const std::string kDemoDir = VEXLAN_DEMO_DIR;
constexpr int kTickFrames = 453;  // output frames per driver tick at Timer A 454
constexpr int kGameOverTrack = 4;

std::vector<uint8_t> read_all(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// What the demo asks for: `music N` and `sfx N` in the script chunks (1 to 6), and the
// effects its native routines ask for with MOV AX, 0x01NN; INT 7Fh.
struct Requests {
    std::set<unsigned> tracks, effects;
};

Requests demo_requests()
{
    Requests r;
    r.tracks.insert(0);  // the director's music command at the start of a game
    std::vector<uint8_t> sgm1 = read_all(kDemoDir + "/SGM1.DAT");
    const std::regex sound(R"(^\s*(music|sfx) (\d+)\s*$)"), native(R"(^\s*native data_([0-9A-F]{4}))");
    for (int k = 1; k <= 6; k++) {
        std::vector<uint8_t> chunk;
        std::string text;
        if (kit_sgm1_chunk(sgm1.data(), sgm1.size(), k, &chunk) != 0) continue;
        if (kit_disassemble(chunk.data(), chunk.size(), KitDisOptions{}, &text) != 0) continue;
        std::smatch m;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            if (std::regex_search(line, m, sound)) {
                (m[1] == "music" ? r.tracks : r.effects).insert(unsigned(std::stoul(m[2])));
            } else if (std::regex_search(line, m, native)) {
                const size_t o = std::stoul(m[1], nullptr, 16);
                for (size_t i = o; i + 5 <= chunk.size() && i < o + 64; i++)
                    if (chunk[i] == 0xB8 && chunk[i + 2] == 0x01 && chunk[i + 3] == 0xCD &&
                        chunk[i + 4] == 0x7F)
                        r.effects.insert(chunk[i + 1]);
            }
        }
    }
    return r;
}

class DemoSong : public testing::Test {
protected:
    void SetUp() override
    {
        testing::internal::CaptureStderr();  // the driver's load line
        int loaded = sound_test::load_driver(sp, kDemoDir);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(loaded, 0) << "the demo's driver and song are built with the tests";
        song_ = read_all(kDemoDir + "/SONG.DAT");
        ASSERT_GE(song_.size(), 16u);
    }

    // Renders ticks driver ticks; after each, notes the FM 1 / FM 6 pitch words and the SSG A
    // period, and keeps the peak and the count of samples at full scale.
    void play(int ticks)
    {
        std::vector<int16_t> buf(size_t(kTickFrames) * 2);
        for (int t = 0; t < ticks; t++) {
            fplay_render(sp, buf.data(), kTickFrames);
            for (int16_t s : buf) {
                peak_ = std::max(peak_, std::abs(int(s)));
                clipped_ += s == 32767 || s == -32768;
            }
            fm1_.insert(opna_register(sp, 0xA4) << 8 | opna_register(sp, 0xA0));
            fm6_.insert(opna_register(sp, 0x1A6) << 8 | opna_register(sp, 0x1A2));
            ssg_.insert((opna_register(sp, 0x01) & 0x0F) << 8 | opna_register(sp, 0x00));
        }
    }
    int peak_of(int ticks)
    {
        peak_ = 0;
        play(ticks);
        return peak_;
    }
    void forget()
    {
        fm1_.clear();
        fm6_.clear();
        ssg_.clear();
        peak_ = clipped_ = 0;
    }

    sound_test::OwnPath sp;  // each test's own
    std::vector<uint8_t> song_;
    std::set<unsigned> fm1_, fm6_, ssg_;
    int peak_ = 0, clipped_ = 0;
};

TEST_F(DemoSong, HoldsEveryTrackAndEffectTheDemoAsksFor)
{
    Requests r = demo_requests();
    const unsigned tracks = song_[4], effects = song_[5];
    // The demo asks for a shot, an explosion, a hit and the stage clear, and for the title,
    // stage and game-over music; finding fewer means the search lost them.
    EXPECT_GE(r.effects.size(), 4u);
    EXPECT_GE(r.tracks.size(), 4u);
    for (unsigned e : r.effects) EXPECT_LT(e, effects) << "the demo asks for effect " << e;
    for (unsigned t : r.tracks) EXPECT_LT(t, tracks) << "the demo asks for track " << t;
    EXPECT_LT(unsigned(kGameOverTrack), tracks);
}

TEST_F(DemoSong, EachTrackMovesBetweenPitchesAndStaysClearOfClipping)
{
    const unsigned tracks = song_[4];
    for (unsigned t = 0; t < tracks; t++) {
        SCOPED_TRACE("track " + std::to_string(t));
        forget();
        fplay_command(sp, 0, int(t));
        play(t == unsigned(kGameOverTrack) ? 320 : 1200);  // the phrase, or about 12 s
        // A test tone holds one pitch; a tune's lead and SSG part move.
        EXPECT_GE(fm1_.size(), 4u) << "FM 1 pitch words";
        EXPECT_GE(ssg_.size(), 2u) << "SSG A periods";
        EXPECT_GT(peak_, 2000) << "the track is heard";
        EXPECT_EQ(clipped_, 0) << "samples at full scale";
        if (t == unsigned(kGameOverTrack)) {
            EXPECT_LT(peak_of(200), 64) << "the game-over phrase ends by itself";
        } else {
            EXPECT_GT(peak_of(200), 2000) << "the music loops on";
        }
    }
}

TEST_F(DemoSong, EffectsAreShortAndDistinct)
{
    const unsigned effects = song_[5];
    std::set<std::set<unsigned>> pitch_sets;
    for (unsigned e = 0; e < effects; e++) {
        SCOPED_TRACE("effect " + std::to_string(e));
        fplay_command(sp, 3, 0);
        EXPECT_LT(peak_of(150), 64) << "silence before the effect";
        forget();
        fplay_command(sp, 1, int(e));
        play(40);  // 0.4 s
        EXPECT_GT(peak_, 2000) << "the effect is heard";
        EXPECT_EQ(clipped_, 0);
        play(60);
        EXPECT_LT(peak_of(100), 64) << "over within about a second";
        pitch_sets.insert(fm6_);
    }
    EXPECT_EQ(pitch_sets.size(), size_t(effects)) << "each effect plays its own pitches";
}

}  // namespace
