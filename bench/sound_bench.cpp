// The whole sound path as the audio callback runs it: driver timer ticks, chip and decimation,
// in 1024-frame buffers, on the project's test driver playing its busiest tune.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "sound/fplay_machine.h"

namespace {

void BM_SoundPathTestSong(benchmark::State &state)
{
    // the load line goes to stderr; keep the benchmark output readable
    std::FILE *saved = stderr;
    stderr = std::fopen("/dev/null", "w");
    int loaded = fplay_load(VEXLAN_TEST_DRIVER_DIR);
    fplay_command(0, 2);
    std::fclose(stderr);
    stderr = saved;
    if (loaded != 0) {
        state.SkipWithError("test driver not ready");
        return;
    }
    std::vector<int16_t> buffer(2 * 1024);
    int64_t frames = 0;
    for (auto _ : state) {
        fplay_render(buffer.data(), 1024);
        frames += 1024;
    }
    benchmark::DoNotOptimize(buffer.data());
    state.SetItemsProcessed(frames);
    state.counters["x_realtime"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundPathTestSong)->Unit(benchmark::kMicrosecond);

} // namespace
