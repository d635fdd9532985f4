// The program's controls around the game: pause by key and focus, overlay, mute, frame rate,
// and what is drawn over a copy of the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/host.h"
#include "app/options.h"
#include "png_io.h"

namespace {

HostEvents events(int pause, int focus, int overlay = 0, int mute = 0, int screenshot = 0)
{
    HostEvents e{};
    e.pause = pause;
    e.focus = focus;
    e.overlay = overlay;
    e.mute = mute;
    e.screenshot = screenshot;
    return e;
}

HostState attended()
{
    AppOptions o{};
    HostState h{};
    host_init(&h, &o, 0);
    return h;
}

TEST(HostPause, KeyAndFocusPauseAndResumeOnTheirOwn)
{
    struct Step {
        int pause, focus;
        int paused;  // after the step
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"key pauses, key resumes", {{1, 0, 1}, {0, 0, 1}, {1, 0, 0}}},
        {"two presses in one poll cancel", {{2, 0, 0}, {3, 0, 1}}},
        {"focus lost pauses, regained resumes", {{0, -1, 1}, {0, 0, 1}, {0, 1, 0}}},
        {"focus back does not undo the key", {{1, 0, 1}, {0, -1, 1}, {0, 1, 1}, {1, 0, 0}}},
        {"key does not undo the focus", {{0, -1, 1}, {1, 0, 1}, {1, 0, 1}, {0, 1, 0}}},
        {"key while unfocused stays after focus", {{0, -1, 1}, {1, 0, 1}, {0, 1, 1}}},
        {"gaining focus when never lost", {{0, 1, 0}}},
    };
    for (const Case &c : cases) {
        HostState h = attended();
        EXPECT_EQ(host_paused(&h), 0) << c.name;
        int i = 0;
        for (const Step &s : c.steps) {
            HostEvents e = events(s.pause, s.focus);
            host_apply(&h, &e);
            EXPECT_EQ(host_paused(&h), s.paused) << c.name << ", step " << i++;
        }
    }
}

// The loop as the program runs it: each poll's events, then the director updates and renders
// when host_runs_game says so. The first frame is always drawn, so a focus loss that comes with
// the first poll (no window manager, the disk-file box just closed) pauses over the game's
// picture, not over a black window; later losses hold the game at once, as before.
TEST(HostPause, TheFirstFrameIsDrawnBeforeAnyPauseHoldsTheGame)
{
    struct Step {
        int pause, focus;
        KeyBits keys;
        int runs;    // the director updates and renders this frame
        int paused;  // "PAUSED" is drawn over the frame
    };
    struct Case {
        const char *name;
        int smoke;
        std::vector<Step> steps;
    };
    // clang-format off
    const Case cases[] = {
        {"focus lost in the first poll", 0, {{0, -1, 0, 1, 1}, {0, 0, 0, 0, 1}, {0, 1, 0, 1, 0}, {0, 0, 0, 1, 0}}},
        {"pause key in the first poll", 0, {{1, 0, 0, 1, 1}, {0, 0, 0, 0, 1}, {1, 0, 0, 1, 0}}},
        {"focus lost later", 0, {{0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}, {0, -1, 0, 0, 1}, {0, 1, 0, 1, 0}}},
        {"pause key later", 0, {{0, 0, 0, 1, 0}, {1, 0, 0, 0, 1}, {0, 0, 0, 0, 1}}},
        {"closing the window while paused", 0, {{0, 0, 0, 1, 0}, {0, -1, 0, 0, 1}, {0, 0, kKeyQuit, 1, 1}}},
        {"focus ignored in a smoke run", 1, {{0, -1, 0, 1, 0}, {0, -1, 0, 1, 0}, {1, 0, 0, 0, 1}}},
    };
    // clang-format on
    for (const Case &c : cases) {
        AppOptions o{};
        o.fast = c.smoke;
        HostState h{};
        host_init(&h, &o, 0);
        int i = 0;
        for (const Step &s : c.steps) {
            HostEvents e = events(s.pause, s.focus);
            host_apply(&h, &e);
            int runs = host_runs_game(&h, s.keys);
            EXPECT_EQ(runs, s.runs) << c.name << ", step " << i;
            if (runs) host_game_drawn(&h);
            EXPECT_EQ(host_paused(&h), s.paused) << c.name << ", step " << i;
            i++;
        }
    }
    EXPECT_EQ(host_runs_game(nullptr, 0), 1);
    host_game_drawn(nullptr);  // no record: nothing happens
}

// Focus is not followed in smoke runs or under the dummy driver; the keys still work.
TEST(HostPause, SmokeRunsAndTheDummyDriverIgnoreTheFocus)
{
    struct Case {
        const char *name;
        int fast;
        KeyBits held;
        const char *stop;
        unsigned long frames;
        int dummy;
        int follows;
    };
    const Case cases[] = {
        {"a player's run", 0, 0, nullptr, 0, 0, 1},     {"VEXLAN_FAST", 1, 0, nullptr, 0, 0, 0},
        {"VEXLAN_HOLD", 0, kKeyFire, nullptr, 0, 0, 0}, {"VEXLAN_STOP", 0, 0, "title", 0, 0, 0},
        {"VEXLAN_STOP empty", 0, 0, "", 0, 0, 0},       {"VEXLAN_FRAMES", 0, 0, nullptr, 100, 0, 0},
        {"dummy driver", 0, 0, nullptr, 0, 1, 0},
    };
    for (const Case &c : cases) {
        AppOptions o{};
        o.fast = c.fast;
        o.held = c.held;
        o.stop = c.stop;
        o.frame_limit = c.frames;
        HostState h{};
        host_init(&h, &o, c.dummy);
        HostEvents lost = events(0, -1);
        host_apply(&h, &lost);
        EXPECT_EQ(host_paused(&h), c.follows) << c.name;
        HostEvents key = events(1, 0);
        host_apply(&h, &key);
        EXPECT_EQ(host_paused(&h), 1) << c.name << ": the key pauses in any run";
    }
}

TEST(HostControls, MuteVolumeOverlayAndScreenshots)
{
    AppOptions o{};
    o.volume = 40;
    HostState h{};
    host_init(&h, &o, 0);
    EXPECT_EQ(host_output_volume(&h), 40);
    HostEvents mute = events(0, 0, 0, 1);
    EXPECT_EQ(host_apply(&h, &mute), 0);
    EXPECT_EQ(host_output_volume(&h), 0);
    host_apply(&h, &mute);
    EXPECT_EQ(host_output_volume(&h), 40);
    AppOptions unset{};
    host_init(&h, &unset, 0);
    EXPECT_EQ(host_output_volume(&h), 100);

    EXPECT_EQ(host_draws_over(&h), 0);
    HostEvents f1 = events(0, 0, 1);
    host_apply(&h, &f1);
    EXPECT_EQ(host_draws_over(&h), 1);
    EXPECT_EQ(host_paused(&h), 0) << "the overlay does not pause";
    host_apply(&h, &f1);
    EXPECT_EQ(host_draws_over(&h), 0);

    HostEvents shots = events(0, 0, 0, 0, 2);
    EXPECT_EQ(host_apply(&h, &shots), 2);
    EXPECT_EQ(host_apply(&h, nullptr), 0);
    EXPECT_EQ(host_apply(nullptr, &shots), 0);
}

TEST(HostControls, FrameRateIsCountedOverAboutASecond)
{
    HostState h = attended();
    for (uint32_t t = 5000; t <= 6000; t += 16) host_count_frame(&h, t);  // 62 frames after the first
    EXPECT_EQ(h.fps, 0) << "before a whole second";
    host_count_frame(&h, 6008);
    EXPECT_EQ(h.fps, 63);
    for (uint32_t t = 6008 + 33; t <= 7008 + 33; t += 33) host_count_frame(&h, t);
    EXPECT_EQ(h.fps, 30);
    HostState wrap = attended();
    host_count_frame(&wrap, 0xFFFFFF00u);
    for (int i = 1; i <= 20; i++) host_count_frame(&wrap, 0xFFFFFF00u + uint32_t(i) * 50);  // wraps
    EXPECT_EQ(wrap.fps, 20);
}

// "PAUSED" and the overlay go into the copy; the game's frame stays as it was drawn.
TEST(HostDraw, TextGoesOverACopyAndTheGameFrameIsUntouched)
{
    VideoFrame game{}, out{};
    ASSERT_EQ(sys_frame_alloc(&game), 0);
    ASSERT_EQ(sys_frame_alloc(&out), 0);
    for (int i = 0; i < kFrameWidth * kFrameHeight; i++) game.pixels[i] = 0x336699FFu + uint32_t(i % 7);
    std::vector<uint32_t> before(game.pixels, game.pixels + kFrameWidth * kFrameHeight);
    auto changed = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = 0; y < kFrameHeight; y++)
            for (int x = 0; x < kFrameWidth; x++) {
                bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                bool differs = out.pixels[y * kFrameWidth + x] != before[size_t(y) * kFrameWidth + x];
                if (differs && !inside) return -1;  // drawn outside the expected area
                n += differs;
            }
        return n;
    };

    HostState h = attended();
    HostEvents p = events(1, 0);
    host_apply(&h, &p);
    host_draw_over(&h, &game, &out);
    EXPECT_GT(changed(280, 180, 360, 220), 35 * 7 / 2) << "PAUSED is a small box in the middle";
    int white = 0;
    for (int y = 196; y < 203; y++)
        for (int x = 302; x < 338; x++) white += out.pixels[y * kFrameWidth + x] == 0xFFFFFFFFu;
    EXPECT_GT(white, 40) << "the letters of PAUSED";
    EXPECT_EQ(std::vector<uint32_t>(game.pixels, game.pixels + kFrameWidth * kFrameHeight), before);

    host_apply(&h, &p);  // resumed
    HostEvents f1 = events(0, 0, 1);
    host_apply(&h, &f1);
    h.fps = 59;
    host_draw_over(&h, &game, &out);
    EXPECT_GT(changed(0, 0, 200, 170), 1000) << "the overlay sits in the top left corner";
    EXPECT_EQ(out.pixels[200 * kFrameWidth + 320], before[200 * kFrameWidth + 320]) << "no PAUSED";
    // "59 FPS" in the heading: the first glyph is the 5 in the font
    int lit = 0;
    for (int y = 8; y < 15; y++)
        for (int x = 8; x < 13; x++) lit += out.pixels[y * kFrameWidth + x] != 0x000000FFu;
    EXPECT_GT(lit, 10);
    EXPECT_EQ(std::vector<uint32_t>(game.pixels, game.pixels + kFrameWidth * kFrameHeight), before);

    VideoFrame none{};
    host_draw_over(&h, &none, &out);  // nothing to copy
    host_draw_over(&h, &game, &none);
    host_draw_over(nullptr, &game, &out);
    sys_frame_free(&game);
    sys_frame_free(&out);
}

// Notes: drawn for two seconds from the note's time and gone after, on any tick count.
TEST(HostNote, ShowsForTwoSecondsThenGoes)
{
    struct Case {
        const char *name;
        uint32_t noted;  // host_note's now
        uint32_t first;  // the first frame counted after it
    };
    const Case cases[] = {
        {"at start-up", 5000, 5016},
        {"across the tick counter's wrap", 0xFFFFFC00u, 0xFFFFFC10u},
        {"before any frame: from the first frame", 0, 7000},
    };
    for (const Case &c : cases) {
        HostState h = attended();
        if (c.noted) host_count_frame(&h, c.noted);
        host_note(&h, "STATE SAVED", c.noted);
        EXPECT_EQ(host_draws_over(&h), 1) << c.name;
        EXPECT_STREQ(h.note, "STATE SAVED") << c.name;
        uint32_t start = c.noted ? c.noted : c.first;
        host_count_frame(&h, c.first);
        host_count_frame(&h, start + kHostNoteMs - 1);
        EXPECT_EQ(host_draws_over(&h), 1) << c.name << ": still there 1 ms before its end";
        host_count_frame(&h, start + kHostNoteMs);
        EXPECT_EQ(host_draws_over(&h), 0) << c.name << ": gone at two seconds";
        EXPECT_STREQ(h.note, "") << c.name;
    }
    // a new note replaces the old and starts its own two seconds; an empty one clears
    HostState h = attended();
    host_count_frame(&h, 1000);
    host_note(&h, "ONE", 1000);
    host_count_frame(&h, 2500);
    host_note(&h, "TWO", 2500);
    host_count_frame(&h, 3600);
    EXPECT_STREQ(h.note, "TWO");
    host_count_frame(&h, 4500);
    EXPECT_STREQ(h.note, "");
    host_note(&h, "THREE", 4500);
    host_note(&h, "", 4500);
    EXPECT_EQ(host_draws_over(&h), 0);
    host_note(&h, nullptr, 4500);
    host_note(nullptr, "X", 1);
}

// F9 notes what it did, from the last counted frame's time.
TEST(HostNote, MuteSaysMutedAndSoundOn)
{
    HostState h = attended();
    host_count_frame(&h, 10000);
    struct Step {
        int presses;
        const char *note;
        int volume;
    };
    const Step steps[] = {{1, kHostNoteMuted, 0},
                          {1, kHostNoteSoundOn, 100},
                          {2, kHostNoteSoundOn, 100},
                          {3, kHostNoteMuted, 0}};
    for (const Step &st : steps) {
        HostEvents e = events(0, 0, 0, st.presses);
        host_apply(&h, &e);
        EXPECT_STREQ(h.note, st.note) << st.presses << " presses";
        EXPECT_EQ(host_output_volume(&h), st.volume);
    }
    EXPECT_EQ(std::string(kHostNoteMuted), "MUTED");
    EXPECT_EQ(std::string(kHostNoteSoundOn), "SOUND ON");
    host_count_frame(&h, 10000 + kHostNoteMs);
    EXPECT_EQ(host_draws_over(&h), 0);
    HostEvents other = events(1, 0, 1);
    host_apply(&h, &other);
    EXPECT_STREQ(h.note, "") << "only F9 notes";
}

// A long path keeps its end after "...", within the frame; characters the font lacks draw "?",
// a UTF-8 sequence as one.
TEST(HostNote, LongTextIsCutAtTheFrontToFit)
{
    struct Case {
        std::string text, want;
    };
    std::string name = "/vexlan-20260102-030405.png";
    std::string long_path = "/home/player/" + std::string(200, 'd') + name;
    std::string fits(kHostNoteColumns, 'x');
    const Case cases[] = {
        {"MUTED", "MUTED"},
        {fits, fits},
        {fits + "y", "..." + fits.substr(4) + "y"},
        {long_path, "..." + long_path.substr(long_path.size() - (kHostNoteColumns - 3))},
        {"/home/j\xC3\xBCrgen/Bilder/a.png", "/home/j?rgen/Bilder/a.png"},
        {"tab\there\nnew\x7F", "tab?here?new?"},
        {"cut \xE2\x80", "cut ?"},
    };
    for (const Case &c : cases) {
        HostState h = attended();
        host_note(&h, c.text.c_str(), 100);
        EXPECT_EQ(std::string(h.note), c.want) << c.text.size() << " bytes";
        EXPECT_LE(std::strlen(h.note), size_t(kHostNoteColumns));
    }
    HostState h = attended();
    host_note(&h, long_path.c_str(), 100);
    EXPECT_NE(std::string(h.note).find(name), std::string::npos) << "the file's name stays";
}

// The note goes into the copy at the bottom, inside the frame and clear of "PAUSED".
TEST(HostNote, DrawnAtTheBottomOverACopyBesidePaused)
{
    VideoFrame game{}, out{}, paused_only{};
    ASSERT_EQ(sys_frame_alloc(&game), 0);
    ASSERT_EQ(sys_frame_alloc(&out), 0);
    ASSERT_EQ(sys_frame_alloc(&paused_only), 0);
    for (int i = 0; i < kFrameWidth * kFrameHeight; i++) game.pixels[i] = 0x336699FFu;
    std::vector<uint32_t> before(game.pixels, game.pixels + kFrameWidth * kFrameHeight);
    HostState h = attended();
    HostEvents p = events(1, 0);
    host_apply(&h, &p);
    host_draw_over(&h, &game, &paused_only);
    std::string path = "/home/player/" + std::string(300, 'p') + "/vexlan-20260102-030405.png";
    host_note(&h, path.c_str(), 100);
    host_draw_over(&h, &game, &out);
    EXPECT_EQ(std::vector<uint32_t>(game.pixels, game.pixels + kFrameWidth * kFrameHeight), before);
    int top = kFrameHeight, bottom = -1, left = kFrameWidth, right = -1, white = 0;
    for (int y = 0; y < kFrameHeight; y++)
        for (int x = 0; x < kFrameWidth; x++) {
            uint32_t px = out.pixels[y * kFrameWidth + x];
            if (px == paused_only.pixels[y * kFrameWidth + x]) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
            white += px == 0xFFFFFFFFu;
        }
    EXPECT_GT(top, 220) << "the note keeps clear of PAUSED in the middle";
    EXPECT_LT(bottom, kFrameHeight - 1) << "the box ends inside the frame";
    EXPECT_GT(left, 0);
    EXPECT_LT(right, kFrameWidth - 1);
    EXPECT_GT(white, 300) << "a hundred characters of text";
    // the last glyph is the "g" of ".png" in lower case (a path keeps its case): its cell's
    // right column is the text's rightmost lit one, its top row the text's top (the digits of
    // the date light row 0)
    const uint8_t *g = sys_glyph('g', 1);
    int gx = -1, gy = kFrameHeight;
    for (int y = 221; y < kFrameHeight; y++)
        for (int x = 0; x < kFrameWidth; x++)
            if (out.pixels[y * kFrameWidth + x] == 0xFFFFFFFFu) {
                gx = std::max(gx, x - 4);
                gy = std::min(gy, y);
            }
    ASSERT_GE(gx, 0);
    ASSERT_LE(gy + 7, kFrameHeight);
    std::vector<uint8_t> cols(5, 0);
    for (int k = 0; k < 5; k++)
        for (int r = 0; r < 7; r++)
            if (out.pixels[(gy + r) * kFrameWidth + gx + k] == 0xFFFFFFFFu) cols[k] |= uint8_t(1 << r);
    EXPECT_EQ(cols, std::vector<uint8_t>(g, g + 5));

    std::filesystem::create_directories(VEXLAN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(png_io::write_rgba_words(std::string(VEXLAN_TEST_OUTPUT_DIR) + "/host_note.png", out.pixels,
                                         kFrameWidth, kFrameHeight));
    sys_frame_free(&game);
    sys_frame_free(&out);
    sys_frame_free(&paused_only);
}

}  // namespace

namespace {

TEST(HostWindow, OffscreenDriverCountsAsNoWindowUnlessAskedFor)
{
    struct Case {
        const char *driver, *asked;
        int unseen;
    };
    const Case cases[] = {
        {"offscreen", nullptr, 1},
        {"offscreen", "x11", 1},
        {"offscreen", "offscreen", 0},
        {"offscreen", "OFFSCREEN", 0},
        {"offscreen", "x11,offscreen", 0},
        {"offscreen", "offscreenx", 1},
        {"offscreen", "wayland,x11,", 1},
        {"x11", nullptr, 0},
        {"dummy", nullptr, 0},
        {"wayland", "offscreen", 0},
        {nullptr, nullptr, 0},
    };
    for (const Case &c : cases) {
        AppOptions o{};
        o.sdl_driver = c.asked;
        EXPECT_EQ(host_window_unseen(c.driver, &o), c.unseen)
            << (c.driver ? c.driver : "(none)") << " asked " << (c.asked ? c.asked : "(unset)");
    }
    EXPECT_EQ(host_window_unseen("offscreen", nullptr), 1);
}

}  // namespace
