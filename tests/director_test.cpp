// The director in scaffold mode: states driven by scripted input, the screens it draws, the
// stages played through by an autopilot, and the smoke-run controls inside the process.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/director.h"
#include "app/options.h"
#include "assets/assets.h"
#include "assets/packing.h"
#include "common/frame.h"
#include "scaffold/stages.h"
#include "test_dirs.h"
#include "vm/vm.h"

namespace {

Director g_d;
AppOptions g_opts;  // what director_init is handed; the smoke-run controls, all off by default

void init(const char *dir)
{
    director_init(&g_d, &g_opts, nullptr, dir);
}

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_opts = AppOptions{};
        ::testing::internal::CaptureStderr();
        init("/nonexistent/vexlan-data");
        ::testing::internal::GetCapturedStderr();
        ASSERT_NE(g_d.video.pixels, nullptr);
    }
    void step(KeyBits keys)
    {
        g_d.input.keys = keys;
        director_update(&g_d);
    }
};

std::vector<uint32_t> snapshot()
{
    const uint32_t *p = g_d.video.pixels;
    return std::vector<uint32_t>(p, p + kFrameWidth * kFrameHeight);
}

struct Text {
    int16_t x, y;
    const char *text;
    uint32_t pixel;
};

std::vector<uint32_t> expected_screen(const std::vector<Text> &texts)
{
    sys_clear(&g_d.video, 8, 8, 24);
    for (const Text &t : texts) sys_draw_text(&g_d.video, t.x, t.y, t.text, t.pixel);
    return snapshot();
}

TEST_F(DirectorTest, InitEntersTitleInScaffoldMode)
{
    EXPECT_EQ(g_d.state, kStateTitle);
    EXPECT_EQ(g_d.stage, 1);
    EXPECT_EQ(g_d.frame, 0u);
    EXPECT_STREQ(g_d.data_dir, "/nonexistent/vexlan-data");
    EXPECT_EQ(director_vm(&g_d), nullptr);
    EXPECT_EQ(g_d.ship.lives, 3);
    EXPECT_FALSE(director_should_quit(&g_d));
    g_d.input.keys = kKeyQuit;
    EXPECT_TRUE(director_should_quit(&g_d));
    EXPECT_EQ(g_d.state, kStateTitle);  // the QUIT key leaves the state alone
}

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A fresh folder under the test output.
fs::path scratch(const std::string &name)
{
    return fresh_test_dir("director", name);
}

// A real folder whose path is exactly `length` characters, made under base.
fs::path folder_of_length(const fs::path &base, size_t length)
{
    fs::path dir = base;
    while (dir.string().size() + 1 + 200 < length) dir /= std::string(200, 'p');
    dir /= std::string(length - dir.string().size() - 1, 'q');
    fs::create_directories(dir);
    return dir;
}

void copy_demo_files(const fs::path &dir, std::initializer_list<const char *> names)
{
    for (const char *f : names)
        fs::copy_file(fs::path(VEXLAN_DEMO_DIR) / f, dir / f, fs::copy_options::overwrite_existing);
}

// director_init on dir, with what it printed.
std::string init_on(const std::string &dir)
{
    ::testing::internal::CaptureStderr();
    init(dir.c_str());
    return ::testing::internal::GetCapturedStderr();
}

bool has(const std::string &text, const std::string &what)
{
    return text.find(what) != std::string::npos;
}

const char *kBoxTitle = "Vexlan \xE2\x80\x94 disk files needed\n";

// The director loads and checks the very folder the entry resolved and logged, whatever its
// length up to the entry's 1023 characters.
TEST_F(DirectorTest, LongDataDirectoryIsUsedWhole)
{
    std::string dir(700, 'd');
    init_on(dir);
    EXPECT_EQ(std::strlen(g_d.data_dir), 700u);
    std::string longer(2000, 'd');
    init_on(longer);
    EXPECT_EQ(std::string(g_d.data_dir), longer.substr(0, 1023)) << "the entry keeps 1023 too";

    // A 700-character folder holding the three files plays them.
    fs::path full = folder_of_length(scratch("long_full"), 700);
    copy_demo_files(full, {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"});
    std::string log = init_on(full.string());
    EXPECT_EQ(std::string(g_d.data_dir), full.string());
    EXPECT_NE(director_vm(&g_d), nullptr) << log;
    EXPECT_TRUE(has(log, "vexlan: SGM1.DAT, FPLAY.COM, and SONG.DAT found\n")) << log;
    EXPECT_FALSE(has(log, "MISSING")) << log;

    // An empty folder below a 511-character one that holds the files: nothing is found, and
    // nothing of the parent's is loaded.
    fs::path parent = folder_of_length(scratch("long_parent"), 511);
    copy_demo_files(parent, {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"});
    fs::path mine = parent / "mine";
    fs::create_directories(mine);
    log = init_on(mine.string());
    EXPECT_EQ(director_vm(&g_d), nullptr) << log;
    EXPECT_FALSE(director_assets(&g_d)->loaded);
    EXPECT_TRUE(has(log, "assets: SGM1.DAT was not loaded from " + mine.string() + "\n")) << log;
    EXPECT_TRUE(has(log, "fplay: FPLAY.COM or SONG.DAT missing in " + mine.string() + "\n")) << log;
    for (const char *row : {"  SGM1.DAT     required   MISSING\n", "  FPLAY.COM    required   MISSING\n",
                            "  SONG.DAT     required   MISSING\n"})
        EXPECT_TRUE(has(log, row)) << row << log;
}

// An SGM1.DAT that is there but cannot be played is named on its row of the message, and the
// scaffold shooter plays instead of a VM that would show nothing but the HUD.
TEST_F(DirectorTest, UnusableSgm1IsReportedAndTheScaffoldPlays)
{
    AssetSet demo{};
    ASSERT_EQ(assets_load(&demo, VEXLAN_DEMO_DIR), 0);
    std::vector<Bytes> first_two;
    for (uint16_t k = 0; k < 2; k++) {
        uint32_t len = 0;
        const uint8_t *p = assets_chunk(&demo, k, &len);
        first_two.emplace_back(p, p + len);
    }
    assets_free(&demo);
    std::string text = "This is a letter, not the game's container.\n";
    Bytes foreign;
    for (int i = 0; i < 40; i++) foreign.insert(foreign.end(), text.begin(), text.end());

    struct Case {
        const char *name;
        Bytes sgm1;  // ignored for the folder case
        bool folder;
        const char *word;
    };
    const Case cases[] = {
        {"three_bytes", {1, 2, 3}, false, "damaged"},
        {"foreign", foreign, false, "damaged"},
        {"no_stage_chunks", assets_build_container(first_two), false, "damaged"},
        {"folder", {}, true, "unusable (a folder)"},
    };
    for (const Case &c : cases) {
        fs::path dir = scratch(c.name);
        copy_demo_files(dir, {"FPLAY.COM", "SONG.DAT"});
        if (c.folder)
            fs::create_directories(dir / "SGM1.DAT");
        else
            write_bytes(dir / "SGM1.DAT", c.sgm1);
        std::string log = init_on(dir.string());
        EXPECT_EQ(director_vm(&g_d), nullptr) << c.name << "\n" << log;
        EXPECT_TRUE(has(log, kBoxTitle)) << c.name << "\n" << log;
        EXPECT_TRUE(has(log, std::string("  SGM1.DAT     required   ") + c.word + "\n")) << c.name << "\n"
                                                                                         << log;
        EXPECT_TRUE(has(log, "  FPLAY.COM    required   found\n")) << c.name << "\n" << log;
        EXPECT_FALSE(has(log, "SGM1.DAT, FPLAY.COM, and SONG.DAT found")) << c.name;
        // the scaffold game starts and its foes come
        ::testing::internal::CaptureStderr();
        step(kKeyFire);
        for (int i = 0; i < 60; i++) step(0);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_d.state, kStatePlay) << c.name;
        EXPECT_GT(director_foes(&g_d)->count, 0) << c.name;
    }

    // The demo's own container is used as it always was.
    fs::path dir = scratch("valid");
    copy_demo_files(dir, {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"});
    std::string log = init_on(dir.string());
    EXPECT_NE(director_vm(&g_d), nullptr) << log;
    EXPECT_TRUE(has(log, "vexlan: SGM1.DAT, FPLAY.COM, and SONG.DAT found\n")) << log;
    EXPECT_FALSE(has(log, kBoxTitle)) << log;
}

// A copy that fails the self-test still plays on the VM, and the program says so in one line
// naming SGM1.DAT; the native emulator's own fault lines from the test stay unsaid.
TEST_F(DirectorTest, CopyFailingTheSelfTestPlaysWithOneLine)
{
    AssetSet demo{};
    ASSERT_EQ(assets_load(&demo, VEXLAN_DEMO_DIR), 0);
    std::vector<Bytes> chunks;
    for (uint16_t k = 0; k < demo.chunk_count; k++) {
        uint32_t len = 0;
        const uint8_t *p = assets_chunk(&demo, k, &len);
        Bytes out(262144);
        out.resize(unpack_chunk(p, len, out.data(), out.size(), nullptr));
        chunks.push_back(out);
    }
    assets_free(&demo);
    ASSERT_GE(chunks.size(), 7u);
    ASSERT_GE(chunks[2].size(), 0x7000u);
    chunks[2][0x6F2E] = 0x0F;  // an unknown opcode where the self-test's mover starts
    std::vector<Bytes> packed;
    for (const Bytes &c : chunks) packed.push_back(assets_pack_chunk(c.data(), c.size()));

    fs::path dir = scratch("fails_self_test");
    copy_demo_files(dir, {"FPLAY.COM", "SONG.DAT"});
    write_bytes(dir / "SGM1.DAT", assets_build_container(packed));
    std::string log = init_on(dir.string());
    ASSERT_NE(director_vm(&g_d), nullptr) << log;
    EXPECT_TRUE(has(log, "\nvexlan: SGM1.DAT fails the self-test: mover 100,10; the game may not play as it "
                         "should\n"))
        << log;
    EXPECT_EQ(log.find("self-test"), log.rfind("self-test")) << "one line\n" << log;
    EXPECT_FALSE(has(log, "vm: native")) << log;
    EXPECT_TRUE(has(log, "vexlan: SGM1.DAT, FPLAY.COM, and SONG.DAT found\n")) << log;
    ::testing::internal::CaptureStderr();
    step(kKeyFire);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_d.state, kStatePlay);
    EXPECT_EQ(g_d.vm->task_chunk[0], 2) << "stage 1 starts";

    // The demo's own copy passes and says nothing of the self-test.
    fs::path good = scratch("passes_self_test");
    copy_demo_files(good, {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"});
    log = init_on(good.string());
    EXPECT_NE(director_vm(&g_d), nullptr) << log;
    EXPECT_FALSE(has(log, "self-test")) << log;
}

// A music driver that is there but does not start, or a driver file that cannot be loaded, is
// named on its row rather than reading "found" above "Copy these files".
TEST_F(DirectorTest, DriverThatDoesNotStartIsNamedOnItsRow)
{
    auto program = [](const char *name) {
        return read_bytes(fs::path(VEXLAN_TEST_ASM_DIR) / (std::string(name) + ".bin"));
    };
    const Bytes song = read_bytes(fs::path(VEXLAN_DEMO_DIR) / "SONG.DAT");
    ASSERT_FALSE(song.empty());
    struct Case {
        const char *name;
        Bytes com, song;
        const char *fplay_row, *song_row;
    };
    const Case cases[] = {
        {"no_tracks", program("fplay_no_tracks"), song, "did not start", "found"},
        {"fault", program("fplay_int_startup"), song, "did not start", "found"},
        {"stuck", program("fplay_stuck_startup"), song, "did not start", "found"},
        {"empty_driver", {}, song, "unusable (empty)", "found"},
        {"empty_song", program("fplay_mini"), {}, "found", "unusable (empty)"},
        {"ready", program("fplay_mini"), song, "found", "found"},
    };
    for (const Case &c : cases) {
        fs::path dir = scratch(std::string("driver_") + c.name);
        copy_demo_files(dir, {"SGM1.DAT"});
        write_bytes(dir / "FPLAY.COM", c.com);
        write_bytes(dir / "SONG.DAT", c.song);
        std::string log = init_on(dir.string());
        bool ready = std::string(c.name) == "ready";
        EXPECT_EQ(has(log, kBoxTitle), !ready) << c.name << "\n" << log;
        if (!ready) {
            EXPECT_TRUE(has(log, "  SGM1.DAT     required   found\n")) << c.name << "\n" << log;
            EXPECT_TRUE(has(log, std::string("  FPLAY.COM    required   ") + c.fplay_row + "\n"))
                << c.name << "\n"
                << log;
            EXPECT_TRUE(has(log, std::string("  SONG.DAT     required   ") + c.song_row + "\n"))
                << c.name << "\n"
                << log;
        }
        EXPECT_NE(director_vm(&g_d), nullptr) << c.name << ": the game plays without its music";
    }
}

// SONG.DAT reaches the driver through the asset set, which reads it even when SGM1.DAT is not
// there: the driver still starts, and only SGM1.DAT is reported.
TEST_F(DirectorTest, DriverStartsWithoutSgm1)
{
    fs::path dir = scratch("driver_without_sgm1");
    write_bytes(dir / "FPLAY.COM", read_bytes(fs::path(VEXLAN_TEST_ASM_DIR) / "fplay_mini.bin"));
    write_bytes(dir / "SONG.DAT", read_bytes(fs::path(VEXLAN_DEMO_DIR) / "SONG.DAT"));
    std::string log = init_on(dir.string());
    EXPECT_TRUE(has(log, " ready=1\n")) << log;
    EXPECT_TRUE(has(log, "  SGM1.DAT     required   MISSING\n")) << log;
    EXPECT_TRUE(has(log, "  FPLAY.COM    required   found\n")) << log;
    EXPECT_TRUE(has(log, "  SONG.DAT     required   found\n")) << log;
}

TEST_F(DirectorTest, HeldFireStartsExactlyOneGame)
{
    step(kKeyFire);
    EXPECT_EQ(g_d.state, kStatePlay);
    EXPECT_EQ(g_d.frame, 1u);
    EXPECT_EQ(g_d.stage, 1);
    EXPECT_EQ(director_level(&g_d)->stage, 1);
    g_d.ship.lives = 0;  // the game ends on the next frame
    step(kKeyFire);
    EXPECT_EQ(g_d.state, kStateRanking);
    for (int i = 0; i < 5; i++) step(kKeyFire);  // still held: the ranking stays
    EXPECT_EQ(g_d.state, kStateRanking);
    step(0);
    step(kKeyStart);
    EXPECT_EQ(g_d.state, kStateTitle);
    step(kKeyStart);  // held from the ranking: no new game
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
    step(kKeyFire);  // starts the game, no shot
    EXPECT_EQ(director_shots(&g_d)->count, 0);
    step(kKeyFire);  // held: no shot
    EXPECT_EQ(director_shots(&g_d)->count, 0);
    step(0);
    step(kKeyFire);
    ASSERT_EQ(director_shots(&g_d)->count, 1);
    const Shot &s = director_shots(&g_d)->shot[0];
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
        const FoeList *f = director_foes(&g_d);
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
    step(kKeyFire);  // one shot
    g_d.high_score = 77;
    g_d.score = 40;
    director_render(&g_d);
    std::vector<uint32_t> got = snapshot();
    VideoFrame *out = &g_d.video;
    sys_clear(out, 8, 8, 24);
    ship_draw(&g_d.ship, out);
    foes_draw(director_foes(&g_d), out);
    shots_draw(director_shots(&g_d), out);
    char hud[80];
    std::snprintf(hud, sizeof hud, "STAGE 1  CELL %u  SPD %d", level_cell(director_level(&g_d)), g_d.speed);
    sys_draw_text(out, 8, 8, "SCORE 40  HI 77  LIVES 3", 0xFFFFFFFF);
    sys_draw_text(out, 8, 24, hud, 0xFFC0C0C0);
    EXPECT_TRUE(got == snapshot());
    EXPECT_EQ(got[g_d.ship.y * kFrameWidth + g_d.ship.x], 0xFF40C0FFu);
    EXPECT_EQ(level_cell(director_level(&g_d)), 454);  // set-up frame, then one row
}

// ---- smoke-run controls inside the process -------------------------------------------

TEST_F(DirectorTest, StopAtTitleAfterOneFrame)
{
    g_d.opts.stop = "title";
    step(0);
    EXPECT_EQ(g_d.state, kStateQuit);
    EXPECT_TRUE(smoke_stop_reached(&g_d));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(smoke_exit_status(&g_d), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(DirectorTest, StopAtTitleMissedWhenFireStartsAGame)
{
    g_d.opts.stop = "title";
    step(kKeyFire);
    EXPECT_EQ(g_d.state, kStatePlay);
    EXPECT_FALSE(smoke_stop_reached(&g_d));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(smoke_exit_status(&g_d), 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "smoke: stop condition not reached (title)\n");
}

TEST_F(DirectorTest, MilestoneStopsNeverMetInScaffoldMode)
{
    for (const char *stop : {"stage1", "clear", "over", "elsewhere"}) {
        g_opts.stop = stop;
        init("/nonexistent/vexlan-data");  // a fresh run: no milestone met yet
        step(kKeyFire);
        for (int i = 0; i < 50; i++) step(i & 1 ? kKeyRight : kKeyFire);
        EXPECT_NE(g_d.state, kStateQuit) << stop;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(smoke_exit_status(&g_d), 3) << stop;
        ::testing::internal::GetCapturedStderr();
    }
    g_d.opts.stop = "";
    EXPECT_EQ(smoke_exit_status(&g_d), 0);  // set but empty: no exit check
}

TEST_F(DirectorTest, FrameLimit)
{
    struct Case {
        const char *value;
        int quit_at;
    } cases[] = {
        {"100", 100},
        {"3frames", 3},
        {"0", 0},
        {"many", 0},
        {"", 0},
        // beyond the counter's range: capped, never reached, not wrapped to 1 or 100
        {"18446744073709551617", 0},
        {"18446744073709551716", 0},
        {"99999999999999999999999", 0},
        {"18446744073709551615", 0},
    };
    for (const Case &c : cases) {
        init("/nonexistent/vexlan-data");
        g_d.opts.frame_limit = app_frame_limit(c.value);
        ::testing::internal::CaptureStderr();
        int quit_at = 0;
        for (int i = 1; i <= 150 && !quit_at; i++) {
            step(i == 2 ? kKeyFire : 0);  // the game starts: the limit counts every state
            if (g_d.state == kStateQuit) quit_at = i;
        }
        std::string err = ::testing::internal::GetCapturedStderr();
        if (err.rfind("audio_sdl2: play music track 0\n", 0) == 0)
            err.erase(0, std::strlen("audio_sdl2: play music track 0\n"));
        EXPECT_EQ(quit_at, c.quit_at) << c.value;
        EXPECT_EQ(err, c.quit_at ? "smoke: frame limit " + std::to_string(c.quit_at) + "\n" : "");
        EXPECT_FALSE(smoke_stop_reached(&g_d));
    }
}

TEST_F(DirectorTest, TraceLines)
{
    g_opts.trace = g_opts.trace_set = 1;
    ::testing::internal::CaptureStderr();
    init("/nonexistent/vexlan-data");
    for (int i = 1; i <= 240; i++) step(i == 5 ? kKeyFire : 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    const char *want_tail = "smoke: title\n"
                            "trace: boot state=title frame=0\n"
                            "trace: frame state=title frame=1\n"
                            "audio_sdl2: play music track 0\n"
                            "trace: frame state=play frame=120\n"
                            "trace: frame state=play frame=240\n";
    ASSERT_GE(err.size(), std::strlen(want_tail));
    EXPECT_EQ(err.substr(err.find("smoke: title")), want_tail);

    g_opts.trace = 0;  // VEXLAN_TRACE=0: set, yet off
    ::testing::internal::CaptureStderr();
    init("/nonexistent/vexlan-data");
    for (int i = 1; i <= 130; i++) step(0);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("trace:"), std::string::npos);
    EXPECT_EQ(err.find("smoke: title"), std::string::npos);
}

// Everything a director runs is its own: a second director in the same process neither sees
// nor disturbs the first one's game, milestones or frame.
TEST_F(DirectorTest, TwoDirectorsKeepTheirOwnState)
{
    static Director other;
    AppOptions stop_at_title{};
    stop_at_title.stop = "title";
    ::testing::internal::CaptureStderr();
    director_init(&other, &stop_at_title, nullptr, "/nonexistent/vexlan-data");
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(other.video.pixels, nullptr);
    EXPECT_NE(other.video.pixels, g_d.video.pixels);

    ::testing::internal::CaptureStderr();
    step(kKeyFire);
    for (int i = 0; i < 60; i++) step(i & 1 ? kKeyFire : 0);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(g_d.state, kStatePlay);
    EXPECT_GT(director_foes(&g_d)->count, 0);
    EXPECT_GT(director_shots(&g_d)->count, 0);
    EXPECT_EQ(director_foes(&other)->count, 0);
    EXPECT_EQ(director_shots(&other)->count, 0);
    EXPECT_EQ(director_level(&other)->stage, 0) << "the other director's level never started";

    director_update(&other);  // its stop condition is its own
    EXPECT_EQ(other.state, kStateQuit);
    EXPECT_TRUE(smoke_stop_reached(&other));
    EXPECT_FALSE(smoke_stop_reached(&g_d));
    EXPECT_EQ(g_d.state, kStatePlay);

    director_render(&other);
    director_render(&g_d);
    EXPECT_EQ(other.video.pixels[0], 0x080818FFu);
    std::vector<uint32_t> mine = snapshot();
    sys_clear(&other.video, 0, 0, 0);
    EXPECT_TRUE(snapshot() == mine) << "drawing into one frame changed the other";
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
