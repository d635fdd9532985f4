// The program's start: command line, data directory and the check of the user's disk files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t kDataDirCapacity = 1024;  // 1023 characters and the terminator

struct AppOptions;
struct MessageBoxOut;

// Scans the arguments after the program name, left to right, into the command line's fields
// of out: the data-directory candidate, and each option of the option table (app/option_table.h)
// spelt exactly as its row names it; a later value replaces an earlier one, a trailing
// "--ym2608-rom" is ignored, another "--" word is refused as unknown. "--help" or "-h" sets
// help and stops the scan wherever it stands, also in the place of an option's value.
void entry_scan_args(int argc, char **argv, AppOptions *out);
void entry_print_usage(FILE *to);

// The places beyond the program's folder where the user's files may be: the user's data folder
// ($XDG_DATA_HOME/vexlan, or ~/.local/share/vexlan) and the shared ones under $XDG_DATA_DIRS.
constexpr int kDataPlacesShared = 16;
struct DataPlaces {
    char user[kDataDirCapacity];  // empty when neither XDG_DATA_HOME nor HOME gives one
    char shared[kDataPlacesShared][kDataDirCapacity];
    int shared_count;
};
// Forms the places from the three variables' values (null or empty: unset). Relative paths
// are ignored, as the XDG base-directory rules ask.
void entry_data_places(DataPlaces *out, const char *xdg_data_home, const char *xdg_data_dirs,
                       const char *home);

// Which rule chose the data directory; the disk-file message says it on its fifth line.
enum DataDirRule {
    kDirProgramFallback,  // nothing found: the program's folder, which holds some of the disk
                          // files already or there is no user's data folder (or
                          // assets/raw/VEXLAN when the program's folder is unknown)
    kDirCommandLine,
    kDirAssetsEnv,
    kDirProgram,           // SGM1.DAT beside the program
    kDirProgramSub,        // SGM1.DAT in VEXLAN beside the program
    kDirRelative,          // SGM1.DAT in assets/raw/VEXLAN under the working folder
    kDirUserData,          // SGM1.DAT in the user's data folder
    kDirSharedData,        // SGM1.DAT in a shared data folder
    kDirContent,           // the folder of the file a front end loaded
    kDirUserDataFallback,  // nothing found: the user's data folder, where the README and the
                           // manual tell the player to put the files
};

// The search for the data directory, first match wins: candidate, assets_env (both only when
// non-empty), then with the program directory P (null when unknown: "assets/raw/VEXLAN" without
// a probe): P if it holds SGM1.DAT, P/VEXLAN if that does, "assets/raw/VEXLAN" if that does,
// then (with places) the user's data folder and each shared one, else the user's data folder;
// but P when it already holds a file named as one of the disk files, is writable and is not a
// build tree (holds CMakeCache.txt), or when there is no user's data folder. Writes at most
// capacity - 1 characters; returns the rule that chose.
DataDirRule entry_choose_data_directory(const char *candidate, const char *assets_env,
                                        const char *program_dir, const DataPlaces *places, char *out,
                                        size_t capacity);
// The same without the data folders: P when nothing is found.
void entry_search_data_directory(const char *candidate, const char *assets_env, const char *program_dir,
                                 char *out, size_t capacity);
// The same with the options' candidate, VEXLAN_ASSETS and data folders and the running
// program's directory; writes the result into out (kDataDirCapacity bytes are enough), logs it
// and returns out, with the rule in *rule when rule is not null.
const char *entry_resolve_data_directory(const AppOptions *o, char *out, size_t capacity,
                                         DataDirRule *rule = nullptr);

// 1 when dir/name is a regular file that can be opened for reading, else 0 (also for an
// empty dir or a path too long). A folder or FIFO of that name is no hit; nothing waits.
int dir_has_file(const char *dir, const char *name);
int dir_has_sgm1(const char *dir);

// check_disk_files flags: what start-up made of the files. A file the check refuses keeps
// that reason whatever the flags say.
constexpr unsigned kDiskDriverReady = 1;     // the music driver started
constexpr unsigned kDiskSgm1Unreadable = 2;  // SGM1.DAT is there but could not be read
constexpr unsigned kDiskSgm1Damaged = 4;     // SGM1.DAT was read but has no playable stages
constexpr unsigned kDiskFplayUnusable = 8;   // FPLAY.COM is there but could not be loaded
constexpr unsigned kDiskSongUnusable = 16;   // SONG.DAT is there but could not be loaded
constexpr unsigned kDiskDriverNoStart = 32;  // both were loaded; the driver did not start

// The disk files, in the order of the message's rows.
enum DiskFileIndex { kDiskSgm1, kDiskFplay, kDiskSong, kDiskRanking, kDiskFileCount };

// What became of one disk file: the check at start-up (the readers' own check: a regular
// file, no larger than the reader takes, not empty, readable), then what start-up made of it.
enum DiskFileState : uint8_t {
    kDiskFileFound,
    kDiskFileMissing,
    kDiskFileNoPermission,
    kDiskFileCannotOpen,  // another reason open gave, or a path too long
    kDiskFileFolder,
    kDiskFileNotRegular,  // a FIFO, device or socket
    kDiskFileEmpty,
    kDiskFileTooLarge,
    kDiskFileUnreadable,  // passed the check but its reader failed
    kDiskFileDamaged,     // SGM1.DAT read, but no playable stage
    kDiskFileUnusable,    // passed the check but the driver's load refused it
    kDiskFileNoStart,     // FPLAY.COM: loaded, the driver did not start
};

struct DiskFiles {
    DiskFileState state[kDiskFileCount];
};

// The largest size the reader of file `which` takes, in bytes.
size_t disk_file_limit(int which);
const char *disk_file_name(int which);
// Checks the four files in dir, once, as their readers will.
void disk_files_check(DiskFiles *files, const char *dir);
// Adds what start-up made of the files (check_disk_files flags) to those the check passed.
void disk_files_apply_flags(DiskFiles *files, unsigned flags);
// The status text of one row: "found", "MISSING" ("absent" for VXRANK.DAT), or a word with
// the reason ("unusable (empty)", "unreadable (no permission)", "damaged", "did not start").
const char *disk_file_status(const DiskFiles *files, int which);
// One line on standard error for every file that is there but cannot be used, with the same
// status text as its row: "vexlan: FPLAY.COM unusable (empty) in DIR".
void disk_files_log(const DiskFiles *files, const char *dir);

// The message listing the disk files and their state, at most capacity - 1 characters; its
// fifth line says which rule chose dir.
void disk_files_message(const char *dir, const DiskFiles *files, DataDirRule rule, char *out,
                        size_t capacity);
// The same with the files checked now and the flags applied, for a directory found by the
// program-folder rule.
void disk_files_message(const char *dir, char *out, size_t capacity, unsigned flags = 0);
// Logs that the required files are there, or shows the message through box when one is
// missing or unusable or the music driver (kDiskDriverReady in flags) is not ready.
void check_disk_files(const MessageBoxOut *box, const char *dir, const DiskFiles *files, unsigned flags,
                      DataDirRule rule);
// The same with the files checked now and the flags applied.
void check_disk_files(const MessageBoxOut *box, const char *dir, unsigned flags);
