// The scaffold shooter's five stages played headless with scripted keys, frame by frame in the
// director's order, written as a text trace and compared with tests/data/scaffold_trace.txt. A
// changed row of a stage table (a speed, a position, a delay, an event) moves the foes, the
// scroll or the score and so changes the trace; a row the play never reaches (several spawn
// entries are named by no step or trigger) still changes the stage's "rows" fingerprint. When a
// stage changes on purpose, run this test once, read the difference, then
//   cp build/test-output/scaffold_trace.txt tests/data/scaffold_trace.txt
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "scaffold/stages.h"
#include "test_dirs.h"

namespace fs = std::filesystem;

namespace {

// Long enough for every stage to clear with this play (stage 1, the longest, takes about
// 17500 frames: it loops its first stretch until the script moves on).
constexpr int kFrameLimit = 40000;
constexpr int kSummaryEvery = 256;     // frames between summary lines
constexpr int kPositionsEvery = 2048;  // frames between lines listing every foe

// The scripted player: sweeps left and right, drifts up and down, and presses FIRE anew
// every 6 frames, so shots hit foes and foes reach the ship.
KeyBits scripted_keys(int frame)
{
    static const KeyBits kSweep[] = {kKeyLeft, 0, kKeyRight, 0};
    static const KeyBits kDrift[] = {0, kKeyUp, 0, kKeyDown};
    KeyBits keys = kSweep[frame / 48 % 4] | kDrift[frame / 200 % 4];
    if (frame % 6 < 3) keys |= kKeyFire;
    return keys;
}

// FNV-1a over 16-bit values: a short fingerprint of every foe's state or every table row.
struct Fnv {
    uint32_t h = 2166136261u;
    void add(int v)
    {
        for (int i = 0; i < 2; i++) {
            h ^= static_cast<uint8_t>(v >> (8 * i));
            h *= 16777619u;
        }
    }
};

// The values of every row of a stage's tables, field by field (not the bytes, so the record's
// layout does not matter).
uint32_t table_digest(const StageTable *t)
{
    Fnv f;
    for (int i = 0; i < t->spawn_count; i++) {
        const SpawnEntry &s = t->spawns[i];
        for (int v : {int(s.x), int(s.x_range), int(s.x_base), int(s.y), int(s.hp), int(s.vx), int(s.vy),
                      int(s.ax), int(s.ay), int(s.angle), int(s.dangle), int(s.radius), int(s.e), int(s.f),
                      int(s.g), int(s.h), int(s.flags), int(s.type), int(s.counted)})
            f.add(v);
    }
    for (int i = 0; i < t->script_length; i++)
        for (int v : {t->script[i].delay, t->script[i].op, t->script[i].arg}) f.add(v);
    for (int i = 0; i < t->trigger_count; i++)
        for (int v : {t->triggers[i].cell, t->triggers[i].spawn}) f.add(v);
    for (int i = 0; i < t->event_count; i++) {
        const ScrollEvent &e = t->events[i];
        for (int v : {int(e.state), int(e.condition), int(e.cell), int(e.speed_on_match),
                      int(e.speed_on_fire), int(e.jump), int(e.state_on_match), int(e.state_on_fire)})
            f.add(v);
    }
    f.add(t->extras);
    return f.h;
}

// Folds every foe's state into the running fingerprint, once per frame, so a foe that lives
// and dies between two summary lines still shows in the next one.
void add_foes(Fnv *f, const FoeList *foes)
{
    for (int i = 0; i < foes->count; i++) {
        const Foe &o = foes->foe[i];
        for (int v : {int(o.x), int(o.y), int(o.vx), int(o.vy), int(o.hp), int(o.angle), int(o.frac_x),
                      int(o.frac_y), int(o.type), int(o.counted)})
            f->add(v);
    }
}

struct Play {
    ScaffoldGame game;
    ScaffoldShip ship;
    unsigned score;
    KeyBits last_keys;
    Fnv foes_seen;  // every frame's foes so far
};

// One play frame in the order the director runs it, with the director's shot.
void play_frame(Play *p, KeyBits keys)
{
    ScaffoldGame *g = &p->game;
    ship_move(&p->ship, keys);
    level_note_gone(&g->level, foes_update(&g->foes));
    level_update(&g->level, &g->foes);
    shots_update(&g->shots);
    if ((keys & kKeyFire) && !(p->last_keys & kKeyFire)) {
        Shot shot{
            static_cast<int16_t>(p->ship.x + 8), static_cast<int16_t>(p->ship.y - 8), 0, -8, 4, 8, 1, 90};
        shots_fire(&g->shots, &shot);
    }
    p->last_keys = keys;
    ship_hit_foes(&p->ship, &g->foes);
    shots_hit_foes(&g->shots, &g->foes);
    p->score += foes_collect_score(&g->foes);
    add_foes(&p->foes_seen, &g->foes);
}

void append_summary(std::string *out, const Play *p, int frame)
{
    const LevelState *l = &p->game.level;
    char line[200];
    std::snprintf(line, sizeof line,
                  "f%d score %u lives %d ship %d,%d cell %u spd %u state %u step %u wave %u foes %u shots %u "
                  "digest %08x\n",
                  frame, p->score, p->ship.lives, p->ship.x, p->ship.y, l->cell, l->speed, l->event_state,
                  l->script_pos, l->wave_pending, p->game.foes.count, p->game.shots.count, p->foes_seen.h);
    *out += line;
}

void append_positions(std::string *out, const FoeList *foes)
{
    *out += "  at";
    char item[32];
    for (int i = 0; i < foes->count; i++) {
        std::snprintf(item, sizeof item, " %d,%d", foes->foe[i].x, foes->foe[i].y);
        *out += item;
    }
    *out += "\n";
}

// The trace of one stage, from its start to its clearing (or the frame limit).
std::string stage_trace(Play *p, int stage)
{
    *p = Play{};
    foes_clear(&p->game.foes);
    shots_clear(&p->game.shots);
    ship_reset(&p->ship);
    level_start(&p->game.level, stage);
    const StageTable *t = stage_table(stage);
    char line[160];
    std::snprintf(
        line, sizeof line, "stage %d: spawns %u script %u triggers %u events %u extras %u rows %08x\n", stage,
        t->spawn_count, t->script_length, t->trigger_count, t->event_count, t->extras, table_digest(t));
    std::string out = line;
    int frame = 0;
    while (frame < kFrameLimit && !level_cleared(&p->game.level)) {
        play_frame(p, scripted_keys(frame));
        frame++;
        if (frame % kSummaryEvery == 0) append_summary(&out, p, frame);
        if (frame % kPositionsEvery == 0) append_positions(&out, &p->game.foes);
    }
    std::snprintf(line, sizeof line, "stage %d %s at f%d\n", stage,
                  level_cleared(&p->game.level) ? "cleared" : "still running", frame);
    out += line;
    append_summary(&out, p, frame);
    return out;
}

Play g_play;  // large (the lists hold 384 records): kept off the stack

TEST(ScaffoldTrace, FiveStagesMatchTheGoldenTrace)
{
    std::string actual;
    for (int s = 1; s <= kStageCount; s++) {
        actual += stage_trace(&g_play, s);
        EXPECT_TRUE(level_cleared(&g_play.game.level))
            << "stage " << s << " did not clear in " << kFrameLimit;
    }
    std::vector<uint8_t> want = read_bytes(fs::path(VEXLAN_SOURCE_DIR) / "tests/data/scaffold_trace.txt");
    std::string expected(want.begin(), want.end());
    if (actual != expected) {
        fs::create_directories(VEXLAN_TEST_OUTPUT_DIR);
        write_bytes(fs::path(VEXLAN_TEST_OUTPUT_DIR) / "scaffold_trace.txt",
                    std::vector<uint8_t>(actual.begin(), actual.end()));
    }
    EXPECT_EQ(actual, expected) << "actual trace written to " << VEXLAN_TEST_OUTPUT_DIR
                                << "/scaffold_trace.txt";
}

}  // namespace
