// The program: command line, data directory, window, then one frame after another until the
// director or the player asks to quit.
#include <cstdio>

#include "app/diagnostics.h"
#include "app/director.h"
#include "app/entry.h"
#include "platform/audio_sdl2.h"
#include "platform/input.h"
#include "platform/video.h"
#include "sound/sound.h"

namespace {

Director g_director;   // owned here for the whole run

}  // namespace

int main(int argc, char **argv)
{
    EntryArgs args{};
    entry_scan_args(argc, argv, &args);
    if (args.help) {
        entry_print_usage(stderr);
        return 0;
    }
    const char *dir = entry_resolve_data_directory(args.data_candidate);

    if (sys_init("Vexlan") != 0) {
        std::fputs("sys_init failed\n", stderr);
        return 1;
    }
    sound_set_host(audio_sdl2_host());
    director_init(&g_director, dir);

    while (!director_should_quit(&g_director)) {
        input_poll(&g_director.input);
        director_update(&g_director);
        director_render(&g_director);
        sys_pace();
        sys_present();
    }

    int status = smoke_exit_status();
    sys_shutdown();
    return status;
}
