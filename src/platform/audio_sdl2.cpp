// The SDL audio device: opening and closing it, its lock for the sound commands, and the
// callback that fills each buffer from the FM driver machine.
#include "platform/audio_sdl2.h"

#include <cstdio>

#include "sound/fplay_machine.h"

namespace {

struct AudioState {
    SDL_AudioDeviceID device;  // 0 when no device is open
    int opened;                // a device is open and playing
    int unavailable;           // SDL's audio subsystem could not start: no device will open
    int volume = 100;          // percent after the mix; read by the callback under the lock
    int paused;                // the player's pause: the device stands still
};

// The one audio device of the process: SDL's callback and the sound commands' lock reach it
// without a handle.
AudioState &audio()
{
    static AudioState state;
    return state;
}

void lock_device()
{
    if (audio().device) SDL_LockAudioDevice(audio().device);
}

void unlock_device()
{
    if (audio().device) SDL_UnlockAudioDevice(audio().device);
}

const SoundHost kHost = {audio_open, audio_is_open, lock_device, unlock_device};

}  // namespace

const SoundHost *audio_sdl2_host()
{
    return &kHost;
}

int audio_start_subsystem()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio_sdl2: no audio (%s); the game runs without sound\n", SDL_GetError());
        audio().unavailable = 1;
        return -1;
    }
    audio().unavailable = 0;
    return 0;
}

void audio_open()
{
    // Without the subsystem every open would fail the same way; the one line said so.
    if (audio().opened || audio().unavailable) return;
    SDL_AudioSpec want{}, got{};
    want.freq = 44100;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audio_callback;
    want.userdata = nullptr;
    // no changes allowed: SDL converts when the hardware differs
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (id == 0) {
        std::fprintf(stderr, "audio_sdl2: open failed: %s\n", SDL_GetError());
        return;
    }
    audio().device = id;
    SDL_PauseAudioDevice(id, audio().paused);
    audio().opened = 1;
}

int audio_is_open()
{
    return audio().opened;
}

SDL_AudioDeviceID audio_device_id()
{
    return audio().device;
}

void audio_set_volume(int percent)
{
    if (percent == audio().volume) return;
    lock_device();
    audio().volume = percent;
    unlock_device();
}

void audio_set_paused(int paused)
{
    paused = paused ? 1 : 0;
    if (paused == audio().paused) return;
    audio().paused = paused;
    if (audio().device) SDL_PauseAudioDevice(audio().device, paused);
}

void audio_callback(void *, Uint8 *stream, int len)
{
    if (len < 4) return;
    auto *samples = reinterpret_cast<int16_t *>(stream);
    fplay_render(samples, len / 4);
    sound_apply_volume(samples, (len / 4) * 2, audio().volume);
}

void audio_close()
{
    if (audio().device) SDL_CloseAudioDevice(audio().device);
    audio() = AudioState{};  // volume and pause back to the start's too
}
