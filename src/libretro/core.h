// The engine as a libretro core: a host beside the SDL program. A front end loads SGM1.DAT (or
// nothing, for the scaffold game), calls one run a frame with the pad and keyboard it polled,
// and takes the frame, the frame's samples and, when it asks, the whole state. Everything of
// the game is the director's; this record holds only what the front end gave and what it is
// handed back.
#pragma once

#include <libretro.h>

#include <cstddef>
#include <cstdint>

#include "app/director.h"
#include "app/options.h"

constexpr unsigned kLrSampleRate = 44100;  // Hz, the sound path's output rate
// The program presents with vertical sync on a 60 Hz display (its pacing allows up to 62.5), so
// the game runs 60 frames a second there, and so does the core.
constexpr unsigned kLrFramesPerSecond = 60;
constexpr double kLrAspect43 = 4.0 / 3.0;  // the original monitor's picture
constexpr double kLrAspectSquare = double(kFrameWidth) / kFrameHeight;
constexpr unsigned kLrMessageMs = 10000;  // how long the disk-file message stays on the screen
constexpr size_t kLrMessageSize = 600;    // the disk-file message's one on-screen line

// What the front end handed the core: its callbacks, which may be null until set.
struct LrFrontEnd {
    retro_environment_t environment;
    retro_video_refresh_t video;
    retro_audio_sample_batch_t audio_batch;
    retro_input_poll_t input_poll;
    retro_input_state_t input_state;
    retro_log_printf_t log;  // the front end's log interface, null when it offers none
};

struct LrCore {
    LrFrontEnd fe;
    int loaded;                         // a game (or the scaffold) is running
    int shutdown_asked;                 // the director quit and the front end was asked to end the core
    int aspect_4_3;                     // 1: the 4:3 picture, 0: square pixels (the core option)
    uint64_t frames_run;                // frames since load: where the next frame's samples start
    size_t state_size;                  // retro_serialize_size's answer, fixed at load
    AppOptions opts;                    // the environment's variables; the folders below
    char system_dir[kDataDirCapacity];  // the front end's firmware folder, empty when none
    char data_dir[kDataDirCapacity];    // the loaded file's folder, empty for no content
    char message[kLrMessageSize];       // the last disk-file message's on-screen line
    Director director;
    StateOut state;  // the snapshot written for the front end
    uint32_t *xrgb;  // kFrameWidth x kFrameHeight, the frame as sent
    int16_t audio[2 * (kLrSampleRate / kLrFramesPerSecond + 1)];  // one frame's stereo samples
};

// Samples of frame n (counted from 0) at fps_num / fps_den frames a second: the whole samples
// between the starts of frames n and n + 1, frame n starting floor(n x rate / fps) samples in,
// so that the fractions carry from one frame to the next and no sample is dropped or repeated
// however long the run.
unsigned lr_frame_samples(uint64_t n, unsigned sample_rate, unsigned fps_num, unsigned fps_den);

// The game keys of one poll: the RetroPad of port 0 as the program maps a controller, the
// keyboard keys of the program's key table, and the held keys; the program's own quit keys
// (the pad's Select, F10) are the front end's business and press nothing.
KeyBits lr_poll_keys(const LrFrontEnd *fe, KeyBits held);

// The front end's folder for firmware, its log interface, the pixel format, the input
// descriptors and the core option; called when the environment callback is set.
void lr_core_announce(LrCore *c);
// Starts the engine on the folder of path (null: no content, the scaffold game), with the
// environment's variables read now. Missing or unusable files are named on the screen and in
// the log. 0, or -1 when memory runs out (nothing is left running).
int lr_core_load(LrCore *c, const char *path);
void lr_core_unload(LrCore *c);
// One frame: input, an update of the director, its picture and its samples to the front end.
void lr_core_run(LrCore *c);
// The geometry and timing the front end asks for, with the aspect the core option chose.
void lr_core_av_info(const LrCore *c, retro_system_av_info *info);
// The core option's value now (reads the front end's variable): 1 when it changed.
int lr_core_read_options(LrCore *c);

// The snapshot's room: the same for the whole session, enough for the fullest state the
// loaded data can reach.
size_t lr_core_state_size(const LrCore *c);
// The whole state into data (size bytes, the rest zero): 0, or -1 when it does not fit.
int lr_core_serialize(LrCore *c, void *data, size_t size);
// A state serialize wrote: 0, or -1 (the reason in the log) with the engine as it was.
int lr_core_unserialize(LrCore *c, const void *data, size_t size);
