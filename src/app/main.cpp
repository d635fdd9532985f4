// The program: command line and environment, data directory, window, then one frame after
// another until the director or the player asks to quit.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/diagnostics.h"
#include "app/director.h"
#include "app/entry.h"
#include "app/host.h"
#include "app/options.h"
#include "app/paths.h"
#include "app/quick_state.h"
#include "app/rewind.h"
#include "app/recording.h"
#include "app/run_inputs.h"
#include "app/screenshot.h"
#include "common/version.h"
#include "platform/audio_sdl2.h"
#include "platform/input.h"
#include "platform/video.h"
#include "sound/sound.h"

namespace {

// F12: the game's frame as the player saw it before any overlay, into the pictures folder;
// the path (or the failure) is also noted on the screen.
void app_take_screenshot(const VideoFrame *frame, const AppOptions *opts, HostState *host,
                         const RunInputs *reads)
{
    char path[4096], folder[4096];
    const char *why = nullptr;
    paths_pictures_folder(opts->pictures, opts->xdg_config_home, opts->home, folder, sizeof folder);
    if (screenshot_save(frame, folder, std::time(nullptr), path, sizeof path, &why, reads) == 0) {
        std::printf("vexlan: screenshot: %s\n", path);
        host_note(host, path, sys_ticks());
    } else {
        std::fprintf(stderr, "vexlan: screenshot not written: %s\n", why ? why : "unknown reason");
        host_note(host, kHostNoteShotFailed, sys_ticks());
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    AppOptions opts{};
    app_options_parse(&opts, argc, argv, nullptr);
    if (opts.help) {
        entry_print_usage(stderr);
        app_print_options(stderr);
        return vexlan_finish_output(stderr, "vexlan", 0);
    }
    if (opts.error[0]) {
        std::fprintf(stderr, "vexlan: %s\n", opts.error);
        entry_print_usage(stderr);
        return 2;
    }
    if (opts.version) {
        vexlan_print_version(stdout, "vexlan");
        return vexlan_finish_output(stdout, "vexlan", 0);
    }
    app_print_env_warnings(&opts, stderr);
    char dir[kDataDirCapacity];
    DataDirRule rule = kDirProgramFallback;
    entry_resolve_data_directory(&opts, dir, sizeof dir, &rule);
    input_catch_signals();  // before the recording's temporary file is made
    RunInputs reads;        // nothing the run writes replaces one of these
    run_inputs_collect(&reads, &opts, dir);
    RecordingSession recording{};  // refusals end the run before the window opens
    if (recording_session_open(&recording, opts.record_path, opts.replay_path, dir, &reads) != 0) return 1;

    Director director{};  // owned here for the whole run
    SysVideo video{};
    AudioDevice audio{};  // plays the director's sound path
    DisplaySettings display = app_display_settings(&opts);
    if (sys_init(&video, "Vexlan", opts.fast, &display, &audio) != 0 || sys_frame_alloc(&director.video) != 0) {
        std::fputs("sys_init failed\n", stderr);
        recording_session_free(&recording);
        return 1;
    }
    if (host_window_unseen(sys_video_driver(), &opts)) {
        std::fputs("vexlan: the window could not be opened: no display to show it on\n", stderr);
        recording_session_free(&recording);
        sys_frame_free(&director.video);
        sys_shutdown(&video);
        return 1;
    }
    const SoundHost audio_host = audio_sdl2_host(&audio);
    MessageBoxOut box{sys_show_box_window, &video, app_options_unattended(&opts)};
    director_init(&director, &opts, &box, dir, rule, &audio_host);

    QuickState quick{};  // F5 and F7; loading is off while recording or replaying
    quick_state_init(&quick, &opts, director.data_checksum,
                     opts.record_path ? "RECORDING" : (opts.replay_path ? "REPLAYING" : nullptr));
    InputDevice input{};
    input.held = opts.held;
    input.video = &video;
    HostState host{};
    host_init(&host, &opts, std::strcmp(sys_video_driver(), "dummy") == 0);
    VideoFrame shown{};  // the frame with "PAUSED" or the overlay over it, allocated when first needed
    auto rewind = std::make_unique<RewindRing>();  // Backspace; off while recording or replaying
    bool rewind_was_held = false;
    while (!director_should_quit(&director)) {
        input_poll(&input, &director.input);
        for (int n = host_apply(&host, &input.host); n > 0; n--)
            app_take_screenshot(&director.video, &opts, &host, &reads);
        char note[kHostNoteColumns + 1];
        if (input.host.quick_save) host_note(&host, quick_state_save(&quick, &director, &reads, note, sizeof note), sys_ticks());
        if (input.host.quick_load) {
            const char *said = quick_state_load(&quick, &director, note, sizeof note);
            if (said == kQuickNoteLoaded) director_render(&director);  // the loaded picture, paused or not
            host_note(&host, said, sys_ticks());
        }
        // Backspace runs the game backwards, silently; a recording must stay exact, so not then
        const bool rewinding = input.host.rewind && !quick.locked_by && rewind_depth(rewind.get()) > 0;
        if (input.host.rewind && !rewind_was_held && quick.locked_by) {
            std::snprintf(note, sizeof note, "NO REWIND WHILE %s", quick.locked_by);
            host_note(&host, note, sys_ticks());
        }
        rewind_was_held = input.host.rewind;
        audio_set_volume(&audio, host_output_volume(&host));
        audio_set_paused(&audio, host_paused(&host) || rewinding);
        // while paused the game stands still (and no frame is recorded or replayed), but closing
        // the window still ends it, and the first frame is drawn before any pause holds it
        if (host_runs_game(&host, director.input.keys)) {
            bool ended = false;
            if (rewinding) {
                rewind_step_back(rewind.get(), &director);
            } else if (!input.host.rewind || quick.locked_by) {
                // Tab runs four frames to every one shown; the sound plays on at its own pace
                for (int n = input.host.fast ? 4 : 1; n > 0 && !ended; n--) {
                    ended = recording_session_frame(&recording, &director.input) != 0;  // the replay ended
                    if (ended) break;
                    director_update(&director);
                    if (!quick.locked_by) rewind_keep(rewind.get(), &director);
                    if (director_should_quit(&director)) break;
                }
            }
            if (ended) break;
            director_render(&director);
            host_game_drawn(&host);
        }
        sys_pace(&video);
        host_count_frame(&host, sys_ticks());
        bool over = host_draws_over(&host) && sys_frame_alloc(&shown) == 0;
        if (over) host_draw_over(&host, &director.video, &shown);
        sys_present(&video, over ? &shown : &director.video);
    }
    sys_frame_free(&shown);

    int status = smoke_exit_status(&director);
    if (recording_session_close(&recording) != 0) status = 1;
    quick_state_free(&quick);
    rewind_free(rewind.get());
    audio_close(&audio);  // the callback stops before the sound path it plays goes
    director_free(&director);
    sys_shutdown(&video);
    return status;
}
