// Stage 5 of the scaffold shooter.
#include "scaffold/stages.h"

namespace {

// Fields not named are 0; a foe with x_range 0 starts at x, others at x_base plus a random
// value below x_range.
// clang-format off
const SpawnEntry kSpawns[] = {
    {.x = 320, .y = -8, .hp = 240, .vy = 112, .e = -36, .f = 36, .g = -36, .h = 36, .flags = 0x8220, .type = 2, .counted = 1},  // 0 the core: 240 hit points, drifting down
    {.x = 200, .y = -8, .hp = 100, .vy = 144, .e = -24, .f = 24, .g = -24, .h = 24, .flags = 0x8220, .type = 2, .counted = 1},  // 1 left guard
    {.x = 440, .y = -8, .hp = 100, .vy = 144, .e = -24, .f = 24, .g = -24, .h = 24, .flags = 0x8220, .type = 2, .counted = 1},  // 2 right guard
    {.x = 184, .y = -24, .hp = 5, .vy = 560, .angle = 36864, .dangle = 1152, .radius = 6656, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 3 circler drifting down
    {.x = 276, .y = -24, .hp = 5, .vy = 528, .angle = 16384, .dangle = 1664, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 4 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 4, .vy = 704, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 5 flanker at a random x
    {.x = 522, .y = -24, .hp = 4, .vy = 992, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 6 straight mover
    {.x = 130, .y = -24, .hp = 4, .vx = 64, .vy = 128, .ay = 14, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 7 accelerating mover
    {.x = 640, .hp = 4, .vx = -704, .vy = 352, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 8 flanker darting in from the right
    {.x = 430, .y = -24, .hp = 5, .vy = 560, .angle = 40960, .dangle = 1152, .radius = 6656, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 9 circler drifting down
    {.x = 175, .y = -24, .hp = 5, .vy = 528, .angle = 16384, .dangle = -1664, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 10 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 4, .vy = 704, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 11 flanker at a random x
    {.x = 181, .y = -24, .hp = 4, .vy = 736, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 12 straight mover
    {.x = 515, .y = -24, .hp = 4, .vx = 64, .vy = 128, .ay = 14, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 13 accelerating mover
    {.x = 640, .hp = 4, .vx = -704, .vy = 352, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 14 flanker darting in from the right
    {.x = 427, .y = -24, .hp = 5, .vy = 560, .angle = 49152, .dangle = 1152, .radius = 6656, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 15 circler drifting down
    {.x = 506, .y = -24, .hp = 5, .vy = 528, .angle = 16384, .dangle = 1664, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 16 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 4, .vy = 704, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 17 flanker at a random x
    {.x = 203, .y = -24, .hp = 4, .vy = 704, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 18 straight mover
    {.x = 342, .y = -24, .hp = 4, .vx = 64, .vy = 128, .ay = 14, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 19 accelerating mover
    {.x = -8, .hp = 4, .vx = 704, .vy = 352, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 20 flanker darting in from the left
    {.x = 249, .y = -24, .hp = 5, .vy = 560, .dangle = -1152, .radius = 6656, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 21 circler drifting down
    {.x = 207, .y = -24, .hp = 5, .vy = 528, .angle = 16384, .dangle = 1664, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 22 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 4, .vy = 704, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 23 flanker at a random x
    {.x = 137, .y = -24, .hp = 4, .vy = 1248, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 24 straight mover
    {.x = 271, .y = -24, .hp = 4, .vy = 128, .ay = 14, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 25 accelerating mover
    {.x = -8, .hp = 4, .vx = 704, .vy = 352, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 26 flanker darting in from the left
    {.x = 523, .y = -24, .hp = 5, .vy = 560, .angle = 12288, .dangle = 1152, .radius = 6656, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 27 circler drifting down
    {.x = 144, .y = -24, .hp = 5, .vy = 528, .angle = 16384, .dangle = 1664, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 28 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 4, .vy = 704, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 29 flanker at a random x
    {.x = 310, .y = -24, .hp = 4, .vy = 1184, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 30 straight mover
    {.x = 368, .y = -24, .hp = 4, .vx = 64, .vy = 128, .ay = 14, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 31 accelerating mover
    {.x = 640, .hp = 4, .vx = -704, .vy = 352, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 32 flanker darting in from the right
    {.x = 148, .y = -24, .hp = 5, .vy = 560, .angle = 32768, .dangle = 1152, .radius = 6656, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 33 circler drifting down
    {.x = 115, .y = -24, .hp = 5, .vy = 528, .angle = 16384, .dangle = 1664, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 34 wide circler
};
// clang-format on

// Each step runs `delay` frames after the one before it.
// clang-format off
const ScriptStep kScript[] = {
    {.delay = 30, .op = kStepSpawn, .arg = 1},  // 0
    {.delay = 0, .op = kStepSpawn, .arg = 2},  // 1
    {.delay = 60, .op = kStepSpawn, .arg = 3},  // 2
    {.delay = 8, .op = kStepSpawn, .arg = 4},  // 3
    {.delay = 8, .op = kStepSpawn, .arg = 5},  // 4
    {.delay = 8, .op = kStepSpawn, .arg = 6},  // 5
    {.delay = 8, .op = kStepSpawn, .arg = 7},  // 6
    {.delay = 40, .op = kStepWaitWave, .arg = 0},  // 7
    {.delay = 20, .op = kStepSetState, .arg = 10},  // 8
    {.delay = 30, .op = kStepSpawn, .arg = 8},  // 9
    {.delay = 8, .op = kStepSpawn, .arg = 9},  // 10
    {.delay = 8, .op = kStepSpawn, .arg = 10},  // 11
    {.delay = 8, .op = kStepSpawn, .arg = 11},  // 12
    {.delay = 40, .op = kStepSpawn, .arg = 0},  // 13
    {.delay = 60, .op = kStepWaitWave, .arg = 0},  // 14
    {.delay = 10, .op = kStepSetState, .arg = 20},  // 15
    {.delay = 120, .op = kStepWaitWave, .arg = 0},  // 16
};
// clang-format on

// Reaching row `cell` spawns entry `spawn`.
const CellTrigger kTriggers[] = {
    {.cell = 459, .spawn = 26}, {.cell = 444, .spawn = 5},  {.cell = 436, .spawn = 26},
    {.cell = 416, .spawn = 8},  {.cell = 415, .spawn = 29}, {.cell = 410, .spawn = 26},
    {.cell = 395, .spawn = 8},  {.cell = 376, .spawn = 5},  {.cell = 368, .spawn = 29},
    {.cell = 344, .spawn = 14}, {.cell = 318, .spawn = 11}, {.cell = 318, .spawn = 20},
    {.cell = 313, .spawn = 8},  {.cell = 308, .spawn = 23}, {.cell = 298, .spawn = 14},
    {.cell = 288, .spawn = 14}, {.cell = 265, .spawn = 14}, {.cell = 243, .spawn = 26},
    {.cell = 240, .spawn = 11}, {.cell = 232, .spawn = 8},  {.cell = 222, .spawn = 23},
    {.cell = 209, .spawn = 5},  {.cell = 199, .spawn = 17}, {.cell = 183, .spawn = 5},
    {.cell = 181, .spawn = 8},  {.cell = 174, .spawn = 5},  {.cell = 163, .spawn = 26},
    {.cell = 132, .spawn = 29}, {.cell = 132, .spawn = 5},  {.cell = 123, .spawn = 20},
    {.cell = 122, .spawn = 29}, {.cell = 115, .spawn = 32}, {.cell = 107, .spawn = 23},
    {.cell = 102, .spawn = 29}, {.cell = 100, .spawn = 11}, {.cell = 81, .spawn = 26},
    {.cell = 76, .spawn = 26},  {.cell = 62, .spawn = 29},  {.cell = 61, .spawn = 26},
    {.cell = 45, .spawn = 26},
};

// The first event whose state is the level's event state is the active one.
// clang-format off
const ScrollEvent kEvents[] = {
    {.state = 0, .condition = kWhenCellIs, .cell = 420, .speed_on_match = 8, .speed_on_fire = kNoSpeed, .jump = 7440, .state_on_match = kNoState, .state_on_fire = kNoState},
    {.state = 10, .condition = kWhenCellIs, .cell = 420, .speed_on_match = 6, .speed_on_fire = kNoSpeed, .jump = 7440, .state_on_match = kNoState, .state_on_fire = kNoState},
    {.state = 20, .condition = kWhenCellAtLeast, .cell = 421, .speed_on_match = kNoSpeed, .speed_on_fire = 5, .jump = 0, .state_on_match = kNoState, .state_on_fire = 21},
    {.state = 21, .condition = kWhenCellIs, .cell = 300, .speed_on_match = kNoSpeed, .speed_on_fire = 3, .jump = 0, .state_on_match = kNoState, .state_on_fire = 22},
    {.state = 22, .condition = kWhenCellIs, .cell = 200, .speed_on_match = kNoSpeed, .speed_on_fire = 2, .jump = 0, .state_on_match = kNoState, .state_on_fire = 23},
    {.state = 23, .condition = kWhenCellIs, .cell = 40, .speed_on_match = kNoSpeed, .speed_on_fire = kNoSpeed, .jump = 1920, .state_on_match = kNoState, .state_on_fire = kNoState},
};
// clang-format on

}  // namespace

const StageTable kStage5 = stage_tables(kSpawns, kScript, kTriggers, kEvents, kExtrasOff);
