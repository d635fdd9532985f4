// Not drawn, printed or played yet: each instruction only keeps its place in the
// instruction stream, so the bytecode around it runs as it will.
#include "vm/screen_ops.h"

void vm_op_picture(Vm *vm, int s, uint16_t w1) {
  (void)vm; (void)s; (void)w1;
}

void vm_op_bind_image(Vm *vm, int s, uint8_t slot, uint8_t chunk) {
  (void)vm; (void)s; (void)slot; (void)chunk;
}

void vm_op_define_glyphs(Vm *vm, int s, uint8_t k, uint8_t first, uint8_t count, uint16_t code) {
  (void)vm; (void)s; (void)k; (void)first; (void)count; (void)code;
}

void vm_op_grid_shifted(Vm *vm, int s, uint16_t address, uint16_t grid, uint8_t shift) {
  (void)vm; (void)s; (void)address; (void)grid; (void)shift;
}

void vm_op_grid_fixed(Vm *vm, int s, uint8_t kx, uint8_t ky, uint16_t grid) {
  (void)vm; (void)s; (void)kx; (void)ky; (void)grid;
}

void vm_op_grid(Vm *vm, int s, uint16_t address, uint16_t grid) {
  (void)vm; (void)s; (void)address; (void)grid;
}

void vm_op_grid_at(Vm *vm, int s, uint8_t kx, uint8_t ky, uint16_t grid) {
  (void)vm; (void)s; (void)kx; (void)ky; (void)grid;
}

void vm_op_grid_masked(Vm *vm, int s, uint16_t address, uint16_t grid) {
  (void)vm; (void)s; (void)address; (void)grid;
}

void vm_op_grid_masked_at(Vm *vm, int s, uint8_t kx, uint8_t ky, uint16_t grid) {
  (void)vm; (void)s; (void)kx; (void)ky; (void)grid;
}

void vm_op_blit(Vm *vm, int s, uint16_t address, uint8_t shift, uint16_t width, uint16_t height, uint8_t k, uint16_t offset, uint16_t planes) {
  (void)vm; (void)s; (void)address; (void)shift; (void)width; (void)height; (void)k; (void)offset; (void)planes;
}

void vm_op_blit_at(Vm *vm, int s, uint8_t kx, uint8_t ky, uint16_t width, uint16_t height, uint8_t k, uint16_t offset, uint16_t planes) {
  (void)vm; (void)s; (void)kx; (void)ky; (void)width; (void)height; (void)k; (void)offset; (void)planes;
}

void vm_op_fill(Vm *vm, int s, uint16_t address, uint8_t width, uint16_t height, uint8_t colour) {
  (void)vm; (void)s; (void)address; (void)width; (void)height; (void)colour;
}

void vm_op_fill_at(Vm *vm, int s, uint8_t kx, uint8_t ky, uint8_t width, uint16_t height, uint8_t colour) {
  (void)vm; (void)s; (void)kx; (void)ky; (void)width; (void)height; (void)colour;
}

void vm_op_set_palette(Vm *vm, int s, uint16_t offset) {
  (void)vm; (void)s; (void)offset;
}

void vm_op_fade_target(Vm *vm, int s, uint16_t offset) {
  (void)vm; (void)s; (void)offset;
}

void vm_op_fade_step(Vm *vm, int s, uint8_t shift) {
  (void)vm; (void)s; (void)shift;
}

void vm_op_music(Vm *vm, int s, uint8_t track) {
  (void)vm; (void)s; (void)track;
}

void vm_op_effect(Vm *vm, int s, uint8_t effect) {
  (void)vm; (void)s; (void)effect;
}

void vm_op_effect_var(Vm *vm, int s, uint8_t k) {
  (void)vm; (void)s; (void)k;
}

void vm_op_stop_sound(Vm *vm, int s) {
  (void)vm; (void)s;
}

void vm_op_sound4(Vm *vm, int s, uint8_t n) {
  (void)vm; (void)s; (void)n;
}

void vm_op_print_text(Vm *vm, int s, uint16_t offset) {
  (void)vm; (void)s; (void)offset;
}

void vm_op_print2(Vm *vm, int s, uint16_t pos, uint8_t k, uint16_t attr) {
  (void)vm; (void)s; (void)pos; (void)k; (void)attr;
}

void vm_op_print5(Vm *vm, int s, uint16_t pos, uint8_t k, uint16_t attr) {
  (void)vm; (void)s; (void)pos; (void)k; (void)attr;
}

void vm_op_print8(Vm *vm, int s, uint16_t pos, uint8_t khigh, uint8_t klow, uint16_t attr) {
  (void)vm; (void)s; (void)pos; (void)khigh; (void)klow; (void)attr;
}

void vm_op_scroll_step(Vm *vm, int s) {
  (void)vm; (void)s;
}

void vm_op_refresh_tiles(Vm *vm, int s) {
  (void)vm; (void)s;
}

void vm_op_fill_map(Vm *vm, int s) {
  (void)vm; (void)s;
}

void vm_op_draw_actors(Vm *vm, int s) {
  (void)vm; (void)s;
}
