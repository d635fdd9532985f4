// The files one run of the program reads, in one list, so that nothing the program writes (the
// recording, an F12 screenshot) ever replaces one of them.
#pragma once

#include <cstddef>

#include "app/entry.h"
#include "sound/fplay_machine.h"

struct AppOptions;

// SGM1.DAT, SONG.DAT, VXRANK.DAT and FPLAY.COM in the data folder; every place of the rhythm
// ROM search (the program's folder, the data folder, the user's and the shared data folders);
// the rhythm ROM named by the command line or VEXLAN_YM2608_ROM; the recording replayed.
constexpr int kRunInputsBuilt = 4 + 3 + kDataPlacesShared;
constexpr int kRunInputsMax = kRunInputsBuilt + 3;
constexpr size_t kRunInputPathCapacity = kDataDirCapacity + 32;  // a folder and a file name

struct RunInputs {
    const char *path[kRunInputsMax];  // into built, or the options' own strings
    int count;
    char built[kRunInputsBuilt][kRunInputPathCapacity];
};

// The list for a run with these options on the data folder dir, with the program's folder
// program_dir (null when unknown). Files that are not there are listed all the same: whether
// a path names an input is asked when something is about to be written.
void run_inputs_collect(RunInputs *r, const AppOptions *o, const char *dir, const char *program_dir);
// The same with the running program's folder.
void run_inputs_collect(RunInputs *r, const AppOptions *o, const char *dir);
// The input that out would replace (the same file, whatever path, hard or symbolic link names
// it: the device and inode compared), or null. r may be null: nothing is an input.
const char *run_inputs_find(const RunInputs *r, const char *out);

// What the sound path starts from on the data folder dir, as the program finds it: the rhythm
// ROM named by the options (--ym2608-rom, else VEXLAN_YM2608_ROM), the program's folder
// (program_dir, null when unknown) and the user's and shared data folders, searched in the
// order opna_rom_search gives. The one place the program, vexlan-check and the list of a run's
// inputs take the ROM search from. Its pointers point into the record itself and into o.
struct SoundSearch {
    DataPlaces places;
    char program_dir[1024];
    const char *rom_dirs[1 + kDataPlacesShared];
    SoundFiles files;  // song and song_size are left null and 0 for the caller
};
// o may be null (no options: no ROM named, no data folders).
void run_inputs_sound_search(SoundSearch *s, const AppOptions *o, const char *dir, const char *program_dir);
