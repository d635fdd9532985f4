// The program's start: command line, data directory and the check of the user's disk files.
#pragma once
#include <cstddef>
#include <cstdio>

constexpr size_t kDataDirCapacity = 1024;  // 1023 characters and the terminator

struct AppOptions;
struct MessageBoxOut;

// Scans the arguments after the program name, left to right, into the command line's fields
// of out: the data-directory candidate, help, and the value of "--ym2608-rom VALUE" (a later
// one replaces an earlier one; a trailing "--ym2608-rom" is ignored).
void entry_scan_args(int argc, char **argv, AppOptions *out);
void entry_print_usage(FILE *to);

// The search for the data directory, first match wins: candidate, assets_env (both only when
// non-empty), then with the program directory P (null when unknown: "assets/raw/VEXLAN" without
// a probe): P if it holds SGM1.DAT, P/VEXLAN if that does, "assets/raw/VEXLAN" if that does,
// else P. Writes at most capacity - 1 characters.
void entry_search_data_directory(const char *candidate, const char *assets_env, const char *program_dir,
                                 char *out, size_t capacity);
// The same with the options' candidate and VEXLAN_ASSETS and the running program's directory;
// writes the result into out (kDataDirCapacity bytes are enough), logs it and returns out.
const char *entry_resolve_data_directory(const AppOptions *o, char *out, size_t capacity);

// 1 when dir/name can be opened for reading, else 0 (also for an empty dir or a path too long).
int dir_has_file(const char *dir, const char *name);
int dir_has_sgm1(const char *dir);

// check_disk_files flags: what start-up made of the files. A file the probe does not find
// reads "MISSING" whatever the flags say.
constexpr unsigned kDiskDriverReady = 1;     // the music driver started
constexpr unsigned kDiskSgm1Unreadable = 2;  // SGM1.DAT is there but could not be read
constexpr unsigned kDiskSgm1Damaged = 4;     // SGM1.DAT was read but has no playable stages
constexpr unsigned kDiskFplayUnusable = 8;   // FPLAY.COM is there but could not be loaded
constexpr unsigned kDiskSongUnusable = 16;   // SONG.DAT is there but could not be loaded
constexpr unsigned kDiskDriverNoStart = 32;  // both were loaded; the driver did not start

// The message listing the disk files and their state, at most capacity - 1 characters. Each
// required row reads "found", "MISSING", or what the flags say went wrong with the file.
void disk_files_message(const char *dir, char *out, size_t capacity, unsigned flags = 0);
// Logs that the required files are there, or shows the message through box when one is
// missing or unusable or the music driver is not ready.
void check_disk_files(const MessageBoxOut *box, const char *dir, unsigned flags);
