// VM lifecycle: creation, chunk loading, stage start and the per-frame entry points.
#include "vm/vm.h"

#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "assets/packing.h"
#include "gfx/gfx.h"
#include "vm/native.h"

int vm_create(Vm **out, const AssetSet *assets)
{
    if (!out) return -1;
    auto *vm = static_cast<Vm *>(calloc(1, sizeof(Vm)));
    if (!vm) return -1;
    vm->assets = assets;
    vm->frame_work_limit = VM_FRAME_WORK_LIMIT;
    vm->task_budget = VM_TASK_BUDGET;
    vm->native_budget = VM_NATIVE_BUDGET;
    vm->gfx = gfx_create();
    if (!vm->gfx) {
        free(vm);
        return -1;
    }
    // The scratch chunk; a failed allocation leaves it without a buffer, which every
    // reader tests first.
    vm->chunk[VM_SCRATCH_CHUNK] = static_cast<uint8_t *>(calloc(VM_SCRATCH_SIZE, 1));
    vm->chunk_size[VM_SCRATCH_CHUNK] = VM_SCRATCH_SIZE;
    if (assets)
        for (int n = 0; n <= 6 && n < assets->chunk_count; n++) vm_load_chunk(vm, n);
    *out = vm;
    return 0;
}

void vm_destroy(Vm *vm)
{
    if (!vm) return;
    for (uint8_t *c : vm->chunk) free(c);
    for (uint8_t *c : vm->chunk_spare) free(c);
    gfx_destroy(vm->gfx);
    free(vm);
}

namespace {

// Unpacks chunk n into a buffer of VM_CHUNK_CAPACITY bytes, a cleared spare or a new one, which
// the chunk then owns. 0, or -1 when the chunk has no data or no buffer could be had.
int load_chunk_into(Vm *vm, int n)
{
    if (!vm || !vm->assets || n < 0 || n >= VM_CHUNK_SLOTS || n >= vm->assets->chunk_count) return -1;
    uint32_t packed_len = 0;
    const uint8_t *packed = assets_chunk(vm->assets, static_cast<uint16_t>(n), &packed_len);
    if (!packed || packed_len == 0) return -1;
    // Every chunk gets the full capacity, so offsets the bytecode writes never need a
    // reallocation.
    uint8_t *buf = nullptr;
    for (uint8_t *&spare : vm->chunk_spare)
        if (spare) {
            buf = spare;
            spare = nullptr;
            memset(buf, 0, VM_CHUNK_CAPACITY);
            break;
        }
    if (!buf) buf = static_cast<uint8_t *>(calloc(VM_CHUNK_CAPACITY, 1));
    if (!buf) return -1;
    size_t n_out = unpack_chunk(packed, packed_len, buf, VM_CHUNK_CAPACITY, nullptr);
    vm->chunk[n] = buf;
    vm->chunk_size[n] = static_cast<uint32_t>(n_out);
    return 0;
}

}  // namespace

int vm_reset(Vm *vm, const AssetSet *assets)
{
    if (!vm) return -1;
    GfxContext *gfx = vm->gfx;
    SoundPath *sound = vm->sound;
    uint8_t *scratch = vm->chunk[VM_SCRATCH_CHUNK];
    // Every chunk buffer becomes a spare; there are never more than the chunk slots.
    uint8_t *spare[VM_CHUNK_SLOTS];
    memcpy(spare, vm->chunk_spare, sizeof spare);
    for (int n = 0; n < VM_CHUNK_SLOTS; n++) {
        if (n == VM_SCRATCH_CHUNK || !vm->chunk[n]) continue;
        for (uint8_t *&slot : spare)
            if (!slot) {
                slot = vm->chunk[n];
                break;
            }
    }
    const int64_t frame_work_limit = vm->frame_work_limit;
    const int task_budget = vm->task_budget, native_budget = vm->native_budget;

    memset(vm, 0, sizeof *vm);
    vm->assets = assets;
    vm->frame_work_limit = frame_work_limit;
    vm->task_budget = task_budget;
    vm->native_budget = native_budget;
    vm->gfx = gfx;
    vm->sound = sound;
    gfx_reset(gfx);
    memcpy(vm->chunk_spare, spare, sizeof spare);
    vm->chunk[VM_SCRATCH_CHUNK] = scratch;
    if (scratch) memset(scratch, 0, VM_SCRATCH_SIZE);
    vm->chunk_size[VM_SCRATCH_CHUNK] = VM_SCRATCH_SIZE;
    if (assets)
        for (int n = 0; n <= 6 && n < assets->chunk_count; n++) vm_load_chunk(vm, n);
    return 0;
}

int vm_load_chunk(Vm *vm, int n)
{
    if (!vm || !vm->assets || n < 0 || n >= VM_CHUNK_SLOTS || n >= vm->assets->chunk_count) return -1;
    if (vm->chunk[n]) return 0;  // unpacked once for the life of the VM
    return load_chunk_into(vm, n);
}

void vm_start_stage(Vm *vm, int stage)
{
    if (!vm) return;
    uint16_t st = static_cast<uint16_t>(stage);
    if (st == 0) st = 1;
    if (st > 5) st = 5;
    int c = st + 1;

    memset(vm->script, 0, sizeof vm->script);  // actor records and vars
    memset(vm->native_work, 0, sizeof vm->native_work);
    memset(vm->text_vram, 0, sizeof vm->text_vram);
    memset(vm->flags, 0, sizeof vm->flags);
    memset(vm->task_state, 0, sizeof vm->task_state);
    memset(vm->task_origin, 0, sizeof vm->task_origin);
    memset(vm->task_started, 0, sizeof vm->task_started);

    vm->rng_sum = 0x1234;
    vm->rng_carry = 0;
    set_var_word(vm, VAR_RNG_STATE, 0x1234);
    vm->stat_spawns = vm->stat_budget_hits = vm->stat_bad_opcodes = vm->stat_native_faults = 0;
    vm->stat_aim_steps = vm->stat_native_watch1 = vm->stat_native_watch2 = 0;
    vm->stat_chunk_switches = 0;
    vm->quit_requested = vm->title_requested = 0;
    vm->blit_shift = 0;

    set_var_word(vm, VAR_LIVES_SHOWN, 3);
    set_var_word(vm, VAR_LIVES, 3);
    vm->vars[VAR_GAME_PRESET_BYTE1] = 1;
    vm->vars[VAR_GAME_PRESET_BYTE2] = 1;
    set_var_word(vm, VAR_GAME_PRESET_WORD, 0x0400);
    vm->text_cursor = 0;
    vm->text_line = 0;
    vm->text_attr = 0x5756;

    gfx_reset(vm->gfx);
    // Chunk 11: 32-byte character patterns; the first record is not used, and the digits
    // the number printers show are glyphs 0x7621 + d.
    if (vm_load_chunk(vm, 11) == 0) {
        for (uint32_t i = 0; i < 63 && 32 * (i + 2) <= vm->chunk_size[11]; i++)
            gfx_define_glyph(vm->gfx, static_cast<uint16_t>(0x7621 + i), vm->chunk[11] + 32 * (i + 1), 32);
    }

    vm->stage_chunk = static_cast<uint32_t>(c);
    if (vm_load_chunk(vm, c) != 0 || vm->chunk_size[c] < 2) return;
    uint16_t entry = rd16(vm->chunk[c]);
    set_actor_word(vm, 0, ACTOR_TYPE, 0x4000);
    set_actor_word(vm, 0, ACTOR_IP, entry);
    vm->task_chunk[0] = static_cast<uint8_t>(c);
    vm->task_origin[0] = entry;
    vm->task_state[0] = TASK_RUNNABLE;
    vm->task_started[0] = 0;
}

int vm_send_main_task(Vm *vm, int chunk, int entry)
{
    if (!vm || entry < 0 || vm_load_chunk(vm, chunk) != 0) return -1;
    if (vm->chunk_size[chunk] < 2ull * static_cast<unsigned>(entry) + 2) return -1;
    uint16_t ip = rd16(vm->chunk[chunk] + 2 * entry);
    vm->task_chunk[0] = static_cast<uint8_t>(chunk);
    vm->task_origin[0] = ip;
    if (chunk >= 1 && chunk <= 6) vm->stage_chunk = static_cast<uint32_t>(chunk);
    set_actor_word(vm, 0, ACTOR_IP, ip);
    return 0;
}

void vm_set_high_score(Vm *vm, uint32_t value)
{
    if (!vm) return;
    set_var_word(vm, VAR_HIGH_SCORE, static_cast<uint16_t>(value));
    set_var_word(vm, VAR_HIGH_SCORE + 2, static_cast<uint16_t>(value >> 16));
}

void vm_feed_keys(Vm *vm, const uint16_t *keys)
{
    if (!vm) return;
    uint16_t k = keys ? *keys : 0;
    // KeyBits to the game's key word: the directions are reordered, keys 1-4 land in
    // bits 13 down to 10, the rest keep their place.
    static constexpr struct {
        uint16_t from, to;
    } kMap[] = {{0x0001, 0x0001}, {0x0002, 0x0008}, {0x0004, 0x0002}, {0x0008, 0x0004}, {0x0010, 0x0010},
                {0x0020, 0x0020}, {0x0040, 0x0040}, {0x0080, 0x0080}, {0x0100, 0x2000}, {0x0200, 0x1000},
                {0x0400, 0x0800}, {0x0800, 0x0400}, {0x8000, 0x8000}};
    uint16_t g = 0;
    for (const auto &m : kMap)
        if (k & m.from) g |= m.to;
    vm->keys_now = g;
    // SHIFT (0x40) counts as newly pressed in every frame it is held.
    uint16_t n = static_cast<uint16_t>((~vm->keys_prev | 0x0040) & g);
    set_var_word(vm, VAR_KEYS, g);
    set_var_word(vm, VAR_KEYS_NEW, n);
    set_var_word(vm, VAR_KEYS_NEW2, n);
    if (n & 0x8000) vm->quit_requested = 1;
}

void vm_step(Vm *vm)
{
    if (!vm) return;
    vm->blit_shift = 0;
    vm_run_tasks(vm);
}
