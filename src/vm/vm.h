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

constexpr int VM_SLOTS = 256;
constexpr int VM_CHUNK_SLOTS = 40;
constexpr int VM_SCRATCH_CHUNK = 39;
constexpr uint32_t VM_CHUNK_CAPACITY = 262144;
constexpr uint32_t VM_SCRATCH_SIZE = 64;
constexpr int VM_ACTOR_TABLE_BYTES = VM_SLOTS * ACTOR_BYTES;  // 20992
constexpr int VM_VARS_BYTES = 512;
constexpr int VM_SCRIPT_BYTES = VM_ACTOR_TABLE_BYTES + VM_VARS_BYTES;
constexpr int VM_TEXT_VRAM_BYTES = 16384;
constexpr int VM_TASK_BUDGET = 20000;  // instructions per task turn
// Work one frame may do, all tasks together: instructions, native steps, repeated string
// elements, actor-block operations, skip steps, slots searched and the drawing and sound
// done for the screen and sound instructions, each unit a few nanoseconds of our time.
// The original machine ran at most a few hundred thousand 8086 instructions a frame (about
// 177,000 clocks at 10 MHz and 56 frames/s, two clocks for the quickest instruction), and
// each bytecode instruction took dozens of them, so its heaviest frames stay far below
// this; bad data that would otherwise run 256 tasks x 20,000 instructions of searches,
// REPs and native loops is cut here, near 10 ms of work.
constexpr int64_t VM_FRAME_WORK_LIMIT = 2000000;

// vars offsets the engine gives a meaning.
constexpr int VAR_STAGE_0400 = 0x56;
constexpr int VAR_RNG_STATE = 0x5C;
constexpr int VAR_RNG_PREV = 0x5E;
constexpr int VAR_LIVES_SHOWN = 0x60;
constexpr int VAR_LIVES = 0x62;
constexpr int VAR_RNG_ADD = 0x64;
constexpr int VAR_RNG_DELTA = 0x66;
constexpr int VAR_KEYS = 0x6C;
constexpr int VAR_KEYS_NEW = 0x6E;
constexpr int VAR_KEYS_NEW2 = 0x70;
constexpr int VAR_SCROLL_POS = 0x74;
constexpr int VAR_SCROLL_LINE = 0x76;
constexpr int VAR_MAP_POS = 0x7A;
constexpr int VAR_MAP_ROW = 0x7C;
constexpr int VAR_MAP_ROWS = 0x7E;
constexpr int VAR_SCROLL_SPEED = 0x82;
constexpr int VAR_SCROLL_SPEED_PREV = 0x84;
constexpr int VAR_HIGH_SCORE = 0x8A;  // 32 bits
constexpr int VAR_SCORE = 0x8E;       // 32 bits
constexpr int VAR_SHIP_X = 0x96;
constexpr int VAR_SHIP_Y = 0x98;
constexpr int VAR_HALT = 0xB7;
constexpr int VAR_PALETTE_DIRTY = 0xB8;
constexpr int VAR_SOUND_OPTS = 0xB9;
constexpr int VAR_MUSIC_TRACK = 0xBB;
constexpr int VAR_CARRY_BITS = 0xBD;
constexpr int VAR_MAP_ROW_CHANGED = 0xBE;
constexpr int VAR_TILES_FROZEN = 0xC1;
constexpr int VAR_STAGE_FLAG_D5 = 0xD5;
constexpr int VAR_STAGE_FLAG_D7 = 0xD7;

// Task states.
enum : uint8_t { TASK_RUNNABLE = 0, TASK_DELAYING = 1, TASK_WAITING_KEY = 2, TASK_STOPPED = 3 };

struct Vm {
    const AssetSet *assets;          // borrowed; may be null
    uint8_t *chunk[VM_CHUNK_SLOTS];  // unpacked chunks, owned; 39 is the scratch chunk
    uint32_t chunk_size[VM_CHUNK_SLOTS];
    union {
        uint8_t script[VM_SCRIPT_BYTES];  // the actor table and vars as one block
        struct {
            uint8_t actors[VM_ACTOR_TABLE_BYTES];  // slot s at byte 82 * s
            uint8_t vars[VM_VARS_BYTES];
        };
    };
    uint8_t native_work[256];
    uint8_t text_vram[VM_TEXT_VRAM_BYTES];  // 8192 bytes of cells, then 8192 of attributes
    uint16_t native_ds, native_es;
    uint8_t flags[256];
    uint8_t task_state[VM_SLOTS];
    uint8_t task_chunk[VM_SLOTS];
    uint16_t task_origin[VM_SLOTS];
    uint16_t rng_sum;
    uint32_t rng_carry;
    uint16_t keys_now;  // this frame's key word in the game's bit order
    uint16_t keys_prev;
    uint32_t quit_requested;
    uint32_t title_requested;
    uint32_t stage_chunk;
    uint32_t stat_spawns;
    uint32_t stat_budget_hits;
    uint32_t stat_bad_opcodes;
    uint32_t stat_native_faults;
    uint16_t last_bad_ip;
    uint8_t last_bad_opcode;
    uint16_t last_bad_native;
    uint32_t stat_aim_steps;
    uint32_t stat_native_watch1, stat_native_watch2;
    uint32_t stat_chunk_switches;
    uint16_t last_switch_chunk, last_switch_entry;
    uint8_t bad_opcode_seen[256];
    uint8_t native_msg_count;
    uint16_t text_cursor;
    uint16_t text_line;
    uint16_t text_attr;
    uint8_t blit_shift;
    uint8_t task_started[VM_SLOTS];
    // Frame work watchdog: units this frame may still use (frame_work_limit at the start
    // of each scheduler pass); outside a pass every native call or block run starts afresh.
    // The pass stops when it is used up.
    int64_t work_left;
    uint8_t in_pass;
    uint8_t frame_cut_told;  // the one message about a cut frame was printed
    // The limits above as this VM applies them: vm_create sets the constants, and only a
    // harness that must run many short frames (a fuzz target) sets them lower.
    int64_t frame_work_limit;  // VM_FRAME_WORK_LIMIT: units per frame
    int task_budget;           // VM_TASK_BUDGET: instructions per task turn
    int native_budget;         // VM_NATIVE_BUDGET: steps per native call
    GfxContext *gfx;           // owned
    // Chunk buffers vm_reset kept (owned, in any state): a chunk load takes one, cleared,
    // before it allocates, so a harness's games allocate nothing once they have run.
    uint8_t *chunk_spare[VM_CHUNK_SLOTS];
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

// Actor words of slot s.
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
inline uint16_t var_word(const Vm *vm, int off)
{
    return rd16(vm->vars + off);
}
inline void set_var_word(Vm *vm, int off, uint16_t v)
{
    wr16(vm->vars + off, v);
}

// ---- lifecycle (vm.cpp) ------------------------------------------------------------
int vm_create(Vm **out, const AssetSet *assets);
void vm_destroy(Vm *vm);
// Brings the VM back to the state vm_create leaves on `assets`, keeping its work limits and
// reusing its buffers: for a harness that plays many short games (a fuzz target), which would
// otherwise spend most of its time allocating them. 0, or -1 without a VM.
int vm_reset(Vm *vm, const AssetSet *assets);
int vm_load_chunk(Vm *vm, int n);
void vm_start_stage(Vm *vm, int stage);
// Sends the main task (slot 0) to entry `entry` of chunk `chunk` (the entry table's word
// 2 * entry): the task's chunk, origin and IP change, and a chunk 1 to 6 becomes the stage
// chunk. 0, or -1 when the chunk cannot be loaded or has no such entry.
int vm_send_main_task(Vm *vm, int chunk, int entry);
void vm_set_high_score(Vm *vm, uint32_t value);
void vm_feed_keys(Vm *vm, const uint16_t *keys);
void vm_step(Vm *vm);

// ---- scheduler and interpreter (interpreter.cpp, tasks.cpp) ------------------------
void vm_run_tasks(Vm *vm);
void task_free(Vm *vm, int s);
int task_alloc(Vm *vm, int first, int count);
void task_start(Vm *vm, int parent, int s, uint16_t entry, uint16_t bits);
bool compare_code(uint8_t c, uint16_t a, uint16_t b);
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
void run_actor_block(Vm *vm, int code, int target, uint16_t *ip);
uint8_t actor_block_op_length(uint8_t op);  // 4 or 5 for operations with operands, else 1
int16_t actor_velocity(uint16_t angle, uint16_t speed);
uint16_t angle_to_point(const Vm *vm, int slot, int16_t tx, int16_t ty);
uint16_t aim_step(const Vm *vm, int slot, int16_t tx, int16_t ty);
bool boxes_overlap(int16_t ax, int16_t ay, int16_t a_left, int16_t a_right, int16_t a_top, int16_t a_bottom,
                   int16_t bx, int16_t by, int16_t b_left, int16_t b_right, int16_t b_top, int16_t b_bottom);
bool actors_overlap(const Vm *vm, int a, int b);

// ---- typed arithmetic and random numbers (alu.cpp) ---------------------------------
uint16_t alu16(Vm *vm, uint8_t type, uint16_t dst, uint16_t src);
uint8_t alu8(Vm *vm, uint8_t type, uint8_t dst, uint8_t src);
uint16_t rng_next(Vm *vm);
