// Saving and loading the whole program's state on the demo mid-play, and the size of what is
// saved, raw and deflated.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "app/director.h"
#include "app/snapshot.h"

namespace {

// The demo 300 frames into stage 1 with fire held: music and effects going, the stage's chunks
// loaded. Null when the demo could not start.
Director *demo_mid_play()
{
    static Director d{};
    static bool started = false;
    if (!started) {
        started = true;
        std::FILE *saved = stderr;
        stderr = std::fopen("/dev/null", "w");
        director_init(&d, nullptr, nullptr, VEXLAN_DEMO_DIR);
        for (int i = 0; i < 300; i++) {
            d.input.keys = i == 1 ? kKeyStart : (i % 4 ? kKeyFire | kKeyUp : kKeyLeft);
            director_update(&d);
        }
        std::fclose(stderr);
        stderr = saved;
    }
    return d.vm ? &d : nullptr;
}

void BM_SnapshotSave(benchmark::State &state)
{
    Director *d = demo_mid_play();
    if (!d) {
        state.SkipWithError("the demo did not start");
        return;
    }
    StateOut out{};
    for (auto _ : state) {
        if (snapshot_save(d, &out) != 0) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(out.data);
    }
    std::vector<Bytef> packed(compressBound(uLong(out.size)));
    uLongf packed_size = uLongf(packed.size());
    compress2(packed.data(), &packed_size, out.data, uLong(out.size), Z_BEST_SPEED);
    state.counters["raw_bytes"] = double(out.size);
    state.counters["deflated_bytes"] = double(packed_size);
    state_out_free(&out);
}
BENCHMARK(BM_SnapshotSave)->Unit(benchmark::kMicrosecond);

void BM_SnapshotLoad(benchmark::State &state)
{
    Director *d = demo_mid_play();
    if (!d) {
        state.SkipWithError("the demo did not start");
        return;
    }
    StateOut out{};
    snapshot_save(d, &out);
    for (auto _ : state) {
        if (snapshot_load(d, out.data, out.size, nullptr) != 0) state.SkipWithError("load failed");
    }
    state_out_free(&out);
}
BENCHMARK(BM_SnapshotLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
