// SONG.DAT as the FM driver reads it: the engine's own test driver (FPLAY.COM, built with the
// fuzz targets) starts on the input as its song, then plays each track with an effect over it
// for a number of timer ticks, and a few frames of the chip after that. Nothing may crash or
// touch memory outside the machine, and every routine ends within its step limit; a song the
// driver refuses or faults on is fine. The machine logs a line per load, so run it with
// -close_fd_mask=2.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "sound/fplay_machine.h"
#include "sound/sound_path.h"

namespace {

// The test driver starts up in about 5,100 instructions; a tick takes 70-130, up to about
// 1,000 right after a command and 4,900 when track 2 of the test song starts (measured on
// our driver). These leave room for eight and twice that, and still end a runaway call quickly.
constexpr uint32_t kStartupSteps = 40000;
constexpr uint32_t kCallSteps = 10000;
constexpr int kTracksPlayed = 2;  // tracks and effects beyond these run the same code
// The driver reads its song in the timer routine: the ticks run on their own (fplay_tick), the
// chip renders only a few frames of what they set up, since the chip has its own target.
constexpr int kTicks = 16;
constexpr int kFrames = 8;

// One sound path serves every input, as one machine did: making one per input would cost more
// than most inputs run.
SoundPath *shared_path()
{
    static SoundPath *path = [] {
        SoundPath *p = nullptr;
        if (sound_path_create(&p) != 0) abort();
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SoundPath *sp = shared_path();
    fplay_unload(sp);
    FplayMachine *m = &sp->machine;
    m->startup_limit = kStartupSteps;
    m->call_limit = kCallSteps;
    SoundFiles files = {VEXLAN_TEST_DRIVER_DIR, data, size, nullptr, nullptr, nullptr, 0, nullptr};
    if (fplay_load(sp, &files) != 0) return 0;

    int16_t frames[2 * kFrames];
    int calls = 0;
    const int tracks = m->cpu.memory[kFplayTracksAddr];
    for (int t = 0; t < kTracksPlayed && t < tracks; t++) {
        for (int function : {0, 1}) {  // track t, then effect t over it
            fplay_command(sp, function, t);
            calls++;
            for (int k = 0; k < kTicks; k++) calls += fplay_tick(sp) >= 0;
            fplay_render(sp, frames, kFrames);  // the chip plays what the ticks set up
        }
    }
    fplay_command(sp, 3, 0);  // stop everything
    calls++;
    // Every routine stopped at its limit, wherever the song sent the driver.
    if (m->busy || m->steps > kStartupSteps + uint64_t{kCallSteps} * calls) abort();
    return 0;
}
