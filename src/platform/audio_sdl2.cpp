// The SDL audio device: opening and closing it, its lock for the sound commands, and the
// callback that fills each buffer from the sound path's FM driver machine.
#include "platform/audio_sdl2.h"

#include <cstdio>

#include "sound/fplay_machine.h"

namespace {

AudioDevice *as_device(void *device)
{
    return static_cast<AudioDevice *>(device);
}

void host_open(void *device, SoundPath *path)
{
    audio_open(as_device(device), path);
}

int host_opened(void *device)
{
    return audio_is_open(as_device(device));
}

void lock_device(void *device)
{
    AudioDevice *a = as_device(device);
    if (a && a->device) SDL_LockAudioDevice(a->device);
}

void unlock_device(void *device)
{
    AudioDevice *a = as_device(device);
    if (a && a->device) SDL_UnlockAudioDevice(a->device);
}

}  // namespace

SoundHost audio_sdl2_host(AudioDevice *audio)
{
    return SoundHost{audio, host_open, host_opened, lock_device, unlock_device};
}

int audio_start_subsystem(AudioDevice *audio)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio_sdl2: no audio (%s); the game runs without sound\n", SDL_GetError());
        if (audio) audio->unavailable = 1;
        return -1;
    }
    if (audio) audio->unavailable = 0;
    return 0;
}

void audio_open(AudioDevice *audio, SoundPath *path)
{
    // Without the subsystem every open would fail the same way; the one line said so.
    if (!audio || audio->opened || audio->unavailable) return;
    SDL_AudioSpec want{}, got{};
    want.freq = 44100;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audio_callback;
    want.userdata = audio;
    // the callback may run as soon as the device starts: the path is in place before
    audio->path = path;
    // no changes allowed: SDL converts when the hardware differs
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (id == 0) {
        std::fprintf(stderr, "audio_sdl2: open failed: %s\n", SDL_GetError());
        return;
    }
    audio->device = id;
    SDL_PauseAudioDevice(id, audio->paused);
    audio->opened = 1;
}

int audio_is_open(const AudioDevice *audio)
{
    return audio ? audio->opened : 0;
}

void audio_set_volume(AudioDevice *audio, int percent)
{
    if (!audio || percent == audio->volume) return;
    lock_device(audio);
    audio->volume = percent;
    unlock_device(audio);
}

void audio_set_paused(AudioDevice *audio, int paused)
{
    if (!audio) return;
    paused = paused ? 1 : 0;
    if (paused == audio->paused) return;
    audio->paused = paused;
    if (audio->device) SDL_PauseAudioDevice(audio->device, paused);
}

void audio_callback(void *userdata, Uint8 *stream, int len)
{
    AudioDevice *audio = as_device(userdata);
    if (!audio || len < 4) return;
    auto *samples = reinterpret_cast<int16_t *>(stream);
    if (!audio->path) SDL_memset(stream, 0, size_t(len / 4) * 4);  // SDL leaves the buffer as it was
    fplay_render(audio->path, samples, len / 4);
    sound_apply_volume(samples, (len / 4) * 2, audio->volume);
}

void audio_close(AudioDevice *audio)
{
    if (!audio) return;
    if (audio->device) SDL_CloseAudioDevice(audio->device);
    *audio = AudioDevice{};  // volume and pause back to the start's too
}
