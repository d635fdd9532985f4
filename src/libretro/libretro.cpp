// The libretro interface: the functions a front end finds in the library by name. The
// interface keeps no context of its own, so its one core record lives here; everything else is
// in core.cpp.
#include <libretro.h>

#include <cstring>

#include "common/version.h"
#include "libretro/core.h"

#define VEXLAN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

LrCore g_core;  // the interface's functions take no context: one core a process

}  // namespace

VEXLAN_EXPORT unsigned retro_api_version(void)
{
    return RETRO_API_VERSION;
}

VEXLAN_EXPORT void retro_set_environment(retro_environment_t cb)
{
    g_core.fe.environment = cb;
    lr_core_announce(&g_core);
}

VEXLAN_EXPORT void retro_set_video_refresh(retro_video_refresh_t cb)
{
    g_core.fe.video = cb;
}

VEXLAN_EXPORT void retro_set_audio_sample(retro_audio_sample_t)
{
    // the samples go as one batch a frame
}

VEXLAN_EXPORT void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb)
{
    g_core.fe.audio_batch = cb;
}

VEXLAN_EXPORT void retro_set_input_poll(retro_input_poll_t cb)
{
    g_core.fe.input_poll = cb;
}

VEXLAN_EXPORT void retro_set_input_state(retro_input_state_t cb)
{
    g_core.fe.input_state = cb;
}

VEXLAN_EXPORT void retro_init(void) {}

VEXLAN_EXPORT void retro_deinit(void)
{
    lr_core_unload(&g_core);
}

VEXLAN_EXPORT void retro_get_system_info(retro_system_info *info)
{
    std::memset(info, 0, sizeof *info);
    info->library_name = "Vexlan";
    info->library_version = vexlan_version();
    info->valid_extensions = "dat";
    info->need_fullpath = true;  // the other disk files are read beside the one loaded
    info->block_extract = true;  // from an archive the other files would be missing
}

VEXLAN_EXPORT void retro_get_system_av_info(retro_system_av_info *info)
{
    lr_core_av_info(&g_core, info);
}

VEXLAN_EXPORT void retro_set_controller_port_device(unsigned, unsigned) {}

VEXLAN_EXPORT void retro_reset(void)
{
    // the game as it starts: the same folder loaded again
    if (!g_core.loaded) return;
    char path[kDataDirCapacity + 16];
    bool content = g_core.data_dir[0] != '\0';
    if (content) std::snprintf(path, sizeof path, "%s/SGM1.DAT", g_core.data_dir);
    lr_core_load(&g_core, content ? path : nullptr);
}

VEXLAN_EXPORT void retro_run(void)
{
    lr_core_run(&g_core);
}

VEXLAN_EXPORT size_t retro_serialize_size(void)
{
    return lr_core_state_size(&g_core);
}

VEXLAN_EXPORT bool retro_serialize(void *data, size_t size)
{
    return lr_core_serialize(&g_core, data, size) == 0;
}

VEXLAN_EXPORT bool retro_unserialize(const void *data, size_t size)
{
    return lr_core_unserialize(&g_core, data, size) == 0;
}

VEXLAN_EXPORT void retro_cheat_reset(void) {}

VEXLAN_EXPORT void retro_cheat_set(unsigned, bool, const char *) {}

VEXLAN_EXPORT bool retro_load_game(const retro_game_info *game)
{
    return lr_core_load(&g_core, game ? game->path : nullptr) == 0;
}

VEXLAN_EXPORT bool retro_load_game_special(unsigned, const retro_game_info *, size_t)
{
    return false;
}

VEXLAN_EXPORT void retro_unload_game(void)
{
    lr_core_unload(&g_core);
}

VEXLAN_EXPORT unsigned retro_get_region(void)
{
    return RETRO_REGION_NTSC;
}

VEXLAN_EXPORT void *retro_get_memory_data(unsigned)
{
    return nullptr;
}

VEXLAN_EXPORT size_t retro_get_memory_size(unsigned)
{
    return 0;
}
