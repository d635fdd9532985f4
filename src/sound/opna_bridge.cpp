// The bridge to the YM2608: the driver's port writes to the chip, the rhythm ROM looked for
// in the user's directories, and the chip's output resampled to 44,100 Hz stereo frames.
#include "sound/opna_bridge.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "sound/sound_path.h"

namespace {

int32_t clamp16(int32_t v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// Tries "dir/ym2608_adpcm_rom.bin" when the path fits; returns opna_try_rom's answer or 0.
int try_in_directory(const char *dir)
{
    char path[1024];
    int n = std::snprintf(path, sizeof path, "%s/ym2608_adpcm_rom.bin", dir);
    if (n < 0 || n > 1023) return 0;
    return opna_try_rom(path);
}

void set_rom_loaded(SoundPath *p, int loaded)
{
    p->bridge.rom_loaded = loaded;
    p->chip.set_rhythm_rom(loaded != 0);
}

}  // namespace

uint8_t OpnaIfc::external_read(opna::Access access, uint32_t address)
{
    if (access == opna::Access::AdpcmA && bridge_->rom_loaded && address < kOpnaRomSize)
        return bridge_->rom[address];
    return 0;
}

void OpnaIfc::timer_changed(int timer, uint32_t period, bool enabled)
{
    if (timer != opna::kTimerA && timer != opna::kTimerB) return;
    bridge_->timer_period[timer] = period;
    bridge_->timer_enabled[timer] = enabled ? 1 : 0;
}

const OpnaBridge *opna_bridge()
{
    return &sound_path()->bridge;
}

opna::Ym2608 *opna_chip()
{
    return &sound_path()->chip;
}

void opna_set_rom_path(const char *path)
{
    OpnaBridge *b = &sound_path()->bridge;
    if (!path) {
        b->rom_path[0] = '\0';
        return;
    }
    std::snprintf(b->rom_path, sizeof b->rom_path, "%s", path);
}

int opna_try_rom(const char *path)
{
    SoundPath *p = sound_path();
    uint8_t *data = nullptr;
    size_t size = 0;
    FileRefusal why = kFileAccepted;
    if (read_whole_file(path, kOpnaRomFileLimit, &data, &size, &why) != 0 && why == kFileCannotOpen)
        return 0;  // nothing there: the search goes on without a word
    if (!data || size != kOpnaRomSize || crc32(0L, data, kOpnaRomSize) != kOpnaRomCrc) {
        std::free(data);
        std::fprintf(stderr, "opna: rhythm ROM rejected (%s)\n", path);
        set_rom_loaded(p, 0);
        return 0;
    }
    std::memcpy(p->bridge.rom, data, kOpnaRomSize);
    std::free(data);
    set_rom_loaded(p, 1);
    std::fprintf(stderr, "opna: ADPCM-A rhythm ROM loaded\n");
    return 1;
}

void opna_find_rom(const char *data_dir, const char *program_dir, const char *env_rom,
                   const char *const *more_dirs, int more_count)
{
    const OpnaBridge *b = &sound_path()->bridge;
    if (b->rom_path[0]) {
        opna_try_rom(b->rom_path);
        return;
    }
    if (env_rom && *env_rom) {
        opna_try_rom(env_rom);
        return;
    }
    if (program_dir && *program_dir && try_in_directory(program_dir)) return;
    if (data_dir && *data_dir && try_in_directory(data_dir)) return;
    for (int i = 0; more_dirs && i < more_count; i++)
        if (more_dirs[i] && *more_dirs[i] && try_in_directory(more_dirs[i])) return;
}

void opna_reset()
{
    SoundPath *p = sound_path();
    p->chip.set_fidelity(opna::Fidelity::Med);
    p->chip.reset();
    p->bridge.chip_rate = p->chip.sample_rate(kOpnaClock);
    p->bridge.phase = 0;
    p->bridge.last_left = p->bridge.last_right = 0;
    p->bridge.chip_samples = 0;
    p->bridge.initialised = 1;
}

void opna_port_write(uint16_t port, uint8_t value)
{
    opna_chip_write(opna_port_offset(port), value);
}

void opna_chip_write(int offset, uint8_t value)
{
    SoundPath *p = sound_path();
    if (!p->bridge.initialised) opna_reset();
    if (offset >= 0) p->chip.write(uint32_t(offset), value);
}

uint8_t opna_register(uint16_t address)
{
    return sound_path()->chip.register_value(address);
}

namespace {

void next_frame(SoundPath *p, int16_t *frame)
{
    OpnaBridge *b = &p->bridge;
    if (!b->initialised) {
        frame[0] = frame[1] = 0;
        return;
    }
    // plain decimation: run the chip 7 or 8 times and keep the last sample
    b->phase += b->chip_rate;
    if (b->phase >= kOpnaFrameRate) {
        int32_t out[3];
        do {
            p->chip.generate(out);
            b->chip_samples++;
            b->phase -= kOpnaFrameRate;
        } while (b->phase >= kOpnaFrameRate);
        b->last_left = out[0] + out[2];
        b->last_right = out[1] + out[2];
    }
    frame[0] = int16_t(clamp16(b->last_left));
    frame[1] = int16_t(clamp16(b->last_right));
}

}  // namespace

void opna_next_frame(int16_t *frame)
{
    if (frame) next_frame(sound_path(), frame);
}

void opna_next_frames(int16_t *frames, int count)
{
    if (!frames) return;
    SoundPath *p = sound_path();
    for (int i = 0; i < count; i++) next_frame(p, frames + 2 * i);
}

void opna_clear()
{
    SoundPath *p = sound_path();
    std::memset(&p->bridge, 0, sizeof p->bridge);
    set_rom_loaded(p, 0);
}
