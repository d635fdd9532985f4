// Stage 4 of the scaffold shooter.
#include "scaffold/stages.h"

namespace {

// Fields not named are 0; a foe with x_range 0 starts at x, others at x_base plus a random
// value below x_range.
// clang-format off
const SpawnEntry kSpawns[] = {
    {.x = 129, .y = -24, .hp = 3, .vy = 576, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 0 straight mover
    {.x = 365, .y = -24, .hp = 3, .vx = 64, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 1 accelerating mover
    {.x = -8, .hp = 3, .vx = 640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 2 flanker darting in from the left
    {.x = 302, .y = -24, .hp = 4, .vy = 512, .dangle = 1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 3 circler drifting down
    {.x = 138, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = -1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 4 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 5 flanker at a random x
    {.x = 407, .y = -24, .hp = 3, .vy = 736, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 6 straight mover
    {.x = 177, .y = -24, .hp = 3, .vx = 64, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 7 accelerating mover
    {.x = -8, .hp = 3, .vx = 640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 8 flanker darting in from the left
    {.x = 441, .y = -24, .hp = 4, .vy = 512, .angle = 4096, .dangle = 1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 9 circler drifting down
    {.x = 266, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = -1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 10 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 11 flanker at a random x
    {.x = 238, .y = -24, .hp = 3, .vy = 992, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 12 straight mover
    {.x = 344, .y = -24, .hp = 3, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 13 accelerating mover
    {.x = 640, .hp = 3, .vx = -640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 14 flanker darting in from the right
    {.x = 512, .y = -24, .hp = 4, .vy = 512, .angle = 12288, .dangle = -1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 15 circler drifting down
    {.x = 532, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = 1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 16 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 17 flanker at a random x
    {.x = 380, .y = -24, .hp = 3, .vy = 928, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 18 straight mover
    {.x = 440, .y = -24, .hp = 3, .vx = 64, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 19 accelerating mover
    {.x = 640, .hp = 3, .vx = -640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 20 flanker darting in from the right
    {.x = 197, .y = -24, .hp = 4, .vy = 512, .angle = 28672, .dangle = 1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 21 circler drifting down
    {.x = 248, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = 1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 22 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 23 flanker at a random x
    {.x = 113, .y = -24, .hp = 3, .vy = 928, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 24 straight mover
    {.x = 133, .y = -24, .hp = 3, .vx = -64, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 25 accelerating mover
    {.x = -8, .hp = 3, .vx = 640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 26 flanker darting in from the left
    {.x = 382, .y = -24, .hp = 4, .vy = 512, .angle = 4096, .dangle = 1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 27 circler drifting down
    {.x = 378, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = 1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 28 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 29 flanker at a random x
    {.x = 197, .y = -24, .hp = 3, .vy = 576, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 30 straight mover
    {.x = 467, .y = -24, .hp = 3, .vx = -64, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 31 accelerating mover
    {.x = 640, .hp = 3, .vx = -640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 32 flanker darting in from the right
    {.x = 120, .y = -24, .hp = 4, .vy = 512, .angle = 53248, .dangle = -1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 33 circler drifting down
    {.x = 239, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = 1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 34 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 35 flanker at a random x
    {.x = 178, .y = -24, .hp = 3, .vy = 992, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 36 straight mover
    {.x = 532, .y = -24, .hp = 3, .vx = -64, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 37 accelerating mover
    {.x = 640, .hp = 3, .vx = -640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 38 flanker darting in from the right
    {.x = 300, .y = -24, .hp = 4, .vy = 512, .angle = 12288, .dangle = -1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 39 circler drifting down
    {.x = 212, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = 1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 40 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 41 flanker at a random x
    {.x = 397, .y = -24, .hp = 3, .vy = 992, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 42 straight mover
    {.x = 495, .y = -24, .hp = 3, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 43 accelerating mover
    {.x = 640, .hp = 3, .vx = -640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 44 flanker darting in from the right
    {.x = 339, .y = -24, .hp = 4, .vy = 512, .angle = 61440, .dangle = 1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 45 circler drifting down
    {.x = 384, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = -1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 46 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 47 flanker at a random x
    {.x = 323, .y = -24, .hp = 3, .vy = 832, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 48 straight mover
    {.x = 237, .y = -24, .hp = 3, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 49 accelerating mover
    {.x = 640, .hp = 3, .vx = -640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 50 flanker darting in from the right
    {.x = 131, .y = -24, .hp = 4, .vy = 512, .angle = 45056, .dangle = -1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 51 circler drifting down
    {.x = 205, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = -1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 52 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 53 flanker at a random x
    {.x = 116, .y = -24, .hp = 3, .vy = 864, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 54 straight mover
    {.x = 460, .y = -24, .hp = 3, .vx = 64, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 55 accelerating mover
    {.x = 640, .hp = 3, .vx = -640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 56 flanker darting in from the right
    {.x = 362, .y = -24, .hp = 4, .vy = 512, .angle = 16384, .dangle = -1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 57 circler drifting down
    {.x = 174, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = -1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 58 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 59 flanker at a random x
    {.x = 144, .y = -24, .hp = 3, .vy = 1056, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 60 straight mover
    {.x = 342, .y = -24, .hp = 3, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 61 accelerating mover
    {.x = 640, .hp = 3, .vx = -640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 62 flanker darting in from the right
    {.x = 135, .y = -24, .hp = 4, .vy = 512, .dangle = 1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 63 circler drifting down
    {.x = 437, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = -1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 64 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 65 flanker at a random x
    {.x = 297, .y = -24, .hp = 3, .vy = 832, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 66 straight mover
    {.x = 203, .y = -24, .hp = 3, .vx = 64, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 67 accelerating mover
    {.x = 640, .hp = 3, .vx = -640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 68 flanker darting in from the right
    {.x = 504, .y = -24, .hp = 4, .vy = 512, .angle = 8192, .dangle = 1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 69 circler drifting down
    {.x = 396, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = 1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 70 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 71 flanker at a random x
    {.x = 339, .y = -24, .hp = 3, .vy = 992, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 72 straight mover
    {.x = 382, .y = -24, .hp = 3, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 73 accelerating mover
    {.x = -8, .hp = 3, .vx = 640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 74 flanker darting in from the left
    {.x = 531, .y = -24, .hp = 4, .vy = 512, .angle = 20480, .dangle = 1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 75 circler drifting down
    {.x = 516, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = 1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 76 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 77 flanker at a random x
    {.x = 450, .y = -24, .hp = 3, .vy = 1024, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 78 straight mover
    {.x = 199, .y = -24, .hp = 3, .vx = -64, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 79 accelerating mover
    {.x = -8, .hp = 3, .vx = 640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 80 flanker darting in from the left
    {.x = 135, .y = -24, .hp = 4, .vy = 512, .angle = 8192, .dangle = -1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 81 circler drifting down
    {.x = 331, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = 1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 82 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 83 flanker at a random x
    {.x = 198, .y = -24, .hp = 3, .vy = 768, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 84 straight mover
    {.x = 270, .y = -24, .hp = 3, .vx = -64, .vy = 128, .ay = 12, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 85 accelerating mover
    {.x = -8, .hp = 3, .vx = 640, .vy = 320, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 86 flanker darting in from the left
    {.x = 391, .y = -24, .hp = 4, .vy = 512, .angle = 16384, .dangle = 1024, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 87 circler drifting down
    {.x = 177, .y = -24, .hp = 4, .vy = 480, .angle = 16384, .dangle = -1536, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 88 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 3, .vy = 640, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 89 flanker at a random x
    {.x = 128, .y = -8, .hp = 80, .vy = 144, .e = -22, .f = 22, .g = -22, .h = 22, .flags = 0x8220, .type = 2},  // 90 sturdy target drifting down
    {.x = 224, .y = -8, .hp = 80, .vy = 144, .e = -22, .f = 22, .g = -22, .h = 22, .flags = 0x8220, .type = 2, .counted = 1},  // 91 sturdy target drifting down
    {.x = 320, .y = -8, .hp = 80, .vy = 144, .e = -22, .f = 22, .g = -22, .h = 22, .flags = 0x8220, .type = 2},  // 92 sturdy target drifting down
    {.x = 416, .y = -8, .hp = 80, .vy = 144, .e = -22, .f = 22, .g = -22, .h = 22, .flags = 0x8220, .type = 2, .counted = 1},  // 93 sturdy target drifting down
    {.x = 512, .y = -8, .hp = 80, .vy = 144, .e = -22, .f = 22, .g = -22, .h = 22, .flags = 0x8220, .type = 2},  // 94 sturdy target drifting down
    {.x = 128, .y = -24, .hp = 6, .vy = 448, .dangle = 1280, .radius = 7168, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 95 circler
    {.x = 224, .y = -24, .hp = 6, .vy = 448, .angle = 12288, .dangle = 1280, .radius = 7168, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 96 circler
    {.x = 320, .y = -24, .hp = 6, .vy = 448, .angle = 24576, .dangle = 1280, .radius = 7168, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 97 circler
    {.x = 416, .y = -24, .hp = 6, .vy = 448, .angle = 36864, .dangle = 1280, .radius = 7168, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 98 circler
    {.x = 512, .y = -24, .hp = 6, .vy = 448, .angle = 49152, .dangle = 1280, .radius = 7168, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 99 circler
};
// clang-format on

// Each step runs `delay` frames after the one before it.
// clang-format off
const ScriptStep kScript[] = {
    {.delay = 30, .op = kStepSpawn, .arg = 0},  // 0
    {.delay = 10, .op = kStepSpawn, .arg = 6},  // 1
    {.delay = 10, .op = kStepSpawn, .arg = 12},  // 2
    {.delay = 24, .op = kStepSpawn, .arg = 33},  // 3
    {.delay = 7, .op = kStepSpawn, .arg = 34},  // 4
    {.delay = 7, .op = kStepSpawn, .arg = 33},  // 5
    {.delay = 7, .op = kStepSpawn, .arg = 36},  // 6
    {.delay = 7, .op = kStepSpawn, .arg = 37},  // 7
    {.delay = 7, .op = kStepSpawn, .arg = 33},  // 8
    {.delay = 10, .op = kStepWaitWave, .arg = 0},  // 9
    {.delay = 33, .op = kStepSpawn, .arg = 39},  // 10
    {.delay = 9, .op = kStepSpawn, .arg = 40},  // 11
    {.delay = 9, .op = kStepSpawn, .arg = 39},  // 12
    {.delay = 9, .op = kStepSpawn, .arg = 42},  // 13
    {.delay = 9, .op = kStepSpawn, .arg = 43},  // 14
    {.delay = 19, .op = kStepWaitWave, .arg = 0},  // 15
    {.delay = 19, .op = kStepSpawn, .arg = 39},  // 16
    {.delay = 8, .op = kStepSpawn, .arg = 40},  // 17
    {.delay = 8, .op = kStepSpawn, .arg = 39},  // 18
    {.delay = 8, .op = kStepSpawn, .arg = 42},  // 19
    {.delay = 8, .op = kStepSpawn, .arg = 43},  // 20
    {.delay = 8, .op = kStepSpawn, .arg = 39},  // 21
    {.delay = 20, .op = kStepWaitWave, .arg = 0},  // 22
    {.delay = 26, .op = kStepSpawn, .arg = 81},  // 23
    {.delay = 5, .op = kStepSpawn, .arg = 82},  // 24
    {.delay = 5, .op = kStepSpawn, .arg = 81},  // 25
    {.delay = 5, .op = kStepSpawn, .arg = 84},  // 26
    {.delay = 5, .op = kStepSpawn, .arg = 85},  // 27
    {.delay = 28, .op = kStepWaitWave, .arg = 0},  // 28
    {.delay = 33, .op = kStepSpawn, .arg = 73},  // 29
    {.delay = 7, .op = kStepSpawn, .arg = 73},  // 30
    {.delay = 7, .op = kStepSpawn, .arg = 75},  // 31
    {.delay = 7, .op = kStepSpawn, .arg = 76},  // 32
    {.delay = 18, .op = kStepWaitWave, .arg = 0},  // 33
    {.delay = 35, .op = kStepSpawn, .arg = 27},  // 34
    {.delay = 8, .op = kStepSpawn, .arg = 28},  // 35
    {.delay = 19, .op = kStepWaitWave, .arg = 0},  // 36
    {.delay = 19, .op = kStepSpawn, .arg = 91},  // 37
    {.delay = 5, .op = kStepSpawn, .arg = 91},  // 38
    {.delay = 5, .op = kStepSpawn, .arg = 93},  // 39
    {.delay = 5, .op = kStepSpawn, .arg = 91},  // 40
    {.delay = 22, .op = kStepWaitWave, .arg = 0},  // 41
    {.delay = 20, .op = kStepSpawn, .arg = 76},  // 42
    {.delay = 4, .op = kStepSpawn, .arg = 76},  // 43
    {.delay = 4, .op = kStepSpawn, .arg = 78},  // 44
    {.delay = 13, .op = kStepWaitWave, .arg = 0},  // 45
    {.delay = 33, .op = kStepSpawn, .arg = 70},  // 46
    {.delay = 8, .op = kStepSpawn, .arg = 70},  // 47
    {.delay = 8, .op = kStepSpawn, .arg = 72},  // 48
    {.delay = 8, .op = kStepSpawn, .arg = 73},  // 49
    {.delay = 10, .op = kStepSetState, .arg = 10},  // 50
    {.delay = 31, .op = kStepSpawn, .arg = 98},  // 51
    {.delay = 4, .op = kStepSpawn, .arg = 99},  // 52
    {.delay = 4, .op = kStepSpawn, .arg = 0},  // 53
    {.delay = 4, .op = kStepSpawn, .arg = 1},  // 54
    {.delay = 28, .op = kStepWaitWave, .arg = 0},  // 55
    {.delay = 24, .op = kStepSpawn, .arg = 39},  // 56
    {.delay = 9, .op = kStepSpawn, .arg = 40},  // 57
    {.delay = 9, .op = kStepSpawn, .arg = 39},  // 58
    {.delay = 9, .op = kStepSpawn, .arg = 42},  // 59
    {.delay = 17, .op = kStepWaitWave, .arg = 0},  // 60
    {.delay = 16, .op = kStepSpawn, .arg = 40},  // 61
    {.delay = 9, .op = kStepSpawn, .arg = 40},  // 62
    {.delay = 9, .op = kStepSpawn, .arg = 42},  // 63
    {.delay = 9, .op = kStepSpawn, .arg = 43},  // 64
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 65
    {.delay = 18, .op = kStepSpawn, .arg = 72},  // 66
    {.delay = 5, .op = kStepSpawn, .arg = 73},  // 67
    {.delay = 5, .op = kStepSpawn, .arg = 72},  // 68
    {.delay = 5, .op = kStepSpawn, .arg = 75},  // 69
    {.delay = 5, .op = kStepSpawn, .arg = 76},  // 70
    {.delay = 13, .op = kStepWaitWave, .arg = 0},  // 71
    {.delay = 17, .op = kStepSpawn, .arg = 61},  // 72
    {.delay = 6, .op = kStepSpawn, .arg = 61},  // 73
    {.delay = 13, .op = kStepWaitWave, .arg = 0},  // 74
    {.delay = 35, .op = kStepSpawn, .arg = 73},  // 75
    {.delay = 8, .op = kStepSpawn, .arg = 73},  // 76
    {.delay = 8, .op = kStepSpawn, .arg = 75},  // 77
    {.delay = 8, .op = kStepSpawn, .arg = 76},  // 78
    {.delay = 8, .op = kStepSpawn, .arg = 73},  // 79
    {.delay = 12, .op = kStepWaitWave, .arg = 0},  // 80
    {.delay = 33, .op = kStepSpawn, .arg = 67},  // 81
    {.delay = 5, .op = kStepSpawn, .arg = 67},  // 82
    {.delay = 5, .op = kStepSpawn, .arg = 69},  // 83
    {.delay = 5, .op = kStepSpawn, .arg = 70},  // 84
    {.delay = 5, .op = kStepSpawn, .arg = 67},  // 85
    {.delay = 24, .op = kStepWaitWave, .arg = 0},  // 86
    {.delay = 27, .op = kStepSpawn, .arg = 25},  // 87
    {.delay = 8, .op = kStepSpawn, .arg = 25},  // 88
    {.delay = 8, .op = kStepSpawn, .arg = 27},  // 89
    {.delay = 8, .op = kStepSpawn, .arg = 28},  // 90
    {.delay = 8, .op = kStepSpawn, .arg = 25},  // 91
    {.delay = 16, .op = kStepWaitWave, .arg = 0},  // 92
    {.delay = 24, .op = kStepSpawn, .arg = 57},  // 93
    {.delay = 4, .op = kStepSpawn, .arg = 58},  // 94
    {.delay = 20, .op = kStepWaitWave, .arg = 0},  // 95
    {.delay = 18, .op = kStepSpawn, .arg = 46},  // 96
    {.delay = 7, .op = kStepSpawn, .arg = 46},  // 97
    {.delay = 7, .op = kStepSpawn, .arg = 48},  // 98
    {.delay = 7, .op = kStepSpawn, .arg = 49},  // 99
    {.delay = 10, .op = kStepSetState, .arg = 20},  // 100
    {.delay = 16, .op = kStepSpawn, .arg = 46},  // 101
    {.delay = 5, .op = kStepSpawn, .arg = 46},  // 102
    {.delay = 5, .op = kStepSpawn, .arg = 48},  // 103
    {.delay = 5, .op = kStepSpawn, .arg = 49},  // 104
    {.delay = 27, .op = kStepWaitWave, .arg = 0},  // 105
    {.delay = 26, .op = kStepSpawn, .arg = 81},  // 106
    {.delay = 4, .op = kStepSpawn, .arg = 82},  // 107
    {.delay = 21, .op = kStepWaitWave, .arg = 0},  // 108
    {.delay = 19, .op = kStepSpawn, .arg = 1},  // 109
    {.delay = 4, .op = kStepSpawn, .arg = 1},  // 110
    {.delay = 4, .op = kStepSpawn, .arg = 3},  // 111
    {.delay = 4, .op = kStepSpawn, .arg = 4},  // 112
    {.delay = 4, .op = kStepSpawn, .arg = 1},  // 113
    {.delay = 4, .op = kStepSpawn, .arg = 6},  // 114
    {.delay = 22, .op = kStepWaitWave, .arg = 0},  // 115
    {.delay = 25, .op = kStepSpawn, .arg = 72},  // 116
    {.delay = 7, .op = kStepSpawn, .arg = 73},  // 117
    {.delay = 26, .op = kStepWaitWave, .arg = 0},  // 118
    {.delay = 23, .op = kStepSpawn, .arg = 84},  // 119
    {.delay = 5, .op = kStepSpawn, .arg = 85},  // 120
    {.delay = 22, .op = kStepWaitWave, .arg = 0},  // 121
    {.delay = 25, .op = kStepSpawn, .arg = 64},  // 122
    {.delay = 7, .op = kStepSpawn, .arg = 64},  // 123
    {.delay = 7, .op = kStepSpawn, .arg = 66},  // 124
    {.delay = 7, .op = kStepSpawn, .arg = 67},  // 125
    {.delay = 13, .op = kStepWaitWave, .arg = 0},  // 126
    {.delay = 33, .op = kStepSpawn, .arg = 84},  // 127
    {.delay = 8, .op = kStepSpawn, .arg = 85},  // 128
    {.delay = 8, .op = kStepSpawn, .arg = 84},  // 129
    {.delay = 8, .op = kStepSpawn, .arg = 87},  // 130
    {.delay = 8, .op = kStepSpawn, .arg = 88},  // 131
    {.delay = 10, .op = kStepWaitWave, .arg = 0},  // 132
    {.delay = 21, .op = kStepSpawn, .arg = 58},  // 133
    {.delay = 4, .op = kStepSpawn, .arg = 58},  // 134
    {.delay = 4, .op = kStepSpawn, .arg = 60},  // 135
    {.delay = 19, .op = kStepWaitWave, .arg = 0},  // 136
    {.delay = 26, .op = kStepSpawn, .arg = 76},  // 137
    {.delay = 8, .op = kStepSpawn, .arg = 76},  // 138
    {.delay = 28, .op = kStepWaitWave, .arg = 0},  // 139
    {.delay = 90, .op = kStepWaitWave, .arg = 0},  // 140
    {.delay = 20, .op = kStepSpawn, .arg = 91},  // 141
    {.delay = 20, .op = kStepSpawn, .arg = 93},  // 142
    {.delay = 60, .op = kStepWaitWave, .arg = 0},  // 143
};
// clang-format on

// Reaching row `cell` spawns entry `spawn`.
const CellTrigger kTriggers[] = {
    {.cell = 469, .spawn = 2},  {.cell = 453, .spawn = 2},  {.cell = 452, .spawn = 92},
    {.cell = 427, .spawn = 8},  {.cell = 422, .spawn = 53}, {.cell = 417, .spawn = 94},
    {.cell = 408, .spawn = 20}, {.cell = 406, .spawn = 89}, {.cell = 403, .spawn = 94},
    {.cell = 401, .spawn = 26}, {.cell = 400, .spawn = 8},  {.cell = 391, .spawn = 65},
    {.cell = 391, .spawn = 86}, {.cell = 371, .spawn = 83}, {.cell = 360, .spawn = 53},
    {.cell = 356, .spawn = 41}, {.cell = 355, .spawn = 80}, {.cell = 354, .spawn = 80},
    {.cell = 349, .spawn = 17}, {.cell = 330, .spawn = 47}, {.cell = 327, .spawn = 92},
    {.cell = 325, .spawn = 35}, {.cell = 323, .spawn = 92}, {.cell = 321, .spawn = 89},
    {.cell = 309, .spawn = 68}, {.cell = 293, .spawn = 38}, {.cell = 285, .spawn = 20},
    {.cell = 280, .spawn = 59}, {.cell = 272, .spawn = 71}, {.cell = 249, .spawn = 77},
    {.cell = 242, .spawn = 90}, {.cell = 222, .spawn = 86}, {.cell = 217, .spawn = 35},
    {.cell = 211, .spawn = 38}, {.cell = 209, .spawn = 26}, {.cell = 206, .spawn = 92},
    {.cell = 202, .spawn = 17}, {.cell = 197, .spawn = 92}, {.cell = 197, .spawn = 35},
    {.cell = 193, .spawn = 17}, {.cell = 179, .spawn = 89}, {.cell = 177, .spawn = 68},
    {.cell = 165, .spawn = 92}, {.cell = 162, .spawn = 41}, {.cell = 157, .spawn = 90},
    {.cell = 157, .spawn = 62}, {.cell = 153, .spawn = 17}, {.cell = 140, .spawn = 89},
    {.cell = 132, .spawn = 86}, {.cell = 130, .spawn = 26}, {.cell = 127, .spawn = 80},
    {.cell = 126, .spawn = 32}, {.cell = 120, .spawn = 74}, {.cell = 113, .spawn = 14},
    {.cell = 105, .spawn = 14}, {.cell = 103, .spawn = 86}, {.cell = 103, .spawn = 86},
    {.cell = 101, .spawn = 94}, {.cell = 89, .spawn = 59},  {.cell = 84, .spawn = 26},
    {.cell = 77, .spawn = 2},   {.cell = 74, .spawn = 32},  {.cell = 57, .spawn = 89},
    {.cell = 51, .spawn = 89},
};

// The first event whose state is the level's event state is the active one.
// clang-format off
const ScrollEvent kEvents[] = {
    {.state = 0, .condition = kWhenCellIs, .cell = 430, .speed_on_match = 7, .speed_on_fire = kNoSpeed, .jump = 7520, .state_on_match = kNoState, .state_on_fire = kNoState},
    {.state = 10, .condition = kWhenCellIs, .cell = 430, .speed_on_match = 6, .speed_on_fire = kNoSpeed, .jump = 7520, .state_on_match = kNoState, .state_on_fire = kNoState},
    {.state = 20, .condition = kWhenCellIs, .cell = 430, .speed_on_match = kNoSpeed, .speed_on_fire = 4, .jump = 0, .state_on_match = kNoState, .state_on_fire = 21},
    {.state = 21, .condition = kWhenCellAtMost, .cell = 300, .speed_on_match = kNoSpeed, .speed_on_fire = 3, .jump = 0, .state_on_match = kNoState, .state_on_fire = 22},
    {.state = 22, .condition = kWhenAlways, .cell = 0, .speed_on_match = kNoSpeed, .speed_on_fire = kNoSpeed, .jump = 0, .state_on_match = kNoState, .state_on_fire = 23},
    {.state = 23, .condition = kWhenCellIs, .cell = 120, .speed_on_match = kNoSpeed, .speed_on_fire = 2, .jump = 0, .state_on_match = kNoState, .state_on_fire = 24},
    {.state = 24, .condition = kWhenCellIs, .cell = 40, .speed_on_match = kNoSpeed, .speed_on_fire = kNoSpeed, .jump = 1280, .state_on_match = kNoState, .state_on_fire = kNoState},
};
// clang-format on

}  // namespace

// Two script steps drive the scrolling here. States 0 and 10 both jump by 7520 at cell 430 and
// name no next state, so only kStepSetState leaves them: step 50 sets 10, which lowers
// speed_on_match from 7 to 6, and step 100 sets 20. Events then lead from 20 through 21, 22 and 23
// to 24, which has no successor. The args 10 and 20 must equal states listed in kEvents. Script
// steps spawn only rows with counted = 1 and triggers only rows without it, so cell spawns stay
// out of the count; keep that split when adding either.
const StageTable kStage4 = stage_tables(kSpawns, kScript, kTriggers, kEvents, kExtrasOff);
