#include "sound/sound.h"

#include <cstdio>

#include "sound/fplay_machine.h"

namespace {

const SoundHost *g_host;

bool device_opened()
{
    return g_host && g_host->opened && g_host->opened();
}

void open_device()
{
    if (g_host && g_host->open)
        g_host->open();
}

// The driver and the chip belong to the audio thread while the device plays; a command
// takes the device lock so it never runs alongside the callback.
void command(int function, int argument)
{
    bool locked = device_opened() && g_host->lock && g_host->unlock;
    if (locked)
        g_host->lock();
    fplay_command(function, argument);
    if (locked)
        g_host->unlock();
}

} // namespace

void sound_set_host(const SoundHost *host)
{
    g_host = host;
}

int sound_start(const char *data_dir)
{
    int result = fplay_load(data_dir);
    open_device();
    return result;
}

int sound_play_music(unsigned track)
{
    if (!device_opened())
        open_device();
    command(0, int(track & 0xff));
    std::fprintf(stderr, "audio_sdl2: play music track %u\n", track & 0xffff);
    return 0;
}

int sound_play_effect(unsigned effect)
{
    if (!device_opened())
        open_device();
    command(1, int(effect & 0xff));
    return 0;
}

void sound_stop_music()
{
    command(3, 0);
}

void sound_function4(unsigned value)
{
    command(4, int(value & 0xff));
}
