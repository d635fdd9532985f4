#include "scaffold/stages.h"

namespace {

LevelState g_level;

constexpr int kRows = 480;
constexpr int kRowPixels = 16;
constexpr int kLevelPixels = kRows * kRowPixels;   // 7680

const StageTable *current_table()
{
    return stage_table(g_level.stage);
}

uint16_t random16()
{
    unsigned hi = level_random();
    return static_cast<uint16_t>(hi * 256 + level_random());
}

void spawn_plain(FoeList *foes, int16_t x, int16_t hp, int16_t vx, int16_t vy, int16_t ay,
                 int16_t box, uint16_t flags)
{
    FoeTemplate t{};
    t.x = x;
    t.hp = hp;
    t.vx = vx;
    t.vy = vy;
    t.ay = ay;
    t.e = static_cast<int16_t>(-box);
    t.f = box;
    t.g = static_cast<int16_t>(-box);
    t.h = box;
    t.flags = flags;
    t.type = 1;
    foe_spawn(foes, &t);
}

bool condition_holds(const ScrollEvent &ev, uint16_t cell)
{
    switch (ev.condition) {
    case 0: return true;
    case 1: return cell == ev.cell;
    case 2: return cell <= ev.cell;
    case 3: return cell >= ev.cell;
    default: return false;
    }
}

void run_scroll_event(const StageTable *t)
{
    for (int i = 0; i < t->event_count; i++) {
        const ScrollEvent &ev = t->events[i];
        if (ev.state != g_level.event_state)
            continue;
        if (ev.speed_on_match != kNoSpeed)
            g_level.target_speed = ev.speed_on_match;
        if (ev.state_on_match != kNoState)
            g_level.event_state = ev.state_on_match;
        if (condition_holds(ev, g_level.cell)) {
            if (ev.speed_on_fire != kNoSpeed)
                g_level.target_speed = ev.speed_on_fire;
            if (ev.jump != 0) {
                g_level.level_scroll_pos =
                    static_cast<uint16_t>(ev.jump + g_level.level_scroll_pos % kRowPixels);
                g_level.cell = static_cast<uint16_t>(g_level.level_scroll_pos / kRowPixels);
            }
            if (ev.state_on_fire != kNoState)
                g_level.event_state = ev.state_on_fire;
            if (i == t->event_count - 1 && ev.condition != 0)
                g_level.final_event = true;
        }
        return;   // only the first event of the state is active
    }
}

void approach_speed()
{
    if (g_level.speed == g_level.target_speed)
        return;
    if (static_cast<int16_t>(g_level.speed - g_level.target_speed) > 0) {
        bool borrow = g_level.speed_frac < 4096;
        g_level.speed_frac = static_cast<uint16_t>(g_level.speed_frac - 4096);
        if (borrow)
            g_level.speed--;
    } else {
        unsigned sum = g_level.speed_frac + 4096u;
        g_level.speed_frac = static_cast<uint16_t>(sum);
        if (sum > 0xFFFF)
            g_level.speed++;
    }
}

void run_script(FoeList *foes, const StageTable *t)
{
    if (g_level.start_delay != 0) {
        g_level.start_delay--;
        return;
    }
    if (g_level.wave_wait) {
        if (g_level.wave_pending != 0)
            return;
        g_level.wave_wait = false;
    }
    for (;;) {
        if (g_level.script_pos >= t->script_length) {
            g_level.script_done = true;
            return;
        }
        const ScriptStep &step = t->script[g_level.script_pos];
        if (!g_level.script_waiting) {
            g_level.script_wait = step.delay;
            g_level.script_waiting = true;
        }
        if (g_level.script_wait != 0) {
            g_level.script_wait--;
            return;
        }
        g_level.script_waiting = false;
        g_level.script_pos++;
        if (step.op == kStepWaitWave) {
            g_level.wave_wait = true;
            return;
        }
        if (step.op == kStepSetState)
            g_level.event_state = static_cast<uint8_t>(step.arg);
        else
            spawn_from_table(foes, step.arg);
    }
}

}  // namespace

const StageTable *stage_table(int stage)
{
    switch (stage) {
    case 1: return &kStage1;
    case 2: return &kStage2;
    case 3: return &kStage3;
    case 4: return &kStage4;
    case 5: return &kStage5;
    default: return nullptr;
    }
}

void level_start(int stage)
{
    if (stage < 1 || stage > kStageCount)
        stage = 1;
    g_level = LevelState{};
    g_level.level_scroll_pos = kLevelPixels;
    g_level.cell = kRows;
    g_level.speed = 15;
    g_level.target_speed = 4;
    g_level.stage = static_cast<uint16_t>(stage);
    g_level.start_delay = 17;
    g_level.rng_sum = 0x1234;
}

uint8_t level_random()
{
    unsigned lo = g_level.rng_sum & 0xFF, hi = g_level.rng_sum >> 8;
    unsigned d = 2 * hi + (lo & 1);
    unsigned e = (g_level.rng_carry ? 32768u : 0u) + (lo >> 1);
    unsigned r = d + ((e - 2 * d) & 0xFFFF);
    g_level.rng_sum = static_cast<uint16_t>(g_level.rng_sum + r);
    unsigned t = (r & 0xFF) + ((r >> 8) & 0xFF);
    g_level.rng_carry = t > 255;
    return static_cast<uint8_t>(t);
}

void spawn_from_table(FoeList *foes, int n)
{
    const StageTable *t = current_table();
    if (!t || n < 0 || n >= t->spawn_count)
        return;
    const SpawnEntry &s = t->spawns[n];
    FoeTemplate f{};
    if (s.x_range == 0) {
        f.x = s.x;
    } else {
        uint16_t v = random16();
        f.x = static_cast<int16_t>(s.x_base + v % static_cast<uint16_t>(s.x_range));
    }
    f.y = s.y;
    f.hp = s.hp;
    f.vx = s.vx;
    f.vy = s.vy;
    f.ax = s.ax;
    f.ay = s.ay;
    f.angle = s.angle;
    f.dangle = s.dangle;
    f.radius = s.radius;
    f.e = s.e;
    f.f = s.f;
    f.g = s.g;
    f.h = s.h;
    f.flags = s.flags;
    f.type = s.type;
    f.counted = s.counted;
    if (foe_spawn(foes, &f) >= 0 && s.counted)
        g_level.wave_pending++;
}

void level_update(FoeList *foes)
{
    const StageTable *t = current_table();
    if (!t)
        return;
    if (!g_level.scroll_started) {
        int cell = g_level.cell;
        for (int i = 0; i < 25; i++)
            cell = cell - 1 < 0 ? kRows - 1 : (cell - 1) % kRows;
        g_level.cell = static_cast<uint16_t>(cell);
        g_level.level_scroll_pos = static_cast<uint16_t>(cell * kRowPixels);
        g_level.scroll_started = true;
        if (g_level.start_delay != 0)
            g_level.start_delay--;
        return;
    }

    int16_t pos = static_cast<int16_t>(g_level.level_scroll_pos - g_level.speed);
    if (pos < 0)
        pos = static_cast<int16_t>(pos + kLevelPixels);
    else if (pos > kLevelPixels - 1)
        pos = static_cast<int16_t>(pos - kLevelPixels);
    g_level.level_scroll_pos = static_cast<uint16_t>(pos);
    uint16_t old_cell = g_level.cell;
    g_level.cell = static_cast<uint16_t>(g_level.level_scroll_pos / kRowPixels);

    if (g_level.cell != old_cell) {
        run_scroll_event(t);
        for (int i = 0; i < t->trigger_count; i++)
            if (t->triggers[i].cell == g_level.cell)
                spawn_from_table(foes, t->triggers[i].spawn);
        if (t->extras && (g_level.cell < 112 || g_level.cell > 304)) {
            unsigned r1 = level_random(), r2 = level_random();
            unsigned r3 = level_random(), r4 = level_random();
            auto x = static_cast<int16_t>((r3 * 256 + r4) % 480 + 80);
            auto vy = static_cast<int16_t>((r1 * 256 + r2) % 3 * 128 + 128);
            spawn_plain(foes, x, 1, 0, vy, 0, 4, 0x8010);
        }
    }

    approach_speed();

    if (g_level.tick++ % 512 == 0) {
        unsigned r1 = level_random(), r2 = level_random();
        auto x = static_cast<int16_t>((r1 * 256 + r2) % 352 + 144);
        level_random();
        level_random();
        spawn_plain(foes, x, 20, -128, 768, -2, 16, 0x8020);
    }

    if (!g_level.script_done)
        run_script(foes, t);

    if (g_level.script_done && g_level.wave_pending == 0 && g_level.final_event)
        g_level.cleared = true;
}

void level_note_gone(int n)
{
    if (n <= 0)
        return;
    g_level.wave_pending = n >= g_level.wave_pending ? 0 : static_cast<uint16_t>(g_level.wave_pending - n);
}

uint16_t level_cell() { return g_level.cell; }
uint16_t level_speed() { return g_level.speed; }
bool level_cleared() { return g_level.cleared; }
const LevelState *level_state() { return &g_level; }
