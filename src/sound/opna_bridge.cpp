// The bridge to the YM2608: the driver's port writes to the chip, the rhythm ROM looked for
// in the user's directories, and the chip's output resampled to 44,100 Hz stereo frames.
#include "sound/opna_bridge.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "sound/fplay_machine.h"
#include "sound/sound_path.h"

namespace {

// The left and right sums below can pass 16 bits: 40000 comes out as 32767, where a bare cast
// would wrap to a negative sample.
int32_t clamp16(int32_t v)
{
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// Visits "dir/ym2608_adpcm_rom.bin" when dir is given and the path fits; visit's answer or 0.
int visit_in_directory(const char *dir, int (*visit)(void *, const char *), void *context)
{
    if (!dir || !*dir) return 0;
    char path[1024];
    int n = std::snprintf(path, sizeof path, "%s/ym2608_adpcm_rom.bin", dir);
    // snprintf returns the length the whole path needs, without its terminator, so 1023 is the
    // longest that fits and anything above means the name was cut.
    if (n < 0 || n > 1023) return 0;
    return visit(context, path);
}

int try_visited(void *context, const char *file)
{
    return opna_try_rom(static_cast<SoundPath *>(context), file);
}

// The bridge's flag gates external_read and the chip keeps its own switch; both change here so
// that they can't disagree.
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

// The timer number indexes two-element arrays, so any other number has to be dropped first.
void OpnaIfc::timer_changed(int timer, uint32_t period, bool enabled)
{
    if (timer != opna::kTimerA && timer != opna::kTimerB) return;
    bridge_->timer_period[timer] = period;
    bridge_->timer_enabled[timer] = enabled ? 1 : 0;
}

int opna_try_rom(SoundPath *p, const char *path)
{
    if (!p || !path) return 0;
    uint8_t *data = nullptr;
    size_t size = 0;
    FileRefusal why = kFileAccepted;
    if (read_whole_file(path, kOpnaRomFileLimit, &data, &size, &why) != 0 && why == kFileCannotOpen)
        return 0;  // nothing there: the search goes on without a word
    // The size test must come before the CRC, which reads a full 8192 bytes whatever the buffer
    // holds.
    if (!data || size != kOpnaRomSize || crc32(0L, data, kOpnaRomSize) != kOpnaRomCrc) {
        std::free(data);
        std::fprintf(stderr, "opna: rhythm ROM rejected (%s)\n", path);
        // A rejected file also switches off a ROM accepted earlier, while a path that can't be
        // opened leaves it in use.
        set_rom_loaded(p, 0);
        return 0;
    }
    std::memcpy(p->bridge.rom, data, kOpnaRomSize);
    std::free(data);
    set_rom_loaded(p, 1);
    std::fprintf(stderr, "opna: ADPCM-A rhythm ROM loaded\n");
    return 1;
}

int opna_rom_search(const SoundFiles *files, int (*visit)(void *, const char *), void *context)
{
    if (!files || !visit) return 0;
    // A ROM named by the player is the only one tried: finding another would hide the mistake.
    if (files->rom_option && *files->rom_option) return visit(context, files->rom_option);
    // The answer is returned even when it is 0, so a bad path here never falls through to the
    // folders.
    if (files->env_rom && *files->env_rom) return visit(context, files->env_rom);
    if (int r = visit_in_directory(files->program_dir, visit, context)) return r;
    if (int r = visit_in_directory(files->data_dir, visit, context)) return r;
    for (int i = 0; files->rom_dirs && i < files->rom_dir_count; i++)
        if (int r = visit_in_directory(files->rom_dirs[i], visit, context)) return r;
    return 0;
}

void opna_find_rom(SoundPath *p, const SoundFiles *files)
{
    if (p) opna_rom_search(files, try_visited, p);
}

void opna_reset(SoundPath *p)
{
    if (!p) return;
    p->chip.set_fidelity(opna::Fidelity::Med);
    p->chip.reset();
    p->bridge.chip_rate = p->chip.sample_rate(kOpnaClock);
    p->bridge.phase = 0;
    p->bridge.last_left = p->bridge.last_right = 0;
    p->bridge.chip_samples = 0;
    p->bridge.initialised = 1;
}

void opna_port_write(SoundPath *p, uint16_t port, uint8_t value)
{
    opna_chip_write(p, opna_port_offset(port), value);
}

void opna_chip_write(SoundPath *p, int offset, uint8_t value)
{
    if (!p) return;
    // The first write resets the chip before it goes through, as a later reset would wipe it. This
    // happens even for an offset of -1.
    if (!p->bridge.initialised) opna_reset(p);
    if (offset >= 0) p->chip.write(uint32_t(offset), value);
}

uint8_t opna_register(const SoundPath *p, uint16_t address)
{
    return p ? p->chip.register_value(address) : 0;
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
    // With chip_rate 332,800 and phase 0, seven samples take off 308,700 and leave 24,100; the
    // next frame reaches 356,900, runs eight and leaves 4,100. The remainder carries over, so the
    // pitch doesn't drift.
    if (b->phase >= kOpnaFrameRate) {
        int32_t out[3];
        do {
            p->chip.generate(out);
            b->chip_samples++;
            b->phase -= kOpnaFrameRate;
        } while (b->phase >= kOpnaFrameRate);
        // The third output has no side of its own and is added to both. The sums are kept
        // unclamped at 32 bits.
        b->last_left = out[0] + out[2];
        b->last_right = out[1] + out[2];
    }
    frame[0] = int16_t(clamp16(b->last_left));
    frame[1] = int16_t(clamp16(b->last_right));
}

}  // namespace

void opna_next_frame(SoundPath *p, int16_t *frame)
{
    if (p && frame) next_frame(p, frame);
}

void opna_next_frames(SoundPath *p, int16_t *frames, int count)
{
    if (!p || !frames) return;
    for (int i = 0; i < count; i++) next_frame(p, frames + 2 * i);
}

void opna_clear(SoundPath *p)
{
    if (!p) return;
    // This clears initialised too, so frames are silent until a reset, which the next chip write
    // triggers by itself. The chip's registers stay as they are until then.
    std::memset(&p->bridge, 0, sizeof p->bridge);
    set_rom_loaded(p, 0);
}
