// Unattended runs: the trace lines of the director, milestones, the stop conditions and the
// exit status of a smoke run.
#include "app/diagnostics.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/director.h"
#include "vm/queries.h"

namespace {

// vars 0xC5: the game's stage-clear state; its stage code sets it above 1 once the stage is
// cleared (the demo's stage script sets 2).
constexpr int kVarStageCleared = 0xC5;

// A null stop option matches nothing; otherwise the whole word must match, case included.
bool stop_is(const Director *d, const char *value)
{
    return d->opts.stop && std::strcmp(d->opts.stop, value) == 0;
}

// The flag is what smoke_exit_status reads later, while the quit state makes director_should_quit
// end the run. Setting only the state would make a met condition exit with 3.
void stop_here(Director *d)
{
    d->smoke.stop_reached = true;
    d->state = kStateQuit;
}

// Each milestone is guarded by its own reported flag, so it logs once per run even though its
// condition can hold for many frames.
void milestones(Director *d, const Vm *vm)
{
    VmFacts f{};
    vm_facts(vm, &f);
    if (d->smoke.stage1_armed) {
        // Eight units to the right of the armed position count as movement: armed at x=100, it
        // reports from x=108. Arming sits in the else branch, so the frame that arms never
        // reports.
        if (!d->smoke.stage1_reported && f.ship_x >= static_cast<int16_t>(d->smoke.stage1_start_x + 8)) {
            d->smoke.stage1_reported = true;
            std::fprintf(stderr, "smoke: stage1 x=%d from %d frame=%u\n", f.ship_x, d->smoke.stage1_start_x,
                         d->frame);
            if (stop_is(d, "stage1")) stop_here(d);
        }
    } else if (f.stage_chunk > 1 && (f.ship_x != 0 || f.ship_y != 0)) {
        d->smoke.stage1_armed = true;
        d->smoke.stage1_start_x = f.ship_x;
    }

    uint8_t c5 = vm_var_byte(vm, kVarStageCleared);
    if (!d->smoke.clear_reported && c5 > 1 && f.stage_chunk > 2) {
        d->smoke.clear_reported = true;
        std::fprintf(stderr, "smoke: stage-clear c5=%u chunk=%u frame=%u\n", c5, f.stage_chunk, d->frame);
        if (stop_is(d, "clear")) stop_here(d);
    }

    if (!d->smoke.over_reported && d->frame > 30 && f.stage_chunk == 1 && f.last_switch_chunk == 1 &&
        f.last_switch_entry == 2) {
        d->smoke.over_reported = true;
        std::fprintf(stderr, "smoke: game-over frame=%u score=%u\n", d->frame, f.score);
        if (stop_is(d, "over")) stop_here(d);
    }
}

}  // namespace

void director_trace(const Director *d, const char *name)
{
    if (!d) return;
    const Vm *vm = d->vm;
    const char *state = director_state_name(d->state);
    if (vm && (d->state == kStatePlay || d->state == kStateRanking)) {
        VmFacts f{};
        vm_facts(vm, &f);
        std::fprintf(stderr,
                     "trace: %s state=%s stage=%u ship=%d,%d chunk=%u rec=%u hdr=%u c5=%u "
                     "frame=%u score=%u\n",
                     name, state, d->stage, f.ship_x, f.ship_y, f.stage_chunk, f.last_switch_chunk,
                     f.last_switch_entry, vm_var_byte(vm, kVarStageCleared), d->frame, f.score);
    } else {
        std::fprintf(stderr, "trace: %s state=%s frame=%u\n", name, state, d->frame);
    }
}

void diagnostics_announce(const Director *d)
{
    if (!d) return;
    if (d->opts.trace || d->opts.stop) std::fprintf(stderr, "smoke: title\n");
    if (d->opts.trace) director_trace(d, "boot");
}

void diagnostics_update_tail(Director *d)
{
    if (!d) return;
    // This runs after the frame's state change, so a frame that has just left play is not examined
    // for milestones.
    if (d->vm && d->state == kStatePlay) milestones(d, d->vm);

    if (stop_is(d, "title") && d->state == kStateTitle) stop_here(d);

    unsigned long limit = d->opts.frame_limit;
    // A limit of 0 means none. The quit test keeps a stop met in this same frame from also logging
    // the limit. Ending here leaves stop_reached false, so a run still waiting for its condition
    // exits with 3.
    if (limit != 0 && d->state != kStateQuit && d->frame >= limit) {
        std::fprintf(stderr, "smoke: frame limit %lu\n", limit);
        d->state = kStateQuit;
    }

    // Frames 1, 120, 240 and so on are traced, after the checks above, so the line shows a quit
    // decided in this frame.
    if (d->opts.trace && (d->frame == 1 || d->frame % 120 == 0)) director_trace(d, "frame");
}

bool smoke_stop_reached(const Director *d)
{
    return d && d->smoke.stop_reached;
}

int smoke_exit_status(const Director *d)
{
    const char *stop = d ? d->opts.stop : nullptr;
    // An empty stop string asks for nothing and gives 0, whereas a word that no check compares
    // against can never be met and gives 3.
    if (stop && stop[0] && !d->smoke.stop_reached) {
        std::fprintf(stderr, "smoke: stop condition not reached (%s)\n", stop);
        return 3;
    }
    return 0;
}
