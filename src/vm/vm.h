// The script VM: everything the game's bytecode can see or change, in one record.
//
// Script memory is addressed by byte offsets. The 256 actor records (82 bytes each)
// form one contiguous array and `vars` follows it directly, so a task's local byte k
// (k = 0..255) is byte 82 * slot + k of that block and the last slot reaches into vars.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/actor_record.h"
#include "vm/compose.h"  // the screen as the director sees it

struct AssetSet;
struct GfxContext;
struct SoundPath;

constexpr int VM_SLOTS = 256;                                 // actor records, one task each
constexpr int VM_CHUNK_SLOTS = 40;                            // chunks a VM can hold unpacked, numbered 0-39
constexpr int VM_SCRATCH_CHUNK = 39;                          // the slot of the scratch chunk
constexpr uint32_t VM_CHUNK_CAPACITY = 262144;                // bytes: the largest unpacked chunk
constexpr uint32_t VM_SCRATCH_SIZE = 64;                      // bytes of the scratch chunk
constexpr int VM_ACTOR_TABLE_BYTES = VM_SLOTS * ACTOR_BYTES;  // 20992
constexpr int VM_VARS_BYTES = 512;                            // the globals, right after the actor table
constexpr int VM_SCRIPT_BYTES = VM_ACTOR_TABLE_BYTES + VM_VARS_BYTES;  // bytes a script can address
constexpr int VM_TEXT_VRAM_BYTES = 16384;  // the text screen: cells, then attributes
constexpr int VM_TASK_BUDGET = 20000;      // instructions per task turn
// Work one frame may do, all tasks together: instructions, native steps, repeated string
// elements, actor-block operations, skip steps, slots searched and the drawing and sound
// done for the screen and sound instructions, each unit a few nanoseconds of our time.
// The original machine ran at most a few hundred thousand 8086 instructions a frame (about
// 177,000 clocks at 10 MHz and 56 frames/s, two clocks for the quickest instruction), and
// each bytecode instruction took dozens of them, so its heaviest frames stay far below
// this; bad data that would otherwise run 256 tasks x 20,000 instructions of searches,
// REPs and native loops is cut here, near 10 ms of work.
constexpr int64_t VM_FRAME_WORK_LIMIT = 2000000;

// vars offsets the engine gives a meaning. The GAME_PRESET ones the engine only sets at stage
// start and never reads: they are the game's own, and what the game uses them for is unknown.
constexpr int VAR_GAME_PRESET_WORD = 0x56;   // 0x0400 at stage start (native_work's SS offset; a link unverified)
constexpr int VAR_RNG_STATE = 0x5C;          // the random generator's last result
constexpr int VAR_RNG_PREV = 0x5E;           // the state at the end of the previous frame
constexpr int VAR_LIVES_SHOWN = 0x60;        // the lives the HUD shows
constexpr int VAR_LIVES = 0x62;              // lives left; below 1 ends the game
constexpr int VAR_RNG_ADD = 0x64;            // added by each random step
constexpr int VAR_RNG_DELTA = 0x66;          // the state's change over the last frame
constexpr int VAR_KEYS = 0x6C;               // keys held this frame, the game's bit order
constexpr int VAR_KEYS_NEW = 0x6E;           // keys newly pressed this frame
constexpr int VAR_KEYS_NEW2 = 0x70;          // a second copy of VAR_KEYS_NEW
constexpr int VAR_SCROLL_POS = 0x74;         // scroll position, screen lines 1-400
constexpr int VAR_SCROLL_LINE = 0x76;        // 400 less it: the line the map row lands on
constexpr int VAR_MAP_POS = 0x7A;            // map position in lines, below 16 x map rows
constexpr int VAR_MAP_ROW = 0x7C;            // map position / 16: the row (the HUD's CELL)
constexpr int VAR_MAP_ROWS = 0x7E;           // the stage map's rows
constexpr int VAR_SCROLL_SPEED = 0x82;       // lines per scroll step, signed
constexpr int VAR_SCROLL_SPEED_PREV = 0x84;  // the speed before the last change
constexpr int VAR_HIGH_SCORE = 0x8A;         // 32 bits
constexpr int VAR_SCORE = 0x8E;              // 32 bits
constexpr int VAR_SHIP_X = 0x96;             // the ship's position in pixels
constexpr int VAR_SHIP_Y = 0x98;
constexpr int VAR_HALT = 0xB7;               // nonzero: the scheduler pass stops
constexpr int VAR_PALETTE_DIRTY = 0xB8;      // nonzero: the palette is applied at the frame's end
constexpr int VAR_SOUND_OPTS = 0xB9;         // bit 2: sound muted
constexpr int VAR_MUSIC_TRACK = 0xBB;        // the song playing, 0xFF for none
constexpr int VAR_CARRY_BITS = 0xBD;         // kept for the game; the engine never reads it
constexpr int VAR_MAP_ROW_CHANGED = 0xBE;    // nonzero once a scroll step reached a new row
constexpr int VAR_TILES_FROZEN = 0xC1;       // nonzero: map rows are not loaded
constexpr int VAR_GAME_PRESET_BYTE1 = 0xD5;  // 1 at stage start
constexpr int VAR_GAME_PRESET_BYTE2 = 0xD7;  // 1 at stage start

// Task states.
enum : uint8_t { TASK_RUNNABLE = 0, TASK_DELAYING = 1, TASK_WAITING_KEY = 2, TASK_STOPPED = 3 };

struct Vm {
    // Chunk slots: the unpacked chunks of SGM1.DAT and where they come from.
    const AssetSet *assets;               // borrowed; may be null
    uint8_t *chunk[VM_CHUNK_SLOTS];       // unpacked chunks, owned; 39 is the scratch chunk
    uint32_t chunk_size[VM_CHUNK_SLOTS];  // bytes of each unpacked chunk, 0 when not loaded
    // Chunk buffers vm_reset kept (owned, in any state): a chunk load takes one, cleared,
    // before it allocates, so a harness's games allocate nothing once they have run.
    uint8_t *chunk_spare[VM_CHUNK_SLOTS];

    // Script memory: what the bytecode addresses by byte offsets.
    union {
        uint8_t script[VM_SCRIPT_BYTES];  // the actor table and vars as one block
        struct {
            uint8_t actors[VM_ACTOR_TABLE_BYTES];  // slot s at byte 82 * s
            uint8_t vars[VM_VARS_BYTES];
        };
    };
    uint8_t flags[256];  // the script flags F[k]

    // Native emulator: the state the 8086 routines keep besides script memory.
    uint8_t native_work[256];       // their stack segment work area (SS 0x0400-0x04FF)
    uint16_t native_ds, native_es;  // segment values the routines last loaded

    // Text screen.
    uint8_t text_vram[VM_TEXT_VRAM_BYTES];  // 8192 bytes of cells, then 8192 of attributes
    uint16_t text_cursor;                   // text screen byte offset of the next character
    uint16_t text_line;                     // byte offset of the current line's start, for newlines
    uint16_t text_attr;                     // attribute word written with each character

    // Scheduler: one task per actor slot.
    uint8_t task_state[VM_SLOTS];    // TASK_RUNNABLE, ... per slot
    uint8_t task_chunk[VM_SLOTS];    // the chunk each task's code runs from
    uint16_t task_origin[VM_SLOTS];  // the code position each task started at
    uint8_t task_started[VM_SLOTS];  // 1 once the slot's task had its first turn

    // Random generator, besides its words in vars.
    uint16_t rng_sum;    // the random generator's running sum
    uint32_t rng_carry;  // and its carry bit

    // Input.
    uint16_t keys_now;   // this frame's key word in the game's bit order
    uint16_t keys_prev;  // last frame's key word

    // Stage and requests to the director.
    uint32_t quit_requested;   // 1: a script or the quit key asked to quit
    uint32_t title_requested;  // 1: a script jumped to the title
    uint32_t stage_chunk;      // the chunk of the stage playing, 1 to 6

    // Work limits. Frame work watchdog: units this frame may still use (frame_work_limit at
    // the start of each scheduler pass); outside a pass every native call or block run starts
    // afresh. The pass stops when it is used up.
    int64_t work_left;
    uint8_t in_pass;  // 1 during a scheduler pass
    // The limits as this VM applies them: vm_create sets the constants, and only a harness
    // that must run many short frames (a fuzz target) sets them lower.
    int64_t frame_work_limit;  // VM_FRAME_WORK_LIMIT: units per frame
    int task_budget;           // VM_TASK_BUDGET: instructions per task turn
    int native_budget;         // VM_NATIVE_BUDGET: steps per native call

    // Statistics, counted since the stage began.
    uint32_t stat_spawns;          // tasks started
    uint32_t stat_budget_hits;     // turns or frames cut by a work limit
    uint32_t stat_bad_opcodes;     // unknown opcodes run
    uint32_t stat_native_faults;   // 8086 routines stopped on a fault or their budget
    uint32_t stat_aim_steps;       // heading turns toward a target
    uint32_t stat_native_watch1;   // native calls at entries 0x53A0-0x53AF and 0x53B1
    uint32_t stat_native_watch2;   // native calls at entries 0x59CB, 0x59FF, 0x5A05, 0x5A0B, 0x5F7B
    uint32_t stat_chunk_switches;  // farjmps taken

    // Diagnostics: the last faults and jumps, and which messages were already printed.
    uint16_t last_bad_ip;  // code position of the last unknown opcode
    uint8_t last_bad_opcode;
    uint16_t last_bad_native;                       // entry of the last routine that faulted
    uint16_t last_switch_chunk, last_switch_entry;  // where the last farjmp went
    uint8_t bad_opcode_seen[256];                   // 1: the message about this opcode was printed
    uint8_t native_msg_count;                       // native messages printed, up to VM_NATIVE_MESSAGES
    uint8_t frame_cut_told;                         // the one message about a cut frame was printed

    // Graphics.
    GfxContext *gfx;     // owned
    uint8_t blit_shift;  // the last fill's colour byte; blitat shifts by its low 3 bits

    // Sound: where the sound instructions and the routines' sound requests go, borrowed from
    // the owner (null until it sets one, and then nowhere); kept by vm_reset.
    SoundPath *sound;
};

// ---- little-endian accessors -------------------------------------------------------
// One 16-bit access on little-endian hosts: a word stored and soon read back (the task's
// ip, every instruction) then forwards from the store instead of stalling.
inline uint16_t rd16(const uint8_t *p)
{
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void wr16(uint8_t *p, uint16_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        memcpy(p, &v, 2);
        return;
    }
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Bounded: a read outside [0, size) gives 0, a write there is dropped. Words need both bytes.
inline uint8_t rd8b(const uint8_t *base, size_t size, size_t off)
{
    return base && off < size ? base[off] : 0;
}
inline uint16_t rd16b(const uint8_t *base, size_t size, size_t off)
{
    return base && off + 1 < size ? rd16(base + off) : 0;
}
inline void wr16b(uint8_t *base, size_t size, size_t off, uint16_t v)
{
    if (base && off + 1 < size) wr16(base + off, v);
}

// Slot s's 82-byte actor record, and its words at byte offset off (ACTOR_*).
inline uint8_t *actor(Vm *vm, int s)
{
    return vm->actors + ACTOR_BYTES * s;
}
inline uint16_t actor_word(const Vm *vm, int s, int off)
{
    return rd16(vm->actors + ACTOR_BYTES * s + off);
}
inline void set_actor_word(Vm *vm, int s, int off, uint16_t v)
{
    wr16(vm->actors + ACTOR_BYTES * s + off, v);
}
// The vars word at byte offset off (VAR_*).
inline uint16_t var_word(const Vm *vm, int off)
{
    return rd16(vm->vars + off);
}
inline void set_var_word(Vm *vm, int off, uint16_t v)
{
    wr16(vm->vars + off, v);
}

// ---- lifecycle (vm.cpp) ------------------------------------------------------------
// A new VM on assets (borrowed, may be null) in *out: 0, or -1 when memory runs out.
int vm_create(Vm **out, const AssetSet *assets);
// Frees the VM, its chunks and its graphics; null is ignored.
void vm_destroy(Vm *vm);
// Brings the VM back to the state vm_create leaves on `assets`, keeping its work limits and
// sound path and reusing its buffers: for a harness that plays many short games (a fuzz target), which would
// otherwise spend most of its time allocating them. 0, or -1 without a VM.
int vm_reset(Vm *vm, const AssetSet *assets);
// Unpacks chunk n once for the VM's life: 0, or -1 when it is missing or cannot be unpacked.
int vm_load_chunk(Vm *vm, int n);
// Clears script memory and starts stage 1 to 5 (clamped): chunk stage + 1's first entry in slot 0.
void vm_start_stage(Vm *vm, int stage);
// Sends the main task (slot 0) to entry `entry` of chunk `chunk` (the entry table's word
// 2 * entry): the task's chunk, origin and IP change, and a chunk 1 to 6 becomes the stage
// chunk. 0, or -1 when the chunk cannot be loaded or has no such entry.
int vm_send_main_task(Vm *vm, int chunk, int entry);
// Writes the high score (points) to vars 0x8A-0x8D.
void vm_set_high_score(Vm *vm, uint32_t value);
// This frame's KeyBits (null: none) to the key words in vars, held and newly pressed.
void vm_feed_keys(Vm *vm, const uint16_t *keys);
// One frame of the scripts: a scheduler pass over every task.
void vm_step(Vm *vm);

// ---- scheduler and interpreter (interpreter.cpp, tasks.cpp) ------------------------
// The scheduler pass: each runnable task's turn in slot order, then the frame's end.
void vm_run_tasks(Vm *vm);
// Clears slot s's record and task state.
void task_free(Vm *vm, int s);
// The first free slot of first .. first + count - 1, prepared, or -1 when none is free.
int task_alloc(Vm *vm, int first, int count);
// Starts slot s at code position entry in parent's chunk, ORing bits into its type word.
void task_start(Vm *vm, int parent, int s, uint16_t entry, uint16_t bits);
// Whether a compares to b as comparison code c says (vm_cmp); unknown codes are false.
bool compare_code(uint8_t c, uint16_t a, uint16_t b);
// Moves *pos past the actor block there without running it, charging the frame's work.
void skip_actor_block(Vm *vm, int s, uint16_t *pos);
// Work units of the frame watchdog: a native call, a block run or a skip consumes
// work_left; outside a scheduler pass it starts with the whole frame's allowance
// (frame_work_limit).
inline void vm_work_open(Vm *vm)
{
    if (!vm->in_pass) vm->work_left = vm->frame_work_limit;
}

// One countdown per step serves a step budget and the frame's work at once: `budget` runs
// down to whichever ends first. The frame's work still left is `left` (the allowance less
// the units charged besides the steps) less the steps run, start - budget.
struct VmWorkCountdown {
    int64_t left;
    int start, budget;

    void begin(int64_t allowance, int steps)
    {
        if (steps < 1) steps = 1;  // a budget set to 0 would count down past zero for ever
        left = allowance > 0 ? allowance : 0;
        start = budget = left < steps ? static_cast<int>(left) : steps;
    }
    int64_t frame_left() const { return left - (start - budget); }
    // When the frame now ends first, count down to it (at least the step under way).
    void charge(int64_t units)
    {
        left -= units;
        int64_t room = frame_left();
        if (room < budget) {
            int b = room > 1 ? static_cast<int>(room) : 1;
            start -= budget - b;
            budget = b;
        }
    }
};

// ---- actor blocks, motion and collision (actor_block.cpp) --------------------------
// Runs the actor block at *ip (in slot code's chunk) on slot target; *ip ends past its bend.
void run_actor_block(Vm *vm, int code, int target, uint16_t *ip);
uint8_t actor_block_op_length(uint8_t op);  // 4 or 5 for operations with operands, else 1
// One velocity component: sine of angle's high byte (256 per turn) x speed's signed high byte.
int16_t actor_velocity(uint16_t angle, uint16_t speed);
// Direction from slot's position to (tx, ty) in pixels, in the high byte (256 per turn).
uint16_t angle_to_point(const Vm *vm, int slot, int16_t tx, int16_t ty);
// slot's heading turned by its turn rate toward (tx, ty); 0 when the point is right behind.
uint16_t aim_step(const Vm *vm, int slot, int16_t tx, int16_t ty);
// Whether two hit boxes (edges as pixel offsets from each position) overlap; B must reach line 32.
bool boxes_overlap(int16_t ax, int16_t ay, int16_t a_left, int16_t a_right, int16_t a_top, int16_t a_bottom,
                   int16_t bx, int16_t by, int16_t b_left, int16_t b_right, int16_t b_top, int16_t b_bottom);
// boxes_overlap on the positions and hit boxes of slots a and b.
bool actors_overlap(const Vm *vm, int a, int b);

// ---- typed arithmetic and random numbers (alu.cpp) ---------------------------------
// dst combined with src by operation type (vm_alu); unknown types give dst.
uint16_t alu16(Vm *vm, uint8_t type, uint16_t dst, uint16_t src);
// The same on bytes.
uint8_t alu8(Vm *vm, uint8_t type, uint8_t dst, uint8_t src);
// The game's random generator's next 16-bit result, also left in VAR_RNG_STATE.
uint16_t rng_next(Vm *vm);
