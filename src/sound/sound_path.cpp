// Making and freeing a sound path.
#include "sound/sound_path.h"

#include <new>

SoundPath::SoundPath() : ifc(&bridge), chip(ifc), bridge{}, host{}, machine{}
{
    // No ROM yet: rhythm key-ons start nothing until one is loaded.
    chip.set_rhythm_rom(false);
    machine.cpu.path = this;
}

int sound_path_create(SoundPath **out)
{
    if (!out) return -1;
    *out = new (std::nothrow) SoundPath();  // 64 KiB of driver memory and the chip: never on a stack
    return *out ? 0 : -1;
}

void sound_path_destroy(SoundPath *path)
{
    delete path;
}
