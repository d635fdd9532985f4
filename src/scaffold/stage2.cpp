// Stage 2 of the scaffold shooter.
#include "scaffold/stages.h"

namespace {

// Fields not named are 0; a foe with x_range 0 starts at x, others at x_base plus a random
// value below x_range.
// clang-format off
const SpawnEntry kSpawns[] = {
    {.x_range = 480, .x_base = 80, .hp = 1, .dangle = 2048, .radius = 16384, .flags = 0x8010, .type = 4},  // 0 decoration circling at a random x
    {.x = 512, .y = -24, .hp = 2, .vx = 64, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 1 accelerating mover
    {.x = 640, .hp = 2, .vx = -512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 2 flanker darting in from the right
    {.x = 211, .y = -24, .hp = 3, .vy = 416, .angle = 49152, .dangle = -768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 3 circler drifting down
    {.x = 324, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = 1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 4 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 5 flanker at a random x
    {.x = 244, .y = -24, .hp = 2, .vy = 544, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 6 straight mover
    {.x = 336, .y = -24, .hp = 2, .vx = 64, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 7 accelerating mover
    {.x = 640, .hp = 2, .vx = -512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 8 flanker darting in from the right
    {.x = 513, .y = -24, .hp = 3, .vy = 416, .angle = 40960, .dangle = 768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 9 circler drifting down
    {.x = 195, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = 1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 10 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 11 flanker at a random x
    {.x = 533, .y = -24, .hp = 2, .vy = 448, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 12 straight mover
    {.x = 375, .y = -24, .hp = 2, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 13 accelerating mover
    {.x = 640, .hp = 2, .vx = -512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 14 flanker darting in from the right
    {.x = 313, .y = -24, .hp = 3, .vy = 416, .angle = 4096, .dangle = -768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 15 circler drifting down
    {.x = 528, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = -1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 16 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 17 flanker at a random x
    {.x = 232, .y = -24, .hp = 2, .vy = 512, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 18 straight mover
    {.x = 180, .y = -24, .hp = 2, .vx = -64, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 19 accelerating mover
    {.x = 640, .hp = 2, .vx = -512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 20 flanker darting in from the right
    {.x = 465, .y = -24, .hp = 3, .vy = 416, .angle = 24576, .dangle = 768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 21 circler drifting down
    {.x = 187, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = 1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 22 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 23 flanker at a random x
    {.x = 253, .y = -24, .hp = 2, .vy = 672, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 24 straight mover
    {.x = 503, .y = -24, .hp = 2, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 25 accelerating mover
    {.x = 640, .hp = 2, .vx = -512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 26 flanker darting in from the right
    {.x = 512, .y = -24, .hp = 3, .vy = 416, .angle = 49152, .dangle = 768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 27 circler drifting down
    {.x = 258, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = -1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 28 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 29 flanker at a random x
    {.x = 254, .y = -24, .hp = 2, .vy = 480, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 30 straight mover
    {.x = 205, .y = -24, .hp = 2, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 31 accelerating mover
    {.x = 640, .hp = 2, .vx = -512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 32 flanker darting in from the right
    {.x = 384, .y = -24, .hp = 3, .vy = 416, .angle = 40960, .dangle = -768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 33 circler drifting down
    {.x = 279, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = -1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 34 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 35 flanker at a random x
    {.x = 455, .y = -24, .hp = 2, .vy = 576, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 36 straight mover
    {.x = 465, .y = -24, .hp = 2, .vx = -64, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 37 accelerating mover
    {.x = 640, .hp = 2, .vx = -512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 38 flanker darting in from the right
    {.x = 304, .y = -24, .hp = 3, .vy = 416, .angle = 57344, .dangle = -768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 39 circler drifting down
    {.x = 320, .y = -8, .hp = 64, .vy = 48, .e = -20, .f = 20, .g = -20, .h = 20, .flags = 0x8220, .type = 2},  // 40 sturdy target drifting down
    {.x = 200, .y = -8, .hp = 48, .vy = 160, .e = -20, .f = 20, .g = -20, .h = 20, .flags = 0x8220, .type = 2, .counted = 1},  // 41 sturdy target drifting down, part of the wave
    {.x = 440, .y = -8, .hp = 48, .vy = 160, .e = -20, .f = 20, .g = -20, .h = 20, .flags = 0x8220, .type = 2, .counted = 1},  // 42 sturdy target drifting down, part of the wave
    {.x = 115, .y = -24, .hp = 2, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 43 accelerating mover
    {.x = -8, .hp = 2, .vx = 512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 44 flanker darting in from the left
    {.x = 462, .y = -24, .hp = 3, .vy = 416, .angle = 16384, .dangle = -768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 45 circler drifting down
    {.x = 302, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = -1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 46 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 47 flanker at a random x
    {.x = 424, .y = -24, .hp = 2, .vy = 512, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 48 straight mover
    {.x = 529, .y = -24, .hp = 2, .vx = -64, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 49 accelerating mover
    {.x = -8, .hp = 2, .vx = 512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 50 flanker darting in from the left
    {.x = 201, .y = -24, .hp = 3, .vy = 416, .angle = 8192, .dangle = -768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 51 circler drifting down
    {.x = 325, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = -1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 52 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 53 flanker at a random x
    {.x = 515, .y = -24, .hp = 2, .vy = 736, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 54 straight mover
    {.x = 209, .y = -24, .hp = 2, .vx = -64, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 55 accelerating mover
    {.x = 640, .hp = 2, .vx = -512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 56 flanker darting in from the right
    {.x = 371, .y = -24, .hp = 3, .vy = 416, .angle = 8192, .dangle = -768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 57 circler drifting down
    {.x = 326, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = -1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 58 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 59 flanker at a random x
    {.x = 169, .y = -24, .hp = 2, .vy = 512, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 60 straight mover
    {.x = 299, .y = -24, .hp = 2, .vx = 64, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 61 accelerating mover
    {.x = 640, .hp = 2, .vx = -512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 62 flanker darting in from the right
    {.x = 462, .y = -24, .hp = 3, .vy = 416, .angle = 49152, .dangle = 768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 63 circler drifting down
    {.x = 391, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = 1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 64 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 65 flanker at a random x
    {.x = 180, .y = -24, .hp = 2, .vy = 544, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 66 straight mover
    {.x = 395, .y = -24, .hp = 2, .vx = 64, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 67 accelerating mover
    {.x = -8, .hp = 2, .vx = 512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 68 flanker darting in from the left
    {.x = 330, .y = -24, .hp = 3, .vy = 416, .angle = 12288, .dangle = 768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 69 circler drifting down
    {.x = 503, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = 1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 70 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 71 flanker at a random x
    {.x = 367, .y = -24, .hp = 2, .vy = 640, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 72 straight mover
    {.x = 502, .y = -24, .hp = 2, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 73 accelerating mover
    {.x = 640, .hp = 2, .vx = -512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 74 flanker darting in from the right
    {.x = 171, .y = -24, .hp = 3, .vy = 416, .angle = 24576, .dangle = 768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 75 circler drifting down
    {.x = 253, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = -1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 76 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 77 flanker at a random x
    {.x = 373, .y = -24, .hp = 2, .vy = 608, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 78 straight mover
    {.x = 127, .y = -24, .hp = 2, .vx = 64, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 79 accelerating mover
    {.x = 640, .hp = 2, .vx = -512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 80 flanker darting in from the right
    {.x = 500, .y = -24, .hp = 3, .vy = 416, .angle = 36864, .dangle = -768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 81 circler drifting down
    {.x = 196, .y = -24, .hp = 3, .vy = 384, .angle = 16384, .dangle = -1280, .radius = 6144, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 4, .counted = 1},  // 82 wide circler
    {.x_range = 448, .x_base = 96, .y = -24, .hp = 2, .vy = 512, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 2},  // 83 flanker at a random x
    {.x = 445, .y = -24, .hp = 2, .vy = 640, .dangle = 768, .radius = 6144, .e = -12, .f = 12, .g = -18, .h = 18, .flags = 0x8040, .type = 2, .counted = 1},  // 84 straight mover
    {.x = 244, .y = -24, .hp = 2, .vx = -64, .vy = 128, .ay = 8, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 2, .counted = 1},  // 85 accelerating mover
    {.x = 640, .hp = 2, .vx = -512, .vy = 256, .ay = 2, .e = -10, .f = 10, .g = -10, .h = 10, .flags = 0x8040, .type = 1},  // 86 flanker darting in from the right
    {.x = 296, .y = -24, .hp = 3, .vy = 416, .dangle = -768, .radius = 5120, .e = -12, .f = 12, .g = -12, .h = 12, .flags = 0x8040, .type = 3, .counted = 1},  // 87 circler drifting down
};
// clang-format on

// Each step runs `delay` frames after the one before it.
// clang-format off
const ScriptStep kScript[] = {
    {.delay = 0, .op = kStepSpawn, .arg = 0},  // 0
    {.delay = 0, .op = kStepSpawn, .arg = 0},  // 1
    {.delay = 0, .op = kStepSpawn, .arg = 0},  // 2
    {.delay = 60, .op = kStepSpawn, .arg = 1},  // 3
    {.delay = 40, .op = kStepSpawn, .arg = 84},  // 4
    {.delay = 13, .op = kStepSpawn, .arg = 85},  // 5
    {.delay = 13, .op = kStepSpawn, .arg = 84},  // 6
    {.delay = 13, .op = kStepSpawn, .arg = 87},  // 7
    {.delay = 20, .op = kStepWaitWave, .arg = 0},  // 8
    {.delay = 40, .op = kStepSpawn, .arg = 57},  // 9
    {.delay = 8, .op = kStepSpawn, .arg = 58},  // 10
    {.delay = 8, .op = kStepSpawn, .arg = 57},  // 11
    {.delay = 11, .op = kStepWaitWave, .arg = 0},  // 12
    {.delay = 32, .op = kStepSpawn, .arg = 43},  // 13
    {.delay = 10, .op = kStepSpawn, .arg = 43},  // 14
    {.delay = 10, .op = kStepSpawn, .arg = 45},  // 15
    {.delay = 10, .op = kStepSpawn, .arg = 46},  // 16
    {.delay = 10, .op = kStepSpawn, .arg = 43},  // 17
    {.delay = 10, .op = kStepSpawn, .arg = 48},  // 18
    {.delay = 19, .op = kStepWaitWave, .arg = 0},  // 19
    {.delay = 38, .op = kStepSpawn, .arg = 54},  // 20
    {.delay = 11, .op = kStepSpawn, .arg = 55},  // 21
    {.delay = 11, .op = kStepSpawn, .arg = 54},  // 22
    {.delay = 11, .op = kStepSpawn, .arg = 57},  // 23
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 24
    {.delay = 34, .op = kStepSpawn, .arg = 25},  // 25
    {.delay = 13, .op = kStepSpawn, .arg = 25},  // 26
    {.delay = 13, .op = kStepSpawn, .arg = 27},  // 27
    {.delay = 23, .op = kStepWaitWave, .arg = 0},  // 28
    {.delay = 35, .op = kStepSpawn, .arg = 43},  // 29
    {.delay = 13, .op = kStepSpawn, .arg = 43},  // 30
    {.delay = 13, .op = kStepSpawn, .arg = 45},  // 31
    {.delay = 13, .op = kStepSpawn, .arg = 46},  // 32
    {.delay = 19, .op = kStepWaitWave, .arg = 0},  // 33
    {.delay = 44, .op = kStepSpawn, .arg = 82},  // 34
    {.delay = 8, .op = kStepSpawn, .arg = 82},  // 35
    {.delay = 8, .op = kStepSpawn, .arg = 84},  // 36
    {.delay = 24, .op = kStepWaitWave, .arg = 0},  // 37
    {.delay = 28, .op = kStepSpawn, .arg = 21},  // 38
    {.delay = 12, .op = kStepSpawn, .arg = 22},  // 39
    {.delay = 12, .op = kStepSpawn, .arg = 21},  // 40
    {.delay = 21, .op = kStepWaitWave, .arg = 0},  // 41
    {.delay = 30, .op = kStepSpawn, .arg = 72},  // 42
    {.delay = 9, .op = kStepSpawn, .arg = 73},  // 43
    {.delay = 9, .op = kStepSpawn, .arg = 72},  // 44
    {.delay = 9, .op = kStepSpawn, .arg = 75},  // 45
    {.delay = 26, .op = kStepWaitWave, .arg = 0},  // 46
    {.delay = 37, .op = kStepSpawn, .arg = 24},  // 47
    {.delay = 10, .op = kStepSpawn, .arg = 25},  // 48
    {.delay = 10, .op = kStepSpawn, .arg = 24},  // 49
    {.delay = 10, .op = kStepSpawn, .arg = 27},  // 50
    {.delay = 10, .op = kStepSpawn, .arg = 28},  // 51
    {.delay = 10, .op = kStepSpawn, .arg = 24},  // 52
    {.delay = 16, .op = kStepWaitWave, .arg = 0},  // 53
    {.delay = 33, .op = kStepSpawn, .arg = 60},  // 54
    {.delay = 10, .op = kStepSpawn, .arg = 61},  // 55
    {.delay = 10, .op = kStepSpawn, .arg = 60},  // 56
    {.delay = 10, .op = kStepSpawn, .arg = 63},  // 57
    {.delay = 24, .op = kStepWaitWave, .arg = 0},  // 58
    {.delay = 39, .op = kStepSpawn, .arg = 75},  // 59
    {.delay = 11, .op = kStepSpawn, .arg = 76},  // 60
    {.delay = 11, .op = kStepSpawn, .arg = 75},  // 61
    {.delay = 11, .op = kStepSpawn, .arg = 78},  // 62
    {.delay = 11, .op = kStepSpawn, .arg = 79},  // 63
    {.delay = 11, .op = kStepSpawn, .arg = 75},  // 64
    {.delay = 23, .op = kStepWaitWave, .arg = 0},  // 65
    {.delay = 45, .op = kStepSpawn, .arg = 57},  // 66
    {.delay = 10, .op = kStepSpawn, .arg = 58},  // 67
    {.delay = 10, .op = kStepSpawn, .arg = 57},  // 68
    {.delay = 10, .op = kStepSpawn, .arg = 60},  // 69
    {.delay = 20, .op = kStepSetState, .arg = 10},  // 70
    {.delay = 30, .op = kStepSpawn, .arg = 19},  // 71
    {.delay = 8, .op = kStepSpawn, .arg = 19},  // 72
    {.delay = 8, .op = kStepSpawn, .arg = 21},  // 73
    {.delay = 8, .op = kStepSpawn, .arg = 22},  // 74
    {.delay = 8, .op = kStepSpawn, .arg = 19},  // 75
    {.delay = 8, .op = kStepSpawn, .arg = 24},  // 76
    {.delay = 21, .op = kStepWaitWave, .arg = 0},  // 77
    {.delay = 35, .op = kStepSpawn, .arg = 69},  // 78
    {.delay = 13, .op = kStepSpawn, .arg = 70},  // 79
    {.delay = 13, .op = kStepSpawn, .arg = 69},  // 80
    {.delay = 15, .op = kStepWaitWave, .arg = 0},  // 81
    {.delay = 41, .op = kStepSpawn, .arg = 72},  // 82
    {.delay = 9, .op = kStepSpawn, .arg = 73},  // 83
    {.delay = 28, .op = kStepWaitWave, .arg = 0},  // 84
    {.delay = 28, .op = kStepSpawn, .arg = 48},  // 85
    {.delay = 9, .op = kStepSpawn, .arg = 49},  // 86
    {.delay = 9, .op = kStepSpawn, .arg = 48},  // 87
    {.delay = 9, .op = kStepSpawn, .arg = 51},  // 88
    {.delay = 12, .op = kStepWaitWave, .arg = 0},  // 89
    {.delay = 29, .op = kStepSpawn, .arg = 48},  // 90
    {.delay = 8, .op = kStepSpawn, .arg = 49},  // 91
    {.delay = 20, .op = kStepWaitWave, .arg = 0},  // 92
    {.delay = 37, .op = kStepSpawn, .arg = 33},  // 93
    {.delay = 12, .op = kStepSpawn, .arg = 34},  // 94
    {.delay = 12, .op = kStepSpawn, .arg = 33},  // 95
    {.delay = 12, .op = kStepSpawn, .arg = 36},  // 96
    {.delay = 12, .op = kStepSpawn, .arg = 37},  // 97
    {.delay = 16, .op = kStepWaitWave, .arg = 0},  // 98
    {.delay = 39, .op = kStepSpawn, .arg = 76},  // 99
    {.delay = 8, .op = kStepSpawn, .arg = 76},  // 100
    {.delay = 8, .op = kStepSpawn, .arg = 78},  // 101
    {.delay = 8, .op = kStepSpawn, .arg = 79},  // 102
    {.delay = 17, .op = kStepWaitWave, .arg = 0},  // 103
    {.delay = 45, .op = kStepSpawn, .arg = 19},  // 104
    {.delay = 10, .op = kStepSpawn, .arg = 19},  // 105
    {.delay = 23, .op = kStepWaitWave, .arg = 0},  // 106
    {.delay = 38, .op = kStepSpawn, .arg = 19},  // 107
    {.delay = 12, .op = kStepSpawn, .arg = 19},  // 108
    {.delay = 12, .op = kStepSpawn, .arg = 21},  // 109
    {.delay = 12, .op = kStepSpawn, .arg = 22},  // 110
    {.delay = 12, .op = kStepSpawn, .arg = 19},  // 111
    {.delay = 12, .op = kStepSpawn, .arg = 24},  // 112
    {.delay = 14, .op = kStepWaitWave, .arg = 0},  // 113
    {.delay = 42, .op = kStepSpawn, .arg = 36},  // 114
    {.delay = 13, .op = kStepSpawn, .arg = 37},  // 115
    {.delay = 13, .op = kStepSpawn, .arg = 36},  // 116
    {.delay = 10, .op = kStepWaitWave, .arg = 0},  // 117
    {.delay = 31, .op = kStepSpawn, .arg = 15},  // 118
    {.delay = 8, .op = kStepSpawn, .arg = 16},  // 119
    {.delay = 8, .op = kStepSpawn, .arg = 15},  // 120
    {.delay = 8, .op = kStepSpawn, .arg = 18},  // 121
    {.delay = 8, .op = kStepSpawn, .arg = 19},  // 122
    {.delay = 8, .op = kStepSpawn, .arg = 15},  // 123
    {.delay = 14, .op = kStepWaitWave, .arg = 0},  // 124
    {.delay = 41, .op = kStepSpawn, .arg = 82},  // 125
    {.delay = 9, .op = kStepSpawn, .arg = 82},  // 126
    {.delay = 9, .op = kStepSpawn, .arg = 84},  // 127
    {.delay = 9, .op = kStepSpawn, .arg = 85},  // 128
    {.delay = 9, .op = kStepSpawn, .arg = 82},  // 129
    {.delay = 9, .op = kStepSpawn, .arg = 87},  // 130
    {.delay = 25, .op = kStepWaitWave, .arg = 0},  // 131
    {.delay = 36, .op = kStepSpawn, .arg = 58},  // 132
    {.delay = 12, .op = kStepSpawn, .arg = 58},  // 133
    {.delay = 12, .op = kStepSpawn, .arg = 60},  // 134
    {.delay = 12, .op = kStepSpawn, .arg = 61},  // 135
    {.delay = 12, .op = kStepSpawn, .arg = 58},  // 136
    {.delay = 12, .op = kStepSpawn, .arg = 63},  // 137
    {.delay = 21, .op = kStepWaitWave, .arg = 0},  // 138
    {.delay = 36, .op = kStepSpawn, .arg = 66},  // 139
    {.delay = 11, .op = kStepSpawn, .arg = 67},  // 140
    {.delay = 11, .op = kStepSpawn, .arg = 66},  // 141
    {.delay = 11, .op = kStepSpawn, .arg = 69},  // 142
    {.delay = 14, .op = kStepWaitWave, .arg = 0},  // 143
    {.delay = 46, .op = kStepSpawn, .arg = 33},  // 144
    {.delay = 10, .op = kStepSpawn, .arg = 34},  // 145
    {.delay = 16, .op = kStepWaitWave, .arg = 0},  // 146
    {.delay = 42, .op = kStepSpawn, .arg = 48},  // 147
    {.delay = 8, .op = kStepSpawn, .arg = 49},  // 148
    {.delay = 8, .op = kStepSpawn, .arg = 48},  // 149
    {.delay = 8, .op = kStepSpawn, .arg = 51},  // 150
    {.delay = 11, .op = kStepWaitWave, .arg = 0},  // 151
    {.delay = 41, .op = kStepSpawn, .arg = 57},  // 152
    {.delay = 12, .op = kStepSpawn, .arg = 58},  // 153
    {.delay = 12, .op = kStepSpawn, .arg = 57},  // 154
    {.delay = 12, .op = kStepSpawn, .arg = 60},  // 155
    {.delay = 12, .op = kStepSpawn, .arg = 61},  // 156
    {.delay = 12, .op = kStepSpawn, .arg = 57},  // 157
    {.delay = 25, .op = kStepWaitWave, .arg = 0},  // 158
    {.delay = 35, .op = kStepSpawn, .arg = 15},  // 159
    {.delay = 13, .op = kStepSpawn, .arg = 16},  // 160
    {.delay = 13, .op = kStepSpawn, .arg = 15},  // 161
    {.delay = 13, .op = kStepSpawn, .arg = 18},  // 162
    {.delay = 13, .op = kStepSpawn, .arg = 19},  // 163
    {.delay = 14, .op = kStepWaitWave, .arg = 0},  // 164
    {.delay = 32, .op = kStepSpawn, .arg = 75},  // 165
    {.delay = 10, .op = kStepSpawn, .arg = 76},  // 166
    {.delay = 10, .op = kStepSpawn, .arg = 75},  // 167
    {.delay = 10, .op = kStepSpawn, .arg = 78},  // 168
    {.delay = 10, .op = kStepSpawn, .arg = 79},  // 169
    {.delay = 26, .op = kStepWaitWave, .arg = 0},  // 170
    {.delay = 120, .op = kStepWaitWave, .arg = 0},  // 171
    {.delay = 40, .op = kStepSpawn, .arg = 41},  // 172
    {.delay = 200, .op = kStepWaitWave, .arg = 0},  // 173
};
// clang-format on

// Reaching row `cell` spawns entry `spawn`.
const CellTrigger kTriggers[] = {
    {.cell = 300, .spawn = 41}, {.cell = 180, .spawn = 41}, {.cell = 459, .spawn = 35},
    {.cell = 456, .spawn = 65}, {.cell = 449, .spawn = 80}, {.cell = 437, .spawn = 23},
    {.cell = 433, .spawn = 2},  {.cell = 431, .spawn = 68}, {.cell = 422, .spawn = 29},
    {.cell = 409, .spawn = 14}, {.cell = 406, .spawn = 2},  {.cell = 395, .spawn = 68},
    {.cell = 391, .spawn = 38}, {.cell = 391, .spawn = 29}, {.cell = 371, .spawn = 80},
    {.cell = 364, .spawn = 14}, {.cell = 363, .spawn = 59}, {.cell = 356, .spawn = 35},
    {.cell = 345, .spawn = 77}, {.cell = 343, .spawn = 62}, {.cell = 342, .spawn = 38},
    {.cell = 340, .spawn = 29}, {.cell = 339, .spawn = 26}, {.cell = 334, .spawn = 2},
    {.cell = 284, .spawn = 83}, {.cell = 275, .spawn = 50}, {.cell = 274, .spawn = 65},
    {.cell = 270, .spawn = 23}, {.cell = 265, .spawn = 20}, {.cell = 259, .spawn = 59},
    {.cell = 257, .spawn = 23}, {.cell = 240, .spawn = 83}, {.cell = 240, .spawn = 29},
    {.cell = 230, .spawn = 40}, {.cell = 228, .spawn = 38}, {.cell = 192, .spawn = 53},
    {.cell = 187, .spawn = 56}, {.cell = 178, .spawn = 50}, {.cell = 166, .spawn = 56},
    {.cell = 150, .spawn = 17}, {.cell = 146, .spawn = 5},  {.cell = 140, .spawn = 35},
    {.cell = 128, .spawn = 86}, {.cell = 122, .spawn = 20}, {.cell = 115, .spawn = 8},
    {.cell = 111, .spawn = 26}, {.cell = 107, .spawn = 44}, {.cell = 103, .spawn = 26},
    {.cell = 101, .spawn = 74}, {.cell = 99, .spawn = 8},   {.cell = 93, .spawn = 35},
    {.cell = 93, .spawn = 40},  {.cell = 85, .spawn = 35},  {.cell = 82, .spawn = 59},
    {.cell = 79, .spawn = 44},  {.cell = 74, .spawn = 5},   {.cell = 63, .spawn = 2},
    {.cell = 62, .spawn = 50},
};

// The first event whose state is the level's event state is the active one.
// clang-format off
const ScrollEvent kEvents[] = {
    {.state = 0, .condition = kWhenCellIs, .cell = 400, .speed_on_match = 5, .speed_on_fire = kNoSpeed, .jump = 7600, .state_on_match = kNoState, .state_on_fire = kNoState},
    {.state = 10, .condition = kWhenCellIs, .cell = 400, .speed_on_match = kNoSpeed, .speed_on_fire = 3, .jump = 0, .state_on_match = kNoState, .state_on_fire = 20},
    {.state = 20, .condition = kWhenCellIs, .cell = 64, .speed_on_match = kNoSpeed, .speed_on_fire = kNoSpeed, .jump = 2560, .state_on_match = kNoState, .state_on_fire = kNoState},
};
// clang-format on

}  // namespace

// The tables refer to one another by position and by state number, so they have to be edited
// together. A spawn step's arg and a trigger's spawn are both row indices into kSpawns: step 3 has
// arg 1 and so picks row 1, and a row inserted ahead of it would shift every later reference; new
// rows belong at the end. The script and the events share state numbers: step 70 sets state 10,
// which selects the second event, and that event's state_on_fire of 20 selects the third, which
// names no further state. Renumbering a state means changing both sides.
const StageTable kStage2 = stage_tables(kSpawns, kScript, kTriggers, kEvents, kExtrasOn);
