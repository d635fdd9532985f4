// The process's one sound path and its construction.
#include "sound/sound_path.h"

namespace {

// The audio device's sound path; it lives as long as the process, so the driver's OUTs and the
// audio callback never find it gone.
SoundPath g_path;

}  // namespace

SoundPath::SoundPath() : ifc(&bridge), chip(ifc), bridge{}, host(nullptr), machine{}
{
    // No ROM yet: rhythm key-ons start nothing until one is loaded.
    chip.set_rhythm_rom(false);
}

SoundPath *sound_path()
{
    return &g_path;
}
