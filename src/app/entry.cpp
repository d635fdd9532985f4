// The start of the program: the command line, the search for the data directory and the
// check of the user's disk files, with the messages that name what is missing.
#include "app/entry.h"

#include <cstring>

#include "app/options.h"
#include "app/paths.h"
#include "common/message_box.h"

namespace {

constexpr const char *kUsage = "usage: vexlan [data-directory] [--ym2608-rom file]\n"
                               "\n"
                               "Put SGM1.DAT, FPLAY.COM, and SONG.DAT from your own\n"
                               "Vexlan disk next to this program. VXRANK.DAT and\n"
                               "ym2608_adpcm_rom.bin are optional. SGC.COM, READJS.COM,\n"
                               "and VEXLAN.BAT are not read.\n";

constexpr const char *kRelativeDataDir = "assets/raw/VEXLAN";
constexpr const char *kDiskBoxTitle = "Vexlan \xE2\x80\x94 disk files needed";

void copy_text(char *out, size_t capacity, const char *text)
{
    if (!out || capacity == 0) return;
    std::snprintf(out, capacity, "%s", text ? text : "");
}

const char *found_or(int present, const char *otherwise)
{
    return present ? "found" : otherwise;
}

// A required file's status word: the probe first, then what start-up made of the file
// (problem, null when nothing went wrong).
const char *required_status(const char *dir, const char *name, const char *problem)
{
    if (!dir_has_file(dir, name)) return "MISSING";
    return problem ? problem : "found";
}

const char *sgm1_problem(unsigned flags)
{
    if (flags & kDiskSgm1Unreadable) return "unreadable";
    return (flags & kDiskSgm1Damaged) ? "damaged" : nullptr;
}

const char *fplay_problem(unsigned flags)
{
    if (flags & kDiskFplayUnusable) return "unusable";
    return (flags & kDiskDriverNoStart) ? "did not start" : nullptr;
}

constexpr unsigned kDiskUnusable =
    kDiskSgm1Unreadable | kDiskSgm1Damaged | kDiskFplayUnusable | kDiskSongUnusable | kDiskDriverNoStart;

// Notes the first refusal only: the one the user meets first is the one to fix first.
void option_refused(AppOptions *o, const char *arg, const char *value, const char *why)
{
    if (o->error[0]) return;
    if (value)
        std::snprintf(o->error, sizeof o->error, "%s %s: %s", arg, value, why);
    else
        std::snprintf(o->error, sizeof o->error, "%s: %s", arg, why);
}

}  // namespace

void entry_scan_args(int argc, char **argv, AppOptions *out)
{
    if (!out) return;
    out->data_candidate = nullptr;
    out->help = 0;
    out->ym2608_rom = nullptr;
    out->version = 0;
    out->error[0] = '\0';
    out->fullscreen = -1;
    out->scale = 0;
    out->integer_scale = -1;
    out->aspect_4_3 = -1;
    out->volume = -1;
    out->record_path = nullptr;
    out->replay_path = nullptr;
    if (!argv) return;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (!arg) continue;
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(arg, "--ym2608-rom") == 0) {
            if (value) {
                out->ym2608_rom = value;
                i++;
            }
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            out->help = 1;
            return;
        } else if (std::strcmp(arg, "--version") == 0) {
            out->version = 1;
        } else if (std::strcmp(arg, "--fullscreen") == 0) {
            out->fullscreen = 1;
        } else if (std::strcmp(arg, "--window") == 0) {
            out->fullscreen = 0;
        } else if (std::strcmp(arg, "--integer-scale") == 0) {
            out->integer_scale = 1;
        } else if (std::strcmp(arg, "--scale") == 0 || std::strcmp(arg, "--aspect") == 0 ||
                   std::strcmp(arg, "--volume") == 0 || std::strcmp(arg, "--record") == 0 ||
                   std::strcmp(arg, "--replay") == 0) {
            // Each of these takes the next argument as its value, whatever it looks like.
            if (!value || !value[0]) {
                option_refused(out, arg, nullptr, "needs a value");
                i++;
                continue;
            }
            i++;
            int bad = 0;
            if (arg[2] == 's')
                bad = app_option_number(value, 1, kAppScaleMax, &out->scale);
            else if (arg[2] == 'a')
                bad = app_option_aspect(value, &out->aspect_4_3);
            else if (arg[2] == 'v')
                bad = app_option_number(value, 0, 100, &out->volume);
            else if (std::strcmp(arg, "--record") == 0)
                out->record_path = value;
            else
                out->replay_path = value;
            if (bad) {
                const char *expected = arg[2] == 's'   ? kAppScaleExpected
                                       : arg[2] == 'a' ? kAppAspectExpected
                                                       : kAppVolumeExpected;
                option_refused(out, arg, value, expected);
            }
        } else if (arg[0] == '-' && arg[1] == '-') {
            // Not an option of ours: taking it as the data folder would hide the typo.
            option_refused(out, arg, nullptr, "unknown option");
        } else if (!out->data_candidate) {
            out->data_candidate = arg;
        }
    }
}

void entry_print_usage(FILE *to)
{
    std::fputs(kUsage, to ? to : stderr);
}

void entry_search_data_directory(const char *candidate, const char *assets_env, const char *program_dir,
                                 char *out, size_t capacity)
{
    if (candidate && candidate[0]) {
        copy_text(out, capacity, candidate);
        return;
    }
    if (assets_env && assets_env[0]) {
        copy_text(out, capacity, assets_env);
        return;
    }
    if (!program_dir) {
        copy_text(out, capacity, kRelativeDataDir);
        return;
    }
    if (dir_has_sgm1(program_dir)) {
        copy_text(out, capacity, program_dir);
        return;
    }
    // A subfolder whose path does not fit the data directory whole is not used: a cut path
    // would name some other folder than the one probed.
    char sub[kDataDirCapacity];
    int n = std::snprintf(sub, sizeof sub, "%s/VEXLAN", program_dir);
    if (n > 0 && size_t(n) < capacity && size_t(n) < sizeof sub && dir_has_sgm1(sub)) {
        copy_text(out, capacity, sub);
        return;
    }
    if (dir_has_sgm1(kRelativeDataDir)) {
        copy_text(out, capacity, kRelativeDataDir);
        return;
    }
    // SGM1.DAT is nowhere: the disk-file check will say so, naming this directory
    copy_text(out, capacity, program_dir);
}

const char *entry_resolve_data_directory(const AppOptions *o, char *out, size_t capacity)
{
    if (!out || capacity == 0) return out;
    char program_dir[1024];
    int have_dir = program_directory(program_dir, sizeof program_dir) == 0;
    entry_search_data_directory(o ? o->data_candidate : nullptr, o ? o->assets : nullptr,
                                have_dir ? program_dir : nullptr, out, capacity);
    std::fprintf(stderr, "vexlan: data directory: %s\n", out);
    return out;
}

int dir_has_file(const char *dir, const char *name)
{
    if (!dir || !dir[0] || !name) return 0;
    char path[1200];
    int n = std::snprintf(path, sizeof path, "%s/%s", dir, name);
    if (n <= 0 || size_t(n) >= sizeof path) return 0;
    FILE *f = std::fopen(path, "rb");
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

int dir_has_sgm1(const char *dir)
{
    return dir_has_file(dir, "SGM1.DAT");
}

void disk_files_message(const char *dir, char *out, size_t capacity, unsigned flags)
{
    if (!out || capacity == 0) return;
    std::snprintf(out, capacity,
                  "Data directory:\n"
                  "%s\n"
                  "\n"
                  "Copy these files from your own Vexlan disk into that folder\n"
                  "(the folder that contains this program, unless you passed a path):\n"
                  "  SGM1.DAT     required   %s\n"
                  "  FPLAY.COM    required   %s\n"
                  "  SONG.DAT     required   %s\n"
                  "  VXRANK.DAT   optional   %s\n"
                  "\n"
                  "SGC.COM, READJS.COM, and VEXLAN.BAT are on the disk and are not read.\n"
                  "ym2608_adpcm_rom.bin is optional (8192 bytes, CRC32 23c9e0d8).\n",
                  dir ? dir : "", required_status(dir, "SGM1.DAT", sgm1_problem(flags)),
                  required_status(dir, "FPLAY.COM", fplay_problem(flags)),
                  required_status(dir, "SONG.DAT", (flags & kDiskSongUnusable) ? "unusable" : nullptr),
                  found_or(dir_has_file(dir, "VXRANK.DAT"), "absent"));
}

void check_disk_files(const MessageBoxOut *box, const char *dir, unsigned flags)
{
    int all =
        dir_has_file(dir, "SGM1.DAT") && dir_has_file(dir, "FPLAY.COM") && dir_has_file(dir, "SONG.DAT");
    if (all && (flags & kDiskDriverReady) && !(flags & kDiskUnusable)) {
        std::fprintf(stderr, "vexlan: SGM1.DAT, FPLAY.COM, and SONG.DAT found\n");
        return;
    }
    char message[1400];
    disk_files_message(dir, message, sizeof message, flags);
    sys_message_box(box, kDiskBoxTitle, message);
}
