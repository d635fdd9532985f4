// The scaffold shooter's level runner: the stage tables, the timed script, row triggers,
// scroll events and the rule that ends a stage. The stages' own tables are in stage1-5.cpp.
#include "scaffold/stages.h"

namespace {

constexpr int kRows = 480;
constexpr int kRowPixels = 16;
// Stays within int16_t, which the signed wrap in level_update relies on.
constexpr int kLevelPixels = kRows * kRowPixels;  // 7680

const StageTable *current_table(const LevelState *level)
{
    return stage_table(level->stage);
}

// Draws the high byte first, in a statement of its own, so the order of the two draws is fixed.
uint16_t random16(LevelState *level)
{
    unsigned hi = level_random(level);
    return static_cast<uint16_t>(hi * 256 + level_random(level));
}

// Goes straight to foe_spawn and leaves wave_pending alone, so these foes never hold up a wave
// wait or the end of the stage.
void spawn_plain(FoeList *foes, int16_t x, int16_t hp, int16_t vx, int16_t vy, int16_t ay, int16_t box,
                 uint16_t flags)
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
        case kWhenAlways: return true;
        case kWhenCellIs: return cell == ev.cell;
        case kWhenCellAtMost: return cell <= ev.cell;
        case kWhenCellAtLeast: return cell >= ev.cell;
        default: return false;
    }
}

void run_scroll_event(LevelState *level, const StageTable *t)
{
    for (int i = 0; i < t->event_count; i++) {
        const ScrollEvent &ev = t->events[i];
        if (ev.state != level->event_state) continue;
        if (ev.speed_on_match != kNoSpeed) level->target_speed = ev.speed_on_match;
        // The condition below is still tested on this same event; a state set here selects another
        // event only at the next new row.
        if (ev.state_on_match != kNoState) level->event_state = ev.state_on_match;
        if (condition_holds(ev, level->cell)) {
            if (ev.speed_on_fire != kNoSpeed) level->target_speed = ev.speed_on_fire;
            if (ev.jump != 0) {
                // Keeps the pixel offset within the row so the scroll does not jerk: with jump
                // 1600 and position 325, 325 % 16 = 5 gives 1605, row 100.
                level->level_scroll_pos =
                    static_cast<uint16_t>(ev.jump + level->level_scroll_pos % kRowPixels);
                level->cell = static_cast<uint16_t>(level->level_scroll_pos / kRowPixels);
            }
            if (ev.state_on_fire != kNoState) level->event_state = ev.state_on_fire;
            // Only the table's last event can set this, and only with a condition other than
            // kWhenAlways, so the order of a stage's events matters.
            if (i == t->event_count - 1 && ev.condition != 0) level->final_event = true;
        }
        return;  // only the first event of the state is active
    }
}

// Moves speed by 1/16 per call, with speed_frac as the 16-bit fraction below it. From 15.0 towards
// 4, the first call borrows and gives speed 14 with fraction 61440; each further whole step takes
// 16 calls, so 4 is reached on call 161. The fraction left over is kept.
void approach_speed(LevelState *level)
{
    if (level->speed == level->target_speed) return;
    if (static_cast<int16_t>(level->speed - level->target_speed) > 0) {
        bool borrow = level->speed_frac < 4096;
        level->speed_frac = static_cast<uint16_t>(level->speed_frac - 4096);
        if (borrow) level->speed--;
    } else {
        unsigned sum = level->speed_frac + 4096u;
        level->speed_frac = static_cast<uint16_t>(sum);
        if (sum > 0xFFFF) level->speed++;
    }
}

void run_script(LevelState *level, FoeList *foes, const StageTable *t)
{
    if (level->start_delay != 0) {
        level->start_delay--;
        return;
    }
    if (level->wave_wait) {
        if (level->wave_pending != 0) return;
        level->wave_wait = false;
    }
    // Loops so that steps with delay 0 run in the same frame. A delay of 3 uses up this call and
    // the next two, and the step runs on the one after.
    for (;;) {
        if (level->script_pos >= t->script_length) {
            level->script_done = true;
            return;
        }
        const ScriptStep &step = t->script[level->script_pos];
        if (!level->script_waiting) {
            level->script_wait = step.delay;
            level->script_waiting = true;
        }
        if (level->script_wait != 0) {
            level->script_wait--;
            return;
        }
        level->script_waiting = false;
        level->script_pos++;
        // The script stops here even if the wave is already empty; as a last step this also holds
        // back script_done until the wave is gone.
        if (step.op == kStepWaitWave) {
            level->wave_wait = true;
            return;
        }
        if (step.op == kStepSetState)
            level->event_state = static_cast<uint8_t>(step.arg);
        else
            spawn_from_table(level, foes, step.arg);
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

void level_start(LevelState *level, int stage)
{
    if (!level) return;
    if (stage < 1 || stage > kStageCount) stage = 1;
    *level = LevelState{};
    level->level_scroll_pos = kLevelPixels;
    level->cell = kRows;
    level->speed = 15;
    level->target_speed = 4;
    level->stage = static_cast<uint16_t>(stage);
    level->start_delay = 17;
    // A fixed seed, so every start begins the same random sequence.
    level->rng_sum = 0x1234;
}

// Each call changes both rng_sum and rng_carry. From 0x1234 with carry clear: d = 36, e = 26, r =
// 65526 (0xFFF6), the sum becomes 0x122A, and 0xF6 + 0xFF = 501 returns 245 with carry set.
uint8_t level_random(LevelState *level)
{
    unsigned lo = level->rng_sum & 0xFF, hi = level->rng_sum >> 8;
    unsigned d = 2 * hi + (lo & 1);
    unsigned e = (level->rng_carry ? 32768u : 0u) + (lo >> 1);
    unsigned r = d + ((e - 2 * d) & 0xFFFF);
    level->rng_sum = static_cast<uint16_t>(level->rng_sum + r);
    unsigned t = (r & 0xFF) + ((r >> 8) & 0xFF);
    level->rng_carry = t > 255;
    return static_cast<uint8_t>(t);
}

void spawn_from_table(LevelState *level, FoeList *foes, int n)
{
    const StageTable *t = current_table(level);
    if (!t || n < 0 || n >= t->spawn_count) return;
    FoeTemplate f = t->spawns[n];
    // x falls in x_base to x_base + x_range - 1. Entries with no range draw nothing, so changing a
    // range to or from 0 shifts later random values.
    if (f.x_range != 0) {
        uint16_t v = random16(level);
        f.x = static_cast<int16_t>(f.x_base + v % static_cast<uint16_t>(f.x_range));
    }
    // A failed spawn must not be counted, or the wave would wait for a foe that does not exist.
    if (foe_spawn(foes, &f) >= 0 && f.counted) level->wave_pending++;
}

void level_update(LevelState *level, FoeList *foes)
{
    if (!level) return;
    const StageTable *t = current_table(level);
    if (!t) return;
    // The first call only moves the view up 25 rows, from 480 to 455 (position 7280), running no
    // events or triggers for the rows passed. It also takes one frame off start_delay.
    if (!level->scroll_started) {
        int cell = level->cell;
        for (int i = 0; i < 25; i++) cell = cell - 1 < 0 ? kRows - 1 : (cell - 1) % kRows;
        level->cell = static_cast<uint16_t>(cell);
        level->level_scroll_pos = static_cast<uint16_t>(cell * kRowPixels);
        level->scroll_started = true;
        if (level->start_delay != 0) level->start_delay--;
        return;
    }

    // Signed, so that passing the top shows as a negative value: position 3 at speed 15 gives -12,
    // which wraps to 7668 in row 479.
    int16_t pos = static_cast<int16_t>(level->level_scroll_pos - level->speed);
    if (pos < 0)
        pos = static_cast<int16_t>(pos + kLevelPixels);
    else if (pos > kLevelPixels - 1)
        pos = static_cast<int16_t>(pos - kLevelPixels);
    level->level_scroll_pos = static_cast<uint16_t>(pos);
    uint16_t old_cell = level->cell;
    level->cell = static_cast<uint16_t>(level->level_scroll_pos / kRowPixels);

    // Triggers and kWhenCellIs need an exact row, and only speeds up to 16 pixels a frame are sure
    // to visit each one.
    if (level->cell != old_cell) {
        // Runs before the triggers because a jump changes cell: the triggers of the row landed on
        // fire, not those of the row left.
        run_scroll_event(level, t);
        for (int i = 0; i < t->trigger_count; i++)
            if (t->triggers[i].cell == level->cell) spawn_from_table(level, foes, t->triggers[i].spawn);
        if (t->extras && (level->cell < 112 || level->cell > 304)) {
            unsigned r1 = level_random(level), r2 = level_random(level);
            unsigned r3 = level_random(level), r4 = level_random(level);
            auto x = static_cast<int16_t>((r3 * 256 + r4) % 480 + 80);
            auto vy = static_cast<int16_t>((r1 * 256 + r2) % 3 * 128 + 128);
            spawn_plain(foes, x, 1, 0, vy, 0, 4, 0x8010);
        }
    }

    // Comes after the move, so a new target speed first affects the next frame's scroll.
    approach_speed(level);

    // Due on the first frame after the initial jump, then every 512 frames; tick wraps at 65,536,
    // a multiple of 512, so the spacing holds.
    if (level->tick++ % 512 == 0) {
        unsigned r1 = level_random(level), r2 = level_random(level);
        auto x = static_cast<int16_t>((r1 * 256 + r2) % 352 + 144);
        // The two discarded draws still advance the generator; without them all later random
        // values would change.
        level_random(level);
        level_random(level);
        spawn_plain(foes, x, 20, -128, 768, -2, 16, 0x8020);
    }

    // Follows the triggers, so counted foes they spawned this frame already hold a wave wait.
    if (!level->script_done) run_script(level, foes, t);

    if (level->script_done && level->wave_pending == 0 && level->final_event) level->cleared = true;
}

void level_note_gone(LevelState *level, int n)
{
    if (!level || n <= 0) return;
    level->wave_pending = n >= level->wave_pending ? 0 : static_cast<uint16_t>(level->wave_pending - n);
}

uint16_t level_cell(const LevelState *level)
{
    return level ? level->cell : 0;
}
uint16_t level_speed(const LevelState *level)
{
    return level ? level->speed : 0;
}
bool level_cleared(const LevelState *level)
{
    return level && level->cleared;
}
