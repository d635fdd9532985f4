// The FM driver's machine: loading FPLAY.COM and SONG.DAT into the 64 KiB machine, the
// host calls the driver makes, and running its start-up, command and timer routines.
#include "sound/fplay_machine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "sound/opna_bridge.h"
#include "sound/sound_path.h"

namespace {

constexpr uint32_t kComMax = 65536 - kFplayComAddr;    // 65,280
constexpr uint32_t kSongMax = 65536 - kFplaySongAddr;  // 49,152

void write_word(FplayCpu *c, uint16_t seg, uint16_t off, uint16_t v)
{
    uint16_t a = static_cast<uint16_t>(seg * 16u + off);
    c->memory[a] = static_cast<uint8_t>(v);
    c->memory[static_cast<uint16_t>(a + 1)] = static_cast<uint8_t>(v >> 8);
}

// Enters routine entry like an interrupt: FLAGS OR 2, CS and the return address 0 pushed
// (8086 manual).
// Registers and memory carry over from the previous call. Returns fplay_run's result.
int host_call(SoundPath *p, uint16_t entry)
{
    FplayMachine *m = &p->machine;
    FplayCpu *c = &m->cpu;
    m->busy = 1;
    uint16_t sp = c->reg[kFpSP];
    uint16_t ss = c->seg[kFpSS];
    write_word(c, ss, static_cast<uint16_t>(sp - 2), c->flags | 2);
    write_word(c, ss, static_cast<uint16_t>(sp - 4), c->seg[kFpCS]);
    write_word(c, ss, static_cast<uint16_t>(sp - 6), 0);
    c->reg[kFpSP] = static_cast<uint16_t>(sp - 6);
    c->ip = entry;
    int res = fplay_run(p, m->call_limit ? m->call_limit : kFplayCallLimit);
    if (res != kFplayReturned) {
        // A routine that never came back would leave the host's 6-byte frame behind on every
        // call, and the stack would creep down through the driver's memory.
        c->seg[kFpSS] = ss;
        c->reg[kFpSP] = sp;
    }
    m->busy = 0;
    return res;
}

// "%s/name" into out; 0 when it does not fit (the file then counts as missing, rather than
// a cut name being opened).
int file_path(char *out, size_t capacity, const char *dir, const char *name)
{
    int n = std::snprintf(out, capacity, "%s/%s", dir, name);
    return n > 0 && static_cast<size_t>(n) < capacity;
}

// Runs the timer routine once and sets the countdown to the next tick. A routine cut off at its
// step limit stops the timer until a music command re-arms it. Returns fplay_run's result.
int timer_tick(SoundPath *p)
{
    FplayMachine *m = &p->machine;
    int res = host_call(p, kFplayTimerEntry);
    if (res == kFplayLimit) {
        m->timer_stopped = 1;
        if (m->limit_hits <= kFplayLimitReports)
            std::fprintf(stderr, "fplay: timer routine stopped; no music until the next track\n");
    }
    // The driver may have reprogrammed Timer A during the tick.
    m->tick_countdown = fplay_tick_period(p);
    return res;
}

}  // namespace

void fplay_unload(SoundPath *path)
{
    if (!path) return;
    std::memset(&path->machine, 0, sizeof(FplayMachine));
    path->machine.cpu.path = path;
}

int32_t fplay_timer_period(uint32_t fm_samples)
{
    // An FM sample is 144 clocks of the 7,987,200 Hz chip (unverified) whatever prescaler the
    // driver selects, as the driver's tempo assumes: NA 0 gives 814 frames, NA 1014 and up 8.
    const uint64_t frames = uint64_t(fm_samples) * kOpnaFmSampleClocks * kOpnaFrameRate / kOpnaClock;
    if (frames < 8) return 8;
    return frames > INT32_MAX ? INT32_MAX : int32_t(frames);
}

int32_t fplay_tick_period(const SoundPath *path)
{
    return fplay_timer_period(path ? path->bridge.timer_period[opna::kTimerA] : 0);
}

int fplay_load(SoundPath *p, const SoundFiles *files)
{
    if (!p) return -1;
    FplayMachine *m = &p->machine;
    FplayCpu *c = &m->cpu;
    m->ready = 0;
    m->unusable_files = kFplayComUnusable | kFplaySongUnusable;
    const char *data_dir = files ? files->data_dir : nullptr;
    if (!data_dir || !data_dir[0]) return -1;

    // room for a 1023-character data directory and the longest name
    char com_path[1100];
    uint8_t *com = nullptr;
    size_t com_size = 0;
    const bool com_path_fits = file_path(com_path, sizeof com_path, data_dir, "FPLAY.COM");
    if (!com_path_fits || read_whole_file(com_path, kFplayMaxFile, &com, &com_size) != 0 || com_size == 0) {
        std::free(com);
        com = nullptr;
    }
    const uint8_t *song = files->song;
    size_t song_size = files->song_size;
    bool song_usable = song && song_size > 0 && song_size <= kFplayMaxFile;
    m->unusable_files = (com ? 0 : kFplayComUnusable) | (song_usable ? 0 : kFplaySongUnusable);
    if (!com || !song_usable) {
        std::free(com);
        // A file that is not there keeps the word "missing"; one that is there but could not
        // be used (empty, too large, a folder, unreadable) is not called missing, as the disk
        // files' rows do not call it so.
        char song_path[1100];
        bool absent = (!com && (!com_path_fits || access(com_path, F_OK) != 0)) ||
                      (!song_usable && file_path(song_path, sizeof song_path, data_dir, "SONG.DAT") &&
                       access(song_path, F_OK) != 0);
        std::fprintf(stderr,
                     absent ? "fplay: FPLAY.COM or SONG.DAT missing in %s\n"
                            : "fplay: FPLAY.COM or SONG.DAT could not be used in %s\n",
                     data_dir);
        return -1;
    }

    std::memset(c->memory, 0, sizeof c->memory);
    std::memset(c->reg, 0, sizeof c->reg);
    std::memset(c->seg, 0, sizeof c->seg);
    c->fault_value = 0;
    c->fault_addr = 0;
    m->port_writes = 0;
    m->limit_hits = 0;
    m->timer_stopped = 0;
    m->steps = 0;
    c->memory[0] = 0xF4;  // every host call returns here

    // SONG.DAT goes in last, over any part of the driver at 0x4000 or above.
    std::memcpy(c->memory + kFplayComAddr, com, com_size < kComMax ? com_size : kComMax);
    std::memcpy(c->memory + kFplaySongAddr, song, song_size < kSongMax ? song_size : kSongMax);
    std::free(com);

    c->ip = 0;
    c->flags = 0x0202;
    c->reg[kFpSP] = 0xFFFE;

    opna_find_rom(p, files);
    opna_reset(p);  // the chip's registers, Timer A's among them, start from zero

    // Start-up is entered like a near call that returns to address 0.
    c->ip = kFplayStartupEntry;
    c->reg[kFpSP] = 0xFFFC;
    write_word(c, 0, 0xFFFC, 0);
    int res = fplay_run(p, m->startup_limit ? m->startup_limit : kFplayStartupLimit);

    // A start-up cut off at its limit did not finish, whatever it left at 0x0280.
    unsigned tracks = c->memory[kFplayTracksAddr];
    m->ready = (c->fault_value == 0 && tracks != 0 && res != kFplayLimit) ? 1 : 0;
    m->tick_countdown = fplay_tick_period(p);
    std::fprintf(stderr, "fplay: %u tracks, writes=%u unknown=%02X@%04X ready=%d\n", tracks, m->port_writes,
                 c->fault_value, c->fault_addr, m->ready);
    return m->ready ? 0 : -1;
}

int fplay_run(SoundPath *p, uint32_t limit)
{
    if (!p) return kFplayStopped;
    FplayMachine *m = &p->machine;
    FplayCpu *c = &m->cpu;
    uint32_t ran = 0;
    int res = fplay_cpu_run(c, limit, &ran);
    m->steps += ran;
    if (res == kFplayLimit) {
        // A runaway timer routine hits its limit on every tick; a few lines tell the story.
        ++m->limit_hits;
        if (m->limit_hits <= kFplayLimitReports)
            std::fprintf(stderr, "fplay: step limit at ip %04X\n", c->ip);
        else if (m->limit_hits == kFplayLimitReports + 1)
            std::fprintf(stderr, "fplay: step limit at ip %04X again; later ones are not reported\n", c->ip);
    }
    return res;
}

void fplay_command(SoundPath *p, int function, int argument)
{
    if (!p) return;
    FplayMachine *m = &p->machine;
    if (!m->ready || m->busy) return;
    m->cpu.reg[kFpAX] = static_cast<uint16_t>(((function & 0xFF) << 8) | (argument & 0xFF));
    int res = host_call(p, kFplayCommandEntry);
    // A new track gives a timer routine that ran away one more chance: the driver has just
    // set its music state afresh. One runaway tick per music command stays bounded.
    if ((function & 0xFF) == 0 && res == kFplayReturned) m->timer_stopped = 0;
}

void fplay_render(SoundPath *p, int16_t *frames, int count)
{
    if (!p || !frames || count <= 0) return;
    FplayMachine *m = &p->machine;
    if (!m->ready) {
        std::memset(frames, 0, static_cast<size_t>(count) * 2 * sizeof(int16_t));
        return;
    }
    for (int i = 0; i < count;) {
        bool ticks = !m->busy && !m->timer_stopped;
        if (m->tick_countdown <= 0 && ticks) {
            // 400,000 instructions take milliseconds; a tick that needs them all every
            // 8 frames would hold the device lock for far longer than a 23 ms buffer.
            timer_tick(p);
            ticks = !m->timer_stopped;
        }
        // Frame by frame the countdown falls to 0 and the next tick is due at the start of
        // the frame after that: up to then the chip plays on its own.
        int run = count - i;
        if (ticks && m->tick_countdown > 0 && m->tick_countdown < run) run = m->tick_countdown;
        opna_next_frames(p, frames + 2 * i, run);
        if (m->tick_countdown > 0) m->tick_countdown = m->tick_countdown > run ? m->tick_countdown - run : 0;
        i += run;
    }
}

void fplay_port_out(SoundPath *p, uint16_t port, uint8_t value)
{
    const int offset = opna_port_offset(port);
    if (offset < 0 || !p) return;  // no other device exists
    if (offset & 1) ++p->machine.port_writes;
    // Straight to the chip (opna_chip_write's work, without its call): every OUT the driver
    // makes comes through here.
    if (!p->bridge.initialised) opna_reset(p);
    p->chip.write(uint32_t(offset), value);
}

void fplay_cpu_port_out(FplayCpu *cpu, uint16_t port, uint8_t value)
{
    fplay_port_out(cpu->path, port, value);
}

int fplay_tick(SoundPath *p)
{
    if (!p) return -1;
    FplayMachine *m = &p->machine;
    if (!m->ready || m->busy || m->timer_stopped) return -1;
    return timer_tick(p);
}
