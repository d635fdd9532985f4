#include "sound/opna_bridge.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/paths.h"

namespace {

constexpr uint32_t kHostRate = 44100;

OpnaBridge g_bridge;
uint8_t g_bank0_address;   // last register selected through port 0x188
OpnaIfc g_ifc;
opna::Ym2608 g_chip(g_ifc);

int32_t clamp16(int32_t v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// Tries "dir/ym2608_adpcm_rom.bin" when the path fits; returns opna_try_rom's answer or 0.
int try_in_directory(const char *dir)
{
    char path[1024];
    int n = std::snprintf(path, sizeof path, "%s/ym2608_adpcm_rom.bin", dir);
    if (n < 0 || n > 1023)
        return 0;
    return opna_try_rom(path);
}

} // namespace

uint8_t OpnaIfc::external_read(opna::Access access, uint32_t address)
{
    if (access == opna::Access::AdpcmA && g_bridge.rom_loaded && address < kOpnaRomSize)
        return g_bridge.rom[address];
    return 0;
}

const OpnaBridge *opna_bridge()
{
    return &g_bridge;
}

opna::Ym2608 *opna_chip()
{
    return &g_chip;
}

void opna_set_rom_path(const char *path)
{
    if (!path) {
        g_bridge.rom_path[0] = '\0';
        return;
    }
    std::snprintf(g_bridge.rom_path, sizeof g_bridge.rom_path, "%s", path);
}

int opna_try_rom(const char *path)
{
    if (!path || !*path)
        return 0;
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return 0;
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return 0;
    }
    long size = std::ftell(f);
    static uint8_t data[kOpnaRomSize];
    bool whole = size == long(kOpnaRomSize) && std::fseek(f, 0, SEEK_SET) == 0 &&
                 std::fread(data, 1, kOpnaRomSize, f) == kOpnaRomSize;
    std::fclose(f);
    if (!whole || crc32(0L, data, kOpnaRomSize) != kOpnaRomCrc) {
        std::fprintf(stderr, "opna: rhythm ROM rejected (%s)\n", path);
        g_bridge.rom_loaded = 0;
        return 0;
    }
    std::memcpy(g_bridge.rom, data, kOpnaRomSize);
    g_bridge.rom_loaded = 1;
    std::fprintf(stderr, "opna: ADPCM-A rhythm ROM loaded\n");
    return 1;
}

void opna_find_rom(const char *data_dir)
{
    if (g_bridge.rom_path[0]) {
        opna_try_rom(g_bridge.rom_path);
        return;
    }
    const char *env = std::getenv("VEXLAN_YM2608_ROM");
    if (env && *env) {
        opna_try_rom(env);
        return;
    }
    char dir[1024];
    if (program_directory(dir, sizeof dir) == 0 && try_in_directory(dir))
        return;
    if (data_dir && *data_dir)
        try_in_directory(data_dir);
}

void opna_reset()
{
    g_chip.set_fidelity(opna::Fidelity::Med);
    g_chip.reset();
    g_bridge.chip_rate = g_chip.sample_rate(kOpnaClock);
    g_bridge.phase = 0;
    g_bridge.last_left = g_bridge.last_right = 0;
    g_bridge.chip_samples = 0;
    g_bridge.initialised = 1;
}

void opna_port_write(uint16_t port, uint8_t value)
{
    if (!g_bridge.initialised)
        opna_reset();
    switch (port) {
    case 0x188:
        g_bank0_address = value;
        g_chip.write(0, value);
        break;
    case 0x18A:
        // Without the ROM the rhythm key-ons are dropped: the decoder fed zeros would
        // climb its 12-bit accumulator into a sawtooth buzz instead of staying silent.
        if (g_bank0_address == 0x10 && !g_bridge.rom_loaded)
            break;
        g_chip.write(1, value);
        break;
    case 0x18C: g_chip.write(2, value); break;
    case 0x18E: g_chip.write(3, value); break;
    default: break;
    }
}

void opna_next_frame(int16_t *frame)
{
    if (!frame)
        return;
    if (!g_bridge.initialised) {
        frame[0] = frame[1] = 0;
        return;
    }
    // plain decimation: run the chip 7 or 8 times and keep the last sample
    g_bridge.phase += g_bridge.chip_rate;
    if (g_bridge.phase >= kHostRate) {
        int32_t out[3];
        do {
            g_chip.generate(out);
            g_bridge.chip_samples++;
            g_bridge.phase -= kHostRate;
        } while (g_bridge.phase >= kHostRate);
        g_bridge.last_left = out[0] + out[2];
        g_bridge.last_right = out[1] + out[2];
    }
    frame[0] = int16_t(clamp16(g_bridge.last_left));
    frame[1] = int16_t(clamp16(g_bridge.last_right));
}

void opna_clear()
{
    std::memset(&g_bridge, 0, sizeof g_bridge);
    g_bank0_address = 0;
}
