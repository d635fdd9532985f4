// The scaffold shooter's stages: a vertical scroll through 480 rows of 16 pixels, a timed
// script and row triggers that spawn foes, scroll events that change speed and loop the level,
// a small random generator, and the rule that ends a stage.
#pragma once
#include <cstdint>

#include "scaffold/scaffold.h"

struct SpawnEntry {
    int16_t x, x_range, x_base, y, hp, vx, vy, ax, ay;
    uint16_t angle;
    int16_t dangle, radius, e, f, g, h;
    uint16_t flags;
    uint8_t type, counted;
};

// op: 1 waits until the counted foes of the wave are gone, 2 sets the event state to the low
// byte of arg, anything else spawns entry arg.
struct ScriptStep {
    uint16_t delay, op, arg;
};
constexpr uint16_t kStepSpawn = 0, kStepWaitWave = 1, kStepSetState = 2;

struct CellTrigger {
    uint16_t cell, spawn;
};

// condition: 0 always, 1 cell ==, 2 cell <=, 3 cell >= the event's cell, others never.
constexpr uint16_t kNoSpeed = 0xFFFF;
constexpr uint8_t kNoState = 0xFF;
struct ScrollEvent {
    uint8_t state, condition;
    uint16_t cell, speed_on_match, speed_on_fire, jump;
    uint8_t state_on_match, state_on_fire;
};

struct StageTable {
    const SpawnEntry *spawns;
    const ScriptStep *script;
    const CellTrigger *triggers;
    const ScrollEvent *events;
    uint16_t spawn_count, script_length, trigger_count;
    uint8_t event_count;
    uint8_t extras;
};

constexpr int kStageCount = 5;
extern const StageTable kStage1, kStage2, kStage3, kStage4, kStage5;
// Table s - 1 for stage s (1 ... 5); null otherwise.
const StageTable *stage_table(int stage);

struct LevelState {
    uint16_t level_scroll_pos;  // 7680 at start, then 0 ... 7679, decreasing
    uint16_t cell;              // level_scroll_pos / 16
    uint16_t speed, target_speed, speed_frac;
    uint16_t wave_pending;
    uint16_t script_pos, script_wait;
    uint16_t stage;
    uint8_t event_state, start_delay;
    bool script_waiting, wave_wait, script_done, final_event, cleared;
    uint16_t rng_sum;
    uint16_t tick;
    bool rng_carry;
    bool scroll_started;
};

// The scaffold shooter's whole state besides the ship, which the director keeps.
struct ScaffoldGame {
    FoeList foes;
    ShotList shots;
    LevelState level;
};

// Resets the level for stage 1 ... 5 (any other number plays stage 1).
void level_start(LevelState *level, int stage);
// One frame of scroll, events, triggers, extra foes and script; spawns into foes.
void level_update(LevelState *level, FoeList *foes);
// The counted foes still alive drop by n, not below 0.
void level_note_gone(LevelState *level, int n);
uint16_t level_cell(const LevelState *level);
uint16_t level_speed(const LevelState *level);
bool level_cleared(const LevelState *level);
// The next byte of the level's random generator.
uint8_t level_random(LevelState *level);
// Spawns entry n of the level's stage table; counts it in the wave when it is a counted foe.
void spawn_from_table(LevelState *level, FoeList *foes, int n);
