// The soak: the director on the demo data for 200,000 frames under held keys, with the
// resident memory after frame 1,000 and at the end; it fails when the memory grew.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include "app/director.h"
#include "common/frame.h"

namespace {

constexpr long kSoakFrames = 200000;
constexpr long kSoakSettle = 1000;  // frames before the first sample
// Growth allowed. Measured on the demo: the heap in use grows 5.6 KB and resident memory
// 120 KB by frame 20,000 (states the game first reaches there), then neither moves to 200,000.
constexpr long kSoakMarginBytes = 256 * 1024;

// Resident bytes of this process, from /proc/self/statm (second field, in pages); -1 when
// it cannot be read.
long resident_bytes()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = -1;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(f);
    return resident < 0 ? -1 : resident * sysconf(_SC_PAGESIZE);
}

void BM_DemoSoakResidentMemory(benchmark::State &state)
{
    static Director director;  // large; the director allocates its frame in director_init
    AppOptions opts{};
    MessageBoxOut box{nullptr, nullptr, 1};
    director_init(&director, &opts, &box, VEXLAN_DEMO_DIR);
    if (!director_vm(&director)) {
        state.SkipWithError("the demo data did not start the VM");
        return;
    }
    long after_settle = -1, at_end = -1;
    for (auto _ : state) {
        for (long frame = 1; frame <= kSoakFrames; frame++) {
            // FIRE held, let go for one frame in 600 so the title and ranking take it again
            director.input.keys = (frame % 600 == 0) ? 0 : (kKeyFire | kKeyRight);
            director_update(&director);
            director_render(&director);
            if (director.state == kStateQuit) director.state = kStateTitle;
            if (frame == kSoakSettle) after_settle = resident_bytes();
        }
        at_end = resident_bytes();
        benchmark::DoNotOptimize(director.video.pixels[0]);
    }
    state.counters["rss_after_1000"] = double(after_settle);
    state.counters["rss_at_end"] = double(at_end);
    state.counters["growth"] = double(at_end - after_settle);
    state.counters["stage"] = director.stage;
    director_free(&director);
    if (after_settle < 0 || at_end < 0)
        state.SkipWithError("/proc/self/statm could not be read");
    else if (at_end - after_settle > kSoakMarginBytes)
        state.SkipWithError("resident memory grew by more than 256 KiB after frame 1,000");
}
BENCHMARK(BM_DemoSoakResidentMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
