// The scaffold shooter's objects: ship steps and bounds, foe motion and removal, contacts,
// shots, scoring and list limits.
#include <gtest/gtest.h>

#include "scaffold/scaffold.h"

namespace {

// Builds a foe whose box reaches 8 pixels each way from (x, y), so at x 200 its edges are 192 and
// 208. The collision tests below work out their distances from these edges, so changing the
// offsets here shifts the expected results there.
FoeTemplate still_foe(int16_t x, int16_t y, int16_t hp = 5)
{
    FoeTemplate t{};
    t.x = x;
    t.y = y;
    t.hp = hp;
    t.e = -8;
    t.f = 8;
    t.g = -8;
    t.h = 8;
    t.flags = 0x8040;
    t.type = 9;  // whole-pixel mover, no velocity: stays put
    return t;
}

// Checks the step for each key combination from the start position, then drives the ship into
// opposite corners to show that the position is clamped and the collision box follows it.
TEST(ScaffoldShip, MoveTableAndBounds)
{
    // The steps are not sums of the single-key steps: Up and Right together give 6 and -5, not 8
    // and -6. Opposite keys cancel, but Left, Right and Down still move only 5 down, while Up,
    // Left and Down give the full 8 left.
    struct Case {
        KeyBits keys;
        int dx, dy;
    } cases[] = {
        {0, 0, 0},
        {kKeyUp, 0, -6},
        {kKeyDown, 0, 6},
        {kKeyLeft, -8, 0},
        {kKeyRight, 8, 0},
        {kKeyUp | kKeyLeft, -6, -5},
        {kKeyUp | kKeyRight, 6, -5},
        {kKeyLeft | kKeyDown, -6, 5},
        {kKeyRight | kKeyDown, 6, 5},
        {kKeyUp | kKeyDown, 0, 0},
        {kKeyLeft | kKeyRight, 0, 0},
        {kKeyLeft | kKeyRight | kKeyDown, 0, 5},  // three keys: 5 down, not 6
        {kKeyUp | kKeyLeft | kKeyRight | kKeyDown, 0, 0},
        {kKeyUp | kKeyLeft | kKeyDown, -8, 0},
        {kKeyFire | kKeyRight, 8, 0},  // other keys do not steer
    };
    for (const Case &c : cases) {
        ScaffoldShip s;
        ship_reset(&s);
        ship_move(&s, c.keys);
        EXPECT_EQ(s.x, 320 + c.dx) << std::hex << c.keys;
        EXPECT_EQ(s.y, 344 + c.dy) << std::hex << c.keys;
        EXPECT_EQ(s.vx, c.dx);
        EXPECT_EQ(s.vy, c.dy);
        EXPECT_EQ(s.box_x, s.x - 6);
        EXPECT_EQ(s.box_y, s.y - 8);
    }
    // A new ship starts at (320, 344), which puts the corner of its box at 320 - 6 = 314 and 344 -
    // 8 = 336.
    ScaffoldShip s;
    ship_reset(&s);
    EXPECT_EQ(s.lives, 3);
    EXPECT_EQ(s.box_x, 314);
    EXPECT_EQ(s.box_y, 336);
    // One hundred diagonal steps are more than enough to reach the limits: the left edge is 224
    // pixels away at 6 per step, so the 38th step would overshoot 96 and has to be cut short. The
    // way back needs 75 steps across and 61 down.
    for (int i = 0; i < 100; i++) ship_move(&s, kKeyLeft | kKeyUp);
    EXPECT_EQ(s.x, 96);
    EXPECT_EQ(s.y, 56);
    EXPECT_EQ(s.box_x, 90);
    EXPECT_EQ(s.box_y, 48);
    for (int i = 0; i < 100; i++) ship_move(&s, kKeyRight | kKeyDown);
    EXPECT_EQ(s.x, 544);
    EXPECT_EQ(s.y, 360);
    EXPECT_EQ(s.box_w, 12);
    EXPECT_EQ(s.box_h, 18);
}

// The angle is a byte, 256 to a full turn. The second quarter reads the first backwards, so 63 and
// 64 give the same value and 127 gives 0 again; the second half repeats the first with its sign
// changed. No angle reaches the true peak of 32767, which would alter the foes' circular paths if
// it appeared.
TEST(ScaffoldSine, QuartersMirrorTheTable)
{
    EXPECT_EQ(sine_lookup(0), 0);
    EXPECT_EQ(sine_lookup(1), 804);
    EXPECT_EQ(sine_lookup(63), 32757);
    EXPECT_EQ(sine_lookup(64), 32757);
    EXPECT_EQ(sine_lookup(127), 0);
    EXPECT_EQ(sine_lookup(128), 0);
    EXPECT_EQ(sine_lookup(192), -32757);
    EXPECT_EQ(sine_lookup(255), 0);
    EXPECT_EQ(sine_lookup(129), -804);
    for (int a = 0; a < 256; a++) EXPECT_NE(sine_lookup(static_cast<uint8_t>(a)), 32767);
}

// A template left at zero still gives a usable foe: health is raised to 1, and the box becomes 16
// by 16 centred on the position.
TEST(ScaffoldFoes, SpawnDefaultsAndLimit)
{
    static FoeList foes;
    foes_clear(&foes);
    FoeTemplate t{};
    t.x = 100;
    t.y = 50;
    t.hp = 0;
    ASSERT_EQ(foe_spawn(&foes, &t), 0);
    const Foe &f = foes.foe[0];
    EXPECT_EQ(f.hp, 1);
    EXPECT_EQ(f.last_hp, 1);
    EXPECT_EQ(f.box_x, 92);
    EXPECT_EQ(f.box_y, 42);
    EXPECT_EQ(f.box_w, 16);
    EXPECT_EQ(f.box_h, 16);
    // The return value is the slot used. Slot 0 is already taken, so this fills 1 to 255 and the
    // next spawn has to be refused without changing the count.
    for (int i = 1; i < 256; i++) ASSERT_EQ(foe_spawn(&foes, &t), i);
    EXPECT_EQ(foe_spawn(&foes, &t), -1);
    EXPECT_EQ(foes.count, 256);
    EXPECT_EQ(foe_spawn(nullptr, &t), -1);
}

// Each type has its own window, and the cases sit on either side of its edges. Type 2 is inside
// from x 16 to 623 and from y -64 to 463, while type 0 still counts as inside at x 672 and y 432.
TEST(ScaffoldFoes, OffScreenWindowsByType)
{
    struct Case {
        uint8_t type;
        int16_t x, y;
        bool off;
    } cases[] = {
        {1, 0, -1, true},     {1, 0, 0, false},    {1, -16, 415, false}, {1, 656, 10, true},
        {2, 15, 0, true},     {2, 16, -64, false}, {2, 623, 463, false}, {2, 100, 464, true},
        {3, 16, -160, false}, {3, 16, -161, true}, {3, 100, 416, true},  {4, -16, 495, false},
        {4, -17, 0, true},    {4, 655, 496, true}, {0, -32, -80, false}, {0, 672, 432, false},
        {0, 673, 0, true},    {7, 0, -81, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(is_off_screen(c.type, c.x, c.y), c.off) << int(c.type) << " " << c.x << "," << c.y;
}

// Velocities are in 1/256 pixel, and the fraction is kept as a positive remainder even when moving
// up or left. Without the carry, a foe slower than one pixel per frame would never move to the
// right or down.
TEST(ScaffoldFoes, FixedPointMoveCarriesFractions)
{
    Foe f{};
    f.type = 2;
    f.x = 100;
    f.y = 100;
    f.hp = 1;
    move_fixed(&f, 0x0080, -0x0080);  // half a pixel right, half a pixel up
    EXPECT_EQ(f.x, 100);
    EXPECT_EQ(f.frac_x, 0x80);
    EXPECT_EQ(f.y, 99);  // -0x80 is -1 pixel plus 0x80 of fraction
    EXPECT_EQ(f.frac_y, 0x80);
    move_fixed(&f, 0x0080, -0x0080);
    EXPECT_EQ(f.x, 101);
    EXPECT_EQ(f.frac_x, 0);
    EXPECT_EQ(f.y, 99);
    EXPECT_EQ(f.hp, 1);
    // The fraction in y is 0 again after the two half steps, so adding 0x3F00, or 63 pixels, lands
    // exactly on 463. One more pixel leaves the window, and the move marks the foe for removal by
    // setting its health to 0.
    f.y = 400;
    move_fixed(&f, 0, 0x3F00);  // 463: the last row inside for type 2
    EXPECT_EQ(f.hp, 1);
    move_fixed(&f, 0, 0x0100);
    EXPECT_EQ(f.hp, 0);
}

// Type 1 is outside its window above row 0. A speed of 768 is 3 pixels, so even a step down from
// -32 only reaches -29 and the foe is removed. Leaving the screen earns no score.
TEST(ScaffoldFoes, TypeOneAboveTheTopDiesUncountedScoreless)
{
    static FoeList foes;
    foes_clear(&foes);
    FoeTemplate t = still_foe(320, -32);
    t.type = 1;
    t.vy = 768;
    t.counted = 1;
    foe_spawn(&foes, &t);
    FoeTemplate keep = still_foe(200, 200);
    foe_spawn(&foes, &keep);
    EXPECT_EQ(foes_update(&foes), 1);
    ASSERT_EQ(foes.count, 1);
    EXPECT_EQ(foes.foe[0].x, 200);  // the last foe moved into slot 0 and was handled there
    EXPECT_EQ(foes_collect_score(&foes), 0u);
}

// A straight mover uses its current speed before acceleration is added: 512 moves it 2 pixels to
// 102, then 768 moves it 3 more to 105.
TEST(ScaffoldFoes, StraightAndCircularMotion)
{
    static FoeList foes;
    foes_clear(&foes);
    FoeTemplate t = still_foe(300, 100);
    t.type = 2;
    t.vy = 512;
    t.ay = 256;
    foe_spawn(&foes, &t);
    foes_update(&foes);
    EXPECT_EQ(foes.foe[0].y, 102);
    EXPECT_EQ(foes.foe[0].vy, 768);
    foes_update(&foes);
    EXPECT_EQ(foes.foe[0].y, 105);
    EXPECT_EQ(foes.foe[0].box_y, 97);

    foes_clear(&foes);
    FoeTemplate c = still_foe(300, 100);
    c.type = 3;
    // The radius scales the step made each frame, not the distance from a fixed centre. The foe
    // therefore moves on from 300 to 307 instead of being placed on a circle around its spawn
    // point.
    c.radius = 0x1000;  // r = 16
    c.dangle = 0x4000;  // a quarter turn per frame
    foe_spawn(&foes, &c);
    // angle 0: c = high byte of sin(64) = 127, s = 0: dx = 127 * 16 = 2032 (7 px + 0xF0)
    foes_update(&foes);
    EXPECT_EQ(foes.foe[0].x, 307);
    EXPECT_EQ(foes.foe[0].y, 100);
    EXPECT_EQ(foes.foe[0].angle, 0x4000);
    // angle 0x40: c = high byte of sin(128) = 0, s = 127: dy = 2032
    foes_update(&foes);
    EXPECT_EQ(foes.foe[0].x, 307);
    EXPECT_EQ(foes.foe[0].y, 107);
}

// Bit 0 of the ship's hit field remembers a contact in progress. Fifty overlapping checks cost one
// life and 4 health in total; only a check that finds no overlap clears the bit and lets the next
// contact count.
TEST(ScaffoldContact, OneLifePerContact)
{
    static FoeList foes;
    foes_clear(&foes);
    ScaffoldShip ship;
    ship_reset(&ship);
    FoeTemplate t = still_foe(ship.x, ship.y, 100);
    foe_spawn(&foes, &t);
    for (int i = 0; i < 50; i++) ship_hit_foes(&ship, &foes);
    EXPECT_EQ(ship.lives, 2);
    EXPECT_EQ(foes.foe[0].hp, 96);
    EXPECT_EQ(ship.hit & 1, 1);
    // At x 288 the ship reaches right to 294, short of the foe's left edge at 312.
    for (int i = 0; i < 4; i++) ship_move(&ship, kKeyLeft);  // 32 pixels away
    ship_hit_foes(&ship, &foes);
    EXPECT_EQ(ship.hit & 1, 0);
    for (int i = 0; i < 4; i++) ship_move(&ship, kKeyRight);
    ship_hit_foes(&ship, &foes);
    EXPECT_EQ(ship.lives, 1);
    EXPECT_EQ(foes.foe[0].hp, 92);
}

TEST(ScaffoldContact, EdgesClassesAndTopRows)
{
    // The left edge is inclusive and the right edge exclusive: a foe at x 334 has its left edge on
    // 326 and touches, while one at 306 has its right edge on 314 and does not. Any of flags 0x20,
    // 0x40 and 0x80 allows contact, but 0x100 overrides them.
    struct Case {
        int16_t fx, fy;
        uint16_t flags;
        bool touch;
    } cases[] = {
        {320 + 6 + 8, 344, 0x0040, true},                                      // ship.x + 6 == L
        {320 + 6 + 9, 344, 0x0040, false}, {320 - 6 - 8, 344, 0x0040, false},  // ship.x - 6 == R: not < R
        {320 - 6 - 7, 344, 0x0040, true},  {320, 344, 0x0020, true},
        {320, 344, 0x0080, true},          {320, 344, 0x0010, false},  // decoration
        {320, 344, 0x0140, false},                                     // 0x0100 switches collisions off
        {320, 344, 0x8200, false},
    };
    for (const Case &c : cases) {
        static FoeList foes;
        foes_clear(&foes);
        ScaffoldShip ship;
        ship_reset(&ship);
        FoeTemplate t = still_foe(c.fx, c.fy);
        t.flags = c.flags;
        foe_spawn(&foes, &t);
        ship_hit_foes(&ship, &foes);
        EXPECT_EQ(ship.lives == 2, c.touch) << c.fx << " " << std::hex << c.flags;
    }
    // a foe whose bottom edge is above row 32 is out of reach of shots
    static FoeList foes;
    foes_clear(&foes);
    static ShotList shots;
    shots_clear(&shots);
    FoeTemplate high = still_foe(200, 23);  // bottom 31
    foe_spawn(&foes, &high);
    // This shot already overlaps the foe, so only the row limit can prevent the hit.
    Shot s{198, 20, 0, 0, 4, 8, 1, 90};
    shots_fire(&shots, &s);
    shots_hit_foes(&shots, &foes);
    EXPECT_EQ(foes.foe[0].hp, 5);
    EXPECT_EQ(shots.count, 1);
    // Only y is changed, with no foe update in between, so the shot check has to work from the
    // position itself.
    foes.foe[0].y = 24;  // bottom 32
    shots_hit_foes(&shots, &foes);
    EXPECT_EQ(foes.foe[0].hp, 4);
    EXPECT_EQ(shots.count, 0);
}

// Both shots overlap the same foe and both are used up, each taking 1 health. The foe survives
// with 3, so points come from hits and not only from kills; collecting them a second time gives
// nothing.
TEST(ScaffoldShots, TwoShotsOneFoeScoreOnce)
{
    static FoeList foes;
    static ShotList shots;
    foes_clear(&foes);
    shots_clear(&shots);
    FoeTemplate t = still_foe(200, 200, 5);
    foe_spawn(&foes, &t);
    FoeTemplate other = still_foe(400, 200, 5);
    foe_spawn(&foes, &other);
    Shot s{198, 196, 0, -8, 4, 8, 1, 90};
    shots_fire(&shots, &s);
    shots_fire(&shots, &s);
    shots_hit_foes(&shots, &foes);
    EXPECT_EQ(shots.count, 0);
    EXPECT_EQ(foes.foe[0].hp, 3);
    EXPECT_EQ(foes.foe[1].hp, 5);
    EXPECT_EQ(foes_collect_score(&foes), 10u);
    EXPECT_EQ(foes_collect_score(&foes), 0u);
}

// A shot is removed when its life runs out or it leaves the play area. Life 3 allows two updates,
// from y 300 to 284, and the third removes it; a shot fired with life 0 is accepted but goes on
// its first update.
TEST(ScaffoldShots, LifeBoundsAndLimit)
{
    static ShotList shots;
    shots_clear(&shots);
    Shot s{300, 300, 0, -8, 4, 8, 1, 3};
    shots_fire(&shots, &s);
    shots_update(&shots);
    shots_update(&shots);
    EXPECT_EQ(shots.count, 1);
    EXPECT_EQ(shots.shot[0].y, 284);
    shots_update(&shots);  // life runs out
    EXPECT_EQ(shots.count, 0);

    Shot dead{300, 300, 0, 0, 4, 8, 1, 0};
    shots_fire(&shots, &dead);
    shots_update(&shots);
    EXPECT_EQ(shots.count, 0);

    Shot edge{300, -8, 0, -8, 4, 8, 1, 90};  // y -16 is still inside, -24 is out
    shots_fire(&shots, &edge);
    shots_update(&shots);
    EXPECT_EQ(shots.count, 1);
    shots_update(&shots);
    EXPECT_EQ(shots.count, 0);

    // The earlier checks left the list empty, so the returned slots must run from 0 to 127 before
    // the list refuses another shot.
    for (int i = 0; i < 128; i++) ASSERT_EQ(shots_fire(&shots, &s), i);
    EXPECT_EQ(shots_fire(&shots, &s), -1);
}

}  // namespace
