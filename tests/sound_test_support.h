// Starting the sound path on a data directory the way the program does: SONG.DAT read with the
// asset reader and handed in, the rhythm ROM searched with the program's folder and
// VEXLAN_YM2608_ROM.
#pragma once

#include <cstdlib>
#include <string>

#include "app/paths.h"
#include "assets/assets.h"
#include "sound/fplay_machine.h"
#include "sound/sound.h"
#include "sound/sound_path.h"

namespace sound_test {

// A sound path of the test's own, freed when it goes out of scope.
struct OwnPath {
    SoundPath *p = nullptr;
    OwnPath() { sound_path_create(&p); }
    ~OwnPath() { sound_path_destroy(p); }
    OwnPath(const OwnPath &) = delete;
    OwnPath &operator=(const OwnPath &) = delete;
    operator SoundPath *() const { return p; }
    SoundPath *operator->() const { return p; }
};

// Calls start (fplay_load or sound_start) on path with the files of dir; a null dir stays null.
template <typename Start>
int with_files(SoundPath *path, const char *dir, Start start)
{
    uint8_t *song = nullptr;
    size_t song_size = 0;
    if (dir && *dir)
        read_whole_file((std::string(dir) + "/SONG.DAT").c_str(), kSongFileLimit, &song, &song_size);
    char program_dir[1024];
    SoundFiles files = {dir,
                        song,
                        song_size,
                        program_directory(program_dir, sizeof program_dir) == 0 ? program_dir : nullptr,
                        std::getenv("VEXLAN_YM2608_ROM"),
                        nullptr,
                        0,
                        nullptr};
    int result = start(path, &files);
    std::free(song);
    return result;
}

inline int load_driver(SoundPath *path, const char *dir)
{
    return with_files(path, dir, fplay_load);
}
inline int load_driver(SoundPath *path, const std::string &dir)
{
    return load_driver(path, dir.c_str());
}

inline int start_sound(SoundPath *path, const std::string &dir)
{
    return with_files(path, dir.c_str(), sound_start);
}

}  // namespace sound_test
