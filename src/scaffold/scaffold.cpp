// The scaffold shooter's ship, foes and shots: movement, collisions, score and drawing.
#include "scaffold/scaffold.h"

#include <cstring>

#include "common/frame.h"

namespace {

// 32767 x sin(2 pi i / 256), rounded, for the first quarter turn.
// clang-format off
const uint16_t kSineQuarter[64] = {
        0,   804,  1608,  2410,  3212,  4011,  4808,  5602,
     6393,  7179,  7962,  8739,  9512, 10278, 11039, 11793,
    12539, 13279, 14010, 14732, 15446, 16151, 16846, 17530,
    18204, 18868, 19519, 20159, 20787, 21403, 22005, 22594,
    23170, 23731, 24279, 24811, 25329, 25832, 26319, 26790,
    27245, 27683, 28105, 28510, 28898, 29268, 29621, 29956,
    30273, 30571, 30852, 31113, 31356, 31580, 31785, 31971,
    32137, 32285, 32412, 32521, 32609, 32678, 32728, 32757,
};
// clang-format on

// Ship steps indexed by UP + 2 LEFT + 4 RIGHT + 8 DOWN.
// clang-format off
const int8_t kShipStep[16][2] = {
    {0, 0},  {0, -6}, {-8, 0}, {-6, -5}, {8, 0},  {6, -5}, {0, 0},  {0, -6},
    {0, 6},  {0, 0},  {-6, 5}, {-8, 0},  {6, 5},  {8, 0},  {0, 5},  {0, 0},
};
// clang-format on

constexpr uint32_t kShipPixel = 0xFF40C0FF;
constexpr uint32_t kShotPixel = 0xFFFFFFFF;

inline int16_t s16(int v)
{
    return static_cast<int16_t>(v);
}
// Keeps the upper byte with its sign, which divides by 256 rounding down: -804 is 0xFCDC, whose
// upper byte 0xFC reads as -4, not -3.
inline int8_t high_signed(uint16_t v)
{
    return static_cast<int8_t>(v >> 8);
}

int16_t clamp16(int v, int lo, int hi)
{
    return s16(v < lo ? lo : v > hi ? hi : v);
}

// Turns the offsets e to f and g to h around the position into a corner and a size. It must run
// again after every move, or the foe is drawn where it was; touches works from the position and
// offsets itself.
void foe_box(Foe *f)
{
    f->box_x = s16(f->x + f->e);
    f->box_y = s16(f->y + f->g);
    f->box_w = s16(f->f - f->e);
    f->box_h = s16(f->h - f->g);
}

// Overlap of the rectangle [left, right] x [top, bottom] (right and bottom inclusive on the
// near side) with the foe's hitbox; a foe whose bottom edge is above row 32 is out of reach.
bool touches(const Foe *f, int16_t left, int16_t right, int16_t top, int16_t bottom)
{
    int16_t l = s16(f->x + f->e), r = s16(f->x + f->f);
    int16_t t = s16(f->y + f->g), b = s16(f->y + f->h);
    // A foe at x 100 with offsets -8 and 8 covers columns 92 to 107: a right edge of 92 touches
    // it, a left edge of 108 does not.
    return foe_collides(f) && right >= l && left < r && bottom >= t && top < b && b >= 32;
}

uint32_t foe_pixel(uint8_t type)
{
    switch (type) {
        case 1: return 0xFFFF6040;
        case 2: return 0xFFFF40FF;
        case 3:
        case 4: return 0xFFFFFF40;
        default: return 0xFF80FF80;
    }
}

}  // namespace

// ---- ship ------------------------------------------------------------------------------

void ship_reset(ScaffoldShip *ship)
{
    if (!ship) return;
    *ship = ScaffoldShip{};
    ship->x = 320;
    ship->y = 344;
    // The same box ship_move would derive, 320 - 6 and 344 - 8, so the ship can be drawn before
    // its first move.
    ship->box_x = 314;
    ship->box_y = 336;
    ship->box_w = 12;
    ship->box_h = 18;
    ship->lives = 3;
}

void ship_move(ScaffoldShip *ship, KeyBits keys)
{
    if (!ship) return;
    // Each key sets one bit, so opposite keys need no code of their own: Left with Right is index
    // 6, which stands still, and adding Up makes 7, which goes straight up by 6. Diagonals step 6
    // and 5, about as long as the straight 8.
    int index = ((keys & kKeyUp) ? 1 : 0) | ((keys & kKeyLeft) ? 2 : 0) | ((keys & kKeyRight) ? 4 : 0) |
                ((keys & kKeyDown) ? 8 : 0);
    ship->vx = kShipStep[index][0];
    ship->vy = kShipStep[index][1];
    // Only the position is held back at the edges: from x 540 a step right stops at 544 while vx
    // still says 8.
    ship->x = clamp16(ship->x + ship->vx, 96, 544);
    ship->y = clamp16(ship->y + ship->vy, 56, 360);
    ship->box_x = s16(ship->x - 6);
    ship->box_y = s16(ship->y - 8);
    ship->box_w = 12;
    ship->box_h = 18;
}

void ship_draw(const ScaffoldShip *ship, VideoFrame *frame)
{
    if (ship) sys_draw_rect(frame, ship->box_x, ship->box_y, ship->box_w, ship->box_h, kShipPixel);
}

// Bit 0 of hit remembers a contact and clears only on a call that finds no foe touching. Sliding
// from one foe straight onto another is therefore still one contact, costing one life and hurting
// only the first foe found in list order.
int ship_hit_foes(ScaffoldShip *ship, FoeList *foes)
{
    if (!ship || !foes) return 0;
    Foe *first = nullptr;
    int16_t left = s16(ship->x - 6), right = s16(ship->x + 6);
    int16_t top = s16(ship->y - 6), bottom = s16(ship->y + 6);
    for (int i = 0; i < foes->count && !first; i++)
        if (touches(&foes->foe[i], left, right, top, bottom)) first = &foes->foe[i];
    if (!first) {
        ship->hit &= ~1u;
        return 0;
    }
    if (ship->hit & 1) return 0;  // one life per contact, however long it lasts
    first->hp = s16(first->hp - 4);
    ship->lives = s16(ship->lives - 1);
    ship->hit |= 1;
    return 1;
}

// ---- foes ------------------------------------------------------------------------------

int16_t sine_lookup(uint8_t a)
{
    // A full turn is 256 steps, built from one stored quarter: the second reads it backwards and
    // the other two repeat both negated. Steps 63 and 64 both read the last entry, so the result
    // stays within -32757 to 32757.
    if (a <= 63) return s16(kSineQuarter[a]);
    if (a <= 127) return s16(kSineQuarter[127 - a]);
    if (a <= 191) return s16(-kSineQuarter[a - 128]);
    return s16(-kSineQuarter[255 - a]);
}

bool is_off_screen(uint8_t type, int16_t x, int16_t y)
{
    int x0, x1, y0, y1;
    switch (type) {
        case 1:
            x0 = -16;
            x1 = 655;
            y0 = 0;
            y1 = 415;
            break;
        case 2:
            x0 = 16;
            x1 = 623;
            y0 = -64;
            y1 = 463;
            break;
        case 3:
            x0 = 16;
            x1 = 623;
            y0 = -160;
            y1 = 415;
            break;
        case 4:
            x0 = -16;
            x1 = 655;
            y0 = -160;
            y1 = 495;
            break;
        default:
            x0 = -32;
            x1 = 672;
            y0 = -80;
            y1 = 432;
            break;
    }
    return x < x0 || x > x1 || y < y0 || y > y1;
}

// Steps are signed 1/256 pixels. The low byte gathers in the fraction and its overflow carries one
// pixel, which also works for negative steps: with dx -128 from fraction 0, x first drops by 1 and
// the fraction becomes 128, then -1 and the carry cancel, so two moves make one pixel.
void move_fixed(Foe *foe, int16_t dx, int16_t dy)
{
    if (!foe) return;
    unsigned fx = foe->frac_x + (static_cast<uint16_t>(dx) & 0xFF);
    foe->frac_x = static_cast<uint8_t>(fx);
    foe->x = s16(foe->x + (dx >> 8) + (fx > 255 ? 1 : 0));
    unsigned fy = foe->frac_y + (static_cast<uint16_t>(dy) & 0xFF);
    foe->frac_y = static_cast<uint8_t>(fy);
    foe->y = s16(foe->y + (dy >> 8) + (fy > 255 ? 1 : 0));
    // Leaving the area only empties hp; foes_update removes the foe later in the same pass.
    if (is_off_screen(foe->type, foe->x, foe->y)) foe->hp = 0;
}

// The no-collide flag wins over any bit of the collide mask.
bool foe_collides(const Foe *foe)
{
    return foe && !(foe->flags & kFoeNoCollide) && (foe->flags & kFoeCollideMask);
}

void foes_clear(FoeList *foes)
{
    if (foes) foes->count = 0;
}

int foe_spawn(FoeList *foes, const FoeTemplate *t)
{
    if (!foes || !t || foes->count >= kFoeCapacity) return -1;
    int slot = foes->count++;
    Foe *f = &foes->foe[slot];
    std::memset(f, 0, sizeof *f);
    f->x = t->x;
    f->y = t->y;
    f->vx = t->vx;
    f->vy = t->vy;
    f->ax = t->ax;
    f->ay = t->ay;
    f->angle = t->angle;
    f->dangle = t->dangle;
    f->radius = t->radius;
    f->flags = t->flags;
    f->type = t->type;
    f->counted = t->counted;
    // At least 1, because foes_update would drop a foe without hp on its first pass. The equal
    // last_hp keeps the spawn from scoring as a hit.
    f->hp = t->hp > 0 ? t->hp : 1;
    f->last_hp = f->hp;
    if (t->e || t->f || t->g || t->h) {
        f->e = t->e;
        f->f = t->f;
        f->g = t->g;
        f->h = t->h;
    } else {
        f->e = -8;
        f->f = 8;
        f->g = -8;
        f->h = 8;
    }
    foe_box(f);
    return slot;
}

int foes_update(FoeList *foes)
{
    if (!foes) return 0;
    int gone = 0;
    int i = 0;
    while (i < foes->count) {
        Foe *f = &foes->foe[i];
        switch (f->type) {
            case 3:
            case 4: {
                // Cosine is the sine a quarter turn (0x4000) ahead. The product of the two upper
                // bytes is already in 1/256 pixels: angle 0 and radius 0x0200 give 127 * 2 = 254,
                // just under a pixel, on top of the steady vx.
                int c = high_signed(static_cast<uint16_t>(
                    sine_lookup(static_cast<uint8_t>(static_cast<uint16_t>(f->angle + 0x4000) >> 8))));
                int s = high_signed(static_cast<uint16_t>(sine_lookup(static_cast<uint8_t>(f->angle >> 8))));
                int r = high_signed(static_cast<uint16_t>(f->radius));
                int16_t dx = s16(c * r + f->vx);
                int16_t dy = s16(f->vy + s * r);
                f->angle = static_cast<uint16_t>(f->angle + f->dangle);
                move_fixed(f, dx, dy);
                break;
            }
            case 1:
            case 2:
                move_fixed(f, f->vx, f->vy);
                f->vx = s16(f->vx + f->ax);
                f->vy = s16(f->vy + f->ay);
                break;
            default:
                // No fraction is kept here: a vx of 0x0180 moves 1 pixel each time, and -1 also
                // moves a whole pixel left.
                f->x = s16(f->x + (f->vx >> 8));
                f->y = s16(f->y + (f->vy >> 8));
                if (is_off_screen(f->type, f->x, f->y)) f->hp = 0;
                break;
        }
        foe_box(f);
        // The last foe fills the gap, so list order and the slot numbers foe_spawn returned do not
        // survive a removal.
        if (f->hp <= 0) {
            if (f->counted) gone++;
            *f = foes->foe[foes->count - 1];
            foes->count--;  // the moved foe is handled in this same slot
        } else {
            i++;
        }
    }
    return gone;
}

// Compares hp with its value at the previous call, so a foe hit by several shots in between gives
// 10 points once. Call it after the hit tests and before foes_update, which would remove a
// destroyed foe before it scored.
unsigned foes_collect_score(FoeList *foes, int *hits)
{
    if (hits) *hits = 0;
    if (!foes) return 0;
    unsigned points = 0;
    for (int i = 0; i < foes->count; i++) {
        Foe *f = &foes->foe[i];
        if (f->hp != f->last_hp) {
            f->last_hp = f->hp;
            if (hits) ++*hits;
            points += 10;
        }
    }
    return points;
}

void foes_draw(const FoeList *foes, VideoFrame *frame)
{
    if (!foes) return;
    for (int i = 0; i < foes->count; i++) {
        const Foe *f = &foes->foe[i];
        sys_draw_rect(frame, f->box_x, f->box_y, f->box_w > 0 ? f->box_w : 8, f->box_h > 0 ? f->box_h : 8,
                      foe_pixel(f->type));
    }
}

// ---- shots -----------------------------------------------------------------------------

void shots_clear(ShotList *shots)
{
    if (shots) shots->count = 0;
}

int shots_fire(ShotList *shots, const Shot *shot)
{
    if (!shots || !shot || shots->count >= kShotCapacity) return -1;
    shots->shot[shots->count] = *shot;
    return shots->count++;
}

namespace {

// The last shot moves into slot i, so a caller walking the list must look at i again before going
// on.
void shot_remove(ShotList *shots, int i)
{
    shots->shot[i] = shots->shot[shots->count - 1];
    shots->count--;
}

}  // namespace

void shots_update(ShotList *shots)
{
    if (!shots) return;
    int i = 0;
    while (i < shots->count) {
        Shot *s = &shots->shot[i];
        s->x = s16(s->x + s->vx);
        s->y = s16(s->y + s->vy);
        bool gone;
        if (s->life == 0) {
            gone = true;
        } else {
            // The shot moves before its life is counted, and reaching 0 removes it at once: a life
            // of 3 leaves it in the list after two updates and gone after the third.
            s->life = s16(s->life - 1);
            gone = s->life == 0 || s->x < -16 || s->x > 656 || s->y < -16 || s->y > 416;
        }
        if (gone)
            shot_remove(shots, i);
        else
            i++;
    }
}

// A shot is spent on the first foe it touches in list order. Foes stay listed even at hp 0 or
// below until foes_update, so they can still absorb shots here.
void shots_hit_foes(ShotList *shots, FoeList *foes)
{
    if (!shots || !foes) return;
    int i = 0;
    while (i < shots->count) {
        const Shot *s = &shots->shot[i];
        Foe *hit = nullptr;
        for (int k = 0; k < foes->count && !hit; k++)
            if (touches(&foes->foe[k], s->x, s16(s->x + s->w), s->y, s16(s->y + s->h))) hit = &foes->foe[k];
        if (hit) {
            // Damage is read before the removal, which puts another shot in the slot s points to.
            hit->hp = s16(hit->hp - s->damage);
            shot_remove(shots, i);
        } else {
            i++;
        }
    }
}

void shots_draw(const ShotList *shots, VideoFrame *frame)
{
    if (!shots) return;
    for (int i = 0; i < shots->count; i++) {
        const Shot *s = &shots->shot[i];
        // The fallback size is for drawing only; shots_hit_foes uses the stored size, so a shot of
        // size 0 collides as a single point.
        sys_draw_rect(frame, s->x, s->y, s->w > 0 ? s->w : 4, s->h > 0 ? s->h : 8, kShotPixel);
    }
}
