// The host frame and its overlay drawing, the pacing rule, and the window under SDL's
// dummy driver and under a real X server.
#include "png_io.h"
#include "x11_rerun.h"
#include <SDL.h>
#include <SDL_syswm.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/host.h"
#include "app/options.h"
#include "common/frame.h"
#include "common/message_box.h"
#include "platform/input.h"
#include "platform/video.h"

namespace {

VideoFrame g_vf;   // the frame the tests draw into
SysVideo g_video;  // the window side, while a test has started it

class Frame : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sys_frame_alloc(&g_vf), 0); }
    void TearDown() override { sys_frame_free(&g_vf); }

    static uint32_t at(int x, int y) { return g_vf.pixels[y * kFrameWidth + x]; }

    // The five column bytes of the glyph cell at (x, y), read back from the lit pixels.
    static std::vector<uint8_t> cell(int x, int y, uint32_t ink)
    {
        std::vector<uint8_t> cols(5, 0);
        for (int k = 0; k < 5; k++)
            for (int r = 0; r < 7; r++)
                if (x + k >= 0 && x + k < kFrameWidth && y + r >= 0 && y + r < kFrameHeight &&
                    at(x + k, y + r) == ink)
                    cols[k] |= uint8_t(1 << r);
        return cols;
    }

    static int count_not(uint32_t value)
    {
        int n = 0;
        for (int i = 0; i < kFrameWidth * kFrameHeight; i++) n += g_vf.pixels[i] != value;
        return n;
    }

    static std::vector<uint32_t> snapshot()
    {
        return std::vector<uint32_t>(g_vf.pixels, g_vf.pixels + kFrameWidth * kFrameHeight);
    }
};

constexpr uint32_t kInk = 0x11223344;

TEST(FrameLifetime, DrawingWithoutAFrameIsHarmless)
{
    sys_frame_free(&g_vf);
    EXPECT_EQ(g_vf.pixels, nullptr);
    sys_clear(&g_vf, 1, 2, 3);
    sys_draw_rect(&g_vf, 0, 0, 10, 10, kInk);
    sys_draw_text(&g_vf, 0, 0, "HELLO", kInk);
    sys_clear(nullptr, 1, 2, 3);
    sys_draw_rect(nullptr, 0, 0, 10, 10, kInk);
    sys_draw_text(nullptr, 0, 0, "HELLO", kInk);
    EXPECT_EQ(sys_frame_alloc(nullptr), -1);
    sys_frame_free(nullptr);
}

TEST_F(Frame, StartsZeroFilled)
{
    EXPECT_EQ(count_not(0), 0);
}

TEST_F(Frame, ClearPacksRedHighAndOpaqueAlphaLow)
{
    sys_clear(&g_vf, 8, 8, 24);
    EXPECT_EQ(count_not(0x080818FFu), 0);
    sys_clear(&g_vf, 0xFF, 0x00, 0x80);
    EXPECT_EQ(count_not(0xFF0080FFu), 0);
}

TEST_F(Frame, GlyphsFollowTheFontTable)
{
    struct Case {
        char c;
        uint8_t cols[5];
    };
    const Case cases[] = {
        {'!', {0x00, 0x00, 0x5F, 0x00, 0x00}},  {'%', {0x23, 0x13, 0x08, 0x64, 0x62}},
        {'\'', {0x00, 0x05, 0x03, 0x00, 0x00}}, {'/', {0x20, 0x10, 0x08, 0x04, 0x02}},
        {'0', {0x3E, 0x51, 0x49, 0x45, 0x3E}},  {'7', {0x01, 0x71, 0x09, 0x05, 0x03}},
        {'?', {0x02, 0x01, 0x51, 0x09, 0x06}},  {'@', {0x32, 0x49, 0x79, 0x41, 0x3E}},
        {'A', {0x7E, 0x11, 0x11, 0x11, 0x7E}},  {'G', {0x3E, 0x41, 0x49, 0x49, 0x7A}},
        {'J', {0x20, 0x40, 0x41, 0x3F, 0x01}},  {'Q', {0x3E, 0x41, 0x51, 0x21, 0x5E}},
        {'W', {0x7F, 0x20, 0x18, 0x20, 0x7F}},  {'Z', {0x61, 0x51, 0x49, 0x45, 0x43}},
        {'\\', {0x02, 0x04, 0x08, 0x10, 0x20}}, {'^', {0x04, 0x02, 0x01, 0x02, 0x04}},
        {'_', {0x40, 0x40, 0x40, 0x40, 0x40}},  {' ', {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        sys_clear(&g_vf, 0, 0, 0);
        char text[2] = {c.c, 0};
        sys_draw_text(&g_vf, 100, 50, text, kInk);
        EXPECT_EQ(cell(100, 50, kInk), std::vector<uint8_t>(c.cols, c.cols + 5)) << "glyph " << c.c;
        int lit = 0;
        for (uint8_t b : c.cols) lit += __builtin_popcount(b);
        EXPECT_EQ(count_not(0x000000FF), lit) << "ink outside the 5 x 7 cell for " << c.c;
    }
}

TEST_F(Frame, TextAdvancesSixPixelsAndLowerCaseDrawsCapitals)
{
    sys_draw_text(&g_vf, 10, 10, "hello, world", kInk);
    auto lower = snapshot();
    for (int i = 0; i < kFrameWidth * kFrameHeight; i++) g_vf.pixels[i] = 0;
    sys_draw_text(&g_vf, 10, 10, "HELLO, WORLD", kInk);
    EXPECT_EQ(snapshot(), lower);
    EXPECT_EQ(cell(10 + 6 * 4, 10, kInk), (std::vector<uint8_t>{0x3E, 0x41, 0x41, 0x41, 0x3E}));  // O
    EXPECT_EQ(cell(10 + 6 * 7, 10, kInk), (std::vector<uint8_t>{0x7F, 0x20, 0x18, 0x20, 0x7F}));  // W
}

TEST_F(Frame, CodesWithoutAGlyphDrawAQuestionMark)
{
    sys_draw_text(&g_vf, 0, 0, "?", kInk);
    auto question = cell(0, 0, kInk);
    const char *others[] = {"\t", "`", "{", "~", "\x7F", "\x80", "\xFF", "\x01", "\r"};
    for (const char *t : others) {
        for (int i = 0; i < kFrameWidth * kFrameHeight; i++) g_vf.pixels[i] = 0;
        sys_draw_text(&g_vf, 200, 200, t, kInk);
        EXPECT_EQ(cell(200, 200, kInk), question) << "code " << int(uint8_t(t[0]));
    }
}

// Lower-case letters drawn as the rows a person designed them, given here as pictures.
std::vector<uint8_t> columns_of(const char *const rows[7])
{
    std::vector<uint8_t> cols(5, 0);
    for (int r = 0; r < 7; r++)
        for (int k = 0; k < 5; k++)
            if (rows[r][k] == '#') cols[k] |= uint8_t(1 << r);
    return cols;
}

TEST_F(Frame, CasedTextDrawsLowerCaseLettersOfTheirOwn)
{
    struct Case {
        char c;
        const char *rows[7];
    };
    const Case cases[] = {
        {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
        {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
        {'g', {".....", ".....", ".####", "#...#", ".####", "....#", ".###."}},
        {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'p', {".....", ".....", "####.", "#...#", "####.", "#....", "#...."}},
        {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
    };
    for (const Case &c : cases) {
        sys_clear(&g_vf, 0, 0, 0);
        char text[2] = {c.c, 0};
        sys_draw_text_cased(&g_vf, 100, 50, text, kInk);
        std::vector<uint8_t> want = columns_of(c.rows);
        EXPECT_EQ(cell(100, 50, kInk), want) << "glyph " << c.c;
        int lit = 0;
        for (uint8_t b : want) lit += __builtin_popcount(b);
        EXPECT_EQ(count_not(0x000000FF), lit) << "ink outside the 5 x 7 cell for " << c.c;
    }
    // every letter: its own glyph, unlike its capital and every other letter, inside 7 rows
    std::vector<std::vector<uint8_t>> seen;
    for (char c = 'a'; c <= 'z'; c++) {
        const uint8_t *lower = sys_glyph(uint8_t(c), 1), *upper = sys_glyph(uint8_t(c - 0x20), 1);
        std::vector<uint8_t> cols(lower, lower + 5);
        EXPECT_NE(cols, std::vector<uint8_t>(upper, upper + 5)) << c << " draws as its capital";
        for (uint8_t b : cols) EXPECT_EQ(b & 0x80, 0) << c << ": ink below the 7 rows";
        for (size_t i = 0; i < seen.size(); i++)
            EXPECT_NE(cols, seen[i]) << c << " looks like " << char('a' + i);
        seen.push_back(cols);
        const uint8_t *plain = sys_glyph(uint8_t(c), 0);
        EXPECT_EQ(std::vector<uint8_t>(plain, plain + 5), std::vector<uint8_t>(upper, upper + 5))
            << "the overlay font keeps " << c << " a capital";
    }
    // everything but the lower-case letters draws as sys_draw_text draws it
    const char *same = "/HOME/.LOCAL_1 ?{~}\t\xFF\nX";
    sys_clear(&g_vf, 0, 0, 0);
    sys_draw_text(&g_vf, 3, 5, same, kInk);
    auto plain = snapshot();
    sys_clear(&g_vf, 0, 0, 0);
    sys_draw_text_cased(&g_vf, 3, 5, same, kInk);
    EXPECT_EQ(snapshot(), plain);
    sys_draw_text_cased(nullptr, 0, 0, "a", kInk);
    sys_draw_text_cased(&g_vf, 0, 0, nullptr, kInk);
}

TEST_F(Frame, TextClipsAtTheRightAndLeftEdges)
{
    // M has ink in all five columns, so a lost or wrapped column shows
    const std::vector<uint8_t> m = {0x7F, 0x02, 0x04, 0x02, 0x7F};
    sys_draw_text(&g_vf, 636, 20, "MM", kInk);
    EXPECT_EQ(cell(636, 20, kInk), (std::vector<uint8_t>{0x7F, 0x02, 0x04, 0x02, 0}));
    EXPECT_EQ(count_not(0), 7 + 1 + 1 + 1) << "ink past column 639 wrapped onto the next row";

    for (int i = 0; i < kFrameWidth * kFrameHeight; i++) g_vf.pixels[i] = 0;
    sys_draw_text(&g_vf, -2, 20, "MM", kInk);
    EXPECT_EQ(cell(0, 20, kInk), (std::vector<uint8_t>{0x04, 0x02, 0x7F, 0, 0x7F}));  // then the second M
    EXPECT_EQ(cell(4, 20, kInk), m);
    EXPECT_EQ(count_not(0), 1 + 1 + 7 + 7 + 1 + 1 + 1 + 7);
}

TEST_F(Frame, TextClipsAtTheTopAndBottom)
{
    sys_draw_text(&g_vf, 10, 396, "M", kInk);  // rows 396 to 399 of seven
    EXPECT_EQ(cell(10, 396, kInk), (std::vector<uint8_t>{0x0F, 0x02, 0x04, 0x02, 0x0F}));
    EXPECT_EQ(count_not(0), 4 + 1 + 1 + 1 + 4);
    for (int i = 0; i < kFrameWidth * kFrameHeight; i++) g_vf.pixels[i] = 0;
    sys_draw_text(&g_vf, 10, -3, "M", kInk);  // rows 3 to 6 of seven: only the outer columns reach them
    int lit = 0;
    for (int x = 10; x < 15; x++)
        for (int y = 0; y < 4; y++) lit += at(x, y) == kInk;
    EXPECT_EQ(lit, 4 + 0 + 0 + 0 + 4);
    EXPECT_EQ(count_not(0), lit);
}

TEST_F(Frame, NewlineReturnsToTheStartColumnEightRowsDown)
{
    // the first line runs off the right edge; the second still starts at x = 600
    sys_draw_text(&g_vf, 600, 100, "AAAAAAAAAAAAAAAAAAAA\nB", kInk);
    EXPECT_EQ(cell(600, 108, kInk), (std::vector<uint8_t>{0x7F, 0x49, 0x49, 0x49, 0x36}));
    EXPECT_EQ(cell(600, 100, kInk), (std::vector<uint8_t>{0x7E, 0x11, 0x11, 0x11, 0x7E}));
    for (int x = 606; x < 640; x++)
        EXPECT_NE(at(x, 108), kInk) << "second line continued from the first at x " << x;
    // a leading newline and two in a row
    for (int i = 0; i < kFrameWidth * kFrameHeight; i++) g_vf.pixels[i] = 0;
    sys_draw_text(&g_vf, 0, 0, "\n\nA", kInk);
    EXPECT_EQ(cell(0, 16, kInk), (std::vector<uint8_t>{0x7E, 0x11, 0x11, 0x11, 0x7E}));
    EXPECT_EQ(count_not(0), 6 + 2 + 2 + 2 + 6);
}

TEST_F(Frame, NullAndEmptyTextDrawNothing)
{
    sys_draw_text(&g_vf, 0, 0, nullptr, kInk);
    sys_draw_text(&g_vf, 0, 0, "", kInk);
    EXPECT_EQ(count_not(0), 0);
}

TEST_F(Frame, RectanglesFillClipAndTreatZeroAsWhite)
{
    struct Case {
        const char *name;
        int16_t x, y, w, h;
        uint32_t pixel;
        int x0, y0, x1, y1;  // expected filled box, x1/y1 exclusive; empty when x0 == x1
        uint32_t drawn;
    };
    const Case cases[] = {
        {"inside", 10, 20, 30, 5, kInk, 10, 20, 40, 25, kInk},
        {"zero width", 10, 20, 0, 5, kInk, 0, 0, 0, 0, 0},
        {"negative height", 10, 20, 5, -3, kInk, 0, 0, 0, 0, 0},
        {"negative width", 10, 20, -5, 3, kInk, 0, 0, 0, 0, 0},
        {"pixel 0 is white", 0, 0, 2, 2, 0, 0, 0, 2, 2, 0xFFFFFFFFu},
        {"over the top left", -5, -7, 10, 10, kInk, 0, 0, 5, 3, kInk},
        {"over the bottom right", 635, 395, 100, 100, kInk, 635, 395, 640, 400, kInk},
        {"wholly right", 640, 0, 10, 10, kInk, 0, 0, 0, 0, 0},
        {"wholly above", 0, -10, 10, 10, kInk, 0, 0, 0, 0, 0},
        {"as large as it gets", 0, 0, 32767, 32767, kInk, 0, 0, 640, 400, kInk},
        {"ending at -1", -32768, -32768, 32767, 32767, kInk, 0, 0, 0, 0, 0},
        {"huge reaching in", -32768, 100, 32767, 1, kInk, 0, 0, 0, 0, 0},
        {"huge from far left", -32000, 100, 32100, 1, kInk, 0, 100, 100, 101, kInk},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < kFrameWidth * kFrameHeight; i++) g_vf.pixels[i] = 0;
        sys_draw_rect(&g_vf, c.x, c.y, c.w, c.h, c.pixel);
        int expected = (c.x1 - c.x0) * (c.y1 - c.y0);
        EXPECT_EQ(count_not(0), expected) << c.name;
        if (expected) {
            EXPECT_EQ(at(c.x0, c.y0), c.drawn) << c.name;
            EXPECT_EQ(at(c.x1 - 1, c.y1 - 1), c.drawn) << c.name;
        }
    }
}

TEST(Pace, DelayKeepsFramesSixteenMillisecondsApart)
{
    struct Case {
        uint32_t prev, now, delay;
    };
    // clang-format off
    const Case cases[] = {
        {0, 5, 0},             // nothing paced yet
        {1000, 1000, 16},      {1000, 1001, 15}, {1000, 1015, 1},
        {1000, 1016, 0},       {1000, 5000, 0},
        {0xFFFFFFF8u, 2, 6},   // the tick counter wrapped: 10 ms since
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(sys_pace_delay(c.prev, c.now), c.delay) << c.prev << " -> " << c.now;
}

// Under SDL's dummy video driver (set by the test runner), as an unattended run sees it.
class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *driver = std::getenv("SDL_VIDEODRIVER");
        if (!driver || std::strcmp(driver, "dummy") != 0)
            GTEST_SKIP() << "skipped: needs SDL_VIDEODRIVER=dummy";
        ASSERT_EQ(sys_init(&g_video, "Vexlan", 0), 0);
        ASSERT_EQ(sys_frame_alloc(&g_vf), 0);
    }
    void TearDown() override
    {
        sys_frame_free(&g_vf);
        sys_shutdown(&g_video);
    }
};

TEST_F(Shell, PresentsAZeroFrameAndStopsWithoutAWindow)
{
    EXPECT_NE(g_video.window, nullptr);
    EXPECT_NE(g_video.renderer, nullptr);
    EXPECT_NE(g_video.texture, nullptr);
    for (int i = 0; i < kFrameWidth * kFrameHeight; i++) ASSERT_EQ(g_vf.pixels[i], 0u);
    sys_clear(&g_vf, 8, 8, 24);
    sys_draw_text(&g_vf, 10, 10, "VEXLAN", 0xFFFFFFFF);
    sys_present(&g_video, &g_vf);
    sys_present(&g_video, &g_vf);
    VideoFrame none{};
    sys_present(&g_video, &none);  // no pixels, nothing to show
    sys_present(&g_video, nullptr);
    sys_shutdown(&g_video);
    EXPECT_EQ(g_video.window, nullptr);
    EXPECT_EQ(g_video.renderer, nullptr);
    EXPECT_EQ(g_video.texture, nullptr);
    sys_present(&g_video, &g_vf);  // no window, nothing to fail
    ASSERT_EQ(sys_init(&g_video, nullptr, 0), 0) << "a second start after a shutdown";
    EXPECT_NE(g_video.window, nullptr);
}

TEST_F(Shell, MessageBoxGoesToStandardErrorWithoutAWindow)
{
    // would block on a window under a real driver; the dummy driver keeps it away
    MessageBoxOut box{sys_show_box_window, &g_video, 0};
    testing::internal::CaptureStderr();
    sys_message_box(&box, "Title", "line one\nline two");
    sys_message_box(&box, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title\nline one\nline two\nVexlan\n\n");
}

TEST_F(Shell, PaceWaitsUnlessFast)
{
    using Clock = std::chrono::steady_clock;
    {
        g_video.fast = 0;
        auto start = Clock::now();
        for (int i = 0; i < 4; i++) sys_pace(&g_video);  // the first only records the time
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_GE(ms, 3 * 16 - 3) << "three paced frames";
    }
    {
        g_video.fast = 1;  // VEXLAN_FAST
        auto start = Clock::now();
        for (int i = 0; i < 60; i++) sys_pace(&g_video);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_LT(ms, 60 * 16 / 2) << "VEXLAN_FAST still paced";
    }
}

// The window side of the message box is kept away by the smoke-run settings, read from the
// environment once at start.
int g_shown;
std::string g_shown_title, g_shown_text;
void fake_box_window(void *, const char *title, const char *text)
{
    g_shown++;
    g_shown_title = title;
    g_shown_text = text;
}

// The environment of one case: VEXLAN_FAST, VEXLAN_STOP and VEXLAN_TRACE; null is unset.
const char *g_env[3];
const char *case_env(const char *name)
{
    if (std::strcmp(name, "VEXLAN_FAST") == 0) return g_env[0];
    if (std::strcmp(name, "VEXLAN_STOP") == 0) return g_env[1];
    if (std::strcmp(name, "VEXLAN_TRACE") == 0) return g_env[2];
    return nullptr;
}

TEST(MessageBox, SmokeRunSettingsKeepTheWindowAway)
{
    struct Case {
        const char *fast, *stop, *trace;
        bool window;
    };
    const Case cases[] =
        {
            {nullptr, nullptr, nullptr, true},
            {"1", nullptr, nullptr, false},
            {"00", nullptr, nullptr, false},
            {"0", nullptr, nullptr, true},  // a flag set to "0" is off
            {"", nullptr, nullptr, true},
            {nullptr, "", nullptr, false},  // VEXLAN_STOP counts when merely set
            {nullptr, "title", nullptr, false},
            {nullptr, nullptr, "0", false},  // so does VEXLAN_TRACE, even "0"
            {nullptr, nullptr, "", false},
        };
    for (const Case &c : cases) {
        g_env[0] = c.fast;
        g_env[1] = c.stop;
        g_env[2] = c.trace;
        AppOptions o{};
        app_options_read_env(&o, case_env);
        MessageBoxOut box{fake_box_window, nullptr, app_options_unattended(&o)};
        g_shown = 0;
        testing::internal::CaptureStderr();
        sys_message_box(&box, "T", "body");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "T\nbody\n");
        EXPECT_EQ(g_shown, c.window ? 1 : 0)
            << "FAST=" << (c.fast ? c.fast : "(unset)") << " STOP=" << (c.stop ? c.stop : "(unset)")
            << " TRACE=" << (c.trace ? c.trace : "(unset)");
    }
    g_shown = 0;
    MessageBoxOut watched{fake_box_window, nullptr, 0};
    testing::internal::CaptureStderr();
    sys_message_box(&watched, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vexlan\n\n");
    EXPECT_EQ(g_shown, 1);
    EXPECT_EQ(g_shown_title, "Vexlan");
    EXPECT_EQ(g_shown_text, "");
    // without a window side, or without anywhere to go, standard error alone
    MessageBoxOut no_window{nullptr, nullptr, 0};
    testing::internal::CaptureStderr();
    sys_message_box(&no_window, "T", "body");
    sys_message_box(nullptr, "T", "body");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "T\nbody\nT\nbody\n");
    EXPECT_EQ(g_shown, 1);
}

}  // namespace

namespace {

// A real window on an X server: the picture that reaches the screen is the frame, scaled with
// square pixels and centred between black bars. Runs itself again under xvfb-run.
TEST(XWindow, FramePresentedLetterboxedWithSquarePixels)
{
    if (!x11_rerun_is_child()) {
        if (!x11_rerun_available()) GTEST_SKIP() << "skipped: xvfb-run not installed";
        x11_rerun("XWindow.*", "1600x1200x24", "");
        return;
    }
    ASSERT_EQ(sys_init(&g_video, "Vexlan", 0), 0);
    ASSERT_EQ(sys_frame_alloc(&g_vf), 0);
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    SDL_Window *window = nullptr;
    for (Uint32 id = 0; id < 16 && !window; id++) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Vexlan");
    SDL_Renderer *renderer = SDL_GetRenderer(window);
    ASSERT_NE(renderer, nullptr);

    sys_clear(&g_vf, 0, 0, 40);
    sys_draw_text(&g_vf, 10, 10, "VEXLAN", 0xFFFFFFFF);
    for (int x = 0; x < 16; x++)  // a one-pixel checker that blurs under smooth scaling
        for (int y = 0; y < 16; y++)
            if ((x + y) & 1) g_vf.pixels[(300 + y) * kFrameWidth + 300 + x] = 0xFF0000FF;

    auto read_window = [&](int w, int h) {
        std::vector<uint32_t> px(size_t(w) * h);
        SDL_RenderSetLogicalSize(renderer, 0, 0);  // read the whole window, bars included
        SDL_RenderSetViewport(renderer, nullptr);
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, px.data(), w * 4), 0)
            << SDL_GetError();
        SDL_RenderSetLogicalSize(renderer, kFrameWidth, kFrameHeight);
        return px;
    };
    auto rgb = [](uint32_t p) { return p >> 8; };

    sys_present(&g_video, &g_vf);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    ASSERT_EQ(w, kFrameWidth);
    ASSERT_EQ(h, kFrameHeight);
    auto px = read_window(w, h);
    int differing = 0;
    for (int i = 0; i < w * h; i++) differing += rgb(px[size_t(i)]) != rgb(g_vf.pixels[i]);
    EXPECT_EQ(differing, 0) << "the title text did not reach the window unchanged";

    // twice as wide and 2.5 times as tall: scale 2, bars of 100 rows above and below
    SDL_SetWindowSize(window, 1280, 1000);
    for (int tries = 0; tries < 100; tries++) {
        SDL_PumpEvents();
        SDL_GetRendererOutputSize(renderer, &w, &h);
        if (w == 1280 && h == 1000) break;
        SDL_Delay(10);
    }
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 1000);
    sys_present(&g_video, &g_vf);
    px = read_window(w, h);
    differing = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t want = 0;  // bar
            if (y >= 100 && y < 900) want = rgb(g_vf.pixels[((y - 100) / 2) * kFrameWidth + x / 2]);
            differing += rgb(px[size_t(y) * w + x]) != want;
        }
    EXPECT_EQ(differing, 0) << "not letterboxed with nearest-neighbour pixels";
    sys_frame_free(&g_vf);
    sys_shutdown(&g_video);
}

}  // namespace

namespace {

// The window's fallback for a message box: the lines as the font draws them, wrapped, the
// prompt at the bottom, nothing beyond the frame.
TEST(MessageBoxInWindow, LinesAreDrawnWrappedWithThePrompt)
{
    VideoFrame box{}, want{};
    ASSERT_EQ(sys_frame_alloc(&box), 0);
    ASSERT_EQ(sys_frame_alloc(&want), 0);
    auto same_rows = [&](int y0, int y1) {
        int differing = 0;
        for (int i = y0 * kFrameWidth; i < y1 * kFrameWidth; i++)
            differing += box.pixels[i] != want.pixels[i];
        return differing;
    };
    std::string long_line(150, 'M');
    std::string text = "SGM1.DAT: not found\n" + long_line + "\n\nlast";
    sys_message_box_draw(&box, "Vexlan", text.c_str());
    sys_clear(&want, 0x08, 0x08, 0x30);
    sys_draw_text_cased(&want, 20, 20, "Vexlan", 0xFFFF80FF);
    sys_draw_text_cased(&want, 20, 40, "SGM1.DAT: not found", 0xFFFFFFFF);
    sys_draw_text_cased(&want, 20, 50, long_line.substr(0, kBoxColumns).c_str(), 0xFFFFFFFF);
    sys_draw_text_cased(&want, 20, 60, long_line.substr(kBoxColumns).c_str(), 0xFFFFFFFF);
    sys_draw_text_cased(&want, 20, 80, "last", 0xFFFFFFFF);  // after the empty line
    EXPECT_EQ(same_rows(0, 370), 0) << "title and text lines";
    int prompt = 0;
    for (int i = 370 * kFrameWidth; i < kFrameHeight * kFrameWidth; i++)
        prompt += box.pixels[i] == 0xA0A0A0FFu;
    EXPECT_GT(prompt, 50) << "the prompt at the bottom";

    // a line of exactly the wrap width followed by a newline makes no empty line
    std::string exact(kBoxColumns, 'A');
    sys_message_box_draw(&box, nullptr, (exact + "\nB").c_str());
    sys_clear(&want, 0x08, 0x08, 0x30);
    sys_draw_text_cased(&want, 20, 20, "Vexlan", 0xFFFF80FF);
    sys_draw_text_cased(&want, 20, 40, exact.c_str(), 0xFFFFFFFF);
    sys_draw_text_cased(&want, 20, 50, "B", 0xFFFFFFFF);
    EXPECT_EQ(same_rows(0, 370), 0);

    // far more lines than fit: none reach the prompt's rows
    std::string many;
    for (int i = 0; i < 200; i++) many += "LINE\n";
    sys_message_box_draw(&box, "T", many.c_str());
    int white = 0;
    for (int i = 368 * kFrameWidth; i < kFrameHeight * kFrameWidth; i++)
        white += box.pixels[i] == 0xFFFFFFFFu;
    EXPECT_EQ(white, 0);
    // the font has ASCII only: the title's em dash is a '-', another character one '?', and a
    // sequence cut off by the end of the text reads no further
    sys_message_box_draw(&box, "Vexlan \xE2\x80\x94 disk files needed", "caf\xC3\xA9 \xE2\x80");
    sys_clear(&want, 0x08, 0x08, 0x30);
    sys_draw_text_cased(&want, 20, 20, "Vexlan - disk files needed", 0xFFFF80FF);
    sys_draw_text_cased(&want, 20, 40, "caf? ?", 0xFFFFFFFF);
    EXPECT_EQ(same_rows(0, 370), 0) << "UTF-8 folded to the font's characters";

    sys_message_box_draw(nullptr, "T", "x");
    VideoFrame none{};
    sys_message_box_draw(&none, "T", "x");
    sys_frame_free(&box);
    sys_frame_free(&want);
}

// Paths in the box keep their case: each character's cell is the cased font's glyph, and a
// lower-case letter is not its capital. The box is written to the test output as a PNG.
TEST(MessageBoxInWindow, PathsKeepTheirCase)
{
    VideoFrame box{};
    ASSERT_EQ(sys_frame_alloc(&box), 0);
    const std::string path = "/home/Ann/.local/share/vexlan";
    sys_message_box_draw(&box, "Vexlan - disk files needed",
                         ("Copy SGM1.DAT, FPLAY.COM and SONG.DAT into\n" + path).c_str());
    auto cell = [&](int x, int y) {
        std::vector<uint8_t> cols(5, 0);
        for (int k = 0; k < 5; k++)
            for (int r = 0; r < 7; r++)
                if (box.pixels[(y + r) * kFrameWidth + x + k] == 0xFFFFFFFFu) cols[k] |= uint8_t(1 << r);
        return cols;
    };
    for (size_t i = 0; i < path.size(); i++) {
        const uint8_t *want = sys_glyph(uint8_t(path[i]), 1);
        EXPECT_EQ(cell(20 + 6 * int(i), 50), std::vector<uint8_t>(want, want + 5))
            << "character " << i << " '" << path[i] << "'";
    }
    // "h" of "home" and "A" of "Ann" as drawn: the one not a capital, the other one
    const uint8_t *capital_h = sys_glyph('H', 1), *capital_a = sys_glyph('A', 1);
    EXPECT_NE(cell(20 + 6 * 1, 50), std::vector<uint8_t>(capital_h, capital_h + 5));
    EXPECT_EQ(cell(20 + 6 * 6, 50), std::vector<uint8_t>(capital_a, capital_a + 5));
    std::filesystem::create_directories(VEXLAN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(png_io::write_rgba_words(std::string(VEXLAN_TEST_OUTPUT_DIR) + "/message_box_path.png",
                                         box.pixels, kFrameWidth, kFrameHeight));
    sys_frame_free(&box);
}

// The window's pixels at 1000 x 700 (a resized window): fitted, a one-pixel stroke becomes 1
// or 2 screen pixels; with integer scaling each frame pixel is one 1 x 1 block, centred.
TEST(XWindowInteger, EveryFramePixelIsTheSameWholeNumberOfScreenPixels)
{
    if (!x11_rerun_is_child()) {
        if (!x11_rerun_available()) GTEST_SKIP() << "skipped: xvfb-run not installed";
        x11_rerun("XWindowInteger.*", "1600x1200x24", "");
        return;
    }
    auto open = [](const DisplaySettings &s) {
        EXPECT_EQ(sys_init(&g_video, "Vexlan", 0, &s), 0);
        SDL_SetWindowSize(g_video.window, 1000, 700);
        int w = 0, h = 0;
        for (int tries = 0; tries < 100; tries++) {
            SDL_PumpEvents();
            SDL_GetRendererOutputSize(g_video.renderer, &w, &h);
            if (w == 1000 && h == 700) break;
            SDL_Delay(10);
        }
        EXPECT_EQ(w, 1000);
        EXPECT_EQ(h, 700);
    };
    auto read_window = []() {
        std::vector<uint32_t> px(size_t(1000) * 700);
        EXPECT_EQ(
            SDL_RenderReadPixels(g_video.renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, px.data(), 1000 * 4), 0)
            << SDL_GetError();
        return px;
    };
    ASSERT_EQ(sys_frame_alloc(&g_vf), 0);
    sys_clear(&g_vf, 0, 0, 0);
    // vertical strokes one frame pixel wide every 3 columns: a text stroke's width
    for (int x = 100; x < 400; x += 3)
        for (int y = 100; y < 300; y++) g_vf.pixels[y * kFrameWidth + x] = 0xFFFFFFFF;
    auto stroke_widths = [](const std::vector<uint32_t> &px, int row) {
        std::vector<int> widths;
        int run = 0;
        for (int x = 0; x < 1000; x++) {
            bool lit = (px[size_t(row) * 1000 + x] >> 8) == 0xFFFFFF;
            if (lit) run++;
            if (!lit && run) {
                widths.push_back(run);
                run = 0;
            }
        }
        return widths;
    };

    open(DisplaySettings{1, 0, 0, 0});
    sys_present(&g_video, &g_vf);
    auto widths = stroke_widths(read_window(), 350);
    ASSERT_EQ(widths.size(), 100u);
    int ones = 0, twos = 0;
    for (int w : widths) (w == 1 ? ones : twos)++;
    EXPECT_GT(ones, 0) << "fitted at 1.5625: strokes 1 and 2 pixels wide";
    EXPECT_GT(twos, 0);
    sys_shutdown(&g_video);

    open(DisplaySettings{1, 0, 1, 0});
    sys_present(&g_video, &g_vf);
    auto px = read_window();
    widths = stroke_widths(px, 350);
    ASSERT_EQ(widths.size(), 100u);
    for (int w : widths) EXPECT_EQ(w, 1) << "integer scale 1 at 1000 x 700";
    // the picture at (180, 150), 640 x 400, exactly the frame
    int differing = 0;
    for (int y = 0; y < 700; y++)
        for (int x = 0; x < 1000; x++) {
            uint32_t want = 0;
            if (x >= 180 && x < 820 && y >= 150 && y < 550)
                want = g_vf.pixels[(y - 150) * kFrameWidth + x - 180] >> 8;
            differing += (px[size_t(y) * 1000 + x] >> 8) != want;
        }
    EXPECT_EQ(differing, 0) << "not centred pixel for pixel";
    sys_shutdown(&g_video);
    sys_frame_free(&g_vf);
}

// Focus moves to another window and back: the poll reports the loss and the gain, and the
// pause follows them.
TEST(XWindowFocus, LosingTheFocusPausesAndRegainingResumes)
{
    if (!x11_rerun_is_child()) {
        if (!x11_rerun_available()) GTEST_SKIP() << "skipped: xvfb-run not installed";
        x11_rerun("XWindowFocus.*", "1280x1024x24", "");
        return;
    }
    ASSERT_EQ(sys_init(&g_video, "Vexlan", 1), 0);
    AppOptions opts{};
    HostState host{};
    host_init(&host, &opts, 0);
    ASSERT_EQ(host.follow_focus, 1);
    InputDevice dev{};
    dev.video = &g_video;
    auto settle = [&](int want_focus) {
        for (int tries = 0; tries < 200; tries++) {
            InputState s{};
            input_poll(&dev, &s);
            EXPECT_EQ(s.keys, 0);
            host_apply(&host, &dev.host);
            if (dev.host.focus == want_focus) return true;
            SDL_Delay(10);
        }
        return false;
    };
    SDL_SetWindowInputFocus(g_video.window);
    ASSERT_TRUE(settle(1)) << "the window never got the focus";
    EXPECT_EQ(host_paused(&host), 0);
    SDL_Window *other = SDL_CreateWindow("other", 0, 0, 100, 100, SDL_WINDOW_SHOWN);
    ASSERT_NE(other, nullptr);
    SDL_Delay(50);
    SDL_SetWindowInputFocus(other);
    ASSERT_TRUE(settle(-1)) << "the focus loss never came";
    EXPECT_EQ(host_paused(&host), 1);
    SDL_SetWindowInputFocus(g_video.window);
    ASSERT_TRUE(settle(1)) << "the focus never came back";
    EXPECT_EQ(host_paused(&host), 0);
    SDL_DestroyWindow(other);
    input_reset(&dev);
    sys_shutdown(&g_video);
}

}  // namespace

namespace {

// The options' window: its size at --scale N, and fullscreen at the screen's size from the start.
TEST(XWindowStart, ScaleSizesTheWindowAndFullscreenFillsTheScreen)
{
    if (!x11_rerun_is_child()) {
        if (!x11_rerun_available()) GTEST_SKIP() << "skipped: xvfb-run not installed";
        x11_rerun("XWindowStart.*", "1600x1200x24", "");
        return;
    }
    struct Case {
        DisplaySettings s;
        int w, h;
        bool full;
    };
    const Case cases[] = {
        {{2, 0, 0, 0}, 1280, 800, false},
        {{1, 0, 0, 1}, 640, 480, false},
        {{1, 1, 1, 0}, 1600, 1200, true},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(sys_init(&g_video, "Vexlan", 1, &c.s), 0);
        int w = 0, h = 0;
        for (int tries = 0; tries < 100; tries++) {
            SDL_PumpEvents();
            SDL_GetRendererOutputSize(g_video.renderer, &w, &h);
            if (w == c.w && h == c.h) break;
            SDL_Delay(10);
        }
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ((SDL_GetWindowFlags(g_video.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0, c.full);
        sys_shutdown(&g_video);
    }
}

}  // namespace

namespace {

// The window's icon is the project's: the pixels compiled in, as SDL's surface reads them,
// are the 64 x 64 PNG make-icon drew from the same source.
TEST(WindowIcon, CompiledInPixelsAreTheIconsPng)
{
    std::vector<uint8_t> png;
    int w = 0, h = 0;
    ASSERT_TRUE(png_io::read_rgba(std::string(VEXLAN_ICON_DIR) + "/vexlan-64.png", &png, &w, &h));
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    SDL_Surface *icon = sys_window_icon_surface();
    ASSERT_NE(icon, nullptr) << SDL_GetError();
    ASSERT_EQ(icon->w, 64);
    ASSERT_EQ(icon->h, 64);
    int differing = 0, opaque = 0, clear = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            Uint32 px;
            std::memcpy(&px, static_cast<const uint8_t *>(icon->pixels) + y * icon->pitch + x * 4, 4);
            Uint8 rgba[4];
            SDL_GetRGBA(px, icon->format, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
            differing += std::memcmp(rgba, &png[size_t(y * 64 + x) * 4], 4) != 0;
            opaque += rgba[3] == 255;
            clear += rgba[3] == 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(opaque, 64 * 64 * 9 / 10) << "the drawing fills the square";
    EXPECT_GT(clear, 0) << "its rounded corners are see-through";
    SDL_FreeSurface(icon);
}

// On a real X server the window carries the icon for task bars and switchers (the
// _NET_WM_ICON property, read with xprop when it is installed).
TEST(XWindowIcon, TheWindowCarriesTheIcon)
{
    if (!x11_rerun_is_child()) {
        if (!x11_rerun_available()) GTEST_SKIP() << "skipped: xvfb-run not installed";
        if (std::system("command -v xprop >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "skipped: xprop not installed";
        x11_rerun("XWindowIcon.*", "1024x768x24", "");
        return;
    }
    ASSERT_EQ(sys_init(&g_video, "Vexlan", 1), 0);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(g_video.window, &info), SDL_TRUE) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    SDL_PumpEvents();
    std::string cmd = "xprop -id " + std::to_string(static_cast<unsigned long>(info.info.x11.window)) +
                      " _NET_WM_ICON 2>&1 | head -n 1";
    FILE *run = popen(cmd.c_str(), "r");
    ASSERT_NE(run, nullptr);
    char line[256] = "";
    if (!std::fgets(line, sizeof line, run)) line[0] = '\0';
    pclose(run);
    EXPECT_NE(std::string(line).find("Icon (64 x 64)"), std::string::npos) << line;
    sys_shutdown(&g_video);
}

// A --scale 2 window with 4:3 and whole-number scaling, on a real X server: the picture fills
// the 1280 x 960 window, each frame column is two screen columns, the 400 lines are spread
// over the 960 rows in order (2 or 3 rows each), nearest-neighbour (every screen pixel is one
// frame pixel's colour), and a circle drawn for 4:3 is as wide as it is tall. The window is
// written to the test output as a PNG.
TEST(XWindowAspect, FourThreeWholeNumberPictureFillsTheScaledWindow)
{
    if (!x11_rerun_is_child()) {
        if (!x11_rerun_available()) GTEST_SKIP() << "skipped: xvfb-run not installed";
        x11_rerun("XWindowAspect.*", "1600x1200x24", "");
        return;
    }
    constexpr int kW = 1280, kH = 960;
    DisplaySettings s{2, 0, 1, 1};
    ASSERT_EQ(sys_init(&g_video, "Vexlan", 1, &s), 0);
    int w = 0, h = 0;
    for (int tries = 0; tries < 100; tries++) {
        SDL_PumpEvents();
        SDL_GetRendererOutputSize(g_video.renderer, &w, &h);
        if (w == kW && h == kH) break;
        SDL_Delay(10);
    }
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    auto read_window = []() {
        std::vector<uint32_t> px(size_t(kW) * kH);
        EXPECT_EQ(
            SDL_RenderReadPixels(g_video.renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, px.data(), kW * 4), 0)
            << SDL_GetError();
        return px;
    };
    ASSERT_EQ(sys_frame_alloc(&g_vf), 0);
    // every frame pixel its own colour: x in red and the top of blue, y in green and the rest
    for (int y = 0; y < kFrameHeight; y++)
        for (int x = 0; x < kFrameWidth; x++)
            g_vf.pixels[y * kFrameWidth + x] = uint32_t(x & 0xFF) << 24 | uint32_t(y & 0xFF) << 16 |
                                               uint32_t((x >> 8) << 4 | (y >> 8)) << 8 | 0xFF;
    sys_present(&g_video, &g_vf);
    std::vector<uint32_t> px = read_window();
    int wrong_column = 0, backwards = 0, not_a_frame_pixel = 0, prev_y = -1;
    std::vector<int> rows_of_line(kFrameHeight, 0);
    for (int sy = 0; sy < kH; sy++) {
        int line = -1;
        for (int sx = 0; sx < kW; sx++) {
            uint32_t p = px[size_t(sy) * kW + sx];
            int x = int(p >> 24) | int((p >> 12) & 0xF) << 8;
            int y = int((p >> 16) & 0xFF) | int((p >> 8) & 0xF) << 8;
            if (x >= kFrameWidth || y >= kFrameHeight) {
                not_a_frame_pixel++;
                continue;
            }
            wrong_column += x != sx / 2;
            if (line < 0) line = y;
            backwards += y != line;  // one frame line across the whole screen row
        }
        if (line < 0) continue;
        backwards += line < prev_y;
        prev_y = line;
        rows_of_line[size_t(line)]++;
    }
    EXPECT_EQ(not_a_frame_pixel, 0) << "black bars or blended pixels";
    EXPECT_EQ(wrong_column, 0) << "a frame column is not two screen columns";
    EXPECT_EQ(backwards, 0);
    int shown = 0, off = 0;
    for (int n : rows_of_line) {
        shown += n > 0;
        off += n < 2 || n > 3;
    }
    EXPECT_EQ(shown, kFrameHeight) << "every line on the screen";
    EXPECT_EQ(off, 0) << "a line not 2 or 3 rows tall (2.4 on average)";

    // a circle on the 4:3 screen: 240 pixels across and 200 lines tall in the frame
    sys_clear(&g_vf, 0x10, 0x10, 0x38);
    for (int y = 0; y < kFrameHeight; y++)
        for (int x = 0; x < kFrameWidth; x++) {
            double dx = (x + 0.5 - 320) / 120.0, dy = (y + 0.5 - 200) / 100.0;
            if (dx * dx + dy * dy <= 1.0) g_vf.pixels[y * kFrameWidth + x] = 0xFFE040FF;
        }
    sys_draw_text(&g_vf, 8, 8, "4:3, INTEGER SCALE 2: 1280 X 960", 0xFFFFFFFF);
    sys_present(&g_video, &g_vf);
    px = read_window();
    int left = kW, right = -1, top = kH, bottom = -1;
    for (int sy = 0; sy < kH; sy++)
        for (int sx = 0; sx < kW; sx++)
            if (px[size_t(sy) * kW + sx] >> 8 == 0xFFE040) {
                left = std::min(left, sx);
                right = std::max(right, sx);
                top = std::min(top, sy);
                bottom = std::max(bottom, sy);
            }
    EXPECT_EQ(right - left + 1, 480);
    EXPECT_NEAR(bottom - top + 1, 480, 3) << "the circle is as tall as it is wide";
    std::filesystem::create_directories(VEXLAN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(png_io::write_rgba_words(std::string(VEXLAN_TEST_OUTPUT_DIR) + "/window_4_3_scale2.png",
                                         px.data(), kW, kH));
    sys_frame_free(&g_vf);
    sys_shutdown(&g_video);
}

// The box drawn in the window when the system's cannot be shown: the lines reach the screen,
// and a key press ends the wait (pushed here before the call, so it returns at once).
TEST(XWindowBox, LinesReachTheWindowUntilAKeyIsPressed)
{
    if (!x11_rerun_is_child()) {
        if (!x11_rerun_available()) GTEST_SKIP() << "skipped: xvfb-run not installed";
        x11_rerun("XWindowBox.*", "1024x768x24", "");
        return;
    }
    ASSERT_EQ(sys_init(&g_video, "Vexlan", 1), 0);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_Z;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    sys_show_box_in_window(&g_video, "Vexlan", "SGM1.DAT: not found\nsecond line");
    VideoFrame want{};
    ASSERT_EQ(sys_frame_alloc(&want), 0);
    sys_message_box_draw(&want, "Vexlan", "SGM1.DAT: not found\nsecond line");
    std::vector<uint32_t> px(size_t(kFrameWidth) * kFrameHeight);
    ASSERT_EQ(
        SDL_RenderReadPixels(g_video.renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, px.data(), kFramePitch), 0)
        << SDL_GetError();
    int differing = 0;
    for (int i = 0; i < kFrameWidth * kFrameHeight; i++)
        differing += (px[size_t(i)] >> 8) != (want.pixels[i] >> 8);
    EXPECT_EQ(differing, 0) << "the box's lines are not what the window shows";
    SDL_Event left;
    int keys_left = 0;
    while (SDL_PollEvent(&left)) keys_left += left.type == SDL_KEYDOWN;
    EXPECT_EQ(keys_left, 0) << "the key that ended the box was not taken";
    sys_frame_free(&want);
    sys_shutdown(&g_video);
}

}  // namespace
