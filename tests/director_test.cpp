// The director in scaffold mode: states driven by scripted input, the screens it draws, the
// stages played through by an autopilot, and the smoke-run controls inside the process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/director.h"
#include "app/frame.h"
#include "app/stages.h"
#include "env_guard.h"

namespace {

Director g_d;

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!sys_frame_pixels()) {
            ASSERT_EQ(sys_frame_alloc(), 0);
        }
        diagnostics_reset();
        ::testing::internal::CaptureStderr();
        director_init(&g_d, "/nonexistent/vexlan-data");
        ::testing::internal::GetCapturedStderr();
    }
    void step(KeyBits keys)
    {
        g_d.input.keys = keys;
        director_update(&g_d);
    }
    EnvGuard stop_{"VEXLAN_STOP", nullptr};
    EnvGuard trace_{"VEXLAN_TRACE", nullptr};
    EnvGuard frames_{"VEXLAN_FRAMES", nullptr};
};

std::vector<uint32_t> snapshot()
{
    const uint32_t *p = sys_frame_pixels();
    return std::vector<uint32_t>(p, p + kFrameWidth * kFrameHeight);
}

struct Text { int16_t x, y; const char *text; uint32_t pixel; };

std::vector<uint32_t> expected_screen(const std::vector<Text> &texts)
{
    sys_clear(8, 8, 24);
    for (const Text &t : texts)
        sys_draw_text(t.x, t.y, t.text, t.pixel);
    return snapshot();
}

TEST_F(DirectorTest, InitEntersTitleInScaffoldMode)
{
    EXPECT_EQ(g_d.state, kStateTitle);
    EXPECT_EQ(g_d.stage, 1);
    EXPECT_EQ(g_d.frame, 0u);
    EXPECT_STREQ(g_d.data_dir, "/nonexistent/vexlan-data");
    EXPECT_EQ(director_vm(), nullptr);
    EXPECT_EQ(g_d.ship.lives, 3);
    EXPECT_FALSE(director_should_quit(&g_d));
    g_d.input.keys = kKeyQuit;
    EXPECT_TRUE(director_should_quit(&g_d));
    EXPECT_EQ(g_d.state, kStateTitle);   // the QUIT key leaves the state alone
}

TEST_F(DirectorTest, LongDataDirectoryIsCut)
{
    std::string dir(700, 'd');
    ::testing::internal::CaptureStderr();
    director_init(&g_d, dir.c_str());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::strlen(g_d.data_dir), 511u);
}

TEST_F(DirectorTest, HeldFireStartsExactlyOneGame)
{
    step(kKeyFire);
    EXPECT_EQ(g_d.state, kStatePlay);
    EXPECT_EQ(g_d.frame, 1u);
    EXPECT_EQ(g_d.stage, 1);
    EXPECT_EQ(level_state()->stage, 1);
    g_d.ship.lives = 0;   // the game ends on the next frame
    step(kKeyFire);
    EXPECT_EQ(g_d.state, kStateRanking);
    for (int i = 0; i < 5; i++)
        step(kKeyFire);   // still held: the ranking stays
    EXPECT_EQ(g_d.state, kStateRanking);
    step(0);
    step(kKeyStart);
    EXPECT_EQ(g_d.state, kStateTitle);
    step(kKeyStart);      // held from the ranking: no new game
    EXPECT_EQ(g_d.state, kStateTitle);
    step(0);
    step(kKeyStart);
    EXPECT_EQ(g_d.state, kStatePlay);
}

TEST_F(DirectorTest, StartDuringPlayReturnsToTitleWithoutHighScore)
{
    step(kKeyFire);
    g_d.score = 500;
    step(0);
    step(kKeyStart);
    EXPECT_EQ(g_d.state, kStateTitle);
    EXPECT_EQ(g_d.high_score, 0u);
    step(0);
    step(kKeyFire);
    EXPECT_EQ(g_d.score, 0u);
    g_d.score = 300;
    g_d.ship.lives = 0;
    step(0);
    EXPECT_EQ(g_d.state, kStateRanking);
    EXPECT_EQ(g_d.high_score, 300u);
}

TEST_F(DirectorTest, ShotsOnNewlyPressedFireOnly)
{
    step(kKeyFire);                 // starts the game, no shot
    EXPECT_EQ(director_shots()->count, 0);
    step(kKeyFire);                 // held: no shot
    EXPECT_EQ(director_shots()->count, 0);
    step(0);
    step(kKeyFire);
    ASSERT_EQ(director_shots()->count, 1);
    const Shot &s = director_shots()->shot[0];
    EXPECT_EQ(s.x, g_d.ship.x + 8);
    EXPECT_EQ(s.y, g_d.ship.y - 8);
    EXPECT_EQ(s.vy, -8);
    EXPECT_EQ(s.life, 90);
    EXPECT_EQ(s.damage, 1);
}

// An autopilot that sweeps under the lowest foe and fires every other frame, with its lives
// kept topped up, plays every stage to its end and then reaches the ranking screen.
TEST_F(DirectorTest, AutopilotClearsAllFiveStages)
{
    step(kKeyFire);
    uint32_t frames_per_stage[6] = {};
    uint16_t stage = 1;
    uint32_t start = g_d.frame;
    for (int i = 0; i < 150000 && g_d.state == kStatePlay; i++) {
        const FoeList *f = director_foes();
        int target = 320;
        int lowest = -1000;
        for (int k = 0; k < f->count; k++)
            if ((f->foe[k].flags & 0x00E0) && f->foe[k].y > lowest && f->foe[k].y < 330) {
                lowest = f->foe[k].y;
                target = f->foe[k].x - 8;
            }
        KeyBits keys = (i & 1) ? kKeyFire : 0;
        if (target < g_d.ship.x - 4)
            keys |= kKeyLeft;
        else if (target > g_d.ship.x + 4)
            keys |= kKeyRight;
        g_d.ship.lives = 3;
        step(keys);
        if (g_d.stage != stage) {
            EXPECT_EQ(g_d.stage, stage + 1);
            frames_per_stage[stage] = g_d.frame - start;
            start = g_d.frame;
            stage = g_d.stage;
            EXPECT_EQ(g_d.ship.lives, 3);
        }
    }
    EXPECT_EQ(g_d.state, kStateRanking);
    EXPECT_EQ(g_d.stage, 5);
    EXPECT_GT(g_d.score, 0u);
    EXPECT_EQ(g_d.high_score, g_d.score);
    for (int s = 1; s <= 4; s++) {
        EXPECT_GT(frames_per_stage[s], 0u) << s;
        RecordProperty("stage" + std::to_string(s) + "_frames", static_cast<int>(frames_per_stage[s]));
    }
}

TEST_F(DirectorTest, TitleScreen)
{
    director_render(&g_d);
    std::vector<uint32_t> got = snapshot();
    std::vector<uint32_t> want = expected_screen({
        {200, 140, "VEXLAN", 0xFFFFFFFF},
        {180, 180, "Plays your own disk files", 0xFFA0A0A0},
        {200, 240, "PRESS Z / SPACE", 0xFFFFFF00},
        {160, 280, "No assets (scaffold mode)", 0xFFFF8080},
    });
    EXPECT_TRUE(got == want);
    EXPECT_EQ(std::strlen("Plays your own disk files"), 25u);
    EXPECT_EQ(got[0], 0x080818FFu);
}

TEST_F(DirectorTest, RankingScreen)
{
    step(kKeyFire);
    g_d.score = 1230;
    g_d.ship.lives = 0;
    step(0);
    ASSERT_EQ(g_d.state, kStateRanking);
    director_render(&g_d);
    std::vector<uint32_t> got = snapshot();
    std::vector<uint32_t> want = expected_screen({
        {240, 160, "GAME OVER", 0xFFFF4040},
        {240, 200, "SCORE 1230", 0xFFFFFFFF},
        {200, 260, "PRESS Z / SPACE", 0xFFFFFF00},
    });
    EXPECT_TRUE(got == want);
}

TEST_F(DirectorTest, PlayScreenShipFoesShotsAndHud)
{
    step(kKeyFire);
    step(0);
    step(kKeyFire);   // one shot
    g_d.high_score = 77;
    g_d.score = 40;
    director_render(&g_d);
    std::vector<uint32_t> got = snapshot();
    sys_clear(8, 8, 24);
    ship_draw(&g_d.ship);
    foes_draw(director_foes());
    shots_draw(director_shots());
    char hud[80];
    std::snprintf(hud, sizeof hud, "STAGE 1  CELL %u  SPD %d", level_cell(), g_d.speed);
    sys_draw_text(8, 8, "SCORE 40  HI 77  LIVES 3", 0xFFFFFFFF);
    sys_draw_text(8, 24, hud, 0xFFC0C0C0);
    EXPECT_TRUE(got == snapshot());
    EXPECT_EQ(got[g_d.ship.y * kFrameWidth + g_d.ship.x], 0xFF40C0FFu);
    EXPECT_EQ(level_cell(), 454);   // set-up frame, then one row
}

// ---- smoke-run controls inside the process -------------------------------------------

TEST_F(DirectorTest, StopAtTitleAfterOneFrame)
{
    stop_.set("title");
    step(0);
    EXPECT_EQ(g_d.state, kStateQuit);
    EXPECT_TRUE(smoke_stop_reached());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(smoke_exit_status(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(DirectorTest, StopAtTitleMissedWhenFireStartsAGame)
{
    stop_.set("title");
    step(kKeyFire);
    EXPECT_EQ(g_d.state, kStatePlay);
    EXPECT_FALSE(smoke_stop_reached());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(smoke_exit_status(), 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "smoke: stop condition not reached (title)\n");
}

TEST_F(DirectorTest, MilestoneStopsNeverMetInScaffoldMode)
{
    for (const char *stop : {"stage1", "clear", "over", "elsewhere"}) {
        diagnostics_reset();
        stop_.set(stop);
        director_init(&g_d, "/nonexistent/vexlan-data");
        step(kKeyFire);
        for (int i = 0; i < 50; i++)
            step(i & 1 ? kKeyRight : kKeyFire);
        EXPECT_NE(g_d.state, kStateQuit) << stop;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(smoke_exit_status(), 3) << stop;
        ::testing::internal::GetCapturedStderr();
    }
    stop_.set("");
    EXPECT_EQ(smoke_exit_status(), 0);   // set but empty: no exit check
}

TEST_F(DirectorTest, FrameLimit)
{
    struct Case { const char *value; int quit_at; } cases[] = {
        {"100", 100}, {"3frames", 3}, {"0", 0}, {"many", 0}, {"", 0},
    };
    for (const Case &c : cases) {
        director_init(&g_d, "/nonexistent/vexlan-data");
        frames_.set(c.value);
        ::testing::internal::CaptureStderr();
        int quit_at = 0;
        for (int i = 1; i <= 150 && !quit_at; i++) {
            step(i == 2 ? kKeyFire : 0);   // the game starts: the limit counts every state
            if (g_d.state == kStateQuit)
                quit_at = i;
        }
        std::string err = ::testing::internal::GetCapturedStderr();
        if (err.rfind("audio_sdl2: play music track 0\n", 0) == 0)
            err.erase(0, std::strlen("audio_sdl2: play music track 0\n"));
        EXPECT_EQ(quit_at, c.quit_at) << c.value;
        EXPECT_EQ(err, c.quit_at ? "smoke: frame limit " + std::to_string(c.quit_at) + "\n" : "");
        EXPECT_FALSE(smoke_stop_reached());
    }
}

TEST_F(DirectorTest, TraceLines)
{
    trace_.set("1");
    ::testing::internal::CaptureStderr();
    director_init(&g_d, "/nonexistent/vexlan-data");
    for (int i = 1; i <= 240; i++)
        step(i == 5 ? kKeyFire : 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    const char *want_tail =
        "smoke: title\n"
        "trace: boot state=title frame=0\n"
        "trace: frame state=title frame=1\n"
        "audio_sdl2: play music track 0\n"
        "trace: frame state=play frame=120\n"
        "trace: frame state=play frame=240\n";
    ASSERT_GE(err.size(), std::strlen(want_tail));
    EXPECT_EQ(err.substr(err.find("smoke: title")), want_tail);

    trace_.set("0");
    ::testing::internal::CaptureStderr();
    director_init(&g_d, "/nonexistent/vexlan-data");
    for (int i = 1; i <= 130; i++)
        step(0);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("trace:"), std::string::npos);
    EXPECT_EQ(err.find("smoke: title"), std::string::npos);
}

TEST(DirectorStateNames, AllNames)
{
    EXPECT_STREQ(director_state_name(kStateBoot), "boot");
    EXPECT_STREQ(director_state_name(kStateTitle), "title");
    EXPECT_STREQ(director_state_name(kStatePlay), "play");
    EXPECT_STREQ(director_state_name(kStateRanking), "ranking");
    EXPECT_STREQ(director_state_name(kStateQuit), "quit");
    EXPECT_STREQ(director_state_name(9), "other");
}

}  // namespace
