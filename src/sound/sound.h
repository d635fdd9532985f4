// The four sound commands the program issues, each a synchronous call into the FM driver
// under the audio device's lock, and the start of the sound path.
#pragma once
#include <cstdint>

struct SoundFiles;

// What the audio device offers the commands; installed by the platform layer. Without a
// host there is no device: commands run the driver unlocked and nothing is opened.
struct SoundHost {
    void (*open)();   // opens and starts the device unless it is open already
    int (*opened)();  // 1 once a device is open and playing
    void (*lock)();   // the device lock, around every driver call
    void (*unlock)();
};

// Installs the audio device on the process's sound path.
void sound_set_host(const SoundHost *host);

// Loads the driver (fplay_load with files), then opens the audio device; returns the driver's
// load result (0 ready).
int sound_start(const SoundFiles *files);
// Driver function 0 with the track's low 8 bits; logs the track.
int sound_play_music(unsigned track);
// Driver function 1.
int sound_play_effect(unsigned effect);
// Driver function 3.
void sound_stop_music();
// Driver function 4 with the value's low 8 bits.
void sound_function4(unsigned value);

// The output volume, applied after the mix: each of count samples times percent / 100 (0 to
// 100; beyond is taken as 100), rounded toward zero, so no sample grows and nothing clips.
void sound_apply_volume(int16_t *samples, int count, int percent);
