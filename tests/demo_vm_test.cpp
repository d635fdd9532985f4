// The demo's stage 1 run inside the test, with the VM's memory in view: sturdy foes that
// take three hits, the score carried from the low word into the high word by the foes'
// native burst routine, that routine's sound requests through INT 7Fh, and sprites that
// leave nothing behind as the screen ring scrolls. Then the screens between the stages: the
// stage-clear text, the game-over and end screens over the unscrolled picture.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "gfx/gfx.h"
#include "sound/fplay_machine.h"
#include "sound/sound.h"
#include "sound_test_support.h"
#include "vm/compose.h"
#include "vm/queries.h"
#include "vm/vm.h"

namespace {

// The demo's own names (demo/defs.vxs).
constexpr int kPoints = 62;
constexpr int kClassFoe = 0x0004;
constexpr int kKills = 0xA0;
constexpr int kClassShot = 0x0002;
constexpr int kSfxHold = 0xAA;  // frames the shots' sound keeps quiet after another effect
constexpr uint16_t kFire = 0x0010;

sound_test::CountingDevice counting;  // the commands sent, by the turns of its lock
const SoundHost kCountingHost = counting.host();

// Stage 1 of the demo with FIRE held; the driver is not loaded, so every sound command
// only shows as one turn of the host's lock.
class DemoStage : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(assets_load(&set_, VEXLAN_DEMO_DIR), 0) << "the demo is built with the tests";
        ASSERT_EQ(vm_create(&vm_, &set_), 0);
        vm_->sound = sp;
        sound_set_host(sp, &kCountingHost);
        counting.locks = 0;
        testing::internal::CaptureStderr();  // the music command's log line
        vm_start_stage(vm_, 1);
    }
    void TearDown() override
    {
        testing::internal::GetCapturedStderr();
        vm_destroy(vm_);
        assets_free(&set_);
    }
    void frame()
    {
        uint16_t fire = kFire;
        vm_feed_keys(vm_, &fire);
        vm_step(vm_);
    }
    uint16_t var(int k) const { return static_cast<uint16_t>(vm_->vars[k] | vm_->vars[k + 1] << 8); }
    void set_var(int k, uint16_t v)
    {
        vm_->vars[k] = static_cast<uint8_t>(v);
        vm_->vars[k + 1] = static_cast<uint8_t>(v >> 8);
    }
    uint32_t score() const { return var(VAR_SCORE) | static_cast<uint32_t>(var(VAR_SCORE + 2)) << 16; }
    bool is_foe(int s) const { return actor_word(vm_, s, ACTOR_TYPE) & kClassFoe; }

    AssetSet set_{};
    Vm *vm_ = nullptr;
    sound_test::OwnPath sp;  // the VM's sound commands go here
};

TEST_F(DemoStage, ScoreCarriesIntoTheHighWord)
{
    frame();
    set_var(VAR_SCORE, 65500);
    for (int i = 0; i < 600 && var(kKills) == 0; i++) frame();
    ASSERT_EQ(var(kKills), 1) << "the first foe is shot down";
    EXPECT_EQ(score(), 65600u) << "low word " << var(VAR_SCORE) << ", high word " << var(VAR_SCORE + 2);
    EXPECT_EQ(var(VAR_SCORE + 2), 1);
    EXPECT_EQ(vm_->stat_native_faults, 0u);
}

TEST_F(DemoStage, SturdyFoesTakeThreeHitsAndScoreTheirPoints)
{
    // Per slot: the hit points seen while a foe lived there, and its points.
    std::map<int, std::vector<int>> hp_seen;
    std::map<int, int> points;
    bool sturdy_down = false;
    for (int i = 0; i < 900 && !sturdy_down; i++) {
        uint16_t kills = var(kKills);
        uint32_t before = score();
        frame();
        for (int s = 1; s < VM_SLOTS; s++) {
            if (is_foe(s)) {
                auto &seen = hp_seen[s];
                int hp = static_cast<int16_t>(actor_word(vm_, s, ACTOR_HP));
                if (seen.empty() || seen.back() != hp) seen.push_back(hp);
                points[s] = actor_word(vm_, s, kPoints);
            } else if (hp_seen.count(s)) {
                // The foe in s is gone: shot down (hit points used up) or fallen off the screen.
                if (points[s] == 300 && hp_seen[s].back() <= 0) {
                    EXPECT_EQ(hp_seen[s], (std::vector<int>{3, 2, 1, 0}));
                    EXPECT_EQ(var(kKills), kills + 1);
                    EXPECT_EQ(score() - before, 300u);
                    sturdy_down = true;
                }
                hp_seen.erase(s);
            }
        }
    }
    EXPECT_TRUE(sturdy_down) << "the fourth foe is a sturdy one and is shot down";
}

// Each shot asks for its sound unless an effect asked for in the last frames is still to be
// heard out; the burst routine asks for the explosion and holds the shots' sound back.
TEST_F(DemoStage, EachFoeShotDownAsksForItsSoundThroughTheNativeRoutine)
{
    frame();
    EXPECT_EQ(counting.locks, 2) << "the stage's music and the first shot's sound";
    std::map<int, int> shot_y;  // per slot, the y of the shot there after the last frame
    auto new_shots = [&] {
        int n = 0;
        std::map<int, int> now;
        for (int s = 1; s < VM_SLOTS; s++) {
            if (!(actor_word(vm_, s, ACTOR_TYPE) & kClassShot)) continue;
            now[s] = static_cast<int16_t>(actor_word(vm_, s, ACTOR_Y));
            n += !shot_y.count(s) || now[s] > shot_y[s];  // a shot only climbs
        }
        shot_y = now;
        return n;
    };
    new_shots();
    int kill_frames = 0, loud_shots = 0, quiet_shots = 0;
    for (int i = 0; i < 600 && var(kKills) < 5; i++) {
        const int before = counting.locks;
        const uint16_t kills = var(kKills), hold = var(kSfxHold);
        frame();
        const int asked = counting.locks - before, killed = var(kKills) - kills, shots = new_shots();
        if (shots == 0) {
            EXPECT_EQ(asked, killed) << "frame " << i << ": one request per foe shot down";
            kill_frames += killed > 0;
        } else if (killed == 0) {
            EXPECT_EQ(asked, hold ? 0 : 1) << "frame " << i << ": a shot with the hold at " << hold;
            (hold ? quiet_shots : loud_shots)++;
        }
    }
    ASSERT_EQ(var(kKills), 5);
    EXPECT_EQ(var(VAR_LIVES), 3) << "no foe reached the ship";
    EXPECT_GT(kill_frames, 0);
    EXPECT_GT(loud_shots, 0);
    EXPECT_GT(quiet_shots, 0) << "shots right after an explosion keep quiet";

    // With the sound option bit set, neither INT 7Fh nor the script asks for anything; the
    // score still counts.
    vm_->vars[VAR_SOUND_OPTS] |= 4;
    const int muted_from = counting.locks;
    uint32_t before = score();
    for (int i = 0; i < 600 && var(kKills) < 7; i++) frame();
    ASSERT_EQ(var(kKills), 7);
    EXPECT_EQ(counting.locks, muted_from);
    EXPECT_GT(score(), before);
    EXPECT_EQ(vm_->stat_native_faults, 0u);
}

// Each frame's tile refresh erases the sprite cells of the frames before, also the rows of a
// cell drawn across line 399 of the ring, which land under map row 0. Before each frame
// every pixel in a sprite colour (8-15) is tagged with bit 4, which the composition ignores
// and which cells and tiles do not keep (they write whole pixels); a pixel still tagged and
// in a sprite colour after the frame is one that no drawing of that frame put there.
TEST_F(DemoStage, SpritesLeaveNothingBehindAsTheRingScrolls)
{
    uint8_t *px = vm_->gfx->pixels;
    int frames_with_leftovers = 0, first = -1;
    long leftovers = 0, drawn = 0, drawn_at_top = 0;
    for (int f = 0; f < 1500; f++) {
        for (int i = 0; i < GFX_PIXELS; i++) px[i] = static_cast<uint8_t>((px[i] & 15) | (px[i] & 8) << 1);
        frame();
        int left = 0;
        for (int i = 0; i < GFX_PIXELS; i++) {
            if ((px[i] & 0x18) == 0x18) left++;
            if ((px[i] & 0x18) == 0x08) {
                drawn++;
                drawn_at_top += i < 16 * GFX_WIDTH;  // under map row 0
            }
        }
        if (left && first < 0) first = f;
        frames_with_leftovers += left > 0;
        leftovers += left;
    }
    ASSERT_GT(drawn_at_top, 0) << "sprite cells were drawn across the ring's end";
    EXPECT_GT(drawn, drawn_at_top);
    EXPECT_EQ(frames_with_leftovers, 0) << leftovers << " pixels left over, the first after frame " << first;
}

// The demo from any stage with chosen keys held, the text screen read back as the glyph text
// the demo prints, and the composed frame.
class DemoFlow : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(assets_load(&set_, VEXLAN_DEMO_DIR), 0) << "the demo is built with the tests";
        sound_set_host(sp, &kCountingHost);
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        testing::internal::GetCapturedStderr();
        vm_destroy(vm_);
        assets_free(&set_);
    }
    void start(int stage)
    {
        vm_destroy(vm_);
        vm_ = nullptr;
        ASSERT_EQ(vm_create(&vm_, &set_), 0);
        vm_->sound = sp;
        vm_start_stage(vm_, stage);
    }
    void frames(int n, uint16_t keys)
    {
        for (int i = 0; i < n; i++) {
            uint16_t k = keys;
            vm_feed_keys(vm_, &k);
            vm_step(vm_);
        }
    }
    // Frames until done() holds, at most limit; the number run, or -1 when it never held.
    template <typename Done>
    int run_until(uint16_t keys, int limit, Done done)
    {
        for (int i = 0; i < limit; i++) {
            if (done()) return i;
            frames(1, keys);
        }
        return done() ? limit : -1;
    }
    VmFacts facts() const
    {
        VmFacts f{};
        vm_facts(vm_, &f);
        return f;
    }
    bool entered(int chunk, int entry) const
    {
        VmFacts f = facts();
        return f.last_switch_chunk == chunk && f.last_switch_entry == entry;
    }
    // Row y of the text screen: the demo's letter and digit glyphs (0x7621 + 0..35, two
    // cells each) as text, anything else as a space, spaces run together and trimmed.
    std::string text_row(int y) const
    {
        static const char kGlyphs[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        std::string row;
        for (int x = 0; x < 80;) {
            const uint8_t *c = vm_->text_vram + 2 * (80 * y + x);
            char ch = ' ';
            if (x < 79 && c[0] == 0x56 && c[2] == 0xD6 && c[1] >= 0x21 && c[1] < 0x21 + 36)
                ch = kGlyphs[c[1] - 0x21];
            x += ch == ' ' ? 1 : 2;
            if (ch != ' ' || (!row.empty() && row.back() != ' ')) row += ch;
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        return row;
    }
    std::vector<uint32_t> composed() const
    {
        std::vector<uint32_t> out(640 * 400);
        vm_compose(vm_, out.data(), 640, 400);
        return out;
    }

    AssetSet set_{};
    Vm *vm_ = nullptr;
    sound_test::OwnPath sp;  // the VM's sound commands go here
};

TEST_F(DemoFlow, StageClearTextShowsAtTheClearAndIsGoneInTheNextStage)
{
    start(1);
    ASSERT_GE(run_until(kFire, 1200, [&] { return vm_->vars[0xC5] == 2; }), 0) << "stage 1 is cleared";
    frames(1, kFire);
    EXPECT_EQ(text_row(12), "STAGE CLEAR");
    ASSERT_GE(run_until(kFire, 100, [&] { return facts().stage_chunk == 3; }), 0) << "stage 2 starts";
    frames(2, kFire);
    EXPECT_EQ(text_row(12), "");
    EXPECT_EQ(text_row(1), "SCORE");
}

// The game-over and end screens draw the picture for an unscrolled screen, whatever scroll
// the stage left: outside the text rows they match the title flow's frame, which starts
// unscrolled. Each shows its words and the score.
TEST_F(DemoFlow, FlowScreensShowThePictureUnscrolledAndTheScore)
{
    start(1);
    ASSERT_EQ(vm_send_main_task(vm_, 1, 0), 0);
    frames(3, 0);
    const std::vector<uint32_t> title = composed();

    struct Case {
        const char *name;
        int stage;
        uint16_t keys;
        int entry;
        const char *row9, *row12;
    } cases[] = {
        {"game over: the foes ram the ship", 1, 0, 2, "GAME OVER", "SCORE"},
        {"end screen after the last stage", 5, kFire, 1, "WELL DONE", "FINAL SCORE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.stage);
        uint16_t left_at = 400;  // the scroll position the stage left
        ASSERT_GE(run_until(c.keys, 4000,
                            [&] {
                                if (entered(1, c.entry)) return true;
                                left_at = facts().scroll_pos;
                                return false;
                            }),
                  0);
        EXPECT_NE(left_at, 400) << "the stage left the screen scrolled";
        frames(3, c.keys);
        const std::vector<uint32_t> frame = composed();
        int differ = 0;
        for (int y = 0; y < 400; y++) {
            if (y >= 9 * 16 && y < 15 * 16) continue;  // the text rows of both screens
            for (int x = 0; x < 640; x++) differ += frame[y * 640 + x] != title[y * 640 + x];
        }
        EXPECT_EQ(differ, 0) << "pixels outside the text rows that differ from the title's";
        EXPECT_EQ(text_row(9), c.row9);
        EXPECT_EQ(text_row(12), c.row12);
        EXPECT_EQ(text_row(14), std::to_string(facts().score));
        EXPECT_EQ(text_row(1), "") << "the HUD is gone";
    }
}

TEST_F(DemoFlow, EndScreenStaysFiveSecondsThenTheTitle)
{
    start(5);
    ASSERT_GE(run_until(kFire, 4000, [&] { return entered(1, 1); }), 0) << "stage 5 is cleared";
    EXPECT_GT(facts().score, 0u);
    EXPECT_EQ(vm_title_requested(vm_), 0) << "the end screen comes before the title";
    const int shown = run_until(kFire, 1000, [&] { return vm_title_requested(vm_) != 0; });
    EXPECT_GE(shown, 290);
    EXPECT_LE(shown, 310);
}

}  // namespace
