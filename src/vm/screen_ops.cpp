// Screen and sound instructions: pictures, image slots, glyphs, cell grids, planar blits,
// fills, the palette, sound commands, scrolling, the tile map and the actors' sprites.
#include "vm/screen_ops.h"

#include <cstdlib>

#include "assets/assets.h"
#include "assets/packing.h"
#include "gfx/draw.h"
#include "gfx/gfx.h"
#include "sound/sound.h"
#include "vm/vm.h"

namespace {

uint16_t LW(const Vm *vm, int s, uint8_t k)
{
    return rd16(vm->script + ACTOR_BYTES * s + k);
}
uint8_t G(const Vm *vm, uint8_t k)
{
    return vm->vars[k];
}

// Screen address of the pixel position in two local words (pixels, x unsigned).
uint16_t pixel_address(const Vm *vm, int s, uint8_t kx, uint8_t ky)
{
    return static_cast<uint16_t>(80 * LW(vm, s, ky) + (LW(vm, s, kx) >> 3));
}

// The running task's chunk, or null.
const uint8_t *task_code(const Vm *vm, int s, uint32_t *size)
{
    unsigned c = vm->task_chunk[s];
    const uint8_t *code = c < VM_CHUNK_SLOTS ? vm->chunk[c] : nullptr;
    *size = code ? vm->chunk_size[c] : 0;
    return code;
}

}  // namespace

void vm_op_picture(Vm *vm, int s, uint16_t w1)
{
    (void)s;
    if (!vm->assets) return;
    uint32_t len = 0;
    const uint8_t *packed = assets_chunk(vm->assets, static_cast<uint16_t>(w1 & 0xFF), &len);
    if (!packed || len == 0) return;
    auto *plane = static_cast<uint8_t *>(malloc(GFX_PLANE_BYTES));
    if (!plane) return;
    gfx_clear(vm->gfx);
    // Four packed streams stored one after another, planes 0 to 3.
    size_t pos = 0;
    for (int j = 0; j < 4 && pos < len; j++) {
        size_t used = 0;
        size_t n = unpack_chunk(packed + pos, len - pos, plane, GFX_PLANE_BYTES, &used);
        gfx_or_plane(vm->gfx, j, plane, n);
        pos += used;
    }
    free(plane);
}

void vm_op_bind_image(Vm *vm, int s, uint8_t slot, uint8_t chunk)
{
    (void)s;
    if (vm_load_chunk(vm, chunk) != 0) return;
    gfx_set_slot(vm->gfx, slot, vm->chunk[chunk], vm->chunk_size[chunk]);
    vm->vars[slot] = slot;  // G[slot] = slot, G[slot + 1] = 0
    vm->vars[slot + 1] = 0;
}

int vm_op_define_glyphs(Vm *vm, int s, uint8_t k, uint8_t first, uint8_t count, uint16_t code)
{
    (void)s;
    uint32_t size = 0;
    const uint8_t *data = gfx_get_slot(vm->gfx, G(vm, k), &size);
    if (!data || count == 0) return 0;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t at = 32 * (first + i);
        if (at + 32 > size) return static_cast<int>(i);
        gfx_define_glyph(vm->gfx, static_cast<uint16_t>(code + i), data + at, 32);
    }
    return count;
}

void vm_draw_tiled(Vm *vm, int actor, uint16_t offset, uint16_t address, int shift, int mode)
{
    uint32_t n = 0;
    const uint8_t *code = task_code(vm, actor, &n);
    if (!code || offset + 2u >= n) return;
    uint32_t size = 0;
    const uint8_t *image = gfx_get_slot(vm->gfx, code[offset], &size);
    if (!image) return;
    int w = code[offset + 1] ? code[offset + 1] : 256;
    int h = code[offset + 2] ? code[offset + 2] : 256;
    gfx_draw_tiled(vm->gfx, image, size, code + offset + 3, n - offset - 3, address, w, h, mode, shift);
}

int64_t vm_grid_work(const Vm *vm, int s, uint16_t grid)
{
    uint32_t n = 0;
    const uint8_t *code = task_code(vm, s, &n);
    if (!code || grid + 2u >= n) return 0;
    uint32_t image_size = 0;
    if (!gfx_get_slot(vm->gfx, code[grid], &image_size)) return 0;
    int64_t w = code[grid + 1] ? code[grid + 1] : 256;
    int64_t h = code[grid + 2] ? code[grid + 2] : 256;
    int64_t cells = w * h, listed = n - grid - 3;
    return VM_CELL_WORK * (cells < listed ? cells : listed);
}

void vm_op_grid_shifted(Vm *vm, int s, uint16_t address, uint16_t grid, uint8_t shift)
{
    vm_draw_tiled(vm, s, grid, address, shift, 0);
}

// Local words in 1/64 pixel: Y + Y/4 is 80 bytes per line of Y/64, X/512 the byte column.
void vm_op_grid_fixed(Vm *vm, int s, uint8_t kx, uint8_t ky, uint16_t grid)
{
    uint16_t x = LW(vm, s, kx), y = LW(vm, s, ky);
    vm_draw_tiled(vm, s, grid, static_cast<uint16_t>((x >> 9) + (y >> 2) + y), (x >> 6) & 7, 0);
}

void vm_op_grid(Vm *vm, int s, uint16_t address, uint16_t grid)
{
    vm_draw_tiled(vm, s, grid, address, 0, 0);
}

void vm_op_grid_at(Vm *vm, int s, uint8_t kx, uint8_t ky, uint16_t grid)
{
    vm_draw_tiled(vm, s, grid, pixel_address(vm, s, kx, ky), 0, 0);
}

void vm_op_grid_masked(Vm *vm, int s, uint16_t address, uint16_t grid)
{
    vm_draw_tiled(vm, s, grid, address, 0, 1);
}

void vm_op_grid_masked_at(Vm *vm, int s, uint8_t kx, uint8_t ky, uint16_t grid)
{
    vm_draw_tiled(vm, s, grid, pixel_address(vm, s, kx, ky), 0, 1);
}

int64_t vm_blit_planar(Vm *vm, uint8_t slot, uint16_t offset, uint16_t address, uint16_t width,
                       uint16_t height, uint16_t planes, uint8_t shift)
{
    uint32_t size = 0;
    const uint8_t *data = gfx_get_slot(vm->gfx, slot, &size);
    if (!data || offset >= size) return 0;
    uint8_t present = static_cast<uint8_t>(planes >> 8), draw = static_cast<uint8_t>(planes);
    gfx_blit_planar(vm->gfx, data + offset, size - offset, address, width, height, present, draw, shift);
    // The byte-aligned form reads up to five planes of width x height bytes and stops at the
    // end of the data. The shifted one ignores widths above 96, clears at most 4096 rows (then
    // the row addresses come round again) and ORs in the planes' data.
    int64_t held = size - offset, all = 5 * int64_t{width} * height;
    bool aligned = shift == 0 && !(present & draw & 0x10);
    if (aligned) return all < held ? all : held;
    if (width > 96) return 0;
    int64_t cleared = int64_t{width} * (height < 4096 ? height : 4096);
    return cleared + (all - cleared < held ? all - cleared : held);
}

int64_t vm_op_blit(Vm *vm, int s, uint16_t address, uint8_t shift, uint16_t width, uint16_t height, uint8_t k,
                   uint16_t offset, uint16_t planes)
{
    (void)s;
    return vm_blit_planar(vm, G(vm, k), offset, address, width, height, planes, shift);
}

int64_t vm_op_blit_at(Vm *vm, int s, uint8_t kx, uint8_t ky, uint16_t width, uint16_t height, uint8_t k,
                      uint16_t offset, uint16_t planes)
{
    // The shift is what the last fill (or a task's first turn) left in blit_shift.
    vm->blit_shift &= 7;
    return vm_blit_planar(vm, G(vm, k), offset, pixel_address(vm, s, kx, ky), width, height, planes,
                          vm->blit_shift);
}

void vm_op_fill(Vm *vm, int s, uint16_t address, uint8_t width, uint16_t height, uint8_t colour)
{
    (void)s;
    vm->blit_shift = colour;
    gfx_fill_cells(vm->gfx, address, width, height, colour);
}

void vm_op_fill_at(Vm *vm, int s, uint8_t kx, uint8_t ky, uint8_t width, uint16_t height, uint8_t colour)
{
    vm->blit_shift = colour;
    int32_t x = static_cast<int16_t>(LW(vm, s, kx)), y = static_cast<int16_t>(LW(vm, s, ky));
    int32_t a = 80 * y + (x >> 3);
    gfx_fill_cells(vm->gfx, a < 0 ? 0 : static_cast<uint16_t>(a), width, height, colour);
}

namespace {

template <typename Apply>
void palette_from_chunk(Vm *vm, int s, uint16_t offset, Apply apply)
{
    uint32_t size = 0;
    const uint8_t *code = task_code(vm, s, &size);
    if (!code || offset >= size) return;
    apply(vm->gfx, code + offset, size - offset);
    vm->vars[VAR_PALETTE_DIRTY] = 1;
}

}  // namespace

void vm_op_set_palette(Vm *vm, int s, uint16_t offset)
{
    palette_from_chunk(vm, s, offset, gfx_set_palette);
}

void vm_op_fade_target(Vm *vm, int s, uint16_t offset)
{
    palette_from_chunk(vm, s, offset, gfx_set_fade_target);
}

void vm_op_fade_step(Vm *vm, int s, uint8_t shift)
{
    (void)s;
    gfx_fade_step(vm->gfx, shift);
    vm->vars[VAR_PALETTE_DIRTY] = 1;
}

// ---- sound -------------------------------------------------------------------------

void vm_sound(Vm *vm, int kind, uint8_t n)
{
    bool muted = vm->vars[VAR_SOUND_OPTS] & 0x04;
    uint8_t &track = vm->vars[VAR_MUSIC_TRACK];
    switch (kind) {
        case 0:
            if (muted) {
                track = 0xFF;
            } else if (n != track) {  // the track already playing is not restarted
                track = n;
                sound_play_music(vm->sound, n);
            }
            break;
        case 1:
            if (!muted) sound_play_effect(vm->sound, n);
            break;
        case 3:
            track = 0xFF;
            sound_stop_music(vm->sound);
            break;
        case 4:
            track = 0xFF;
            sound_function4(vm->sound, n);
            break;
        default: break;
    }
}

void vm_op_music(Vm *vm, int s, uint8_t track)
{
    (void)s;
    vm_sound(vm, 0, track);
}
void vm_op_effect(Vm *vm, int s, uint8_t effect)
{
    (void)s;
    vm_sound(vm, 1, effect);
}
void vm_op_effect_var(Vm *vm, int s, uint8_t k)
{
    (void)s;
    vm_sound(vm, 1, G(vm, k));
}
void vm_op_stop_sound(Vm *vm, int s)
{
    (void)s;
    vm_sound(vm, 3, 0);
}
void vm_op_sound4(Vm *vm, int s, uint8_t n)
{
    (void)s;
    vm_sound(vm, 4, n);
}

// ---- scrolling and the tile map ----------------------------------------------------

void vm_load_map_row(Vm *vm)
{
    uint16_t r = var_word(vm, VAR_SCROLL_LINE);
    if (r > 399) r = static_cast<uint16_t>(r - 400);
    gfx_load_map_row(vm->gfx, r >> 4, static_cast<uint16_t>(var_word(vm, VAR_MAP_POS) >> 4));
}

// All in 16-bit arithmetic, as the bytecode keeps these words.
void vm_op_scroll_step(Vm *vm, int s)
{
    (void)s;
    uint16_t speed = var_word(vm, VAR_SCROLL_SPEED);
    uint16_t span = static_cast<uint16_t>(16 * var_word(vm, VAR_MAP_ROWS));
    uint16_t m = static_cast<uint16_t>(var_word(vm, VAR_MAP_POS) - speed);
    if (static_cast<int16_t>(m) < 0) m = static_cast<uint16_t>(m + span);
    if (m > static_cast<uint16_t>(span - 1)) m = static_cast<uint16_t>(m - span);
    set_var_word(vm, VAR_MAP_POS, m);

    uint16_t q = static_cast<uint16_t>(var_word(vm, VAR_SCROLL_POS) + speed);
    if (static_cast<int16_t>(q) <= 0)
        q = static_cast<uint16_t>(q + 400);
    else
        while (static_cast<int16_t>(q) > 400) q = static_cast<uint16_t>(q - 400);
    vm->vars[VAR_MAP_ROW_CHANGED] = 0;
    set_var_word(vm, VAR_SCROLL_POS, q);
    set_var_word(vm, VAR_SCROLL_LINE, static_cast<uint16_t>(400 - q));

    uint16_t row = static_cast<uint16_t>(m >> 4);
    uint16_t before = var_word(vm, VAR_MAP_ROW);
    set_var_word(vm, VAR_MAP_ROW, row);
    if (row != before) {
        vm->vars[VAR_MAP_ROW_CHANGED] = 1;
        vm_load_map_row(vm);
    }
}

// Charged by what it does: the pass over the map and the tiles it redraws. Frozen tiles or
// an unbound tile slot draw nothing and cost nothing, and in play only the rows the scroll
// loaded in the last two refreshes are redrawn, so a turn may scroll many times.
int64_t vm_op_refresh_tiles(Vm *vm, int s)
{
    (void)s;
    uint32_t size = 0;
    if (vm->vars[VAR_TILES_FROZEN] != 0 || !gfx_get_slot(vm->gfx, GFX_TILE_SLOT, &size)) return 0;
    return VM_TILE_SCAN_WORK + VM_TILE_WORK * gfx_refresh_tiles(vm->gfx);
}

// Loads the 25 map rows above the current one, a screen's worth, one scroll row at a time.
void vm_op_fill_map(Vm *vm, int s)
{
    (void)s;
    vm->vars[VAR_TILES_FROZEN] = 0;
    for (int i = 0; i < 25; i++) {
        uint16_t pos = var_word(vm, VAR_SCROLL_POS);
        uint16_t q = static_cast<uint16_t>(pos + 16);
        if (static_cast<int16_t>(q) > 400) q = static_cast<uint16_t>(pos - 384);
        set_var_word(vm, VAR_SCROLL_POS, q);
        set_var_word(vm, VAR_SCROLL_LINE, static_cast<uint16_t>(400 - q));

        int16_t rows = static_cast<int16_t>(var_word(vm, VAR_MAP_ROWS));
        int16_t e = static_cast<int16_t>(var_word(vm, VAR_MAP_ROW) - 1);
        if (e >= rows) e = static_cast<int16_t>(e - rows);
        if (e < 0) e = static_cast<int16_t>(e + rows);
        set_var_word(vm, VAR_MAP_ROW, static_cast<uint16_t>(e));
        set_var_word(vm, VAR_MAP_POS, static_cast<uint16_t>(16 * e));
        vm_load_map_row(vm);
    }
}

int64_t vm_sprites_work(const Vm *vm)
{
    int64_t cells = 0;
    for (int i = 0; i < VM_SLOTS; i++) {
        const uint8_t *a = vm->actors + ACTOR_BYTES * i;
        if (rd16(a + ACTOR_TYPE) == 0) continue;
        int w = a[ACTOR_SPRITE_W] < 8 ? a[ACTOR_SPRITE_W] : 8;
        int h = a[ACTOR_SPRITE_H] < 8 ? a[ACTOR_SPRITE_H] : 8;
        cells += w * h;
    }
    return VM_CELL_WORK * cells;
}

void vm_op_draw_actors(Vm *vm, int s)
{
    (void)s;
    gfx_draw_actors(vm->gfx, vm->actors, VM_SLOTS, ACTOR_BYTES, vm->chunk, vm->chunk_size, vm->task_chunk,
                    var_word(vm, VAR_SCROLL_LINE));
}
