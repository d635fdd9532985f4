// The scaffold shooter's moving objects: the player's ship, up to 256 foes and 128 shots.
// Positions are pixels of the 640 x 400 frame, y growing downwards, all signed 16-bit.
#pragma once
#include <cstdint>

#include "common/keymap.h"

struct VideoFrame;

struct ScaffoldShip {
    int16_t x, y;                        // centre
    int16_t vx, vy;                      // the step of the last move
    int16_t box_x, box_y, box_w, box_h;  // drawn rectangle (x - 6, y - 8), 12 x 18
    int16_t lives;
    uint16_t hit;  // bit 0 while a foe touches the ship
};

// Collision class bits of Foe::flags: a foe collides when kFoeNoCollide is clear and one of
// kFoeCollideMask is set. 0x8000, 0x0200 and 0x0010 mean nothing here (0x0010 alone: decoration).
constexpr uint16_t kFoeNoCollide = 0x0100;
constexpr uint16_t kFoeCollideMask = 0x00E0;

struct Foe {
    int16_t x, y;
    int16_t vx, vy;                      // 8.8 fixed point
    int16_t box_x, box_y, box_w, box_h;  // (x + e, y + g, f - e, h - g)
    int16_t hp;
    uint16_t flags;
    uint16_t angle;  // high byte is the sine angle
    int16_t dangle;
    int16_t radius;      // high byte, as a signed byte
    int16_t ax, ay;      // 8.8, types 1 and 2
    int16_t e, f, g, h;  // hitbox edges: left, right, top, bottom
    int16_t last_hp;
    uint8_t frac_x, frac_y;
    uint8_t type;     // 1, 2 straight; 3, 4 circling; others whole pixels
    uint8_t counted;  // belongs to the current wave
};

// What a foe is made from (the fields mean what they mean in Foe). A stage table's spawn
// entries are these too: foe_spawn places the foe at x, a stage at x_base plus a random value
// below x_range when x_range is not 0. Fields left out of an initialiser are 0.
struct FoeTemplate {
    int16_t x = 0, x_range = 0, x_base = 0, y = 0;
    int16_t hp = 0;
    int16_t vx = 0, vy = 0, ax = 0, ay = 0;  // 8.8
    uint16_t angle = 0;
    int16_t dangle = 0, radius = 0;
    int16_t e = 0, f = 0, g = 0, h = 0;  // hitbox edges: left, right, top, bottom; all 0: (-8, 8, -8, 8)
    uint16_t flags = 0;
    uint8_t type = 0, counted = 0;
};

constexpr int kFoeCapacity = 256;
constexpr int kShotCapacity = 128;

struct FoeList {
    Foe foe[kFoeCapacity];
    uint16_t count;
};

struct Shot {
    int16_t x, y;    // top-left corner
    int16_t vx, vy;  // whole pixels per frame
    int16_t w, h;
    int16_t damage;
    int16_t life;  // frames left
};

struct ShotList {
    Shot shot[kShotCapacity];
    uint16_t count;
};

void ship_reset(ScaffoldShip *ship);
void ship_move(ScaffoldShip *ship, KeyBits keys);
void ship_draw(const ScaffoldShip *ship, VideoFrame *frame);
// The first foe touching the ship loses 4 hit points and the ship a life, once per contact:
// 1 when that happened now (the director plays effect 2 for it), else 0.
int ship_hit_foes(ScaffoldShip *ship, FoeList *foes);

void foes_clear(FoeList *foes);
// The new slot, or -1 when the list is full.
int foe_spawn(FoeList *foes, const FoeTemplate *t);
// Moves every foe and removes the dead; returns how many removed foes were counted.
int foes_update(FoeList *foes);
// 10 points for every foe whose hit points changed since the last pass; *hits, when given,
// gets the number of such foes (the director plays effect 37 for each).
unsigned foes_collect_score(FoeList *foes, int *hits = nullptr);
void foes_draw(const FoeList *foes, VideoFrame *frame);

void shots_clear(ShotList *shots);
int shots_fire(ShotList *shots, const Shot *shot);
void shots_update(ShotList *shots);
void shots_hit_foes(ShotList *shots, FoeList *foes);
void shots_draw(const ShotList *shots, VideoFrame *frame);

int16_t sine_lookup(uint8_t angle);
void move_fixed(Foe *foe, int16_t dx, int16_t dy);
bool is_off_screen(uint8_t type, int16_t x, int16_t y);
bool foe_collides(const Foe *foe);
