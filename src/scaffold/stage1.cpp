// Stage 1 of the scaffold shooter.
#include "scaffold/stages.h"

namespace {

// Fields not named are 0; a foe with x_range 0 starts at x, others at x_base plus a random
// value below x_range.
// clang-format off
const SpawnEntry kSpawns[] = {
    {.x_range = 480, .x_base = 80, .hp = 1, .dangle = 2048, .radius = 16384, .flags = 0x8010, .type = 4},  // 0 decoration circling at a random x
    {.x = 320, .y = -24, .hp = 2, .vy = 512, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 1 straight mover, 2 pixels per frame down
    {.x = 320, .y = -32, .hp = 32, .vy = 768, .e = -48, .f = 48, .g = -40, .h = 40, .flags = 0x8040, .type = 1, .counted = 1},  // 2 large type-1 foe, gone at its first move
    {.x = 192, .y = -24, .hp = 2, .angle = 12288, .dangle = -48, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 3 circler
    {.x = 372, .y = -24, .hp = 2, .vy = 336, .angle = 16384, .dangle = 1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 4 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 1, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 5 flanker at a random x
    {.x = 456, .y = -24, .hp = 1, .vy = 416, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 6 straight mover
    {.x = 374, .y = -24, .hp = 1, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 7 accelerating mover
    {.x = 640, .hp = 1, .vx = -448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 8 flanker darting in from the right
    {.x = 260, .y = -24, .hp = 2, .vy = 368, .angle = 8192, .dangle = 640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 9 circler drifting down
    {.x = 178, .y = -24, .hp = 2, .vy = 336, .angle = 16384, .dangle = -1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 10 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 1, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 11 flanker at a random x
    {.x = 244, .y = -24, .hp = 1, .vy = 480, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 12 straight mover
    {.x = 508, .y = -24, .hp = 1, .vx = -64, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 13 accelerating mover
    {.x = -8, .hp = 1, .vx = 448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 14 flanker darting in from the left
    {.x = 131, .y = -24, .hp = 2, .vy = 368, .angle = 57344, .dangle = 640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 15 circler drifting down
    {.x = 175, .y = -24, .hp = 2, .vy = 336, .angle = 16384, .dangle = 1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 16 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 1, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 17 flanker at a random x
    {.x = 320, .y = -24, .hp = 1, .vy = 416, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 18 straight mover
    {.x = 300, .y = -24, .hp = 1, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 19 accelerating mover
    {.x = -8, .hp = 1, .vx = 448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 20 flanker darting in from the left
    {.x = 517, .y = -24, .hp = 2, .vy = 368, .angle = 24576, .dangle = -640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 21 circler drifting down
    {.x = 233, .y = -24, .hp = 2, .vy = 336, .angle = 16384, .dangle = 1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 22 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 1, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 23 flanker at a random x
    {.x = 120, .y = -24, .hp = 1, .vy = 416, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 24 straight mover
    {.x = 131, .y = -24, .hp = 1, .vx = -64, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 25 accelerating mover
    {.x = 640, .hp = 1, .vx = -448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 26 flanker darting in from the right
    {.x = 339, .y = -24, .hp = 2, .vy = 368, .angle = 45056, .dangle = 640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 27 circler drifting down
    {.x = 199, .y = -24, .hp = 2, .vy = 336, .angle = 16384, .dangle = 1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 28 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 1, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 29 flanker at a random x
    {.x = 457, .y = -24, .hp = 1, .vy = 384, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 30 straight mover
    {.x = 108, .y = -24, .hp = 1, .vx = -64, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 31 accelerating mover
    {.x = 640, .hp = 1, .vx = -448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 32 flanker darting in from the right
    {.x = 452, .y = -24, .hp = 2, .vy = 368, .angle = 12288, .dangle = 640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 33 circler drifting down
    {.x = 528, .y = -24, .hp = 2, .vy = 336, .angle = 16384, .dangle = -1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 34 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 1, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 35 flanker at a random x
    {.x = 500, .y = -24, .hp = 1, .vy = 480, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 36 straight mover
    {.x = 173, .y = -24, .hp = 1, .vx = -64, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 37 accelerating mover
    {.x = -8, .hp = 1, .vx = 448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 38 flanker darting in from the left
    {.x = 139, .y = -24, .hp = 2, .vy = 368, .angle = 45056, .dangle = 640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 39 circler drifting down
    {.x = 116, .y = -24, .hp = 2, .vy = 336, .angle = 16384, .dangle = 1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 40 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 1, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 41 flanker at a random x
    {.x = 121, .y = -24, .hp = 1, .vy = 416, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 42 straight mover
    {.x = 261, .y = -24, .hp = 1, .vx = -64, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 43 accelerating mover
    {.x = 640, .hp = 1, .vx = -448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 44 flanker darting in from the right
    {.x = 508, .y = -24, .hp = 2, .vy = 368, .angle = 28672, .dangle = -640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 45 circler drifting down
    {.x = 273, .y = -24, .hp = 2, .vy = 336, .angle = 16384, .dangle = -1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 46 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 1, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 47 flanker at a random x
    {.x = 449, .y = -24, .hp = 1, .vy = 480, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 48 straight mover
    {.x = 448, .y = -24, .hp = 3, .vy = 512, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 49 straight mover on the right
    {.x = 192, .y = -24, .hp = 3, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 50 accelerating mover on the left
    {.x = 528, .hp = 96, .e = -20, .f = 20, .g = -20, .h = 20, .flags = 0x8220, .type = 2},  // 51 sturdy still target (96 hit points)
    {.x = 160, .y = -8, .hp = 40, .vy = 64, .e = -20, .f = 20, .g = -20, .h = 20, .flags = 0x8220, .type = 2},  // 52 sturdy target drifting down
    {.x = 480, .y = -8, .hp = 40, .vy = 64, .e = -20, .f = 20, .g = -20, .h = 20, .flags = 0x8220, .type = 2},  // 53 sturdy target drifting down
    {.x = 460, .y = -24, .hp = 2, .vy = 448, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 54 straight mover
    {.x = 509, .y = -24, .hp = 2, .vx = -64, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 55 accelerating mover
    {.x = -8, .hp = 2, .vx = 448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 56 flanker darting in from the left
    {.x = 203, .y = -24, .hp = 3, .vy = 368, .angle = 40960, .dangle = 640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 57 circler drifting down
    {.x = 112, .y = -24, .hp = 3, .vy = 336, .angle = 16384, .dangle = 1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 58 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 59 flanker at a random x
    {.x = 257, .y = -24, .hp = 2, .vy = 544, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 60 straight mover
    {.x = 427, .y = -24, .hp = 2, .vx = 64, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 61 accelerating mover
    {.x = -8, .hp = 2, .vx = 448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 62 flanker darting in from the left
    {.x = 210, .y = -24, .hp = 3, .vy = 368, .angle = 12288, .dangle = -640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 63 circler drifting down
    {.x = 239, .y = -24, .hp = 3, .vy = 336, .angle = 16384, .dangle = 1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 64 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 65 flanker at a random x
    {.x = 530, .y = -24, .hp = 2, .vy = 480, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 66 straight mover
    {.x = 466, .y = -24, .hp = 2, .vx = 64, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 67 accelerating mover
    {.x = 640, .hp = 2, .vx = -448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 68 flanker darting in from the right
    {.x = 459, .y = -24, .hp = 3, .vy = 368, .angle = 24576, .dangle = -640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 69 circler drifting down
    {.x = 330, .y = -24, .hp = 3, .vy = 336, .angle = 16384, .dangle = 1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 70 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 71 flanker at a random x
    {.x = 279, .y = -24, .hp = 2, .vy = 512, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 72 straight mover
    {.x = 195, .y = -24, .hp = 2, .vx = -64, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 73 accelerating mover
    {.x = 640, .hp = 2, .vx = -448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 74 flanker darting in from the right
    {.x = 171, .y = -24, .hp = 3, .vy = 368, .angle = 40960, .dangle = 640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 75 circler drifting down
    {.x = 338, .y = -24, .hp = 3, .vy = 336, .angle = 16384, .dangle = -1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 76 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 77 flanker at a random x
    {.x = 437, .y = -24, .hp = 2, .vy = 448, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 78 straight mover
    {.x = 517, .y = -24, .hp = 2, .vx = 64, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 79 accelerating mover
    {.x = -8, .hp = 2, .vx = 448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 80 flanker darting in from the left
    {.x = 338, .y = -24, .hp = 3, .vy = 368, .angle = 32768, .dangle = -640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 81 circler drifting down
    {.x = 343, .y = -24, .hp = 3, .vy = 336, .angle = 16384, .dangle = -1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 82 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 83 flanker at a random x
    {.x = 505, .y = -24, .hp = 2, .vy = 448, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 84 straight mover
    {.x = 429, .y = -24, .hp = 2, .vx = 64, .vy = 128, .ay = 6, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 85 accelerating mover
    {.x = -8, .hp = 2, .vx = 448, .vy = 224, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 86 flanker darting in from the left
    {.x = 428, .y = -24, .hp = 3, .vy = 368, .angle = 16384, .dangle = 640, .radius = 4608, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 87 circler drifting down
    {.x = 450, .y = -24, .hp = 3, .vy = 336, .angle = 16384, .dangle = -1152, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 88 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 448, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 89 flanker at a random x
    {.x = 190, .y = -24, .hp = 2, .vy = 480, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 90 straight mover
};
// clang-format on

// Each step runs `delay` frames after the one before it.
// clang-format off
const ScriptStep kScript[] = {
    {.delay = 0, .op = kStepSpawn, .arg = 0},  // 0
    {.delay = 0, .op = kStepSpawn, .arg = 0},  // 1
    {.delay = 0, .op = kStepSpawn, .arg = 0},  // 2
    {.delay = 0, .op = kStepSpawn, .arg = 0},  // 3
    {.delay = 0, .op = kStepSpawn, .arg = 0},  // 4
    {.delay = 0, .op = kStepSpawn, .arg = 0},  // 5
    {.delay = 80, .op = kStepSpawn, .arg = 1},  // 6
    {.delay = 10, .op = kStepSpawn, .arg = 1},  // 7
    {.delay = 10, .op = kStepSpawn, .arg = 1},  // 8
    {.delay = 10, .op = kStepSpawn, .arg = 1},  // 9
    {.delay = 10, .op = kStepSpawn, .arg = 1},  // 10
    {.delay = 10, .op = kStepSpawn, .arg = 1},  // 11
    {.delay = 10, .op = kStepSpawn, .arg = 1},  // 12
    {.delay = 10, .op = kStepSpawn, .arg = 1},  // 13
    {.delay = 58, .op = kStepSpawn, .arg = 1},  // 14
    {.delay = 1, .op = kStepWaitWave, .arg = 0},  // 15
    {.delay = 40, .op = kStepSpawn, .arg = 9},  // 16
    {.delay = 11, .op = kStepSpawn, .arg = 10},  // 17
    {.delay = 11, .op = kStepSpawn, .arg = 9},  // 18
    {.delay = 11, .op = kStepSpawn, .arg = 12},  // 19
    {.delay = 11, .op = kStepSpawn, .arg = 13},  // 20
    {.delay = 11, .op = kStepSpawn, .arg = 9},  // 21
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 22
    {.delay = 40, .op = kStepSpawn, .arg = 70},  // 23
    {.delay = 14, .op = kStepSpawn, .arg = 70},  // 24
    {.delay = 14, .op = kStepSpawn, .arg = 72},  // 25
    {.delay = 24, .op = kStepWaitWave, .arg = 0},  // 26
    {.delay = 50, .op = kStepSpawn, .arg = 3},  // 27
    {.delay = 11, .op = kStepSpawn, .arg = 4},  // 28
    {.delay = 11, .op = kStepSpawn, .arg = 3},  // 29
    {.delay = 26, .op = kStepWaitWave, .arg = 0},  // 30
    {.delay = 50, .op = kStepSpawn, .arg = 9},  // 31
    {.delay = 14, .op = kStepSpawn, .arg = 10},  // 32
    {.delay = 14, .op = kStepSpawn, .arg = 9},  // 33
    {.delay = 10, .op = kStepWaitWave, .arg = 0},  // 34
    {.delay = 38, .op = kStepSpawn, .arg = 87},  // 35
    {.delay = 14, .op = kStepSpawn, .arg = 88},  // 36
    {.delay = 14, .op = kStepSpawn, .arg = 87},  // 37
    {.delay = 14, .op = kStepSpawn, .arg = 90},  // 38
    {.delay = 28, .op = kStepWaitWave, .arg = 0},  // 39
    {.delay = 37, .op = kStepSpawn, .arg = 88},  // 40
    {.delay = 11, .op = kStepSpawn, .arg = 88},  // 41
    {.delay = 11, .op = kStepSpawn, .arg = 90},  // 42
    {.delay = 11, .op = kStepSpawn, .arg = 88},  // 43
    {.delay = 11, .op = kStepSpawn, .arg = 1},  // 44
    {.delay = 13, .op = kStepWaitWave, .arg = 0},  // 45
    {.delay = 52, .op = kStepSpawn, .arg = 42},  // 46
    {.delay = 14, .op = kStepSpawn, .arg = 43},  // 47
    {.delay = 29, .op = kStepWaitWave, .arg = 0},  // 48
    {.delay = 46, .op = kStepSpawn, .arg = 7},  // 49
    {.delay = 12, .op = kStepSpawn, .arg = 7},  // 50
    {.delay = 12, .op = kStepSpawn, .arg = 9},  // 51
    {.delay = 12, .op = kStepSpawn, .arg = 10},  // 52
    {.delay = 12, .op = kStepSpawn, .arg = 7},  // 53
    {.delay = 12, .op = kStepSpawn, .arg = 12},  // 54
    {.delay = 14, .op = kStepWaitWave, .arg = 0},  // 55
    {.delay = 50, .op = kStepSpawn, .arg = 10},  // 56
    {.delay = 12, .op = kStepSpawn, .arg = 10},  // 57
    {.delay = 11, .op = kStepWaitWave, .arg = 0},  // 58
    {.delay = 41, .op = kStepSpawn, .arg = 28},  // 59
    {.delay = 12, .op = kStepSpawn, .arg = 28},  // 60
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 61
    {.delay = 46, .op = kStepSpawn, .arg = 63},  // 62
    {.delay = 14, .op = kStepSpawn, .arg = 64},  // 63
    {.delay = 14, .op = kStepSpawn, .arg = 63},  // 64
    {.delay = 14, .op = kStepSpawn, .arg = 66},  // 65
    {.delay = 14, .op = kStepSpawn, .arg = 67},  // 66
    {.delay = 14, .op = kStepWaitWave, .arg = 0},  // 67
    {.delay = 41, .op = kStepSpawn, .arg = 67},  // 68
    {.delay = 10, .op = kStepSpawn, .arg = 67},  // 69
    {.delay = 10, .op = kStepSpawn, .arg = 69},  // 70
    {.delay = 10, .op = kStepSpawn, .arg = 70},  // 71
    {.delay = 19, .op = kStepWaitWave, .arg = 0},  // 72
    {.delay = 49, .op = kStepSpawn, .arg = 87},  // 73
    {.delay = 11, .op = kStepSpawn, .arg = 88},  // 74
    {.delay = 11, .op = kStepSpawn, .arg = 87},  // 75
    {.delay = 11, .op = kStepSpawn, .arg = 90},  // 76
    {.delay = 11, .op = kStepSpawn, .arg = 87},  // 77
    {.delay = 17, .op = kStepWaitWave, .arg = 0},  // 78
    {.delay = 53, .op = kStepSpawn, .arg = 39},  // 79
    {.delay = 11, .op = kStepSpawn, .arg = 40},  // 80
    {.delay = 11, .op = kStepSpawn, .arg = 39},  // 81
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 82
    {.delay = 40, .op = kStepSpawn, .arg = 42},  // 83
    {.delay = 13, .op = kStepSpawn, .arg = 43},  // 84
    {.delay = 13, .op = kStepSpawn, .arg = 42},  // 85
    {.delay = 13, .op = kStepSpawn, .arg = 45},  // 86
    {.delay = 13, .op = kStepSpawn, .arg = 46},  // 87
    {.delay = 18, .op = kStepWaitWave, .arg = 0},  // 88
    {.delay = 44, .op = kStepSpawn, .arg = 73},  // 89
    {.delay = 11, .op = kStepSpawn, .arg = 73},  // 90
    {.delay = 11, .op = kStepWaitWave, .arg = 0},  // 91
    {.delay = 42, .op = kStepSpawn, .arg = 28},  // 92
    {.delay = 14, .op = kStepSpawn, .arg = 28},  // 93
    {.delay = 14, .op = kStepSpawn, .arg = 30},  // 94
    {.delay = 11, .op = kStepWaitWave, .arg = 0},  // 95
    {.delay = 52, .op = kStepSpawn, .arg = 12},  // 96
    {.delay = 12, .op = kStepSpawn, .arg = 13},  // 97
    {.delay = 12, .op = kStepSpawn, .arg = 12},  // 98
    {.delay = 12, .op = kStepSpawn, .arg = 15},  // 99
    {.delay = 12, .op = kStepSpawn, .arg = 16},  // 100
    {.delay = 29, .op = kStepWaitWave, .arg = 0},  // 101
    {.delay = 53, .op = kStepSpawn, .arg = 75},  // 102
    {.delay = 13, .op = kStepSpawn, .arg = 76},  // 103
    {.delay = 13, .op = kStepSpawn, .arg = 75},  // 104
    {.delay = 30, .op = kStepSetState, .arg = 10},  // 105
    {.delay = 48, .op = kStepSpawn, .arg = 82},  // 106
    {.delay = 10, .op = kStepSpawn, .arg = 82},  // 107
    {.delay = 10, .op = kStepSpawn, .arg = 84},  // 108
    {.delay = 30, .op = kStepSetState, .arg = 20},  // 109
    {.delay = 34, .op = kStepSpawn, .arg = 7},  // 110
    {.delay = 11, .op = kStepSpawn, .arg = 7},  // 111
    {.delay = 11, .op = kStepSpawn, .arg = 9},  // 112
    {.delay = 11, .op = kStepSpawn, .arg = 10},  // 113
    {.delay = 21, .op = kStepWaitWave, .arg = 0},  // 114
    {.delay = 46, .op = kStepSpawn, .arg = 82},  // 115
    {.delay = 10, .op = kStepSpawn, .arg = 82},  // 116
    {.delay = 10, .op = kStepSpawn, .arg = 84},  // 117
    {.delay = 10, .op = kStepSpawn, .arg = 85},  // 118
    {.delay = 10, .op = kStepSpawn, .arg = 82},  // 119
    {.delay = 11, .op = kStepWaitWave, .arg = 0},  // 120
    {.delay = 34, .op = kStepSpawn, .arg = 4},  // 121
    {.delay = 11, .op = kStepSpawn, .arg = 4},  // 122
    {.delay = 11, .op = kStepSpawn, .arg = 6},  // 123
    {.delay = 11, .op = kStepSpawn, .arg = 7},  // 124
    {.delay = 22, .op = kStepWaitWave, .arg = 0},  // 125
    {.delay = 37, .op = kStepSpawn, .arg = 46},  // 126
    {.delay = 13, .op = kStepSpawn, .arg = 46},  // 127
    {.delay = 13, .op = kStepSpawn, .arg = 48},  // 128
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 129
    {.delay = 48, .op = kStepSpawn, .arg = 67},  // 130
    {.delay = 15, .op = kStepSpawn, .arg = 67},  // 131
    {.delay = 15, .op = kStepSpawn, .arg = 69},  // 132
    {.delay = 15, .op = kStepSpawn, .arg = 70},  // 133
    {.delay = 15, .op = kStepSpawn, .arg = 67},  // 134
    {.delay = 18, .op = kStepWaitWave, .arg = 0},  // 135
    {.delay = 40, .op = kStepSpawn, .arg = 79},  // 136
    {.delay = 15, .op = kStepSpawn, .arg = 79},  // 137
    {.delay = 15, .op = kStepSpawn, .arg = 81},  // 138
    {.delay = 15, .op = kStepSpawn, .arg = 82},  // 139
    {.delay = 29, .op = kStepWaitWave, .arg = 0},  // 140
    {.delay = 38, .op = kStepSpawn, .arg = 82},  // 141
    {.delay = 13, .op = kStepSpawn, .arg = 82},  // 142
    {.delay = 13, .op = kStepSpawn, .arg = 84},  // 143
    {.delay = 13, .op = kStepSpawn, .arg = 85},  // 144
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 145
    {.delay = 43, .op = kStepSpawn, .arg = 64},  // 146
    {.delay = 13, .op = kStepSpawn, .arg = 64},  // 147
    {.delay = 13, .op = kStepSpawn, .arg = 66},  // 148
    {.delay = 13, .op = kStepSpawn, .arg = 67},  // 149
    {.delay = 13, .op = kStepSpawn, .arg = 64},  // 150
    {.delay = 13, .op = kStepSpawn, .arg = 69},  // 151
    {.delay = 17, .op = kStepWaitWave, .arg = 0},  // 152
    {.delay = 35, .op = kStepSpawn, .arg = 85},  // 153
    {.delay = 14, .op = kStepSpawn, .arg = 85},  // 154
    {.delay = 14, .op = kStepSpawn, .arg = 87},  // 155
    {.delay = 14, .op = kStepSpawn, .arg = 88},  // 156
    {.delay = 14, .op = kStepSpawn, .arg = 85},  // 157
    {.delay = 11, .op = kStepWaitWave, .arg = 0},  // 158
    {.delay = 34, .op = kStepSpawn, .arg = 9},  // 159
    {.delay = 15, .op = kStepSpawn, .arg = 10},  // 160
    {.delay = 15, .op = kStepSpawn, .arg = 9},  // 161
    {.delay = 15, .op = kStepSpawn, .arg = 12},  // 162
    {.delay = 15, .op = kStepSpawn, .arg = 13},  // 163
    {.delay = 15, .op = kStepSpawn, .arg = 9},  // 164
    {.delay = 25, .op = kStepWaitWave, .arg = 0},  // 165
    {.delay = 45, .op = kStepSpawn, .arg = 43},  // 166
    {.delay = 15, .op = kStepSpawn, .arg = 43},  // 167
    {.delay = 15, .op = kStepSpawn, .arg = 45},  // 168
    {.delay = 15, .op = kStepSpawn, .arg = 46},  // 169
    {.delay = 29, .op = kStepWaitWave, .arg = 0},  // 170
    {.delay = 49, .op = kStepSpawn, .arg = 12},  // 171
    {.delay = 12, .op = kStepSpawn, .arg = 13},  // 172
    {.delay = 12, .op = kStepSpawn, .arg = 12},  // 173
    {.delay = 12, .op = kStepSpawn, .arg = 15},  // 174
    {.delay = 17, .op = kStepWaitWave, .arg = 0},  // 175
    {.delay = 36, .op = kStepSpawn, .arg = 75},  // 176
    {.delay = 13, .op = kStepSpawn, .arg = 76},  // 177
    {.delay = 13, .op = kStepSpawn, .arg = 75},  // 178
    {.delay = 22, .op = kStepWaitWave, .arg = 0},  // 179
    {.delay = 37, .op = kStepSpawn, .arg = 60},  // 180
    {.delay = 13, .op = kStepSpawn, .arg = 61},  // 181
    {.delay = 27, .op = kStepWaitWave, .arg = 0},  // 182
    {.delay = 48, .op = kStepSpawn, .arg = 85},  // 183
    {.delay = 15, .op = kStepSpawn, .arg = 85},  // 184
    {.delay = 18, .op = kStepWaitWave, .arg = 0},  // 185
    {.delay = 39, .op = kStepSpawn, .arg = 81},  // 186
    {.delay = 13, .op = kStepSpawn, .arg = 82},  // 187
    {.delay = 13, .op = kStepSpawn, .arg = 81},  // 188
    {.delay = 13, .op = kStepSpawn, .arg = 84},  // 189
    {.delay = 12, .op = kStepWaitWave, .arg = 0},  // 190
    {.delay = 51, .op = kStepSpawn, .arg = 76},  // 191
    {.delay = 11, .op = kStepSpawn, .arg = 76},  // 192
    {.delay = 11, .op = kStepSpawn, .arg = 78},  // 193
    {.delay = 11, .op = kStepSpawn, .arg = 79},  // 194
    {.delay = 11, .op = kStepSpawn, .arg = 76},  // 195
    {.delay = 11, .op = kStepSpawn, .arg = 81},  // 196
    {.delay = 26, .op = kStepWaitWave, .arg = 0},  // 197
    {.delay = 39, .op = kStepSpawn, .arg = 72},  // 198
    {.delay = 13, .op = kStepSpawn, .arg = 73},  // 199
    {.delay = 13, .op = kStepSpawn, .arg = 72},  // 200
    {.delay = 13, .op = kStepSpawn, .arg = 75},  // 201
    {.delay = 13, .op = kStepSpawn, .arg = 76},  // 202
    {.delay = 11, .op = kStepWaitWave, .arg = 0},  // 203
    {.delay = 37, .op = kStepSpawn, .arg = 72},  // 204
    {.delay = 14, .op = kStepSpawn, .arg = 73},  // 205
    {.delay = 14, .op = kStepSpawn, .arg = 72},  // 206
    {.delay = 14, .op = kStepSpawn, .arg = 75},  // 207
    {.delay = 10, .op = kStepWaitWave, .arg = 0},  // 208
    {.delay = 39, .op = kStepSpawn, .arg = 24},  // 209
    {.delay = 15, .op = kStepSpawn, .arg = 25},  // 210
    {.delay = 15, .op = kStepSpawn, .arg = 24},  // 211
    {.delay = 26, .op = kStepWaitWave, .arg = 0},  // 212
    {.delay = 43, .op = kStepSpawn, .arg = 54},  // 213
    {.delay = 15, .op = kStepSpawn, .arg = 55},  // 214
    {.delay = 15, .op = kStepSpawn, .arg = 54},  // 215
    {.delay = 26, .op = kStepWaitWave, .arg = 0},  // 216
    {.delay = 41, .op = kStepSpawn, .arg = 57},  // 217
    {.delay = 15, .op = kStepSpawn, .arg = 58},  // 218
    {.delay = 15, .op = kStepSpawn, .arg = 57},  // 219
    {.delay = 15, .op = kStepSpawn, .arg = 60},  // 220
    {.delay = 15, .op = kStepSpawn, .arg = 61},  // 221
    {.delay = 15, .op = kStepSpawn, .arg = 57},  // 222
    {.delay = 27, .op = kStepWaitWave, .arg = 0},  // 223
    {.delay = 36, .op = kStepSpawn, .arg = 70},  // 224
    {.delay = 15, .op = kStepSpawn, .arg = 70},  // 225
    {.delay = 15, .op = kStepSpawn, .arg = 72},  // 226
    {.delay = 15, .op = kStepSpawn, .arg = 73},  // 227
    {.delay = 15, .op = kStepSpawn, .arg = 70},  // 228
    {.delay = 15, .op = kStepSpawn, .arg = 75},  // 229
    {.delay = 16, .op = kStepWaitWave, .arg = 0},  // 230
    {.delay = 40, .op = kStepSpawn, .arg = 4},  // 231
    {.delay = 14, .op = kStepSpawn, .arg = 4},  // 232
    {.delay = 14, .op = kStepSpawn, .arg = 6},  // 233
    {.delay = 25, .op = kStepWaitWave, .arg = 0},  // 234
    {.delay = 49, .op = kStepSpawn, .arg = 58},  // 235
    {.delay = 11, .op = kStepSpawn, .arg = 58},  // 236
    {.delay = 25, .op = kStepWaitWave, .arg = 0},  // 237
    {.delay = 39, .op = kStepSpawn, .arg = 16},  // 238
    {.delay = 11, .op = kStepSpawn, .arg = 16},  // 239
    {.delay = 11, .op = kStepSpawn, .arg = 18},  // 240
    {.delay = 11, .op = kStepSpawn, .arg = 19},  // 241
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 242
    {.delay = 35, .op = kStepSpawn, .arg = 40},  // 243
    {.delay = 13, .op = kStepSpawn, .arg = 40},  // 244
    {.delay = 13, .op = kStepSpawn, .arg = 42},  // 245
    {.delay = 13, .op = kStepSpawn, .arg = 43},  // 246
    {.delay = 13, .op = kStepSpawn, .arg = 40},  // 247
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 248
    {.delay = 52, .op = kStepSpawn, .arg = 78},  // 249
    {.delay = 10, .op = kStepSpawn, .arg = 79},  // 250
    {.delay = 10, .op = kStepSpawn, .arg = 78},  // 251
    {.delay = 10, .op = kStepSpawn, .arg = 81},  // 252
    {.delay = 18, .op = kStepWaitWave, .arg = 0},  // 253
    {.delay = 34, .op = kStepSpawn, .arg = 64},  // 254
    {.delay = 10, .op = kStepSpawn, .arg = 64},  // 255
    {.delay = 10, .op = kStepSpawn, .arg = 66},  // 256
    {.delay = 20, .op = kStepWaitWave, .arg = 0},  // 257
    {.delay = 41, .op = kStepSpawn, .arg = 13},  // 258
    {.delay = 12, .op = kStepSpawn, .arg = 13},  // 259
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 260
    {.delay = 40, .op = kStepSpawn, .arg = 22},  // 261
    {.delay = 15, .op = kStepSpawn, .arg = 22},  // 262
    {.delay = 15, .op = kStepSpawn, .arg = 24},  // 263
    {.delay = 15, .op = kStepSpawn, .arg = 25},  // 264
    {.delay = 15, .op = kStepSpawn, .arg = 22},  // 265
    {.delay = 20, .op = kStepWaitWave, .arg = 0},  // 266
    {.delay = 44, .op = kStepSpawn, .arg = 75},  // 267
    {.delay = 14, .op = kStepSpawn, .arg = 76},  // 268
    {.delay = 14, .op = kStepSpawn, .arg = 75},  // 269
    {.delay = 21, .op = kStepWaitWave, .arg = 0},  // 270
    {.delay = 52, .op = kStepSpawn, .arg = 30},  // 271
    {.delay = 11, .op = kStepSpawn, .arg = 31},  // 272
    {.delay = 11, .op = kStepSpawn, .arg = 30},  // 273
    {.delay = 11, .op = kStepSpawn, .arg = 33},  // 274
    {.delay = 11, .op = kStepSpawn, .arg = 34},  // 275
    {.delay = 19, .op = kStepWaitWave, .arg = 0},  // 276
    {.delay = 47, .op = kStepSpawn, .arg = 27},  // 277
    {.delay = 14, .op = kStepSpawn, .arg = 28},  // 278
    {.delay = 14, .op = kStepSpawn, .arg = 27},  // 279
    {.delay = 14, .op = kStepSpawn, .arg = 30},  // 280
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 281
    {.delay = 46, .op = kStepSpawn, .arg = 69},  // 282
    {.delay = 10, .op = kStepSpawn, .arg = 70},  // 283
    {.delay = 10, .op = kStepSpawn, .arg = 69},  // 284
    {.delay = 13, .op = kStepWaitWave, .arg = 0},  // 285
    {.delay = 42, .op = kStepSpawn, .arg = 40},  // 286
    {.delay = 11, .op = kStepSpawn, .arg = 40},  // 287
    {.delay = 16, .op = kStepWaitWave, .arg = 0},  // 288
    {.delay = 192, .op = kStepSpawn, .arg = 49},  // 289
    {.delay = 1, .op = kStepWaitWave, .arg = 0},  // 290
    {.delay = 17, .op = kStepSpawn, .arg = 50},  // 291
    {.delay = 144, .op = kStepSpawn, .arg = 0},  // 292
};
// clang-format on

// Reaching row `cell` spawns entry `spawn`.
const CellTrigger kTriggers[] = {
    {.cell = 358, .spawn = 51}, {.cell = 346, .spawn = 52}, {.cell = 251, .spawn = 53},
    {.cell = 388, .spawn = 83}, {.cell = 386, .spawn = 38}, {.cell = 385, .spawn = 65},
    {.cell = 375, .spawn = 38}, {.cell = 375, .spawn = 5},  {.cell = 374, .spawn = 11},
    {.cell = 365, .spawn = 71}, {.cell = 357, .spawn = 14}, {.cell = 355, .spawn = 23},
    {.cell = 351, .spawn = 35}, {.cell = 344, .spawn = 83}, {.cell = 334, .spawn = 23},
    {.cell = 330, .spawn = 51}, {.cell = 323, .spawn = 32}, {.cell = 320, .spawn = 52},
    {.cell = 318, .spawn = 23}, {.cell = 309, .spawn = 8},  {.cell = 299, .spawn = 41},
    {.cell = 298, .spawn = 74}, {.cell = 288, .spawn = 51}, {.cell = 285, .spawn = 35},
    {.cell = 284, .spawn = 38}, {.cell = 272, .spawn = 65}, {.cell = 267, .spawn = 8},
    {.cell = 262, .spawn = 86}, {.cell = 246, .spawn = 68}, {.cell = 245, .spawn = 20},
    {.cell = 237, .spawn = 56}, {.cell = 227, .spawn = 11}, {.cell = 220, .spawn = 59},
    {.cell = 217, .spawn = 77}, {.cell = 213, .spawn = 26}, {.cell = 204, .spawn = 38},
    {.cell = 200, .spawn = 77}, {.cell = 197, .spawn = 77}, {.cell = 180, .spawn = 32},
    {.cell = 175, .spawn = 44}, {.cell = 171, .spawn = 20}, {.cell = 153, .spawn = 59},
    {.cell = 150, .spawn = 23}, {.cell = 149, .spawn = 59}, {.cell = 137, .spawn = 26},
    {.cell = 134, .spawn = 44}, {.cell = 133, .spawn = 38}, {.cell = 129, .spawn = 52},
    {.cell = 125, .spawn = 52}, {.cell = 124, .spawn = 14}, {.cell = 101, .spawn = 44},
    {.cell = 97, .spawn = 38},  {.cell = 95, .spawn = 44},  {.cell = 89, .spawn = 11},
    {.cell = 87, .spawn = 41},  {.cell = 79, .spawn = 68},  {.cell = 66, .spawn = 51},
    {.cell = 65, .spawn = 32},  {.cell = 60, .spawn = 20},
};

// The first event whose state is the level's event state is the active one.
// clang-format off
const ScrollEvent kEvents[] = {
    {.state = 0, .condition = kWhenCellIs, .cell = 416, .speed_on_match = 4, .speed_on_fire = kNoSpeed, .jump = 7648, .state_on_match = kNoState, .state_on_fire = kNoState},
    {.state = 10, .condition = kWhenCellIs, .cell = 416, .speed_on_match = 8, .speed_on_fire = kNoSpeed, .jump = 7648, .state_on_match = kNoState, .state_on_fire = kNoState},
    {.state = 20, .condition = kWhenCellIs, .cell = 416, .speed_on_match = kNoSpeed, .speed_on_fire = 2, .jump = 0, .state_on_match = kNoState, .state_on_fire = 30},
    {.state = 30, .condition = kWhenCellIs, .cell = 48, .speed_on_match = kNoSpeed, .speed_on_fire = kNoSpeed, .jump = 1536, .state_on_match = kNoState, .state_on_fire = kNoState},
};
// clang-format on

}  // namespace

// The tables are tied together by position: spawn steps in kScript and triggers in kTriggers name
// kSpawns entries by index, so new entries belong at the end. One inserted at 5 would turn the
// present entry 8 into 9, and script step 16, which names 9, would spawn an uncounted flanker in
// place of a counted circler. The set-state steps 105 and 109 likewise need the kEvents rows for
// states 10 and 20, and the row for 20 leads on to 30. Loading a snapshot checks its script
// position against the stage's script length, so shortening kScript can make older snapshots of
// this stage fail to load.
const StageTable kStage1 = stage_tables(kSpawns, kScript, kTriggers, kEvents, kExtrasOn);
