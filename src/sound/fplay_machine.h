// The machine that runs the game's FM driver, FPLAY.COM, with its music data SONG.DAT: one
// 64 KiB 8086 machine, part of a sound path (sound/sound_path.h), which every function takes
// first. The host enters
// three fixed routines of the driver: start-up once, the command routine for every sound
// command, and the timer routine at the rate the driver programs into the chip's Timer A,
// counted in output frames. The driver's OUTs to the chip ports go on to the YM2608 through
// the OPNA bridge.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sound/fplay_cpu.h"

struct SoundPath;

// Where things sit in the driver's memory (every segment register is 0).
constexpr uint16_t kFplayComAddr = 0x0100;        // FPLAY.COM, at most 65,280 bytes
constexpr uint16_t kFplaySongAddr = 0x4000;       // SONG.DAT, at most 49,152 bytes
constexpr uint16_t kFplayTracksAddr = 0x0280;     // after start-up: the number of tracks
constexpr uint16_t kFplayStartupEntry = 0x0BD0;   // entered like a near call
constexpr uint16_t kFplayCommandEntry = 0x0801;   // entered like an interrupt, AH = function
constexpr uint16_t kFplayTimerEntry = 0x1000;     // entered like an interrupt
constexpr uint32_t kFplayStartupLimit = 4000000;  // instructions
constexpr uint32_t kFplayCallLimit = 400000;      // instructions per command or timer tick
constexpr uint32_t kFplayMaxFile = 1024 * 1024;   // larger files count as missing: the driver
                                                  // keeps 65,280 bytes of FPLAY.COM, and a file
                                                  // sixteen times that is not the driver
constexpr uint32_t kFplayLimitReports = 3;        // step-limit lines before the summary line

// FplayMachine::unusable_files: the driver files a load could not use.
constexpr unsigned kFplayComUnusable = 1;   // FPLAY.COM missing, empty, over 1 MiB or unreadable
constexpr unsigned kFplaySongUnusable = 2;  // the same for SONG.DAT

struct FplayMachine {
    FplayCpu cpu;
    int ready;                // the driver started and reported at least one track
    int busy;                 // a driver routine is running
    int32_t tick_countdown;   // output frames until the timer routine runs again
    uint32_t port_writes;     // data-port writes since the last load
    int timer_stopped;        // the timer routine ran into its step limit: no ticks until a
                              // music command comes back from the driver
    uint32_t limit_hits;      // routines cut off at their step limit since the last load
    unsigned unusable_files;  // kFplayComUnusable | kFplaySongUnusable, set by the last load
    uint64_t steps;           // instructions the driver's routines ran since the last load
    // Step limits as this machine applies them; 0 (as fplay_unload leaves them) means the
    // constants above. Only a harness that must run many short calls (a fuzz target) sets
    // them lower.
    uint32_t startup_limit;  // kFplayStartupLimit
    uint32_t call_limit;     // kFplayCallLimit
};

// What the sound path starts from. The caller hands in SONG.DAT as it has read it (the asset
// set's copy) and what the rhythm ROM search needs from outside (opna_rom_search gives the
// order): the program's folder, the ROM named on the command line and the value of
// VEXLAN_YM2608_ROM.
struct SoundFiles {
    const char *data_dir;         // FPLAY.COM is read from here; the ROM search's last place
    const uint8_t *song;          // SONG.DAT; null when it is missing or could not be read
    size_t song_size;             // more than kFplayMaxFile counts as missing, as does 0
    const char *program_dir;      // null or empty when unknown
    const char *env_rom;          // VEXLAN_YM2608_ROM's value; null or empty when unset
    const char *const *rom_dirs;  // more folders for the ROM, searched after data_dir (the
    int rom_dir_count;            // user's data folders); null and 0 when none
    const char *rom_option;       // --ym2608-rom's value; null or empty when not given
};

// Reads FPLAY.COM from files->data_dir, takes SONG.DAT from files->song, finds the rhythm ROM,
// resets the chip and runs the driver's start-up routine. Returns 0 when the driver is ready,
// -1 otherwise: a file could not be used (unusable_files says which), or the start-up faulted,
// left no tracks or ran into its step limit without finishing. Nothing happens, and -1 comes
// back, when files or its data directory is null or empty.
int fplay_load(SoundPath *path, const SoundFiles *files);

// Runs the command routine with AH = function, AL = argument. Dropped when not ready or busy.
// A music command (function 0) that comes back from the driver lets the timer routine run
// again after it was stopped at its step limit.
void fplay_command(SoundPath *path, int function, int argument);

// Fills count interleaved stereo frames (left, right), running the timer routine on time.
// Silence when the driver is not ready. A timer routine cut off at its step limit is not
// entered again (the chip keeps sounding what it was given) until a music command re-arms it.
void fplay_render(SoundPath *path, int16_t *frames, int count);

// Runs the timer routine once, as fplay_render does when a tick is due, without rendering a
// frame (for harnesses that only follow the driver): fplay_run's result, or -1 without a run
// when the driver is not ready, busy, or its timer was stopped at the step limit.
int fplay_tick(SoundPath *path);

// Runs the processor from IP until the routine returns to address 0 (0), the processor stops
// (1) or limit instructions have run (2). Step limits are logged: the first few with their
// IP, then one line saying that later ones are not reported.
int fplay_run(SoundPath *path, uint32_t limit);

// OUT DX from the processor: the chip ports (sound/opna_ports.h) are counted and go on to the
// path's chip; no other device exists. Dropped without a path.
void fplay_port_out(SoundPath *path, uint16_t port, uint8_t value);
// The same from the processor: to the path the processor belongs to (FplayCpu::path).
void fplay_cpu_port_out(FplayCpu *cpu, uint16_t port, uint8_t value);

// A Timer A period of fm_samples FM samples, as the chip reports it, in output frames at
// 44,100 Hz, rounded down and never below 8.
int32_t fplay_timer_period(uint32_t fm_samples);

// Output frames from one timer tick to the next: Timer A's period as the chip last reported
// it, whether or not the driver loaded the timer (ticks come from the period alone).
int32_t fplay_tick_period(const SoundPath *path);

// Back to the state before the first load: everything zero but the processor's path (for
// harnesses that reuse one path).
void fplay_unload(SoundPath *path);
