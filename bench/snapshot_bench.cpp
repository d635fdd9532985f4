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

namespace {

// What keeping every frame for rewind would cost, two ways: each frame's whole snapshot
// deflated (argument 0), or its difference from the frame before (bytes XORed, mostly zeros)
// deflated (argument 1). The game's frame itself is not timed; the counter is the deflated
// bytes a frame keeps on average.
void BM_RewindKeepFrame(benchmark::State &state)
{
    Director *d = demo_mid_play();
    if (!d) {
        state.SkipWithError("the demo did not start");
        return;
    }
    const bool delta = state.range(0) != 0;
    StateOut now{}, before{};
    snapshot_save(d, &before);
    std::vector<uint8_t> diff;
    std::vector<Bytef> packed;
    double kept = 0;
    int64_t frames = 0;
    uint32_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d->input.keys = (++n % 4) ? kKeyFire | kKeyRight : kKeyLeft;
        director_update(d);
        state.ResumeTiming();
        snapshot_save(d, &now);
        const uint8_t *src = now.data;
        size_t size = now.size;
        if (delta) {
            diff.resize(size);
            for (size_t i = 0; i < size; i++) diff[i] = uint8_t(now.data[i] ^ (i < before.size ? before.data[i] : 0));
            src = diff.data();
        }
        packed.resize(compressBound(uLong(size)));
        uLongf packed_size = uLongf(packed.size());
        compress2(packed.data(), &packed_size, src, uLong(size), Z_BEST_SPEED);
        kept += double(packed_size);
        frames++;
        std::swap(now, before);
    }
    state.counters["kept_bytes_per_frame"] = frames ? kept / double(frames) : 0;
    state_out_free(&now);
    state_out_free(&before);
}
BENCHMARK(BM_RewindKeepFrame)->ArgName("delta")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
