// The program: command line and environment, data directory, window, then one frame after
// another until the director or the player asks to quit.
#include <cstdio>

#include "app/diagnostics.h"
#include "app/director.h"
#include "app/entry.h"
#include "app/options.h"
#include "app/recording.h"
#include "common/version.h"
#include "platform/audio_sdl2.h"
#include "platform/input.h"
#include "platform/video.h"
#include "sound/opna_bridge.h"
#include "sound/sound.h"

int main(int argc, char **argv)
{
    AppOptions opts{};
    app_options_parse(&opts, argc, argv, nullptr);
    if (opts.help) {
        entry_print_usage(stderr);
        app_print_options(stderr);
        return 0;
    }
    if (opts.error[0]) {
        std::fprintf(stderr, "vexlan: %s\n", opts.error);
        entry_print_usage(stderr);
        return 2;
    }
    if (opts.version) {
        vexlan_print_version(stdout, "vexlan");
        return 0;
    }
    if (opts.ym2608_rom) opna_set_rom_path(opts.ym2608_rom);
    char dir[kDataDirCapacity];
    entry_resolve_data_directory(&opts, dir, sizeof dir);
    RecordingSession recording{};  // refusals end the run before the window opens
    if (recording_session_open(&recording, opts.record_path, opts.replay_path, dir) != 0) return 1;

    Director director{};  // owned here for the whole run
    SysVideo video{};
    if (sys_init(&video, "Vexlan", opts.fast) != 0 || sys_frame_alloc(&director.video) != 0) {
        std::fputs("sys_init failed\n", stderr);
        recording_session_free(&recording);
        return 1;
    }
    sound_set_host(audio_sdl2_host());
    MessageBoxOut box{sys_show_box_window, &video, app_options_unattended(&opts)};
    director_init(&director, &opts, &box, dir);

    InputDevice input{};
    input.held = opts.held;
    input.video = &video;
    while (!director_should_quit(&director)) {
        input_poll(&input, &director.input);
        if (recording_session_frame(&recording, &director.input) != 0) break;  // the replay ended
        director_update(&director);
        director_render(&director);
        sys_pace(&video);
        sys_present(&video, &director.video);
    }

    int status = smoke_exit_status(&director);
    if (recording_session_close(&recording) != 0) status = 1;
    director_free(&director);
    sys_shutdown(&video);
    return status;
}
