#include "app/diagnostics.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/director.h"
#include "app/env.h"
#include "vm/queries.h"

namespace {

struct SmokeState {
    bool stop_reached;
    bool stage1_armed;
    int16_t stage1_start_x;
    bool stage1_reported;
    bool clear_reported;
    bool over_reported;
};

SmokeState g_smoke;

bool stop_is(const char *value)
{
    const char *v = std::getenv("VEXLAN_STOP");
    return v && std::strcmp(v, value) == 0;
}

void stop_here(Director *d)
{
    g_smoke.stop_reached = true;
    d->state = kStateQuit;
}

// Leading decimal digits; none gives 0. A number beyond the counter's range is capped rather
// than wrapped (2^64 + 1 must not become a limit of 1).
unsigned long leading_number(const char *text)
{
    constexpr unsigned long kMax = ~0UL;
    unsigned long n = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        unsigned long digit = static_cast<unsigned long>(*text - '0');
        if (n > (kMax - digit) / 10)
            return kMax;
        n = n * 10 + digit;
    }
    return n;
}

void milestones(Director *d, const Vm *vm)
{
    VmFacts f{};
    vm_facts(vm, &f);
    if (g_smoke.stage1_armed) {
        if (!g_smoke.stage1_reported &&
            f.ship_x >= static_cast<int16_t>(g_smoke.stage1_start_x + 8)) {
            g_smoke.stage1_reported = true;
            std::fprintf(stderr, "smoke: stage1 x=%d from %d frame=%u\n", f.ship_x,
                         g_smoke.stage1_start_x, d->frame);
            if (stop_is("stage1"))
                stop_here(d);
        }
    } else if (f.stage_chunk > 1 && (f.ship_x != 0 || f.ship_y != 0)) {
        g_smoke.stage1_armed = true;
        g_smoke.stage1_start_x = f.ship_x;
    }

    uint8_t c5 = vm_var_byte(vm, 0xC5);
    if (!g_smoke.clear_reported && c5 > 1 && f.stage_chunk > 2) {
        g_smoke.clear_reported = true;
        std::fprintf(stderr, "smoke: stage-clear c5=%u chunk=%u frame=%u\n", c5, f.stage_chunk,
                     d->frame);
        if (stop_is("clear"))
            stop_here(d);
    }

    if (!g_smoke.over_reported && d->frame > 30 && f.stage_chunk == 1 &&
        f.last_switch_chunk == 1 && f.last_switch_entry == 2) {
        g_smoke.over_reported = true;
        std::fprintf(stderr, "smoke: game-over frame=%u score=%u\n", d->frame, f.score);
        if (stop_is("over"))
            stop_here(d);
    }
}

}  // namespace

void director_trace(const Director *d, const char *name)
{
    if (!d)
        return;
    const Vm *vm = director_vm();
    const char *state = director_state_name(d->state);
    if (vm && (d->state == kStatePlay || d->state == kStateRanking)) {
        VmFacts f{};
        vm_facts(vm, &f);
        std::fprintf(stderr,
                     "trace: %s state=%s stage=%u ship=%d,%d chunk=%u rec=%u hdr=%u c5=%u "
                     "frame=%u score=%u\n",
                     name, state, d->stage, f.ship_x, f.ship_y, f.stage_chunk, f.last_switch_chunk,
                     f.last_switch_entry, vm_var_byte(vm, 0xC5), d->frame, f.score);
    } else {
        std::fprintf(stderr, "trace: %s state=%s frame=%u\n", name, state, d->frame);
    }
}

void diagnostics_announce(const Director *d)
{
    if (env_flag_on("VEXLAN_TRACE") || env_is_set("VEXLAN_STOP"))
        std::fprintf(stderr, "smoke: title\n");
    if (env_flag_on("VEXLAN_TRACE"))
        director_trace(d, "boot");
}

void diagnostics_update_tail(Director *d)
{
    if (!d)
        return;
    const char *frames = env_non_empty("VEXLAN_FRAMES");

    const Vm *vm = director_vm();
    if (vm && d->state == kStatePlay)
        milestones(d, vm);

    if (stop_is("title") && d->state == kStateTitle)
        stop_here(d);

    if (frames && d->state != kStateQuit) {
        unsigned long limit = leading_number(frames);
        if (limit != 0 && d->frame >= limit) {
            std::fprintf(stderr, "smoke: frame limit %lu\n", limit);
            d->state = kStateQuit;
        }
    }

    if (env_flag_on("VEXLAN_TRACE") && (d->frame == 1 || d->frame % 120 == 0))
        director_trace(d, "frame");
}

bool smoke_stop_reached() { return g_smoke.stop_reached; }

int smoke_exit_status()
{
    const char *stop = env_non_empty("VEXLAN_STOP");
    if (stop && !g_smoke.stop_reached) {
        std::fprintf(stderr, "smoke: stop condition not reached (%s)\n", stop);
        return 3;
    }
    return 0;
}

void diagnostics_reset() { g_smoke = SmokeState{}; }
