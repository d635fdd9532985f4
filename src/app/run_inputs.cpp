// The list of the files a run reads, and the check that a file about to be written is none of
// them.
#include "app/run_inputs.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/options.h"
#include "app/paths.h"
#include "assets/assets.h"
#include "sound/opna_bridge.h"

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

void run_inputs_sound_search(SoundSearch *s, const AppOptions *o, const char *dir, const char *program_dir)
{
    if (!s) return;
    entry_data_places(&s->places, o ? o->xdg_data_home : nullptr, o ? o->xdg_data_dirs : nullptr,
                      o ? o->home : nullptr);
    // A folder name that does not fit is not cut: no file is looked for under a wrong name.
    s->program_dir[0] = '\0';
    if (program_dir && std::strlen(program_dir) < sizeof s->program_dir) std::strcpy(s->program_dir, program_dir);
    int count = 0;
    if (s->places.user[0]) s->rom_dirs[count++] = s->places.user;
    for (int i = 0; i < s->places.shared_count; i++) s->rom_dirs[count++] = s->places.shared[i];
    s->files = SoundFiles{};
    s->files.data_dir = dir;
    s->files.program_dir = s->program_dir[0] ? s->program_dir : nullptr;
    s->files.env_rom = o ? o->ym2608_rom_env : nullptr;
    s->files.rom_dirs = s->rom_dirs;
    s->files.rom_dir_count = count;
    s->files.rom_option = o ? o->ym2608_rom : nullptr;
}

namespace {

struct RomListing {
    RunInputs *r;
    const SoundFiles *files;
};

// Every place the ROM search tries is read: each is listed, and the search goes on.
int list_rom_place(void *context, const char *path)
{
    auto *l = static_cast<RomListing *>(context);
    if (path == l->files->rom_option || path == l->files->env_rom) {
        add(l->r, path);  // the options' own string, however long
    } else {
        int slot = l->r->count;
        if (slot < kRunInputsBuilt) {
            std::snprintf(l->r->built[slot], kRunInputPathCapacity, "%s", path);
            add(l->r, l->r->built[slot]);
        }
    }
    return 0;
}

}  // namespace

void run_inputs_collect(RunInputs *r, const AppOptions *o, const char *dir, const char *program_dir)
{
    if (!r) return;
    r->count = 0;
    // The built paths come first, so that their slot is their index in path.
    static const char *const kDiskFiles[] = {"SGM1.DAT", "SONG.DAT", "VXRANK.DAT", "FPLAY.COM"};
    for (const char *name : kDiskFiles) add_built(r, dir, name);
    auto search = std::make_unique<SoundSearch>();  // 17 folders of 1,024 bytes: not on the stack
    run_inputs_sound_search(search.get(), o, dir, program_dir);
    RomListing listing{r, &search->files};
    opna_rom_search(&search->files, list_rom_place, &listing);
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
