// The SDL audio device: 44,100 Hz, signed 16-bit stereo, 1024-frame buffers, fed from SDL's
// audio thread by the sound path it was opened for. The host owns one AudioDevice record;
// SDL's callback reaches it (and through it the sound path) by the device's userdata.
#pragma once
#include <SDL.h>

#include "sound/sound.h"

struct AudioDevice {
    SDL_AudioDeviceID device;  // 0 when no device is open
    int opened;                // a device is open and playing
    int unavailable;           // SDL's audio subsystem could not start: no device will open
    int volume = 100;          // percent after the mix; read by the callback under the lock
    int paused;                // the player's pause: the device stands still
    SoundPath *path;           // what the callback renders; set when the device opens
};

// The device as the sound commands see it, for sound_set_host: every call reaches audio.
SoundHost audio_sdl2_host(AudioDevice *audio);

// Starts SDL's audio subsystem. When it cannot start (no usable back end) one line says the
// program runs without sound, audio_open does nothing from then on and -1 is returned;
// the rest of the program goes on silently.
int audio_start_subsystem(AudioDevice *audio);
// Opens and starts the default playback device for path unless one is open or the subsystem
// could not start; logs a failed open.
void audio_open(AudioDevice *audio, SoundPath *path);
// 1 once a device is open and playing.
int audio_is_open(const AudioDevice *audio);
// The output volume after the mix, 0 to 100 percent (0 is silence; 100 at start), taken under
// the device's lock; kept for a device opened later.
void audio_set_volume(AudioDevice *audio, int percent);
// Pauses (1) or resumes (0) the open device: a paused device calls back no more, so the
// driver's music stands still. Kept for a device opened later.
void audio_set_paused(AudioDevice *audio, int paused);
// SDL's callback, userdata the AudioDevice: fills len bytes with whole frames from its sound
// path, at its volume.
void audio_callback(void *userdata, Uint8 *stream, int len);
// Closes the device and forgets it, its path and any failed subsystem start; volume and pause
// go back to the start's. The program leaves that to SDL_Quit; tests use it.
void audio_close(AudioDevice *audio);
