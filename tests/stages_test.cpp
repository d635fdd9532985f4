// The scaffold stages: random generator, the first frames of stage 1, speed approach, script
// waits, the end rule, the tables' shapes, and every stage ending in bounded time.
#include <gtest/gtest.h>

#include "scaffold/stages.h"

namespace {

// The tests share these two objects, and gtest may run them in another order or singly, so a test
// that uses one sets it up itself with foes_clear or level_start.
FoeList g_foes;
LevelState g_level;

TEST(ScaffoldLevel, RandomSequenceRestartsWithEveryStage)
{
    // Rounds 0 and 1 start stages 2 and 3, and both must give these same five bytes and running
    // sums. A generator that carried its state over from the stage before would fail in the second
    // round.
    const uint8_t bytes[] = {245, 112, 102, 93, 206};
    const uint16_t sums[] = {0x122A, 0x921B, 0x1103, 0x90E1, 0x1030};
    for (int round = 0; round < 2; round++) {
        level_start(&g_level, round + 2);
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(level_random(&g_level), bytes[i]) << i;
            EXPECT_EQ(g_level.rng_sum, sums[i]) << i;
        }
    }
}

TEST(ScaffoldLevel, StartOutOfRangeIsStageOne)
{
    // 0 and 6 lie just outside the valid stages 1 to 5, and -1 checks that a negative number is
    // not used as an index.
    for (int s : {0, 6, -1}) {
        level_start(&g_level, s);
        EXPECT_EQ(g_level.stage, 1);
        EXPECT_EQ(level_cell(&g_level), 480);
        EXPECT_EQ(level_speed(&g_level), 15);
        EXPECT_EQ(g_level.target_speed, 4);
        EXPECT_EQ(g_level.start_delay, 17);
    }
}

TEST(ScaffoldLevel, FirstUpdatesOfStageOne)
{
    foes_clear(&g_foes);
    level_start(&g_level, 1);
    level_update(&g_level, &g_foes);
    const LevelState *l = &g_level;
    // The first update only places the stage, at cell 455, and 455 * 16 = 7280. The second
    // subtracts the speed: 7280 - 15 = 7265, which divided by 16 rounds down to cell 454.
    EXPECT_EQ(l->cell, 455);
    EXPECT_EQ(l->level_scroll_pos, 7280);
    EXPECT_EQ(l->speed, 15);
    EXPECT_EQ(l->start_delay, 16);
    EXPECT_EQ(g_foes.count, 0);

    level_update(&g_level, &g_foes);
    EXPECT_EQ(l->level_scroll_pos, 7265);
    EXPECT_EQ(l->cell, 454);
    EXPECT_EQ(l->start_delay, 15);
    ASSERT_EQ(g_foes.count, 2);
    // the decoration from bytes 245 112 102 93, then the periodic foe from 206 and the next
    EXPECT_EQ(g_foes.foe[0].x, (102 * 256 + 93) % 480 + 80);
    // Two random bytes make one 16-bit number, high byte first. Here 245 * 256 + 112 = 62832
    // leaves 0 when divided by 3, so vy is 128; for x, 26205 % 480 + 80 is 365.
    EXPECT_EQ(g_foes.foe[0].vy, (245 * 256 + 112) % 3 * 128 + 128);
    EXPECT_EQ(g_foes.foe[0].flags, 0x8010);
    EXPECT_EQ(g_foes.foe[0].counted, 0);
    EXPECT_EQ(g_foes.foe[1].hp, 20);
    EXPECT_EQ(g_foes.foe[1].vy, 768);
    EXPECT_EQ(g_foes.foe[1].ay, -2);
    EXPECT_EQ(g_foes.foe[1].flags, 0x8020);
    EXPECT_GE(g_foes.foe[1].x, 144);
    EXPECT_LT(g_foes.foe[1].x, 144 + 352);
    // Two updates give a tick of 1, because the first one does not count. The periodic foe above
    // therefore belongs to tick 0.
    EXPECT_EQ(l->tick, 1);
    EXPECT_EQ(l->wave_pending, 0);
}

TEST(ScaffoldLevel, SpeedApproachesTargetOneStepPerSixteenFrames)
{
    foes_clear(&g_foes);
    level_start(&g_level, 1);
    level_update(&g_level, &g_foes);
    int regular = 0;
    int frame_of_14 = 0;
    // Clearing the list on each pass keeps spawns from filling it, and the limit of 1000 ends the
    // loop if the speed never gets to 4.
    while (level_speed(&g_level) != 4 && regular < 1000) {
        foes_clear(&g_foes);
        level_update(&g_level, &g_foes);
        regular++;
        if (level_speed(&g_level) == 14 && !frame_of_14) frame_of_14 = regular;
    }
    EXPECT_EQ(frame_of_14, 1);
    // From 15 down to 4 takes 11 steps. The first comes on regular frame 1 and the other ten
    // follow 16 frames apart: 1 + 10 * 16 = 161.
    EXPECT_EQ(regular, 161);
}

TEST(ScaffoldLevel, PeriodicFoeEvery512Frames)
{
    level_start(&g_level, 5);
    foes_clear(&g_foes);
    level_update(&g_level, &g_foes);
    int periodic = 0;
    // After the first update, 1025 more cover ticks 0 to 1024. One fewer would stop at 1023 and
    // see two periodic foes instead of three.
    for (int i = 0; i < 1025; i++) {
        int before = g_foes.count;
        level_update(&g_level, &g_foes);
        for (int k = before; k < g_foes.count; k++)
            if (g_foes.foe[k].flags == 0x8020) periodic++;
        foes_clear(&g_foes);  // keep the list from filling
    }
    EXPECT_EQ(periodic, 3);  // ticks 0, 512 and 1024
}

TEST(ScaffoldLevel, WaveWaitHoldsScriptAndClearNeedsNoCountedFoe)
{
    foes_clear(&g_foes);
    level_start(&g_level, 1);
    // the script's first wait comes after its first burst of spawns; spawn entry 1 is counted
    for (int i = 0; i < 18; i++) level_update(&g_level, &g_foes);
    const LevelState *l = &g_level;
    EXPECT_EQ(l->script_pos, 6);  // six spawns of entry 0 at delay 0, then a step with delay 80
    EXPECT_EQ(l->wave_pending, 0);
    // Calling the spawn directly raises wave_pending without waiting for the script. Stage 1 has
    // 91 entries, so index 90 is the last valid one and 91 is the first beyond the table.
    spawn_from_table(&g_level, &g_foes, 1);
    EXPECT_EQ(l->wave_pending, 1);
    spawn_from_table(&g_level, &g_foes, 91);  // beyond the table: nothing
    EXPECT_EQ(l->wave_pending, 1);
    // Five foes are reported gone while one is pending. The count must stop at 0, since a negative
    // one would leave the next wave's wait out of step.
    level_note_gone(&g_level, 5);
    EXPECT_EQ(l->wave_pending, 0);
}

TEST(ScaffoldLevel, TableShapes)
{
    struct Size {
        int spawns, steps, triggers, events;
        bool extras;
    } sizes[] = {
        {91, 293, 59, 4, true},   {88, 174, 58, 3, true}, {49, 129, 10, 8, false},
        {100, 144, 64, 7, false}, {35, 17, 40, 6, false},
    };
    for (int s = 1; s <= 5; s++) {
        const StageTable *t = stage_table(s);
        ASSERT_NE(t, nullptr);
        const Size &z = sizes[s - 1];
        EXPECT_EQ(t->spawn_count, z.spawns) << s;
        EXPECT_EQ(t->script_length, z.steps) << s;
        EXPECT_EQ(t->trigger_count, z.triggers) << s;
        EXPECT_EQ(t->event_count, z.events) << s;
        EXPECT_EQ(t->extras != 0, z.extras) << s;
        for (int i = 0; i < t->script_length; i++) {
            const ScriptStep &st = t->script[i];
            EXPECT_LE(st.op, 2) << s << ":" << i;
            // For a spawn step arg is an index into spawns, so it has to be below spawn_count. A
            // state step holds a state value there, such as the 10 checked below, and is not bound
            // by the table's size.
            if (st.op == kStepSpawn) {
                EXPECT_LT(st.arg, t->spawn_count) << s << ":" << i;
            }
        }
        for (int i = 0; i < t->trigger_count; i++)
            EXPECT_LT(t->triggers[i].spawn, t->spawn_count) << s << ":" << i;
        for (int i = 0; i < t->spawn_count; i++) {
            const SpawnEntry &e = t->spawns[i];
            EXPECT_TRUE(e.type >= 1 && e.type <= 4) << s << ":" << i;
            // every counted foe leaves the screen some day: it moves or circles
            if (e.counted) {
                EXPECT_TRUE(e.vx || e.vy || e.ay || e.ax || e.radius) << s << ":" << i;
            }
        }
        EXPECT_NE(t->events[t->event_count - 1].condition, 0) << s;
    }
    // Outside 1 to 5 the table lookup gives null, unlike level_start, which falls back to stage 1.
    EXPECT_EQ(stage_table(0), nullptr);
    EXPECT_EQ(stage_table(6), nullptr);

    const StageTable *t = stage_table(1);
    const ScrollEvent e2 = t->events[2];
    EXPECT_EQ(e2.state, 20);
    EXPECT_EQ(e2.speed_on_fire, 2);
    EXPECT_EQ(e2.state_on_fire, 30);
    EXPECT_EQ(t->events[3].jump, 1536);
    EXPECT_EQ(t->spawns[51].hp, 96);
    EXPECT_EQ(t->spawns[51].flags, 0x8220);
    EXPECT_EQ(t->script[105].op, kStepSetState);
    EXPECT_EQ(t->script[105].arg, 10);
    EXPECT_EQ(t->script[109].arg, 20);
    EXPECT_EQ(t->script[292].delay, 144);
    // Cells count down as the stage scrolls, from 455 after the first update, so the trigger at
    // 358 is reached before the one at 251.
    EXPECT_EQ(t->triggers[0].cell, 358);
    EXPECT_EQ(t->triggers[0].spawn, 51);
    EXPECT_EQ(t->triggers[2].cell, 251);
}

// Without any player the foes leave the screen by themselves, so every wave wait ends and
// each stage clears within a bounded number of frames.
TEST(ScaffoldLevel, EveryStageEndsWithoutAPlayer)
{
    for (int s = 1; s <= 5; s++) {
        foes_clear(&g_foes);
        level_start(&g_level, s);
        int frames = 0;
        int held_by_wave = 0;
        while (!level_cleared(&g_level) && frames < 30000) {
            // Foes that left are reported before the level updates, so a wave wait can end in the
            // same frame as its last foe leaves.
            level_note_gone(&g_level, foes_update(&g_foes));
            level_update(&g_level, &g_foes);
            frames++;
            const LevelState *l = &g_level;
            // the end rule: never cleared while a counted foe is alive
            if (l->script_done && l->final_event && l->wave_pending != 0) {
                EXPECT_FALSE(level_cleared(&g_level));
                held_by_wave++;
            }
        }
        EXPECT_TRUE(level_cleared(&g_level)) << "stage " << s << " after " << frames << " frames";
        EXPECT_TRUE(g_level.script_done);
        EXPECT_TRUE(g_level.final_event);
        EXPECT_EQ(g_level.wave_pending, 0);
        // The counts go into the gtest report for comparison between runs; neither number is
        // checked here.
        RecordProperty("stage" + std::to_string(s) + "_frames", frames);
        RecordProperty("stage" + std::to_string(s) + "_held", held_by_wave);
    }
}

}  // namespace
