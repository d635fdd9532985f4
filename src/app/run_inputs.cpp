// The list of the files a run reads, and the check that a file about to be written is none of
// them.
#include "app/run_inputs.h"

#include <cstdio>

#include "app/options.h"
#include "app/paths.h"
#include "assets/assets.h"

namespace {

void add(RunInputs *r, const char *path)
{
    if (path && path[0] && r->count < kRunInputsMax) r->path[r->count++] = path;
}

// dir/name into the next built slot; a path that does not fit is no file the readers open.
void add_built(RunInputs *r, const char *dir, const char *name)
{
    int slot = r->count;
    if (!dir || !dir[0] || slot >= kRunInputsBuilt) return;
    int n = std::snprintf(r->built[slot], kRunInputPathCapacity, "%s/%s", dir, name);
    if (n > 0 && size_t(n) < kRunInputPathCapacity) add(r, r->built[slot]);
}

}  // namespace

void run_inputs_collect(RunInputs *r, const AppOptions *o, const char *dir, const char *program_dir)
{
    if (!r) return;
    r->count = 0;
    // The built paths come first, so that their slot is their index in path.
    static const char *const kDiskFiles[] = {"SGM1.DAT", "SONG.DAT", "VXRANK.DAT", "FPLAY.COM"};
    for (const char *name : kDiskFiles) add_built(r, dir, name);
    const char *rom_option = o ? o->ym2608_rom : nullptr;
    const char *rom_env = o ? o->ym2608_rom_env : nullptr;
    // The rhythm ROM search stops at the first of these that is given; the folders are tried in
    // turn until a ROM is accepted, and each one tried is read.
    if (!(rom_option && rom_option[0]) && !(rom_env && rom_env[0])) {
        static const char kRom[] = "ym2608_adpcm_rom.bin";
        DataPlaces places;
        entry_data_places(&places, o ? o->xdg_data_home : nullptr, o ? o->xdg_data_dirs : nullptr,
                          o ? o->home : nullptr);
        add_built(r, program_dir, kRom);
        add_built(r, dir, kRom);
        add_built(r, places.user, kRom);
        for (int i = 0; i < places.shared_count; i++) add_built(r, places.shared[i], kRom);
    }
    add(r, rom_option);
    add(r, rom_option && rom_option[0] ? nullptr : rom_env);
    add(r, o ? o->replay_path : nullptr);
}

void run_inputs_collect(RunInputs *r, const AppOptions *o, const char *dir)
{
    char program_dir[1024];
    run_inputs_collect(r, o, dir,
                       program_directory(program_dir, sizeof program_dir) == 0 ? program_dir : nullptr);
}

const char *run_inputs_find(const RunInputs *r, const char *out)
{
    if (!r || !out) return nullptr;
    return assets_output_is_input(out, r->path, r->count);
}
