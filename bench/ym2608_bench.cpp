// Chip speed on the busiest reference script: 6 FM voices with LFO, SSG tone, noise and
// envelope, rhythm, and register writes every 1/120 s.
#include <benchmark/benchmark.h>

#include <string>

#include "common/state_io.h"
#include "sound/opna_bridge.h"
#include "sound/sound_path.h"
#include "sound/ym2608/script.h"
#include "sound/ym2608/ym2608.h"

namespace {

// Any ROM content will do for speed: the decoder does the same work for every byte.
struct NoiseRom : opna::ChipInterface {
    uint8_t external_read(opna::Access access, uint32_t address) override
    {
        return access == opna::Access::AdpcmA && address < 0x2000 ? uint8_t(address * 2654435761u >> 24) : 0;
    }
};

const opna::Script *song_script()
{
    static opna::Script script;
    static int loaded =
        opna::script_load((std::string(VEXLAN_FIXTURES_DIR) + "/opna/song.regs").c_str(), &script);
    return loaded == 0 ? &script : nullptr;
}

void BM_ChipSong(benchmark::State &state)
{
    const opna::Script *script = song_script();
    if (!script) {
        state.SkipWithError("reference fixtures not present");
        return;
    }
    NoiseRom rom;
    opna::Ym2608 chip(rom);
    chip.set_fidelity(opna::Fidelity::Med);
    int64_t samples = 0;
    int32_t sink = 0;
    for (auto _ : state) {
        chip.reset();
        opna::script_run(*script, chip, [&](const int32_t out[3]) { sink += out[0] ^ out[2]; });
        samples += int64_t(script->samples);
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(samples);
    state.counters["x_realtime"] =
        benchmark::Counter(double(samples) / 332800.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChipSong)->Unit(benchmark::kMillisecond);

// Chip, decimation to 44.1 kHz and the stereo mix with clamping, through the host bridge.
void BM_BridgeSong(benchmark::State &state)
{
    const opna::Script *script = song_script();
    if (!script) {
        state.SkipWithError("reference fixtures not present");
        return;
    }
    SoundPath *sp = nullptr;
    if (sound_path_create(&sp) != 0) {
        state.SkipWithError("out of memory");
        return;
    }
    int64_t frames = 0;
    int16_t frame[2];
    int32_t sink = 0;
    for (auto _ : state) {
        opna_reset(sp);
        opna::Ym2608 &chip = sp->chip;
        // The rhythm decoders run as with a ROM: they do the same work for every byte.
        chip.set_rhythm_rom(true);
        uint64_t due = 0;
        for (const opna::ScriptStep &s : script->steps) {
            if (s.is_write) {
                chip.write(s.offset, s.data);
                continue;
            }
            due += s.count;
            while (sp->bridge.chip_samples < due) {
                opna_next_frame(sp, frame);
                sink += frame[0];
                frames++;
            }
        }
    }
    sound_path_destroy(sp);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(frames);
    state.counters["x_realtime"] = benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BridgeSong)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// One save and one load of the whole chip, as a snapshot or a rewind step does.
void BM_ChipStateSaveLoad(benchmark::State &state)
{
    NoiseRom rom;
    opna::Ym2608 chip(rom);
    chip.set_fidelity(opna::Fidelity::Med);
    chip.reset();
    for (uint8_t r : {0x28, 0x10}) {
        chip.write(0, r);
        chip.write(1, r == 0x28 ? 0xf0 : 0x3f);
    }
    int32_t out[3];
    for (int i = 0; i < 1000; i++) chip.generate(out);
    StateOut o{};
    int failed = 0;
    for (auto _ : state) {
        state_out_rewind(&o);
        chip.save_state(&o);
        StateIn in = state_in(o.data, o.size);
        failed |= chip.load_state(&in);
    }
    state_out_free(&o);
    if (failed) state.SkipWithError("the chip refused its own state");
}
BENCHMARK(BM_ChipStateSaveLoad);

}  // namespace
