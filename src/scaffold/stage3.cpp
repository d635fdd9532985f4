// Stage 3 of the scaffold shooter.
#include "scaffold/stages.h"

namespace {

// Fields not named are 0; a foe with x_range 0 starts at x, others at x_base plus a random
// value below x_range.
// clang-format off
const SpawnEntry kSpawns[] = {
    {.x = 119, .y = -24, .hp = 3, .vy = 864, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 0 straight mover
    {.x = 173, .y = -24, .hp = 3, .vx = 64, .vy = 128, .ay = 10, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 1 accelerating mover
    {.x = 640, .hp = 3, .vx = -576, .vy = 288, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 2 flanker darting in from the right
    {.x = 306, .y = -24, .hp = 4, .vy = 464, .angle = 53248, .dangle = 896, .radius = 5632, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 3 circler drifting down
    {.x = 525, .y = -24, .hp = 4, .vy = 432, .angle = 16384, .dangle = -1408, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 4 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 576, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 5 flanker at a random x
    {.x = 403, .y = -24, .hp = 3, .vy = 512, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 6 straight mover
    {.x = 367, .y = -24, .hp = 3, .vx = 64, .vy = 128, .ay = 10, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 7 accelerating mover
    {.x = -8, .hp = 3, .vx = 576, .vy = 288, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 8 flanker darting in from the left
    {.x = 143, .y = -24, .hp = 4, .vy = 464, .angle = 53248, .dangle = 896, .radius = 5632, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 9 circler drifting down
    {.x = 426, .y = -24, .hp = 4, .vy = 432, .angle = 16384, .dangle = -1408, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 10 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 576, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 11 flanker at a random x
    {.x = 178, .y = -24, .hp = 3, .vy = 608, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 12 straight mover
    {.x = 378, .y = -24, .hp = 3, .vx = -64, .vy = 128, .ay = 10, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 13 accelerating mover
    {.x = 640, .hp = 3, .vx = -576, .vy = 288, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 14 flanker darting in from the right
    {.x = 457, .y = -24, .hp = 4, .vy = 464, .angle = 32768, .dangle = -896, .radius = 5632, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 15 circler drifting down
    {.x = 534, .y = -24, .hp = 4, .vy = 432, .angle = 16384, .dangle = -1408, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 16 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 576, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 17 flanker at a random x
    {.x = 276, .y = -24, .hp = 3, .vy = 832, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 18 straight mover
    {.x = 214, .y = -24, .hp = 3, .vy = 128, .ay = 10, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 19 accelerating mover
    {.x = 640, .hp = 3, .vx = -576, .vy = 288, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 20 flanker darting in from the right
    {.x = 306, .y = -24, .hp = 4, .vy = 464, .angle = 32768, .dangle = -896, .radius = 5632, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 21 circler drifting down
    {.x = 146, .y = -24, .hp = 4, .vy = 432, .angle = 16384, .dangle = -1408, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 22 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 576, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 23 flanker at a random x
    {.x = 192, .y = -24, .hp = 3, .vy = 512, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 24 straight mover
    {.x = 268, .y = -24, .hp = 3, .vx = 64, .vy = 128, .ay = 10, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 25 accelerating mover
    {.x = 640, .hp = 3, .vx = -576, .vy = 288, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 26 flanker darting in from the right
    {.x = 428, .y = -24, .hp = 4, .vy = 464, .angle = 53248, .dangle = -896, .radius = 5632, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 27 circler drifting down
    {.x = 124, .y = -24, .hp = 4, .vy = 432, .angle = 16384, .dangle = -1408, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 28 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 576, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 29 flanker at a random x
    {.x = 209, .y = -24, .hp = 3, .vy = 832, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 30 straight mover
    {.x = 143, .y = -24, .hp = 3, .vx = 64, .vy = 128, .ay = 10, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 31 accelerating mover
    {.x = -8, .hp = 3, .vx = 576, .vy = 288, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 32 flanker darting in from the left
    {.x = 425, .y = -24, .hp = 4, .vy = 464, .angle = 8192, .dangle = 896, .radius = 5632, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 33 circler drifting down
    {.x = 200, .y = -24, .hp = 4, .vy = 432, .angle = 16384, .dangle = -1408, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 34 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 576, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 35 flanker at a random x
    {.x = 135, .y = -24, .hp = 3, .vy = 768, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 36 straight mover
    {.x = 204, .y = -24, .hp = 3, .vx = -64, .vy = 128, .ay = 10, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 37 accelerating mover
    {.x = -8, .hp = 3, .vx = 576, .vy = 288, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 38 flanker darting in from the left
    {.x = 322, .y = -24, .hp = 4, .vy = 464, .angle = 16384, .dangle = -896, .radius = 5632, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 39 circler drifting down
    {.x = 388, .y = -24, .hp = 4, .vy = 432, .angle = 16384, .dangle = 1408, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 40 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 576, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 41 flanker at a random x
    {.x = 509, .y = -24, .hp = 3, .vy = 512, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 42 straight mover
    {.x = 338, .y = -24, .hp = 3, .vy = 128, .ay = 10, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 43 accelerating mover
    {.x = 320, .y = -8, .hp = 120, .vy = 128, .e = -28, .f = 28, .g = -28, .h = 28, .flags = 0x8220, .type = 2, .counted = 1},  // 44 heavy target drifting down, part of the wave
    {.x = 160, .y = -8, .hp = 60, .vy = 64, .e = -20, .f = 20, .g = -20, .h = 20, .flags = 0x8220, .type = 2},  // 45 sturdy target drifting down
    {.x = 480, .y = -8, .hp = 60, .vy = 64, .e = -20, .f = 20, .g = -20, .h = 20, .flags = 0x8220, .type = 2},  // 46 sturdy target drifting down
    {.x = 320, .y = -24, .hp = 12, .vy = 384, .dangle = 1536, .radius = 8192, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 47 fast circler
    {.x = 320, .y = -24, .hp = 12, .vy = 384, .angle = 32768, .dangle = -1536, .radius = 8192, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 48 fast circler, the other way round
};
// clang-format on

// Each step runs `delay` frames after the one before it.
// clang-format off
const ScriptStep kScript[] = {
    {.delay = 40, .op = kStepSpawn, .arg = 0},  // 0
    {.delay = 12, .op = kStepSpawn, .arg = 1},  // 1
    {.delay = 12, .op = kStepSpawn, .arg = 2},  // 2
    {.delay = 31, .op = kStepSpawn, .arg = 1},  // 3
    {.delay = 10, .op = kStepSpawn, .arg = 1},  // 4
    {.delay = 10, .op = kStepSpawn, .arg = 3},  // 5
    {.delay = 10, .op = kStepSpawn, .arg = 4},  // 6
    {.delay = 10, .op = kStepSpawn, .arg = 1},  // 7
    {.delay = 22, .op = kStepWaitWave, .arg = 0},  // 8
    {.delay = 36, .op = kStepSpawn, .arg = 6},  // 9
    {.delay = 7, .op = kStepSpawn, .arg = 7},  // 10
    {.delay = 7, .op = kStepSpawn, .arg = 6},  // 11
    {.delay = 7, .op = kStepSpawn, .arg = 9},  // 12
    {.delay = 7, .op = kStepSpawn, .arg = 10},  // 13
    {.delay = 26, .op = kStepWaitWave, .arg = 0},  // 14
    {.delay = 39, .op = kStepSpawn, .arg = 30},  // 15
    {.delay = 10, .op = kStepSpawn, .arg = 31},  // 16
    {.delay = 10, .op = kStepSpawn, .arg = 30},  // 17
    {.delay = 25, .op = kStepWaitWave, .arg = 0},  // 18
    {.delay = 26, .op = kStepSpawn, .arg = 7},  // 19
    {.delay = 8, .op = kStepSpawn, .arg = 7},  // 20
    {.delay = 8, .op = kStepSpawn, .arg = 9},  // 21
    {.delay = 8, .op = kStepSpawn, .arg = 10},  // 22
    {.delay = 8, .op = kStepSpawn, .arg = 7},  // 23
    {.delay = 8, .op = kStepSpawn, .arg = 12},  // 24
    {.delay = 14, .op = kStepWaitWave, .arg = 0},  // 25
    {.delay = 32, .op = kStepSpawn, .arg = 25},  // 26
    {.delay = 11, .op = kStepSpawn, .arg = 25},  // 27
    {.delay = 11, .op = kStepSpawn, .arg = 27},  // 28
    {.delay = 11, .op = kStepSpawn, .arg = 28},  // 29
    {.delay = 17, .op = kStepWaitWave, .arg = 0},  // 30
    {.delay = 23, .op = kStepSpawn, .arg = 43},  // 31
    {.delay = 8, .op = kStepSpawn, .arg = 44},  // 32
    {.delay = 8, .op = kStepSpawn, .arg = 43},  // 33
    {.delay = 8, .op = kStepSpawn, .arg = 43},  // 34
    {.delay = 28, .op = kStepWaitWave, .arg = 0},  // 35
    {.delay = 31, .op = kStepSpawn, .arg = 21},  // 36
    {.delay = 8, .op = kStepSpawn, .arg = 22},  // 37
    {.delay = 8, .op = kStepSpawn, .arg = 21},  // 38
    {.delay = 8, .op = kStepSpawn, .arg = 24},  // 39
    {.delay = 10, .op = kStepSetState, .arg = 1},  // 40
    {.delay = 32, .op = kStepSpawn, .arg = 13},  // 41
    {.delay = 10, .op = kStepSpawn, .arg = 13},  // 42
    {.delay = 10, .op = kStepSpawn, .arg = 15},  // 43
    {.delay = 10, .op = kStepSpawn, .arg = 16},  // 44
    {.delay = 10, .op = kStepSpawn, .arg = 13},  // 45
    {.delay = 10, .op = kStepSpawn, .arg = 18},  // 46
    {.delay = 18, .op = kStepWaitWave, .arg = 0},  // 47
    {.delay = 22, .op = kStepSpawn, .arg = 1},  // 48
    {.delay = 7, .op = kStepSpawn, .arg = 1},  // 49
    {.delay = 7, .op = kStepSpawn, .arg = 3},  // 50
    {.delay = 7, .op = kStepSpawn, .arg = 4},  // 51
    {.delay = 7, .op = kStepSpawn, .arg = 1},  // 52
    {.delay = 12, .op = kStepWaitWave, .arg = 0},  // 53
    {.delay = 22, .op = kStepSpawn, .arg = 25},  // 54
    {.delay = 10, .op = kStepSpawn, .arg = 25},  // 55
    {.delay = 10, .op = kStepSpawn, .arg = 27},  // 56
    {.delay = 10, .op = kStepSpawn, .arg = 28},  // 57
    {.delay = 23, .op = kStepWaitWave, .arg = 0},  // 58
    {.delay = 31, .op = kStepSpawn, .arg = 18},  // 59
    {.delay = 6, .op = kStepSpawn, .arg = 19},  // 60
    {.delay = 6, .op = kStepSpawn, .arg = 18},  // 61
    {.delay = 6, .op = kStepSpawn, .arg = 21},  // 62
    {.delay = 6, .op = kStepSpawn, .arg = 22},  // 63
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 64
    {.delay = 32, .op = kStepSpawn, .arg = 16},  // 65
    {.delay = 9, .op = kStepSpawn, .arg = 16},  // 66
    {.delay = 9, .op = kStepSpawn, .arg = 18},  // 67
    {.delay = 9, .op = kStepSpawn, .arg = 19},  // 68
    {.delay = 13, .op = kStepWaitWave, .arg = 0},  // 69
    {.delay = 30, .op = kStepSpawn, .arg = 44},  // 70
    {.delay = 11, .op = kStepSpawn, .arg = 44},  // 71
    {.delay = 11, .op = kStepSpawn, .arg = 44},  // 72
    {.delay = 26, .op = kStepWaitWave, .arg = 0},  // 73
    {.delay = 35, .op = kStepSpawn, .arg = 16},  // 74
    {.delay = 11, .op = kStepSpawn, .arg = 16},  // 75
    {.delay = 11, .op = kStepSpawn, .arg = 18},  // 76
    {.delay = 11, .op = kStepSpawn, .arg = 19},  // 77
    {.delay = 20, .op = kStepWaitWave, .arg = 0},  // 78
    {.delay = 35, .op = kStepSpawn, .arg = 16},  // 79
    {.delay = 10, .op = kStepSpawn, .arg = 16},  // 80
    {.delay = 10, .op = kStepSpawn, .arg = 18},  // 81
    {.delay = 10, .op = kStepSpawn, .arg = 19},  // 82
    {.delay = 10, .op = kStepSpawn, .arg = 16},  // 83
    {.delay = 10, .op = kStepSpawn, .arg = 21},  // 84
    {.delay = 12, .op = kStepWaitWave, .arg = 0},  // 85
    {.delay = 37, .op = kStepSpawn, .arg = 4},  // 86
    {.delay = 7, .op = kStepSpawn, .arg = 4},  // 87
    {.delay = 20, .op = kStepWaitWave, .arg = 0},  // 88
    {.delay = 24, .op = kStepSpawn, .arg = 21},  // 89
    {.delay = 9, .op = kStepSpawn, .arg = 22},  // 90
    {.delay = 9, .op = kStepSpawn, .arg = 21},  // 91
    {.delay = 9, .op = kStepSpawn, .arg = 24},  // 92
    {.delay = 9, .op = kStepSpawn, .arg = 25},  // 93
    {.delay = 24, .op = kStepWaitWave, .arg = 0},  // 94
    {.delay = 34, .op = kStepSpawn, .arg = 28},  // 95
    {.delay = 7, .op = kStepSpawn, .arg = 28},  // 96
    {.delay = 7, .op = kStepSpawn, .arg = 30},  // 97
    {.delay = 7, .op = kStepSpawn, .arg = 31},  // 98
    {.delay = 24, .op = kStepWaitWave, .arg = 0},  // 99
    {.delay = 26, .op = kStepSpawn, .arg = 48},  // 100
    {.delay = 7, .op = kStepSpawn, .arg = 0},  // 101
    {.delay = 7, .op = kStepSpawn, .arg = 1},  // 102
    {.delay = 7, .op = kStepSpawn, .arg = 48},  // 103
    {.delay = 7, .op = kStepSpawn, .arg = 3},  // 104
    {.delay = 26, .op = kStepWaitWave, .arg = 0},  // 105
    {.delay = 25, .op = kStepSpawn, .arg = 0},  // 106
    {.delay = 11, .op = kStepSpawn, .arg = 1},  // 107
    {.delay = 11, .op = kStepSpawn, .arg = 0},  // 108
    {.delay = 25, .op = kStepWaitWave, .arg = 0},  // 109
    {.delay = 36, .op = kStepSpawn, .arg = 10},  // 110
    {.delay = 6, .op = kStepSpawn, .arg = 10},  // 111
    {.delay = 6, .op = kStepSpawn, .arg = 12},  // 112
    {.delay = 21, .op = kStepWaitWave, .arg = 0},  // 113
    {.delay = 22, .op = kStepSpawn, .arg = 39},  // 114
    {.delay = 8, .op = kStepSpawn, .arg = 40},  // 115
    {.delay = 8, .op = kStepSpawn, .arg = 39},  // 116
    {.delay = 8, .op = kStepSpawn, .arg = 42},  // 117
    {.delay = 8, .op = kStepSpawn, .arg = 43},  // 118
    {.delay = 8, .op = kStepSpawn, .arg = 44},  // 119
    {.delay = 12, .op = kStepWaitWave, .arg = 0},  // 120
    {.delay = 26, .op = kStepSpawn, .arg = 25},  // 121
    {.delay = 9, .op = kStepSpawn, .arg = 25},  // 122
    {.delay = 12, .op = kStepWaitWave, .arg = 0},  // 123
    {.delay = 60, .op = kStepWaitWave, .arg = 0},  // 124
    {.delay = 30, .op = kStepSpawn, .arg = 44},  // 125
    {.delay = 20, .op = kStepSpawn, .arg = 47},  // 126
    {.delay = 0, .op = kStepSpawn, .arg = 48},  // 127
    {.delay = 60, .op = kStepWaitWave, .arg = 0},  // 128
};
// clang-format on

// Reaching row `cell` spawns entry `spawn`.
const CellTrigger kTriggers[] = {
    {.cell = 420, .spawn = 45}, {.cell = 380, .spawn = 46}, {.cell = 300, .spawn = 47},
    {.cell = 300, .spawn = 48}, {.cell = 250, .spawn = 45}, {.cell = 200, .spawn = 46},
    {.cell = 150, .spawn = 47}, {.cell = 150, .spawn = 48}, {.cell = 100, .spawn = 45},
    {.cell = 90, .spawn = 46},
};

// The first event whose state is the level's event state is the active one.
// clang-format off
const ScrollEvent kEvents[] = {
    {.state = 0, .condition = kWhenCellIs, .cell = 440, .speed_on_match = 6, .speed_on_fire = kNoSpeed, .jump = 7360, .state_on_match = kNoState, .state_on_fire = kNoState},
    {.state = 1, .condition = kWhenCellIs, .cell = 440, .speed_on_match = kNoSpeed, .speed_on_fire = 5, .jump = 0, .state_on_match = kNoState, .state_on_fire = 2},
    {.state = 2, .condition = kWhenCellAtMost, .cell = 380, .speed_on_match = kNoSpeed, .speed_on_fire = 3, .jump = 0, .state_on_match = kNoState, .state_on_fire = 3},
    {.state = 3, .condition = kWhenAlways, .cell = 0, .speed_on_match = kNoSpeed, .speed_on_fire = 4, .jump = 0, .state_on_match = kNoState, .state_on_fire = 4},
    {.state = 4, .condition = kWhenCellIs, .cell = 240, .speed_on_match = kNoSpeed, .speed_on_fire = 2, .jump = 0, .state_on_match = kNoState, .state_on_fire = 5},
    {.state = 5, .condition = kWhenCellAtMost, .cell = 150, .speed_on_match = kNoSpeed, .speed_on_fire = 3, .jump = 0, .state_on_match = kNoState, .state_on_fire = 6},
    {.state = 6, .condition = kWhenCellIs, .cell = 100, .speed_on_match = kNoSpeed, .speed_on_fire = 2, .jump = 0, .state_on_match = kNoState, .state_on_fire = 7},
    {.state = 7, .condition = kWhenCellIs, .cell = 40, .speed_on_match = kNoSpeed, .speed_on_fire = kNoSpeed, .jump = 1600, .state_on_match = kNoState, .state_on_fire = kNoState},
};
// clang-format on

}  // namespace

// The tables refer to each other by number, so they must be edited together. The arg of a
// kStepSpawn step and the spawn of a trigger are positions in kSpawns; a row inserted at 10 would
// turn every later reference into the wrong foe, so new rows belong at the end. Event state 0
// names no next state, so its jump of 7360 at cell 440 stays active until script step 40 sets
// state 1. From there each event that fires names the next, 1 to 2 and on to 7, with limits
// falling from 440 to 40. State 7 has no successor and keeps its jump of 1600.
const StageTable kStage3 = stage_tables(kSpawns, kScript, kTriggers, kEvents, kExtrasOff);
