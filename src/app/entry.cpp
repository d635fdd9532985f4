// The start of the program: the command line, the search for the data directory and the
// check of the user's disk files, with the messages that name what is missing.
#include "app/entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/option_table.h"
#include "app/options.h"
#include "app/paths.h"
#include "assets/assets.h"
#include "common/message_box.h"
#include "sound/fplay_machine.h"

namespace {

constexpr const char *kUsage = "usage: vexlan [data-directory] [--ym2608-rom file]\n"
                               "\n"
                               "Put SGM1.DAT, FPLAY.COM, and SONG.DAT from your own\n"
                               "Vexlan disk into your data folder, ~/.local/share/vexlan\n"
                               "($XDG_DATA_HOME/vexlan when that is set). VXRANK.DAT and\n"
                               "ym2608_adpcm_rom.bin are optional. SGC.COM, READJS.COM,\n"
                               "and VEXLAN.BAT are not read.\n";

constexpr const char *kRelativeDataDir = "assets/raw/VEXLAN";
constexpr const char *kDiskBoxTitle = "Vexlan \xE2\x80\x94 disk files needed";

void copy_text(char *out, size_t capacity, const char *text)
{
    if (!out || capacity == 0) return;
    std::snprintf(out, capacity, "%s", text ? text : "");
}

// The folder dir/name (or dir/a/b) in out when it fits whole, else empty: a cut path would
// name some other folder.
void join(char *out, size_t capacity, const char *dir, const char *name)
{
    size_t len = std::strlen(dir);
    while (len > 1 && dir[len - 1] == '/') len--;  // "/usr/share/" joins as "/usr/share/..."
    int n = std::snprintf(out, capacity, "%.*s/%s", int(len), dir, name);
    if (n <= 0 || size_t(n) >= capacity) out[0] = '\0';
}

// 1 when the program's folder is where the player keeps the disk files: a file of one of
// their names is there already (readable or not: the search passed it by, yet the player put
// it there), the player may write to the folder, and it is not the build tree ("make clean"
// deletes it).
int program_dir_holds_files(const char *program_dir)
{
    static const char *const kNames[] = {"SGM1.DAT", "FPLAY.COM", "SONG.DAT", "VXRANK.DAT"};
    int holds = 0;
    for (const char *name : kNames) {
        char path[1200];
        struct stat st;
        join(path, sizeof path, program_dir, name);
        holds |= path[0] && stat(path, &st) == 0 && S_ISREG(st.st_mode);
    }
    if (!holds || access(program_dir, W_OK) != 0) return 0;
    char cache[1200];
    join(cache, sizeof cache, program_dir, "CMakeCache.txt");
    return !(cache[0] && access(cache, F_OK) == 0);
}

constexpr const char *kDiskNames[kDiskFileCount] = {"SGM1.DAT", "FPLAY.COM", "SONG.DAT", "VXRANK.DAT"};

// The fifth line of the disk-file message: which rule chose the folder.
const char *rule_line(DataDirRule rule)
{
    switch (rule) {
        case kDirCommandLine: return "(the folder you passed on the command line):";
        case kDirAssetsEnv: return "(the folder VEXLAN_ASSETS names):";
        case kDirContent: return "(the folder of the file you loaded):";
        case kDirProgramSub: return "(the folder VEXLAN beside this program):";
        case kDirRelative: return "(assets/raw/VEXLAN under the folder you started it from):";
        case kDirUserData:
        case kDirUserDataFallback: return "(your data folder; create it if it does not exist):";
        case kDirSharedData: return "(a shared data folder named by XDG_DATA_DIRS):";
        case kDirProgram:
        case kDirProgramFallback: break;
    }
    return "(the folder that contains this program, unless you passed a path):";
}

// "--help" or exactly "-h": the usage, wherever it stands on the command line.
bool asks_help(const char *arg)
{
    const AppOptionRow *row = app_option_find(arg, nullptr);
    return row && row->kind == kAppOptHelp;
}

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
    out->error[0] = '\0';
    const AppOptions unset{};
    for (int r = 0; r < kAppOptionCount; r++) {
        const AppOptionRow &row = kAppOptions[r];
        if (row.file)
            out->*row.file = unset.*row.file;
        else
            out->*row.field = unset.*row.field;
    }
    if (!argv) return;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (!arg) continue;
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        int spelling = 0;
        const AppOptionRow *row = app_option_find(arg, &spelling);
        // Help stops the scan wherever it stands, also where an option expects its value: a
        // player who types "--scale --help" wants the usage, and "--record --help" must not
        // make a file of that name.
        if (asks_help(arg) || (asks_help(value) && app_option_takes_value(row))) {
            out->help = 1;
            return;
        }
        if (!row) {
            // A "--" word that is not an option of ours: taking it as the data folder would
            // hide the typo.
            if (arg[0] == '-' && arg[1] == '-')
                option_refused(out, arg, nullptr, "unknown option");
            else if (!out->data_candidate)
                out->data_candidate = arg;
            continue;
        }
        if (row->kind == kAppOptFlag) {
            out->*row->field = row->values[spelling];
            continue;
        }
        // The next argument is the value, whatever it looks like (help aside, above).
        if (row->value_optional) {
            if (value) {
                app_option_set(row, out, value);
                i++;
            }
            continue;
        }
        i++;
        if (!value || !value[0]) {
            option_refused(out, arg, nullptr, "needs a value");
            continue;
        }
        if (app_option_set(row, out, value) != 0) {
            char expected[80];
            app_option_expected(row, expected, sizeof expected);
            option_refused(out, arg, value, expected);
        }
    }
}

void entry_print_usage(FILE *to)
{
    std::fputs(kUsage, to ? to : stderr);
}

void entry_data_places(DataPlaces *out, const char *xdg_data_home, const char *xdg_data_dirs,
                       const char *home)
{
    if (!out) return;
    out->user[0] = '\0';
    out->shared_count = 0;
    if (xdg_data_home && xdg_data_home[0] == '/')
        join(out->user, sizeof out->user, xdg_data_home, "vexlan");
    else if (home && home[0] == '/') {
        char share[kDataDirCapacity];
        join(share, sizeof share, home, ".local/share");
        if (share[0]) join(out->user, sizeof out->user, share, "vexlan");
    }
    const char *dirs = xdg_data_dirs && xdg_data_dirs[0] ? xdg_data_dirs : "/usr/local/share/:/usr/share/";
    while (*dirs && out->shared_count + 2 <= kDataPlacesShared) {
        const char *end = std::strchr(dirs, ':');
        size_t len = end ? size_t(end - dirs) : std::strlen(dirs);
        char dir[kDataDirCapacity];
        if (dirs[0] == '/' && len < sizeof dir) {
            std::memcpy(dir, dirs, len);
            dir[len] = '\0';
            // Packages of games put their data under share/games, so DIR/games/vexlan is looked
            // at after DIR/vexlan ("/usr/share/games/vexlan").
            static const char *const kSubs[] = {"vexlan", "games/vexlan"};
            for (const char *sub : kSubs) {
                join(out->shared[out->shared_count], kDataDirCapacity, dir, sub);
                if (out->shared[out->shared_count][0]) out->shared_count++;
            }
        }
        dirs += len;
        if (*dirs == ':') dirs++;
    }
}

DataDirRule entry_choose_data_directory(const char *candidate, const char *assets_env,
                                        const char *program_dir, const DataPlaces *places, char *out,
                                        size_t capacity)
{
    if (candidate && candidate[0]) {
        copy_text(out, capacity, candidate);
        return kDirCommandLine;
    }
    if (assets_env && assets_env[0]) {
        copy_text(out, capacity, assets_env);
        return kDirAssetsEnv;
    }
    if (!program_dir) {
        copy_text(out, capacity, kRelativeDataDir);
        return kDirProgramFallback;
    }
    if (dir_has_sgm1(program_dir)) {
        copy_text(out, capacity, program_dir);
        return kDirProgram;
    }
    // A subfolder whose path does not fit the data directory whole is not used: a cut path
    // would name some other folder than the one probed.
    char sub[kDataDirCapacity];
    int n = std::snprintf(sub, sizeof sub, "%s/VEXLAN", program_dir);
    if (n > 0 && size_t(n) < capacity && size_t(n) < sizeof sub && dir_has_sgm1(sub)) {
        copy_text(out, capacity, sub);
        return kDirProgramSub;
    }
    if (dir_has_sgm1(kRelativeDataDir)) {
        copy_text(out, capacity, kRelativeDataDir);
        return kDirRelative;
    }
    if (places) {
        if (places->user[0] && std::strlen(places->user) < capacity && dir_has_sgm1(places->user)) {
            copy_text(out, capacity, places->user);
            return kDirUserData;
        }
        for (int i = 0; i < places->shared_count && i < kDataPlacesShared; i++) {
            if (std::strlen(places->shared[i]) < capacity && dir_has_sgm1(places->shared[i])) {
                copy_text(out, capacity, places->shared[i]);
                return kDirSharedData;
            }
        }
        // The folder the README and the manual name, unless the player already keeps files
        // beside the program: an installed program's folder (~/.local/bin) is no place for them.
        if (places->user[0] && std::strlen(places->user) < capacity &&
            !program_dir_holds_files(program_dir)) {
            copy_text(out, capacity, places->user);
            return kDirUserDataFallback;
        }
    }
    // SGM1.DAT is nowhere: the disk-file check will say so, naming this directory
    // (the program's folder holds the other files, or there is no user's data folder)
    copy_text(out, capacity, program_dir);
    return kDirProgramFallback;
}

void entry_search_data_directory(const char *candidate, const char *assets_env, const char *program_dir,
                                 char *out, size_t capacity)
{
    entry_choose_data_directory(candidate, assets_env, program_dir, nullptr, out, capacity);
}

const char *entry_resolve_data_directory(const AppOptions *o, char *out, size_t capacity, DataDirRule *rule)
{
    if (!out || capacity == 0) return out;
    char program_dir[1024];
    int have_dir = program_directory(program_dir, sizeof program_dir) == 0;
    DataPlaces places;
    entry_data_places(&places, o ? o->xdg_data_home : nullptr, o ? o->xdg_data_dirs : nullptr,
                      o ? o->home : nullptr);
    DataDirRule chosen =
        entry_choose_data_directory(o ? o->data_candidate : nullptr, o ? o->assets : nullptr,
                                    have_dir ? program_dir : nullptr, &places, out, capacity);
    if (rule) *rule = chosen;
    std::fprintf(stderr, "vexlan: data directory: %s\n", out);
    return out;
}

int dir_has_file(const char *dir, const char *name)
{
    if (!dir || !dir[0] || !name) return 0;
    char path[1200];
    int n = std::snprintf(path, sizeof path, "%s/%s", dir, name);
    if (n <= 0 || size_t(n) >= sizeof path) return 0;
    // The readers' own open: a folder or FIFO of that name is not the file, and nothing waits.
    return file_check(path, SIZE_MAX, nullptr) == 0;
}

int dir_has_sgm1(const char *dir)
{
    return dir_has_file(dir, "SGM1.DAT");
}

size_t disk_file_limit(int which)
{
    switch (which) {
        case kDiskFplay: return kFplayMaxFile;
        case kDiskSong: return kSongFileLimit;
        default: return kDiskFileLimit;
    }
}

const char *disk_file_name(int which)
{
    return which >= 0 && which < kDiskFileCount ? kDiskNames[which] : "";
}

void disk_files_check(DiskFiles *files, const char *dir)
{
    if (!files) return;
    for (int k = 0; k < kDiskFileCount; k++) {
        DiskFileState &state = files->state[k];
        char path[1200];
        int n = std::snprintf(path, sizeof path, "%s/%s", dir ? dir : "", kDiskNames[k]);
        FileCheck check{};
        if (!dir || !dir[0] || n <= 0 || size_t(n) >= sizeof path) {
            state = kDiskFileMissing;  // no folder, or a path too long for any reader
        } else if (file_check(path, disk_file_limit(k), &check) == 0) {
            // An empty ranking is a ranking with nothing in it; the other files are not.
            state = check.size == 0 && k != kDiskRanking ? kDiskFileEmpty : kDiskFileFound;
        } else if (check.why == kFileCannotOpen) {
            state = check.error == ENOENT || check.error == ENOTDIR ? kDiskFileMissing
                    : check.error == EACCES || check.error == EPERM ? kDiskFileNoPermission
                                                                    : kDiskFileCannotOpen;
        } else if (check.why == kFileNotRegular) {
            state = check.is_dir ? kDiskFileFolder : kDiskFileNotRegular;
        } else {
            state = kDiskFileTooLarge;
        }
    }
}

void disk_files_apply_flags(DiskFiles *files, unsigned flags)
{
    if (!files) return;
    auto set = [files](int k, DiskFileState s) {
        if (files->state[k] == kDiskFileFound) files->state[k] = s;
    };
    if (flags & kDiskSgm1Unreadable) set(kDiskSgm1, kDiskFileUnreadable);
    if (flags & kDiskSgm1Damaged) set(kDiskSgm1, kDiskFileDamaged);
    if (flags & kDiskFplayUnusable) set(kDiskFplay, kDiskFileUnusable);
    if (flags & kDiskSongUnusable) set(kDiskSong, kDiskFileUnusable);
    if (flags & kDiskDriverNoStart) set(kDiskFplay, kDiskFileNoStart);
}

const char *disk_file_status(const DiskFiles *files, int which)
{
    if (!files || which < 0 || which >= kDiskFileCount) return "";
    switch (files->state[which]) {
        case kDiskFileFound: return "found";
        case kDiskFileMissing: return which == kDiskRanking ? "absent" : "MISSING";
        case kDiskFileNoPermission: return "unreadable (no permission)";
        case kDiskFileCannotOpen: return "unreadable (cannot be opened)";
        case kDiskFileFolder: return "unusable (a folder)";
        case kDiskFileNotRegular: return "unusable (not a regular file)";
        case kDiskFileEmpty: return "unusable (empty)";
        case kDiskFileTooLarge: return "unusable (too large)";
        case kDiskFileUnreadable: return "unreadable";
        case kDiskFileDamaged: return "damaged";
        case kDiskFileUnusable: return "unusable";
        case kDiskFileNoStart: return "did not start";
    }
    return "";
}

void disk_files_log(const DiskFiles *files, const char *dir)
{
    if (!files) return;
    for (int k = 0; k < kDiskFileCount; k++) {
        DiskFileState s = files->state[k];
        if (s == kDiskFileFound || s == kDiskFileMissing) continue;  // the box says these
        std::fprintf(stderr, "vexlan: %s %s in %s\n", kDiskNames[k], disk_file_status(files, k),
                     dir ? dir : "");
    }
}

void disk_files_message(const char *dir, const DiskFiles *files, DataDirRule rule, char *out, size_t capacity)
{
    if (!out || capacity == 0 || !files) return;
    std::snprintf(out, capacity,
                  "Data directory:\n"
                  "%s\n"
                  "\n"
                  "Copy these files from your own Vexlan disk into that folder\n"
                  "%s\n"
                  "  SGM1.DAT     required   %s\n"
                  "  FPLAY.COM    required   %s\n"
                  "  SONG.DAT     required   %s\n"
                  "  VXRANK.DAT   optional   %s\n"
                  "\n"
                  "SGC.COM, READJS.COM, and VEXLAN.BAT are on the disk and are not read.\n"
                  "ym2608_adpcm_rom.bin is optional (8192 bytes, CRC32 23c9e0d8).\n",
                  dir ? dir : "", rule_line(rule), disk_file_status(files, kDiskSgm1),
                  disk_file_status(files, kDiskFplay), disk_file_status(files, kDiskSong),
                  disk_file_status(files, kDiskRanking));
}

void disk_files_message(const char *dir, char *out, size_t capacity, unsigned flags)
{
    DiskFiles files;
    disk_files_check(&files, dir);
    disk_files_apply_flags(&files, flags);
    disk_files_message(dir, &files, kDirProgramFallback, out, capacity);
}

void check_disk_files(const MessageBoxOut *box, const char *dir, const DiskFiles *files, unsigned flags,
                      DataDirRule rule)
{
    if (!files) return;
    int all = files->state[kDiskSgm1] == kDiskFileFound && files->state[kDiskFplay] == kDiskFileFound &&
              files->state[kDiskSong] == kDiskFileFound;
    if (all && (flags & kDiskDriverReady)) {
        std::fprintf(stderr, "vexlan: SGM1.DAT, FPLAY.COM, and SONG.DAT found\n");
        return;
    }
    char message[1400];
    disk_files_message(dir, files, rule, message, sizeof message);
    sys_message_box(box, kDiskBoxTitle, message);
}

void check_disk_files(const MessageBoxOut *box, const char *dir, unsigned flags)
{
    DiskFiles files;
    disk_files_check(&files, dir);
    disk_files_apply_flags(&files, flags);
    check_disk_files(box, dir, &files, flags, kDirProgramFallback);
}
