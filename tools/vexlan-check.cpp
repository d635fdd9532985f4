// vexlan-check: tells a user whether their copy of the game's disk files will play.
//
//   vexlan-check DATA_DIR [--ym2608-rom FILE]
//
// Lists the disk files, the SGM1.DAT chunk directory, runs the VM self-test, loads the
// music driver, reports the rhythm ROM and gives the program's own verdict on the copy.
// Exit status 0 when everything needed is there, the game's stages play and the self-test
// passes, 1 otherwise (2 for a bad command line).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/entry.h"
#include "app/options.h"
#include "app/paths.h"
#include "app/run_inputs.h"
#include "app/verdict.h"
#include "assets/assets.h"
#include "assets/packing.h"
#include "common/version.h"
#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound/sound_path.h"
#include "vm/self_test.h"
#include "vm/vm.h"

namespace {

const char kUsage[] = "usage: vexlan-check DATA_DIR [--ym2608-rom FILE]\n";

int usage()
{
    fputs(kUsage, stderr);
    return 2;
}

// Size of the file, or -1 when it is missing.
long long file_size(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
}

// 1 when something of that name exists (a folder named like the ROM is refused, not missing).
bool path_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A ROM search's visit: 1 (and the search ends) at the first place where something exists.
int exists_visited(void *, const char *path)
{
    return path_exists(path) ? 1 : 0;
}

}  // namespace

static int run(int argc, char **argv);

// Whatever the run printed must have reached standard output, or the run did not succeed.
int main(int argc, char **argv)
{
    return vexlan_finish_output(stdout, "vexlan-check", run(argc, argv));
}

static int run(int argc, char **argv)
{
    if (vexlan_tool_info(argc, argv, "vexlan-check", kUsage)) return 0;
    const char *dir = nullptr;
    const char *rom = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--ym2608-rom") == 0) {
            if (++i >= argc) return usage();
            rom = argv[i];
        } else if (!dir) {
            dir = argv[i];
        } else {
            return usage();
        }
    }
    if (!dir) return usage();
    bool ok = true;

    printf("data directory: %s\n", dir);
    static const struct {
        const char *name;
        bool required;
    } kFiles[] = {{"SGM1.DAT", true},
                  {"FPLAY.COM", true},
                  {"SONG.DAT", true},
                  {"VXRANK.DAT", false},
                  {"ym2608_adpcm_rom.bin", false}};
    for (const auto &f : kFiles) {
        long long size = file_size(std::string(dir) + "/" + f.name);
        if (size >= 0)
            printf("  %-22s found, %lld bytes\n", f.name, size);
        else
            printf("  %-22s missing%s\n", f.name, f.required ? "" : " (optional)");
        if (size < 0 && f.required) ok = false;
    }

    DiskFiles files;
    disk_files_check(&files, dir);
    AssetSet set{};
    const bool loaded = assets_load(&set, dir) == 0;
    if (loaded) {
        printf("SGM1.DAT: %u chunks\n", set.chunk_count);
        static uint8_t buf[VM_CHUNK_CAPACITY];
        for (uint16_t k = 0; k < set.chunk_count; k++) {
            uint32_t len = 0;
            const uint8_t *packed = assets_chunk(&set, k, &len);
            size_t unpacked = packed ? unpack_chunk(packed, len, buf, sizeof buf, nullptr) : 0;
            printf("  chunk %2u: packed %u, unpacked %zu\n", k, len, unpacked);
        }
    } else {
        printf("SGM1.DAT: not loaded\n");
    }
    // The program's own verdict, with the engine's fault lines let through to standard error.
    fflush(stdout);
    Verdict verdict;
    verdict_judge(&verdict, &set, &files, 0, nullptr);
    if (loaded) {
        if (verdict.self_test == 0) {
            printf("self-test passed\n");
        } else if (verdict.self_test > 0) {
            vm_self_test_report(verdict.check);
            printf("self-test failed (check %d)\n", verdict.self_test);
        } else {
            printf("self-test not run%s\n",
                   verdict.kind == kVerdictVmFailed ? ": the VM could not be created" : "");
        }
    }
    if (verdict.kind != kVerdictPlays) ok = false;

    fflush(stdout);
    // The driver and the ROM search as the program has them.
    AppOptions opts{};
    app_options_read_env(&opts, nullptr);
    opts.ym2608_rom = rom;
    char prog_dir[1024];
    auto search = std::make_unique<SoundSearch>();
    run_inputs_sound_search(search.get(), &opts, dir,
                            program_directory(prog_dir, sizeof prog_dir) == 0 ? prog_dir : nullptr);
    SoundFiles &sound_files = search->files;
    sound_files.song = set.song;
    sound_files.song_size = set.song_size;
    SoundPath *sound = nullptr;
    if (sound_path_create(&sound) != 0) {
        printf("music driver: not checked, out of memory\n");
        assets_free(&set);
        return 1;
    }
    std::unique_ptr<SoundPath, void (*)(SoundPath *)> owned(sound, sound_path_destroy);
    if (fplay_load(sound, &sound_files) != 0) {  // prints the driver's load line
        printf("music driver: not ready\n");
        ok = false;
    } else {
        printf("music driver: ready\n");
    }
    // Without both driver files the load stops before its ROM search; the ROM is its own question.
    if (sound_unusable_files(sound)) opna_find_rom(sound, &sound_files);
    if (sound_rom_loaded(sound)) {
        printf("rhythm ROM: loaded\n");
    } else {
        // The search stops at a ROM named on the command line or in VEXLAN_YM2608_ROM: one that
        // does not exist is missing; a file that was there but refused counts as rejected.
        const char *env_rom = sound_files.env_rom;
        const char *named = rom && *rom ? rom : (env_rom && *env_rom ? env_rom : nullptr);
        if (named) {
            if (path_exists(named))
                printf("rhythm ROM: rejected, %s (rhythm sounds stay silent)\n", named);
            else
                printf("rhythm ROM: missing, %s not found (rhythm sounds stay silent)\n", named);
        } else {
            bool candidate = opna_rom_search(&sound_files, exists_visited, nullptr) != 0;
            printf("rhythm ROM: %s\n",
                   candidate ? "rejected (rhythm sounds stay silent)" : "absent (rhythm sounds stay silent)");
        }
    }

    char verdict_words[160];
    verdict_text(&verdict, verdict_words, sizeof verdict_words);
    printf("verdict: %s\n", verdict_words);
    printf("%s\n", ok ? "this copy will play" : "this copy will not play as it is");
    assets_free(&set);
    return ok ? 0 : 1;
}
