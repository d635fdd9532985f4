// The program's sound commands, each run in the FM driver under the audio device's lock, and
// the start of the sound path.
#include "sound/sound.h"

#include <cstdio>

#include "sound/fplay_machine.h"
#include "sound/sound_path.h"

namespace {

bool device_opened(const SoundPath *p)
{
    return p->host.opened && p->host.opened(p->host.device);
}

void open_device(SoundPath *p)
{
    if (p->host.open) p->host.open(p->host.device, p);
}

// The driver and the chip belong to the audio thread while the device plays; a command
// takes the device lock so it never runs alongside the callback.
void command(SoundPath *p, int function, int argument)
{
    const SoundHost &host = p->host;
    bool locked = device_opened(p) && host.lock && host.unlock;
    if (locked) host.lock(host.device);
    fplay_command(p, function, argument);
    if (locked) host.unlock(host.device);
}

}  // namespace

void sound_set_host(SoundPath *path, const SoundHost *host)
{
    if (path) path->host = host ? *host : SoundHost{};
}

int sound_start(SoundPath *path, const SoundFiles *files)
{
    if (!path) return -1;
    int result = fplay_load(path, files);
    open_device(path);
    return result;
}

int sound_play_music(SoundPath *path, unsigned track)
{
    if (path) {
        if (!device_opened(path)) open_device(path);
        command(path, 0, int(track & 0xff));
    }
    std::fprintf(stderr, "audio_sdl2: play music track %u\n", track & 0xffff);
    return 0;
}

int sound_play_effect(SoundPath *path, unsigned effect)
{
    if (!path) return 0;
    if (!device_opened(path)) open_device(path);
    command(path, 1, int(effect & 0xff));
    return 0;
}

void sound_stop_music(SoundPath *path)
{
    if (path) command(path, 3, 0);
}

void sound_function4(SoundPath *path, unsigned value)
{
    if (path) command(path, 4, int(value & 0xff));
}

unsigned sound_unusable_files(const SoundPath *path)
{
    return path ? path->machine.unusable_files : 0;
}

int sound_rom_loaded(const SoundPath *path)
{
    return path && path->bridge.rom_loaded ? 1 : 0;
}

void sound_apply_volume(int16_t *samples, int count, int percent)
{
    if (!samples || percent >= 100) return;
    if (percent < 0) percent = 0;
    // |s * percent / 100| <= |s| for percent <= 100: no sample can leave the 16-bit range
    for (int i = 0; i < count; i++) samples[i] = int16_t(samples[i] * percent / 100);
}
