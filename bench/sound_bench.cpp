// The whole sound path as the audio callback runs it: driver timer ticks, chip and decimation,
// in 1024-frame buffers, on the project's test driver playing its busiest tune.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/assets.h"
#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound/sound_path.h"

namespace {

// The test driver loaded as the program loads a data directory, SONG.DAT handed in.
int load_test_driver(SoundPath *sp)
{
    uint8_t *song = nullptr;
    size_t song_size = 0;
    read_whole_file(VEXLAN_TEST_DRIVER_DIR "/SONG.DAT", kSongFileLimit, &song, &song_size);
    SoundFiles files = {VEXLAN_TEST_DRIVER_DIR,           song,    song_size, nullptr,
                        std::getenv("VEXLAN_YM2608_ROM"), nullptr, 0, nullptr};
    int loaded = fplay_load(sp, &files);
    std::free(song);
    return loaded;
}

void BM_SoundPathTestSong(benchmark::State &state)
{
    // the load line goes to stderr; keep the benchmark output readable
    std::FILE *saved = stderr;
    stderr = std::fopen("/dev/null", "w");
    SoundPath *sp = nullptr;
    int loaded = sound_path_create(&sp) == 0 ? load_test_driver(sp) : -1;
    fplay_command(sp, 0, 2);
    std::fclose(stderr);
    stderr = saved;
    if (loaded != 0) {
        sound_path_destroy(sp);
        state.SkipWithError("test driver not ready");
        return;
    }
    std::vector<int16_t> buffer(2 * 1024);
    int64_t frames = 0;
    for (auto _ : state) {
        fplay_render(sp, buffer.data(), 1024);
        frames += 1024;
    }
    benchmark::DoNotOptimize(buffer.data());
    sound_path_destroy(sp);
    state.SetItemsProcessed(frames);
    state.counters["x_realtime"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundPathTestSong)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A driver whose timer routine is JMP $ and whose Timer A gives a tick every 8 frames: the
// worst a damaged FPLAY.COM can do to the audio callback. Set up in place, without files.
void runaway_timer_machine(SoundPath *sp)
{
    opna_reset(sp);
    FplayMachine *m = &sp->machine;
    FplayCpu *c = &m->cpu;
    c->memory[0] = 0xF4;  // host calls return here
    c->memory[kFplayTracksAddr] = 1;
    c->memory[kFplayTimerEntry] = 0xEB;  // JMP $
    c->memory[kFplayTimerEntry + 1] = 0xFE;
    c->flags = 0x0202;
    c->reg[kFpSP] = 0xFFFE;
    fplay_port_out(sp, kOpnaPortAddr0, 0x24);  // Timer A 1023: the shortest period, 8 frames
    fplay_port_out(sp, kOpnaPortData0, 0xFF);
    fplay_port_out(sp, kOpnaPortAddr0, 0x25);
    fplay_port_out(sp, kOpnaPortData0, 0x03);
    m->tick_countdown = fplay_tick_period(sp);
    m->ready = 1;
}

// One 1,024-frame callback after another on the same machine, as the audio thread sees it.
// With argument 1 the timer routine is re-armed before every buffer, as a music command
// that comes back from the driver does: the worst a callback meets, one runaway tick.
void BM_SoundPathRunawayTimer(benchmark::State &state)
{
    bool rearm = state.range(0) != 0;
    std::FILE *saved = stderr;  // the step-limit lines
    stderr = std::fopen("/dev/null", "w");
    SoundPath *sp = nullptr;
    if (sound_path_create(&sp) != 0) {
        state.SkipWithError("out of memory");
        return;
    }
    runaway_timer_machine(sp);
    FplayMachine *m = &sp->machine;
    std::vector<int16_t> buffer(2 * 1024);
    for (auto _ : state) {
        if (rearm) m->timer_stopped = 0;
        fplay_render(sp, buffer.data(), 1024);
        benchmark::DoNotOptimize(buffer.data());
    }
    std::fclose(stderr);
    stderr = saved;
    sound_path_destroy(sp);
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_SoundPathRunawayTimer)->ArgName("rearmed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
