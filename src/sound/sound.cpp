// The program's sound commands, each run in the FM driver under the audio device's lock, and
// the start of the sound path.
#include "sound/sound.h"

#include <cstdio>

#include "sound/fplay_machine.h"
#include "sound/sound_path.h"

namespace {

bool device_opened()
{
    const SoundHost *host = sound_path()->host;
    return host && host->opened && host->opened();
}

void open_device()
{
    const SoundHost *host = sound_path()->host;
    if (host && host->open) host->open();
}

// The driver and the chip belong to the audio thread while the device plays; a command
// takes the device lock so it never runs alongside the callback.
void command(int function, int argument)
{
    const SoundHost *host = sound_path()->host;
    bool locked = device_opened() && host->lock && host->unlock;
    if (locked) host->lock();
    fplay_command(function, argument);
    if (locked) host->unlock();
}

}  // namespace

void sound_set_host(const SoundHost *host)
{
    sound_path()->host = host;
}

int sound_start(const SoundFiles *files)
{
    int result = fplay_load(files);
    open_device();
    return result;
}

int sound_play_music(unsigned track)
{
    if (!device_opened()) open_device();
    command(0, int(track & 0xff));
    std::fprintf(stderr, "audio_sdl2: play music track %u\n", track & 0xffff);
    return 0;
}

int sound_play_effect(unsigned effect)
{
    if (!device_opened()) open_device();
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

void sound_apply_volume(int16_t *samples, int count, int percent)
{
    if (!samples || percent >= 100) return;
    if (percent < 0) percent = 0;
    // |s * percent / 100| <= |s| for percent <= 100: no sample can leave the 16-bit range
    for (int i = 0; i < count; i++) samples[i] = int16_t(samples[i] * percent / 100);
}
