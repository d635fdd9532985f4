// Screen, text and sound instructions 0x31 to 0x4E. The interpreter decodes each
// instruction's operands (bk = byte at p + k, wk = word at p + k) and calls one of these
// with the running task's slot s; execution then continues after the instruction.
#pragma once

#include <cstdint>

struct Vm;

void vm_op_picture(Vm *vm, int s, uint16_t w1);                     // 0x31
void vm_op_bind_image(Vm *vm, int s, uint8_t slot, uint8_t chunk);  // 0x32
int vm_op_define_glyphs(Vm *vm, int s, uint8_t k, uint8_t first, uint8_t count,
                        uint16_t code);  // 0x33; answers the glyphs defined
void vm_op_grid_shifted(Vm *vm, int s, uint16_t address, uint16_t grid, uint8_t shift);  // 0x34
void vm_op_grid_fixed(Vm *vm, int s, uint8_t kx, uint8_t ky, uint16_t grid);             // 0x35
void vm_op_grid(Vm *vm, int s, uint16_t address, uint16_t grid);                         // 0x36
void vm_op_grid_at(Vm *vm, int s, uint8_t kx, uint8_t ky, uint16_t grid);                // 0x37
void vm_op_grid_masked(Vm *vm, int s, uint16_t address, uint16_t grid);                  // 0x38
void vm_op_grid_masked_at(Vm *vm, int s, uint8_t kx, uint8_t ky, uint16_t grid);         // 0x39
int64_t vm_op_blit(Vm *vm, int s, uint16_t address, uint8_t shift, uint16_t width, uint16_t height, uint8_t k,
                   uint16_t offset, uint16_t planes);  // 0x3A
int64_t vm_op_blit_at(Vm *vm, int s, uint8_t kx, uint8_t ky, uint16_t width, uint16_t height, uint8_t k,
                      uint16_t offset, uint16_t planes);  // 0x3B
void vm_op_fill(Vm *vm, int s, uint16_t address, uint8_t width, uint16_t height,
                uint8_t colour);  // 0x3C
void vm_op_fill_at(Vm *vm, int s, uint8_t kx, uint8_t ky, uint8_t width, uint16_t height,
                   uint8_t colour);                                        // 0x3D
void vm_op_set_palette(Vm *vm, int s, uint16_t offset);                    // 0x3F
void vm_op_fade_target(Vm *vm, int s, uint16_t offset);                    // 0x40
void vm_op_fade_step(Vm *vm, int s, uint8_t shift);                        // 0x41
void vm_op_music(Vm *vm, int s, uint8_t track);                            // 0x42
void vm_op_effect(Vm *vm, int s, uint8_t effect);                          // 0x43
void vm_op_effect_var(Vm *vm, int s, uint8_t k);                           // 0x44
void vm_op_stop_sound(Vm *vm, int s);                                      // 0x45
void vm_op_sound4(Vm *vm, int s, uint8_t n);                               // 0x46
int vm_op_print_text(Vm *vm, int s, uint16_t offset);                      // 0x47
void vm_op_print2(Vm *vm, int s, uint16_t pos, uint8_t k, uint16_t attr);  // 0x48
void vm_op_print5(Vm *vm, int s, uint16_t pos, uint8_t k, uint16_t attr);  // 0x49
void vm_op_print8(Vm *vm, int s, uint16_t pos, uint8_t khigh, uint8_t klow,
                  uint16_t attr);            // 0x4A
void vm_op_scroll_step(Vm *vm, int s);       // 0x4B
int64_t vm_op_refresh_tiles(Vm *vm, int s);  // 0x4C; answers its frame work
void vm_op_fill_map(Vm *vm, int s);          // 0x4D
void vm_op_draw_actors(Vm *vm, int s);       // 0x4E

// The operations behind them.

// Grid description at `offset` of task `actor`'s chunk: slot, width, height (0 = 256),
// then the cell numbers row by row.
void vm_draw_tiled(Vm *vm, int actor, uint16_t offset, uint16_t address, int shift, int mode);
// planes: high byte the planes present in the data, low byte the planes drawn.
// Answers the frame work: the bytes it may read and the clearing pass, 0 when it draws
// nothing.
int64_t vm_blit_planar(Vm *vm, uint8_t slot, uint16_t offset, uint16_t address, uint16_t width,
                       uint16_t height, uint16_t planes, uint8_t shift);
// kind 0 music, 1 effect, 3 stop, 4 driver function 4; muted by sound_opts bit 0x04.
void vm_sound(Vm *vm, int kind, uint8_t n);
// Prints the text stream at `offset` of task s's chunk into the text screen; answers the
// codes read and characters written.
int text_print(Vm *vm, int s, uint16_t offset);
// One digit (glyph 0x7621 + d), or two blank cells for a leading zero while *seen is 0.
void text_digit(Vm *vm, uint16_t pos, uint8_t *seen, int digit, uint16_t attr);
// Loads map row map_pos / 16 into the tile-map row shown at the scroll line.
void vm_load_map_row(Vm *vm);

// Frame work of the heavier screen and sound instructions, in the units of the frame
// watchdog (about one bytecode instruction's time: eight pixels drawn, a byte unpacked).
// Reckoned from the operands before drawing, as upper bounds, or from what was drawn.
constexpr int64_t VM_PICTURE_WORK = 4 * 32000;  // four planes unpacked and ORed in
constexpr int64_t VM_TILE_WORK = 32;            // one tile redrawn: 16 rows of two 8-pixel groups
// The refresh's pass over the 750 map cells, a unit a cell: an upper bound (measured, the pass
// with no tile to draw takes about as long as 130 bytecode instructions).
constexpr int64_t VM_TILE_SCAN_WORK = 25 * 30;
constexpr int64_t VM_MAP_WORK = 25 * 30;  // 25 map rows loaded
constexpr int64_t VM_SOUND_WORK = 1000;   // one command of the FM driver
constexpr int64_t VM_CELL_WORK = 48;      // one 16 x 16 cell, up to 3 groups a row
constexpr int64_t VM_GLYPH_WORK = 1;      // one glyph defined: 32 bytes copied
// The sprites' two passes over the 256 actor records, reckoning and drawing, a unit a record
// for both (measured: about 100 bytecode instructions' time when nothing is drawn).
constexpr int64_t VM_SPRITES_PASS_WORK = 256;
// Cells a grid instruction may draw from the description at `grid`.
int64_t vm_grid_work(const Vm *vm, int s, uint16_t grid);
// Cells the actors' sprites may draw.
int64_t vm_sprites_work(const Vm *vm);
// A fill: lines past the 400th repeat the first 400 exactly.
inline int64_t vm_fill_work(uint8_t width, uint16_t height)
{
    return int64_t{width} * (height < 400 ? height : 400);
}
