// The scaffold shooter's stages: a vertical scroll through 480 rows of 16 pixels, a timed
// script and row triggers that spawn foes, scroll events that change speed and loop the level,
// a small random generator, and the rule that ends a stage.
#pragma once
#include <cstddef>
#include <cstdint>

#include "scaffold/scaffold.h"

// A stage's foe description; its x_range and x_base place it at a random x.
using SpawnEntry = FoeTemplate;

// op: kStepWaitWave waits until the counted foes of the wave are gone, kStepSetState sets the
// event state to the low byte of arg, anything else spawns entry arg.
struct ScriptStep {
    uint16_t delay;  // frames after the step before
    uint16_t op, arg;
};
constexpr uint16_t kStepSpawn = 0, kStepWaitWave = 1, kStepSetState = 2;

struct CellTrigger {
    uint16_t cell, spawn;  // reaching row cell spawns entry spawn
};

// When a scroll event fires, tested at each new row; other values never fire.
constexpr uint8_t kWhenAlways = 0, kWhenCellIs = 1, kWhenCellAtMost = 2, kWhenCellAtLeast = 3;
constexpr uint16_t kNoSpeed = 0xFFFF;
constexpr uint8_t kNoState = 0xFF;
struct ScrollEvent {
    uint8_t state, condition;
    uint16_t cell;  // the row the condition compares with
    // on_match: applied whenever the event is examined; on_fire: when its condition holds.
    uint16_t speed_on_match, speed_on_fire;  // new target speed, or kNoSpeed
    uint16_t jump;                           // new scroll position in pixels when fired; 0 none
    uint8_t state_on_match, state_on_fire;   // new event state, or kNoState
};

struct StageTable {
    const SpawnEntry *spawns;
    const ScriptStep *script;
    const CellTrigger *triggers;
    const ScrollEvent *events;
    uint16_t spawn_count, script_length, trigger_count;
    uint8_t event_count;
    uint8_t extras;  // random decoration foes near the level's ends
};
constexpr uint8_t kExtrasOff = 0, kExtrasOn = 1;

// A stage's tables, their lengths taken from the arrays themselves.
template <size_t S, size_t P, size_t T, size_t E>
constexpr StageTable stage_tables(const SpawnEntry (&spawns)[S], const ScriptStep (&script)[P],
                                  const CellTrigger (&triggers)[T], const ScrollEvent (&events)[E],
                                  uint8_t extras)
{
    return {.spawns = spawns,
            .script = script,
            .triggers = triggers,
            .events = events,
            .spawn_count = S,
            .script_length = P,
            .trigger_count = T,
            .event_count = E,
            .extras = extras};
}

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
