// The scaffold shooter's state: its foes, shots and level, and the ship the director keeps.
#include "scaffold/scaffold_state.h"

namespace {

template <typename S, typename F>
void foe_io(S *s, F &f)
{
    state_io(s, f.x);
    state_io(s, f.y);
    state_io(s, f.vx);
    state_io(s, f.vy);
    state_io(s, f.box_x);
    state_io(s, f.box_y);
    state_io(s, f.box_w);
    state_io(s, f.box_h);
    state_io(s, f.hp);
    state_io(s, f.flags);
    state_io(s, f.angle);
    state_io(s, f.dangle);
    state_io(s, f.radius);
    state_io(s, f.ax);
    state_io(s, f.ay);
    state_io(s, f.e);
    state_io(s, f.f);
    state_io(s, f.g);
    state_io(s, f.h);
    state_io(s, f.last_hp);
    state_io(s, f.frac_x);
    state_io(s, f.frac_y);
    state_io(s, f.type);
    state_io(s, f.counted);
}

template <typename S, typename T>
void shot_io(S *s, T &t)
{
    state_io(s, t.x);
    state_io(s, t.y);
    state_io(s, t.vx);
    state_io(s, t.vy);
    state_io(s, t.w);
    state_io(s, t.h);
    state_io(s, t.damage);
    state_io(s, t.life);
}

template <typename S, typename L>
void level_io(S *s, L &l)
{
    state_io(s, l.level_scroll_pos);
    state_io(s, l.cell);
    state_io(s, l.speed);
    state_io(s, l.target_speed);
    state_io(s, l.speed_frac);
    state_io(s, l.wave_pending);
    state_io(s, l.script_pos);
    state_io(s, l.script_wait);
    state_io(s, l.stage);
    state_io(s, l.event_state);
    state_io(s, l.start_delay);
    state_io(s, l.script_waiting);
    state_io(s, l.wave_wait);
    state_io(s, l.script_done);
    state_io(s, l.final_event);
    state_io(s, l.cleared);
    state_io(s, l.rng_sum);
    state_io(s, l.tick);
    state_io(s, l.rng_carry);
    state_io(s, l.scroll_started);
    // Stage 0 is the level before its first start, which runs nothing; stages 1 to 5 read
    // their tables, where a script position at the end is where the script ends.
    state_check(s, l.stage <= kStageCount &&
                       (!stage_table(l.stage) || l.script_pos <= stage_table(l.stage)->script_length));
}

template <typename S, typename G, typename P>
void game_io(S *s, G &g, P &ship)
{
    state_io(s, ship.x);
    state_io(s, ship.y);
    state_io(s, ship.vx);
    state_io(s, ship.vy);
    state_io(s, ship.box_x);
    state_io(s, ship.box_y);
    state_io(s, ship.box_w);
    state_io(s, ship.box_h);
    state_io(s, ship.lives);
    state_io(s, ship.hit);
    state_io(s, g.foes.count);
    state_check(s, g.foes.count <= kFoeCapacity);
    for (int i = 0; i < g.foes.count && i < kFoeCapacity; i++) foe_io(s, g.foes.foe[i]);
    state_io(s, g.shots.count);
    state_check(s, g.shots.count <= kShotCapacity);
    for (int i = 0; i < g.shots.count && i < kShotCapacity; i++) shot_io(s, g.shots.shot[i]);
    level_io(s, g.level);
}

}  // namespace

void scaffold_state_save(const ScaffoldGame *game, const ScaffoldShip *ship, StateOut *out)
{
    game_io(out, *game, *ship);
}

int scaffold_state_load(ScaffoldGame *game, ScaffoldShip *ship, StateIn *in)
{
    // Read into copies: nothing changes unless all of it holds. Slots past the counts are
    // cleared, as nothing reads them.
    ScaffoldGame g{};
    ScaffoldShip p{};
    game_io(in, g, p);
    if (in->failed) return -1;
    *game = g;
    *ship = p;
    return 0;
}
