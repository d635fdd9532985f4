// Starting the sound path on a data directory the way the program does: SONG.DAT read with the
// asset reader and handed in, the rhythm ROM searched with the program's folder and
// VEXLAN_YM2608_ROM.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/paths.h"
#include "assets/assets.h"
#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound/sound.h"
#include "sound/sound_path.h"

namespace sound_test {

// Any content completed with four bytes that bring its CRC-32 to the rhythm ROM's value:
// CRC-32 is linear, so the register can be walked back from the target over four bytes.
inline std::vector<uint8_t> forged_rom(uint32_t seed)
{
    std::vector<uint8_t> rom(kOpnaRomSize);
    std::mt19937 rng(seed);
    for (size_t i = 0; i + 4 < rom.size(); i++)
        rom[i] = uint8_t(rng() & ((i >> 6) & 1 ? 0x77 : 0xff));  // noise bursts, loud and soft
    uint32_t table[256];
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    uint32_t reg = ~uint32_t(crc32(0L, rom.data(), uInt(rom.size() - 4)));
    uint32_t want = ~kOpnaRomCrc;
    for (int i = 0; i < 4; i++) {
        uint32_t k = 0;
        while ((table[k] >> 24) != (want >> 24)) k++;
        want = ((want ^ table[k]) << 8) | k;
    }
    want ^= reg;
    for (int i = 0; i < 4; i++) rom[rom.size() - 4 + i] = uint8_t(want >> (8 * i));
    return rom;
}

// An audio device that is open and counts the sound commands by the turns of its lock.
struct CountingDevice {
    int locks = 0;
    SoundHost host() { return {this, open, opened, lock, unlock}; }
    static void open(void *, SoundPath *) {}
    static int opened(void *) { return 1; }
    static void lock(void *device) { static_cast<CountingDevice *>(device)->locks++; }
    static void unlock(void *) {}
};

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
