// The VM's state as bytes: the chunk slots with their bytes, the record's fields, the graphics
// with its pixels packed two per byte and its image slots as chunk numbers.
//
// The scripts never write into a chunk: the interpreter, the actor blocks and the text and
// screen instructions read their chunk through const pointers, the image slots are const,
// and the native routines' writes to CS are dropped. Only unpacking writes a chunk, and it
// writes bytes 0 to chunk_size - 1 of a cleared buffer, so every byte past chunk_size is 0
// and only the bytes up to chunk_size are saved. The scratch chunk (slot 39) is the one
// exception: the self test copies its program there and shrinks chunk_size, so its whole
// 64-byte buffer is saved.
#include "vm/vm_state.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gfx/gfx.h"
#include "vm/native.h"
#include "vm/vm.h"

namespace {

constexpr uint8_t kFormat = 1;      // the layout below; another value is refused
constexpr uint8_t kNoChunk = 0xFF;  // an image slot bound to nothing
constexpr size_t kPackedPixels = GFX_PIXELS / 2;

// Bytes of slot n's buffer.
uint32_t chunk_capacity(int n)
{
    return n == VM_SCRATCH_CHUNK ? VM_SCRATCH_SIZE : VM_CHUNK_CAPACITY;
}

// Every value of a byte table at most `top`: the flags the code only sets to 0 or 1, the
// task states it knows.
template <size_t N>
bool all_at_most(const uint8_t (&a)[N], uint8_t top)
{
    uint8_t worst = 0;
    for (uint8_t v : a) worst = v > worst ? v : worst;
    return worst <= top;
}

// The record's own fields, both directions. The checks keep out what the code never
// produces and what would index past a table:
//  task_state 0-3: the scheduler knows four states; task_started 0/1;
//  task_chunk below 40: every reader tests it against the slots, but nothing stores more;
//  rng_carry 0/1: one bit; quit/title requests 0/1; stage_chunk 0 (no stage yet) to 6;
//  in_pass 0: a state is taken between frames; native_msg_count at most VM_NATIVE_MESSAGES;
//  bad_opcode_seen and frame_cut_told 0/1.
// Free values, as the scripts can leave any: script memory, flags, native work and segments,
// the text screen, its cursor and line (every write tests the offset), the attribute, task
// origins, the key words, statistics, diagnostics, blit_shift (used through & 7), work_left
// (every reader outside a pass starts it afresh).
template <typename S, typename V>
void vm_fields_io(S *s, V &vm)
{
    state_io(s, vm.script);
    state_io(s, vm.flags);
    state_io(s, vm.native_work);
    state_io(s, vm.native_ds);
    state_io(s, vm.native_es);

    state_io(s, vm.text_vram);
    state_io(s, vm.text_cursor);
    state_io(s, vm.text_line);
    state_io(s, vm.text_attr);

    state_io(s, vm.task_state);
    state_check(s, all_at_most(vm.task_state, TASK_STOPPED));
    state_io(s, vm.task_chunk);
    state_check(s, all_at_most(vm.task_chunk, VM_CHUNK_SLOTS - 1));
    state_io(s, vm.task_origin);
    state_io(s, vm.task_started);
    state_check(s, all_at_most(vm.task_started, 1));

    state_io(s, vm.rng_sum);
    state_io(s, vm.rng_carry);
    state_check(s, vm.rng_carry <= 1);

    state_io(s, vm.keys_now);
    state_io(s, vm.keys_prev);

    state_io(s, vm.quit_requested);
    state_check(s, vm.quit_requested <= 1);
    state_io(s, vm.title_requested);
    state_check(s, vm.title_requested <= 1);
    state_io(s, vm.stage_chunk);
    state_check(s, vm.stage_chunk <= 6);

    state_io(s, vm.work_left);
    state_io(s, vm.in_pass);
    state_check(s, vm.in_pass == 0);

    state_io(s, vm.stat_spawns);
    state_io(s, vm.stat_budget_hits);
    state_io(s, vm.stat_bad_opcodes);
    state_io(s, vm.stat_native_faults);
    state_io(s, vm.stat_aim_steps);
    state_io(s, vm.stat_native_watch1);
    state_io(s, vm.stat_native_watch2);
    state_io(s, vm.stat_chunk_switches);

    state_io(s, vm.last_bad_ip);
    state_io(s, vm.last_bad_opcode);
    state_io(s, vm.last_bad_native);
    state_io(s, vm.last_switch_chunk);
    state_io(s, vm.last_switch_entry);
    state_io(s, vm.bad_opcode_seen);
    state_check(s, all_at_most(vm.bad_opcode_seen, 1));
    state_io(s, vm.native_msg_count);
    state_check(s, vm.native_msg_count <= VM_NATIVE_MESSAGES);
    state_io(s, vm.frame_cut_told);
    state_check(s, vm.frame_cut_told <= 1);

    state_io(s, vm.blit_shift);
}

// The graphics' own fields besides pixels and image slots. Free values: every tile-map word
// (the tile number is 9 bits by its mask and the refresh draws it only when the tile image
// holds it; map data can set any of the other bits), palette and fade steps (the composition
// clamps each component, the fade works in 16-bit wrapping arithmetic, normalising maps
// anything outside 0-255 to 240), glyph patterns. Checked: glyph_defined and has_content 0/1.
template <typename S, typename G>
void gfx_fields_io(S *s, G &g)
{
    state_io(s, g.tile_map);
    state_io(s, g.palette);
    state_io(s, g.fade_delta);
    state_io(s, g.glyph);
    state_io(s, g.glyph_defined);
    state_check(s, all_at_most(g.glyph_defined, 1));
    state_io(s, g.has_content);
    state_check(s, g.has_content <= 1);
}

// ---- chunk slots ------------------------------------------------------------------------

void save_chunks(const Vm *vm, StateOut *out)
{
    for (int n = 0; n < VM_CHUNK_SLOTS; n++) {
        const bool present = vm->chunk[n] != nullptr;
        state_io(out, present);
        state_io(out, vm->chunk_size[n]);
        if (!present) continue;
        const uint32_t count = n == VM_SCRATCH_CHUNK ? VM_SCRATCH_SIZE : vm->chunk_size[n];
        state_bytes(out, vm->chunk[n], count);
    }
}

// A buffer for slot n: a spare for the big slots (cleared), else a new cleared one.
uint8_t *take_buffer(Vm *vm, int n)
{
    if (n == VM_SCRATCH_CHUNK) return static_cast<uint8_t *>(calloc(VM_SCRATCH_SIZE, 1));
    for (uint8_t *&spare : vm->chunk_spare)
        if (spare) {
            uint8_t *buf = spare;
            spare = nullptr;
            memset(buf, 0, VM_CHUNK_CAPACITY);
            return buf;
        }
    return static_cast<uint8_t *>(calloc(VM_CHUNK_CAPACITY, 1));
}

// Slot n's buffer goes: the scratch buffer is freed (it is too small to be a spare), the others
// become spares.
void give_back_buffer(Vm *vm, int n)
{
    uint8_t *buf = vm->chunk[n];
    vm->chunk[n] = nullptr;
    if (!buf) return;
    if (n != VM_SCRATCH_CHUNK)
        for (uint8_t *&spare : vm->chunk_spare)
            if (!spare) {
                spare = buf;
                return;
            }
    free(buf);
}

// The slots as the state has them. A big slot without a buffer has size 0 (nothing else
// sets a size without unpacking); the scratch slot keeps its size even without one, as
// vm_create leaves it when its allocation fails.
int load_chunks(Vm *vm, StateIn *in)
{
    for (int n = 0; n < VM_CHUNK_SLOTS; n++) {
        bool present = false;
        uint32_t size = 0;
        state_io(in, present);
        state_io(in, size);
        state_check(in, size <= chunk_capacity(n));
        state_check(in, present || size == 0 || n == VM_SCRATCH_CHUNK);
        if (in->failed) return -1;
        if (!present) {
            give_back_buffer(vm, n);
            vm->chunk_size[n] = size;
            continue;
        }
        if (!vm->chunk[n]) {
            uint8_t *buf = take_buffer(vm, n);
            if (!buf) return -1;
            vm->chunk[n] = buf;
            vm->chunk_size[n] = 0;  // cleared: nothing to clear past the new size
        }
        uint8_t *buf = vm->chunk[n];
        if (n == VM_SCRATCH_CHUNK) {
            state_bytes(in, buf, VM_SCRATCH_SIZE);
        } else {
            // Past its old size the buffer is already 0; between the new and the old size it
            // is cleared here.
            const uint32_t old = vm->chunk_size[n];
            state_bytes(in, buf, size);
            if (old > size) memset(buf + size, 0, old - size);
        }
        vm->chunk_size[n] = size;
        if (in->failed) return -1;
    }
    return 0;
}

// ---- image slots ------------------------------------------------------------------------

// Each slot as the chunk it was bound to (kNoChunk for none) and its size in bytes.
void save_image_slots(const Vm *vm, StateOut *out)
{
    const GfxContext *g = vm->gfx;
    int last = 0;  // slots tend to come in runs on one chunk
    for (int i = 0; i < GFX_SLOTS; i++) {
        uint8_t ref = kNoChunk;
        if (const uint8_t *data = g->slot_data[i]) {
            if (vm->chunk[last] != data)
                for (int k = 0; k < VM_CHUNK_SLOTS; k++)
                    if (vm->chunk[k] == data) last = k;
            if (vm->chunk[last] == data)
                ref = static_cast<uint8_t>(last);
            else
                out->failed = 1;  // bound outside the chunks: not a state the VM makes
        }
        state_io(out, ref);
        state_io(out, ref == kNoChunk ? uint32_t{0} : g->slot_size[i]);
    }
}

// A slot bound to a chunk the state holds, with the size the binding took: a big chunk's
// size never changes, the scratch chunk's may have shrunk since but its buffer is whole.
int load_image_slots(Vm *vm, StateIn *in)
{
    GfxContext *g = vm->gfx;
    for (int i = 0; i < GFX_SLOTS; i++) {
        uint8_t ref = 0;
        uint32_t size = 0;
        state_io(in, ref);
        state_io(in, size);
        if (ref == kNoChunk) {
            state_check(in, size == 0);
            g->slot_data[i] = nullptr;
            g->slot_size[i] = 0;
        } else {
            state_check(in, ref < VM_CHUNK_SLOTS && vm->chunk[ref] != nullptr);
            if (in->failed) return -1;
            state_check(in, ref == VM_SCRATCH_CHUNK ? size <= VM_SCRATCH_SIZE : size == vm->chunk_size[ref]);
            g->slot_data[i] = vm->chunk[ref];
            g->slot_size[i] = size;
        }
        if (in->failed) return -1;
    }
    return 0;
}

// ---- pixels -----------------------------------------------------------------------------

// Colour indices 0-15, two to a byte: the left pixel in the low nibble. Eight pixels at a
// time in a 64-bit word (the bytes in memory order on a little-endian host).
void save_pixels(const uint8_t *pixels, StateOut *out)
{
    static_assert(GFX_PIXELS % 8 == 0);
    if (state_out_reserve(out, kPackedPixels) != 0) return;
    uint8_t *to = out->data + out->size;
    for (size_t i = 0; i < GFX_PIXELS; i += 8) {
        uint64_t v;
        memcpy(&v, pixels + i, 8);
        if constexpr (std::endian::native == std::endian::little) {
            v &= 0x0F0F0F0F0F0F0F0Full;
            v = (v | v >> 4) & 0x00FF00FF00FF00FFull;  // pairs in bytes 0, 2, 4, 6
            v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
            v = (v | v >> 16) & 0xFFFFFFFFull;
            memcpy(to + i / 2, &v, 4);
        } else {
            for (size_t k = 0; k < 4; k++)
                to[i / 2 + k] = static_cast<uint8_t>((pixels[i + 2 * k] & 15) | pixels[i + 2 * k + 1] << 4);
        }
    }
    out->size += kPackedPixels;
}

int load_pixels(uint8_t *pixels, StateIn *in)
{
    if (in->failed || in->size - in->pos < kPackedPixels) {
        in->failed = 1;
        in->pos = in->size;
        return -1;
    }
    const uint8_t *from = in->data + in->pos;
    for (size_t i = 0; i < GFX_PIXELS; i += 8) {
        if constexpr (std::endian::native == std::endian::little) {
            uint32_t w;
            memcpy(&w, from + i / 2, 4);
            uint64_t v = w;
            v = (v | v << 16) & 0x0000FFFF0000FFFFull;
            v = (v | v << 8) & 0x00FF00FF00FF00FFull;  // packed byte k in byte 2k
            v = (v & 0x000F000F000F000Full) | (v << 4 & 0x0F000F000F000F00ull);
            memcpy(pixels + i, &v, 8);
        } else {
            for (size_t k = 0; k < 4; k++) {
                pixels[i + 2 * k] = from[i / 2 + k] & 15;
                pixels[i + 2 * k + 1] = from[i / 2 + k] >> 4;
            }
        }
    }
    in->pos += kPackedPixels;
    return 0;
}

}  // namespace

void vm_state_save(const Vm *vm, StateOut *out)
{
    if (!out) return;
    if (!vm || !vm->gfx || !vm->gfx->pixels || vm->in_pass) {
        out->failed = 1;
        return;
    }
    state_io(out, kFormat);
    save_chunks(vm, out);
    vm_fields_io(out, *vm);
    save_pixels(vm->gfx->pixels, out);
    gfx_fields_io(out, *vm->gfx);
    save_image_slots(vm, out);
}

int vm_state_load(Vm *vm, StateIn *in)
{
    if (!in) return -1;
    if (!vm || !vm->gfx || !vm->gfx->pixels) {
        in->failed = 1;
        return -1;
    }
    uint8_t format = 0;
    state_io(in, format);
    state_check(in, format == kFormat);
    if (in->failed) return -1;
    // No image slot may point into a buffer the chunk slots give back below.
    GfxContext *g = vm->gfx;
    memset(g->slot_data, 0, sizeof g->slot_data);
    memset(g->slot_size, 0, sizeof g->slot_size);
    if (load_chunks(vm, in) != 0) return -1;
    vm_fields_io(in, *vm);
    if (in->failed || load_pixels(g->pixels, in) != 0) return -1;
    gfx_fields_io(in, *g);
    if (in->failed || load_image_slots(vm, in) != 0) return -1;
    return 0;
}
