// The SDL audio device: 44,100 Hz, signed 16-bit stereo, 1024-frame buffers, fed by the
// FM driver machine from SDL's audio thread.
#pragma once
#include <SDL.h>

#include "sound/sound.h"

// The device as the sound commands see it; pass to sound_set_host at start-up.
const SoundHost *audio_sdl2_host();

// Starts SDL's audio subsystem. When it cannot start (no usable back end) one line says the
// program runs without sound, audio_open does nothing from then on and -1 is returned;
// the rest of the program goes on silently.
int audio_start_subsystem();
// Opens and starts the default playback device unless one is open or the subsystem could not
// start; logs a failed open.
void audio_open();
// 1 once a device is open and playing.
int audio_is_open();
SDL_AudioDeviceID audio_device_id();
// The output volume after the mix, 0 to 100 percent (0 is silence; 100 at start), taken under
// the device's lock; kept for a device opened later.
void audio_set_volume(int percent);
// Pauses (1) or resumes (0) the open device: a paused device calls back no more, so the
// driver's music stands still. Kept for a device opened later.
void audio_set_paused(int paused);
// SDL's callback: fills len bytes with whole frames from the driver machine, at the volume.
void audio_callback(void *userdata, Uint8 *stream, int len);
// Closes the device and forgets it and any failed subsystem start. The program leaves that to
// SDL_Quit; tests use it.
void audio_close();
