// The libretro core as a front end drives it: the built library loaded through dlopen, the demo
// played with fire held (it plays by itself) up to a busy moment, then one frame from there, one
// frame under one frame of run-ahead, and the state's save and load on their own.
//
// The moments, found by playing the demo's first 2,400 frames this way and counting, after each
// frame, the live actors and those with a sprite, and timing each frame (fastest of 3 runs from
// the same state):
//   338   stage 1, 9 live actors, 8 of them drawn: the most the demo ever has at once (also at
//         frames 86-296 every 42 frames and at 842, stage 3); the costs of ordinary play frames
//         differ little (0.41-0.50 ms on the machine measured), so the most actors stands for them
//   1812  the slowest frame of the 2,400, about twice any play frame: the script leaves the
//         last stage's chunk (6) for chunk 1 and starts a song
#ifdef VEXLAN_LIBRETRO_CORE

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../tests/env_guard.h"
#include "../tests/retro_frontend.h"

namespace {

constexpr int kBusiestPlay = 338;    // the frame (counted from 1 after load) with the most actors
constexpr int kSlowestFrame = 1812;  // the switch to chunk 1

// The engine's lines on standard error go nowhere while it lives: the song that frame 1812
// starts would print one every iteration.
class QuietStderr {
public:
    QuietStderr() : saved_(stderr)
    {
        if (std::FILE *null = std::fopen("/dev/null", "w")) stderr = null;
    }
    ~QuietStderr()
    {
        if (stderr != saved_) std::fclose(stderr);
        stderr = saved_;
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;

private:
    std::FILE *saved_;
};

// The state just before frame n and the picture frame n shows from it.
struct Moment {
    std::vector<uint8_t> before;
    std::vector<uint32_t> picture;
};

// The one front end of the process (the core keeps one game a process) and the moments played
// so far. error says why there is none.
struct Bench {
    RetroFrontEnd fe;
    bool opened = false;
    std::string error;
    std::map<int, Moment> moments;
};

Bench &bench()
{
    static Bench b;
    if (!b.opened && b.error.empty()) {
        if (b.fe.open(VEXLAN_LIBRETRO_CORE)) {
            b.opened = true;
            b.fe.keep_audio = false;  // a front end hands the samples on; keeping them all would grow
        } else {
            b.error = "cannot open the core: " + b.fe.error;
        }
    }
    return b;
}

// Loads the demo with fire held and plays frames 1 to n - 1; null (b.error set) when it could
// not.
const Moment *moment(int n)
{
    Bench &b = bench();
    if (!b.opened) return nullptr;
    auto found = b.moments.find(n);
    if (found != b.moments.end()) return &found->second;

    EnvGuard hold("VEXLAN_HOLD", "FIRE");
    EnvGuard frames("VEXLAN_FRAMES", nullptr), stop("VEXLAN_STOP", nullptr),
        sustain("VEXLAN_SUSTAIN", nullptr), trace("VEXLAN_TRACE", nullptr), assets("VEXLAN_ASSETS", nullptr);
    QuietStderr quiet;
    bool loaded = b.fe.load(VEXLAN_DEMO_DIR "/SGM1.DAT");
    for (int i = 1; loaded && i < n; i++) b.fe.run();
    if (!loaded || b.fe.shutdown_asked) {
        b.error = loaded ? "the demo ended before the frame" : "the core did not load the demo";
        return nullptr;
    }
    Moment m;
    m.before = b.fe.save();
    b.fe.run();
    m.picture = b.fe.frame;
    if (m.before.empty() || m.picture.empty()) {
        b.error = "the core gave no state or no picture";
        return nullptr;
    }
    return &b.moments.emplace(n, std::move(m)).first->second;
}

// The last frame shown must be the moment's: a restore that silently played some other frame
// would make the figure mean nothing.
void check_picture(benchmark::State &state, const Bench &b, const Moment &m)
{
    if (b.fe.frame != m.picture) state.SkipWithError("the restored state did not play the same frame again");
}

// The moment's state put back outside the timing; false, with the benchmark stopped, when the
// core refuses it.
bool restore_untimed(benchmark::State &state, Bench &b, const Moment &m)
{
    state.PauseTiming();
    bool restored = b.fe.restore(m.before);
    state.ResumeTiming();
    if (!restored) state.SkipWithError("retro_unserialize refused the state");
    return restored;
}

// One retro_run from the moment. The state is put back outside the timing, so every iteration
// plays the same frame; the front end's copy of the 640 x 400 picture is counted, as a front
// end takes it.
void BM_RetroRun(benchmark::State &state)
{
    QuietStderr quiet;
    const Moment *m = moment(int(state.range(0)));
    Bench &b = bench();
    if (!m) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    for (auto _ : state) {
        if (!restore_untimed(state, b, *m)) break;
        b.fe.run();
    }
    check_picture(state, b, *m);
    state.counters["state_bytes"] = double(b.fe.api.serialize_size());
}
BENCHMARK(BM_RetroRun)
    ->ArgName("frame")
    ->Arg(kBusiestPlay)
    ->Arg(kSlowestFrame)
    ->Unit(benchmark::kMillisecond);

// One displayed frame under one frame of run-ahead, in the front end's order: the frame run
// (its picture and sound not shown), the state saved, the next frame run and shown, the saved
// state loaded back. Timed per displayed frame; the moment is put back outside the timing.
void BM_RetroRunAhead(benchmark::State &state)
{
    QuietStderr quiet;
    const Moment *m = moment(int(state.range(0)));
    Bench &b = bench();
    if (!m) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    std::vector<uint8_t> ahead(b.fe.api.serialize_size());  // a front end keeps one buffer
    for (auto _ : state) {
        if (!restore_untimed(state, b, *m)) break;
        b.fe.run();
        bool ok = b.fe.api.serialize(ahead.data(), ahead.size());
        b.fe.run();
        ok = ok && b.fe.api.unserialize(ahead.data(), ahead.size());
        if (!ok) {
            state.SkipWithError("the state did not save or load");
            break;
        }
    }
    // The state loaded back is the one after the moment's frame: the frame shown, run again
    // from there, must come out the same.
    std::vector<uint32_t> shown = b.fe.frame;
    b.fe.run();
    if (b.fe.frame != shown) state.SkipWithError("the state loaded back did not play the shown frame again");
    state.counters["state_bytes"] = double(ahead.size());
}
BENCHMARK(BM_RetroRunAhead)
    ->ArgName("frame")
    ->Arg(kBusiestPlay)
    ->Arg(kSlowestFrame)
    ->Unit(benchmark::kMillisecond);

// The two halves of run-ahead's and rewind's extra work on their own: retro_serialize and
// retro_unserialize of the state at the busiest play frame.
void BM_RetroSerialize(benchmark::State &state)
{
    QuietStderr quiet;
    const Moment *m = moment(kBusiestPlay);
    Bench &b = bench();
    if (!m || !b.fe.restore(m->before)) {
        state.SkipWithError(m ? "retro_unserialize refused the state" : b.error.c_str());
        return;
    }
    std::vector<uint8_t> out(b.fe.api.serialize_size());
    for (auto _ : state) {
        if (!b.fe.api.serialize(out.data(), out.size())) {
            state.SkipWithError("retro_serialize failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["state_bytes"] = double(out.size());
}
BENCHMARK(BM_RetroSerialize)->Unit(benchmark::kMicrosecond);

void BM_RetroUnserialize(benchmark::State &state)
{
    QuietStderr quiet;
    const Moment *m = moment(kBusiestPlay);
    Bench &b = bench();
    if (!m) {
        state.SkipWithError(b.error.c_str());
        return;
    }
    for (auto _ : state) {
        if (!b.fe.restore(m->before)) {
            state.SkipWithError("retro_unserialize refused the state");
            break;
        }
    }
    b.fe.run();
    check_picture(state, b, *m);
}
BENCHMARK(BM_RetroUnserialize)->Unit(benchmark::kMicrosecond);

}  // namespace

#endif  // VEXLAN_LIBRETRO_CORE
