// The four sound commands the program issues, each a synchronous call into the FM driver
// under the audio device's lock, and the start of the sound path. Every function takes the
// sound path first; a null path drops the command.
#pragma once
#include <cstdint>

struct SoundFiles;
struct SoundPath;

// What the audio device offers the commands; installed by the host. device is handed back to
// every call. Without a host (or with a null member) there is no device: commands run the
// driver unlocked and nothing is opened.
struct SoundHost {
    void *device;
    void (*open)(void *device, SoundPath *path);  // opens and starts the device, which then renders
                                                  // path, unless it is open already
    int (*opened)(void *device);                  // 1 once a device is open and playing
    void (*lock)(void *device);                   // the device lock, around every driver call
    void (*unlock)(void *device);
};

// Installs the audio device on the sound path (copied); null removes it.
void sound_set_host(SoundPath *path, const SoundHost *host);

// Loads the driver (fplay_load with files), then opens the audio device; returns the driver's
// load result (0 ready).
int sound_start(SoundPath *path, const SoundFiles *files);
// Driver function 0 with the track's low 8 bits; logs the track (also without a path, as a
// run without sound still asked for it).
int sound_play_music(SoundPath *path, unsigned track);
// Driver function 1.
int sound_play_effect(SoundPath *path, unsigned effect);
// Driver function 3.
void sound_stop_music(SoundPath *path);
// Driver function 4 with the value's low 8 bits.
void sound_function4(SoundPath *path, unsigned value);

// The driver files the last load could not use: kFplayComUnusable | kFplaySongUnusable, 0 when
// both were used (whether or not the driver then started) or without a path.
unsigned sound_unusable_files(const SoundPath *path);
// 1 when the rhythm ROM was found and accepted.
int sound_rom_loaded(const SoundPath *path);

// The output volume, applied after the mix: each of count samples times percent / 100 (0 to
// 100; beyond is taken as 100), rounded toward zero, so no sample grows and nothing clips.
void sound_apply_volume(int16_t *samples, int count, int percent);
