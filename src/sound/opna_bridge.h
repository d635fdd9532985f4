// The glue between the FM driver's port writes and the YM2608, and from the chip's output
// to 44,100 Hz stereo frames. One chip per process; its rhythm ROM is the user's file.
#pragma once
#include <cstdint>

#include "sound/ym2608/ym2608.h"

constexpr uint32_t kOpnaClock = 7987200;   // the PC-98's OPNA clock, Hz
constexpr uint32_t kOpnaRomSize = 8192;
constexpr uint32_t kOpnaRomCrc = 0x23C9E0D8;

struct OpnaBridge {
    int initialised;          // opna_reset has run
    uint32_t chip_rate;       // chip output rate, Hz: 332,800
    uint32_t phase;           // gains chip_rate per frame, loses 44,100 per chip sample
    int32_t last_left, last_right;
    char rom_path[1024];      // from the command line; empty when none
    int rom_loaded;
    uint8_t rom[kOpnaRomSize];
    uint64_t chip_samples;    // chip samples generated since the last reset
};

// The program's side of the chip's memory interface: the rhythm ROM, nothing else.
class OpnaIfc : public opna::ChipInterface {
public:
    uint8_t external_read(opna::Access access, uint32_t address) override;
};

const OpnaBridge *opna_bridge();
opna::Ym2608 *opna_chip();

void opna_set_rom_path(const char *path);
// Searches for the rhythm ROM: command line, VEXLAN_YM2608_ROM, program directory, data directory.
void opna_find_rom(const char *data_dir);
// Loads the ROM at path when it is 8192 bytes with the right CRC-32. Returns 1 when accepted.
int opna_try_rom(const char *path);
void opna_reset();
// Ports 0x188/0x18A (bank 0 address/data) and 0x18C/0x18E (bank 1); others are ignored.
void opna_port_write(uint16_t port, uint8_t value);
// One stereo frame, left then right.
void opna_next_frame(int16_t *frame);
// Back to the state before any use: no ROM, no path, not initialised (for tests and restarts).
void opna_clear();
