// One director frame in scaffold mode (update and render) with the foe and shot lists full.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/director.h"
#include "common/frame.h"

namespace {

Director g_director;

void fill_lists()
{
    FoeList *foes = director_foes();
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
    ShotList *shots = director_shots();
    while (shots->count < kShotCapacity) {
        int i = shots->count;
        Shot s{static_cast<int16_t>(20 + (i % 64) * 9), static_cast<int16_t>(300 + (i / 64) * 40),
               0, -1, 4, 8, 0, 90};
        shots_fire(shots, &s);
    }
}

void BM_DirectorScaffoldFrame(benchmark::State &state)
{
    if (!sys_frame_pixels())
        sys_frame_alloc();
    director_init(&g_director, "/nonexistent/vexlan-data");
    g_director.input.keys = kKeyFire;
    director_update(&g_director);   // the game starts
    int frame = 0;
    for (auto _ : state) {
        fill_lists();
        g_director.ship.lives = 3;
        g_director.input.keys = (++frame & 1) ? kKeyFire : 0;
        director_update(&g_director);
        director_render(&g_director);
        benchmark::DoNotOptimize(sys_frame_pixels()[0]);
    }
    state.counters["foes"] = director_foes()->count;
    state.counters["shots"] = director_shots()->count;
}
BENCHMARK(BM_DirectorScaffoldFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
