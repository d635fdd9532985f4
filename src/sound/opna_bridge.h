// The glue between the FM driver's port writes and the YM2608, and from the chip's output
// to 44,100 Hz stereo frames. It works on a sound path (sound/sound_path.h), which every
// function takes first; its rhythm ROM is the user's file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sound/opna_ports.h"
#include "sound/ym2608/interface.h"

struct SoundFiles;
struct SoundPath;

constexpr uint32_t kOpnaClock = 7987200;    // the PC-98's OPNA clock, Hz (unverified)
constexpr uint32_t kOpnaFrameRate = 44100;  // output frames per second
// Clocks per FM sample, the unit the chip's timers count, at the prescaler the chip starts
// with (from the chip's data sheet)
constexpr uint32_t kOpnaFmSampleClocks = 144;
constexpr uint32_t kOpnaRomSize = 8192;
constexpr uint32_t kOpnaRomCrc = 0x23C9E0D8;
// The rhythm ROM file is the chip's 8 KiB image (unverified) and nothing else: a larger file is refused
// before anything is read.
constexpr size_t kOpnaRomFileLimit = kOpnaRomSize;

struct OpnaBridge {
    int initialised;     // opna_reset has run
    uint32_t chip_rate;  // chip output rate, Hz: 332,800
    uint32_t phase;      // gains chip_rate per frame, loses 44,100 per chip sample
    int32_t last_left, last_right;
    int rom_loaded;
    uint8_t rom[kOpnaRomSize];
    uint64_t chip_samples;  // chip samples generated since the last reset
    // The chip's timers as it last reported them (opna::kTimerA, kTimerB): period in FM
    // samples, and loaded or not.
    uint32_t timer_period[2];
    int timer_enabled[2];
};

// The program's side of the chip's interface: memory is the bridge's rhythm ROM and nothing
// else; the timers the chip reports are kept in the bridge, for the driver machine's ticks.
class OpnaIfc : public opna::ChipInterface {
public:
    explicit OpnaIfc(OpnaBridge *bridge) : bridge_(bridge) {}
    uint8_t external_read(opna::Access access, uint32_t address) override;
    void timer_changed(int timer, uint32_t period, bool enabled) override;

private:
    OpnaBridge *bridge_;
};

// The rhythm ROM search, the one order every reader of the ROM follows: files->rom_option alone
// when it is given, else files->env_rom alone when it is given, else ym2608_adpcm_rom.bin in
// program_dir, in data_dir, then in each folder of rom_dirs. visit gets each path in turn until
// it returns nonzero, which is then returned (0 when the search ran out). A folder path that
// does not fit 1,024 bytes is skipped, as no file is opened under a cut name. Null, empty
// strings and a null files are skipped too.
int opna_rom_search(const SoundFiles *files, int (*visit)(void *context, const char *path), void *context);
// Loads the first ROM of the search that opna_try_rom accepts.
void opna_find_rom(SoundPath *path, const SoundFiles *files);
// Loads the ROM at file when it is 8192 bytes with the right CRC-32. Returns 1 when accepted.
int opna_try_rom(SoundPath *path, const char *file);
void opna_reset(SoundPath *path);
// The four ports of sound/opna_ports.h; others are ignored.
void opna_port_write(SoundPath *path, uint16_t port, uint8_t value);
// The same for a port already turned into its chip offset by opna_port_offset (the driver's
// OUTs, counted on the way): -1 is ignored.
void opna_chip_write(SoundPath *path, int offset, uint8_t value);
// The chip's register at address (bank * 256 + register), as the chip holds it.
uint8_t opna_register(const SoundPath *path, uint16_t address);
// One stereo frame, left then right.
void opna_next_frame(SoundPath *path, int16_t *frame);
// count frames in a row, interleaved: the same as count calls of opna_next_frame.
void opna_next_frames(SoundPath *path, int16_t *frames, int count);
// Back to the state before any use: no ROM, not initialised (for harnesses that reuse a path).
void opna_clear(SoundPath *path);
