#include "platform/audio_sdl2.h"

#include <cstdio>

#include "sound/fplay_machine.h"

namespace {

SDL_AudioDeviceID g_device;
int g_opened;

void lock_device()
{
    if (g_device)
        SDL_LockAudioDevice(g_device);
}

void unlock_device()
{
    if (g_device)
        SDL_UnlockAudioDevice(g_device);
}

const SoundHost kHost = {audio_open, audio_is_open, lock_device, unlock_device};

} // namespace

const SoundHost *audio_sdl2_host()
{
    return &kHost;
}

void audio_open()
{
    if (g_opened)
        return;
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
    g_device = id;
    SDL_PauseAudioDevice(id, 0);
    g_opened = 1;
}

int audio_is_open()
{
    return g_opened;
}

SDL_AudioDeviceID audio_device_id()
{
    return g_device;
}

void audio_callback(void *, Uint8 *stream, int len)
{
    if (len > 3)
        fplay_render(reinterpret_cast<int16_t *>(stream), len / 4);
}

void audio_close()
{
    if (g_device)
        SDL_CloseAudioDevice(g_device);
    g_device = 0;
    g_opened = 0;
}
