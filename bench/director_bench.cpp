// One director frame in scaffold mode (update and render) with the foe and shot lists full.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/director.h"
#include "common/frame.h"

namespace {

// Tops both lists up from their current counts instead of rebuilding them, so a call after a frame
// adds only what is needed to reach capacity.
void fill_lists(Director *d)
{
    FoeList *foes = director_foes(d);
    // The index also picks the grid place, 32 to a row: i = 33 gives x = 58, y = 64.
    for (int i = foes->count; i < kFoeCapacity; i++) {
        FoeTemplate t{};
        t.x = static_cast<int16_t>(40 + (i % 32) * 18);
        t.y = static_cast<int16_t>(40 + (i / 32) * 24);
        t.hp = 30000;
        t.vx = (i & 1) ? 64 : -64;
        t.flags = 0x8040;
        t.type = static_cast<uint8_t>(i % 5);
        t.radius = 0x0400;
        t.dangle = 256;
        foe_spawn(foes, &t);
    }
    ShotList *shots = director_shots(d);
    // The count is read afresh each round, so the loop relies on shots_fire raising it.
    while (shots->count < kShotCapacity) {
        int i = shots->count;
        Shot s{static_cast<int16_t>(20 + (i % 64) * 9),
               static_cast<int16_t>(300 + (i / 64) * 40),
               0,
               -1,
               4,
               8,
               0,
               90};
        shots_fire(shots, &s);
    }
}

void BM_DirectorScaffoldFrame(benchmark::State &state)
{
    static Director director;  // the director allocates its frame in director_init
    director_init(&director, nullptr, nullptr, "/nonexistent/vexlan-data");
    director.input.keys = kKeyFire;
    director_update(&director);  // the game starts
    int frame = 0;
    for (auto _ : state) {
        // The refill runs inside the timed loop, so its cost is part of the reported frame time.
        fill_lists(&director);
        // Reset every iteration so that lost lives cannot add up over a long run.
        director.ship.lives = 3;
        director.input.keys = (++frame & 1) ? kKeyFire : 0;
        director_update(&director);
        director_render(&director);
        benchmark::DoNotOptimize(director.video.pixels[0]);
    }
    // Read after the last update, so these show what that frame left, not the refilled totals.
    state.counters["foes"] = director_foes(&director)->count;
    state.counters["shots"] = director_shots(&director)->count;
}
BENCHMARK(BM_DirectorScaffoldFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
