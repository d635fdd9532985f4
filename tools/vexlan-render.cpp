// vexlan-render DATA_DIR TRACK SECONDS OUT.wav [--ym2608-rom FILE]
// Loads the FM driver from a data directory the way the program does, plays one music
// track and writes it as a 44,100 Hz 16-bit stereo WAV file, faster than real time.
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/options.h"
#include "app/paths.h"
#include "app/run_inputs.h"
#include "assets/assets.h"
#include "common/number.h"
#include "common/version.h"
#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound/sound_path.h"
#include "sound/wav.h"

namespace {

const char kUsage[] = "usage: vexlan-render DATA_DIR TRACK SECONDS OUT.wav [--ym2608-rom FILE]\n"
                      "       TRACK 0-255 and SECONDS 0-3600, whole numbers in decimal\n";

// The one line of a failed write; the exit status.
int cannot_write(const char *path, const char *why)
{
    std::fprintf(stderr, "vexlan-render: cannot write %s (%s)\n", path, why ? why : "unknown reason");
    return 1;
}

// Set by SIGINT, SIGTERM or SIGHUP while the file is written: an hour's render stopped
// halfway removes its temporary file (hundreds of megabytes) rather than leave it behind.
volatile std::sig_atomic_t g_stopped = 0;

void on_stop(int)
{
    g_stopped = 1;
}

void catch_stops()
{
    static const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int sig : kSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // nohup
        struct sigaction sa {};
        sa.sa_handler = on_stop;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace

static int run(int argc, char **argv);

// Whatever the run printed must have reached standard output, or the run did not succeed.
int main(int argc, char **argv)
{
    return vexlan_finish_output(stdout, "vexlan-render", run(argc, argv));
}

static int run(int argc, char **argv)
{
    if (vexlan_tool_info(argc, argv, "vexlan-render", kUsage)) return 0;
    const char *positional[4] = {};
    const char *rom_path = nullptr;
    int count = 0;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--ym2608-rom") == 0 && i + 1 < argc) {
            rom_path = argv[++i];
        } else if (count < 4 && std::strncmp(argv[i], "--", 2) != 0) {
            positional[count++] = argv[i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    uint64_t track = 0, whole_seconds = 0;
    if (count != 4 || number_parse_decimal(positional[1], 255, &track) != 0 ||
        number_parse_decimal(positional[2], 3600, &whole_seconds) != 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    char input_path[1100];
    const char *input =
        assets_output_in_data_dir(positional[3], positional[0], input_path, sizeof input_path);
    const char *others[2] = {rom_path, std::getenv("VEXLAN_YM2608_ROM")};
    if (!input) input = assets_output_is_input(positional[3], others, 2);
    if (input) {
        std::fprintf(stderr, "vexlan-render: %s is the input %s; choose another output\n", positional[3],
                     input);
        return 1;
    }
    // SONG.DAT as the program reads it, with the asset set; the ROM search as the program's.
    AssetSet set{};
    assets_load(&set, positional[0]);
    AppOptions opts{};
    app_options_read_env(&opts, nullptr);
    opts.ym2608_rom = rom_path;
    char prog_dir[1024];
    auto search = std::make_unique<SoundSearch>();
    run_inputs_sound_search(search.get(), &opts, positional[0],
                            program_directory(prog_dir, sizeof prog_dir) == 0 ? prog_dir : nullptr);
    search->files.song = set.song;
    search->files.song_size = set.song_size;
    SoundPath *sound = nullptr;
    if (sound_path_create(&sound) != 0) {
        assets_free(&set);
        std::fputs("vexlan-render: out of memory\n", stderr);
        return 1;
    }
    std::unique_ptr<SoundPath, void (*)(SoundPath *)> owned(sound, sound_path_destroy);
    int loaded = fplay_load(sound, &search->files);
    assets_free(&set);  // the driver keeps its own copy
    if (loaded != 0) {
        std::fprintf(stderr, "vexlan-render: the driver in %s is not ready\n", positional[0]);
        return 1;
    }
    // The driver ignores a track beyond the song's count: refuse it rather than write silence.
    const unsigned tracks = sound->machine.cpu.memory[kFplayTracksAddr];
    if (unsigned(track) >= tracks) {
        std::fprintf(stderr, "vexlan-render: track %d is beyond the song's %u tracks (0 to %u)\n", int(track),
                     tracks, tracks - 1);
        return 1;
    }
    fplay_command(sound, 0, int(track));

    const double seconds = double(whole_seconds);
    const size_t frames = size_t(whole_seconds) * 44100;
    // The file is written as it is rendered, a block at a time: an hour (635 MB) needs no more
    // memory than a second.
    const char *why = nullptr;
    WavStream wav{};
    catch_stops();
    if (wav_stream_begin(&wav, positional[3], 44100, &why) != 0) return cannot_write(positional[3], why);
    int16_t block[2 * 1024];
    int peak = 0;
    for (size_t done = 0; done < frames && !g_stopped;) {
        int n = int(std::min<size_t>(1024, frames - done));
        fplay_render(sound, block, n);
        for (int i = 0; i < 2 * n; i++) peak = std::max(peak, std::abs(int(block[i])));
        if (wav_stream_append(&wav, block, size_t(n)) != 0) break;  // the commit says why
        done += size_t(n);
    }
    if (g_stopped) {
        wav_stream_abort(&wav);
        std::fprintf(stderr, "vexlan-render: stopped by a signal; %s not written\n", positional[3]);
        return 1;
    }
    if (wav_stream_commit(&wav, &why) != 0) return cannot_write(positional[3], why);
    const FplayMachine *m = &sound->machine;
    std::printf("vexlan-render: %u tracks, track %d, %.2f s, %u port writes, peak %d (%.1f dBFS) -> %s\n",
                unsigned(m->cpu.memory[kFplayTracksAddr]), int(track), seconds, unsigned(m->port_writes),
                peak, peak ? 20.0 * std::log10(peak / 32768.0) : -999.0, positional[3]);
    return 0;
}
