// Composition of the VM's screen into the host frame: the colour indices through the
// palette, the 400-line ring rotated to the scroll line, and the user-defined characters
// of the text screen over the picture. Also the debug boxes the director draws while the
// VM has drawn nothing yet.
#pragma once

#include <cstdint>

struct GfxContext;
struct Vm;

// Writes 640 x 400 pixels (0xRRGGBBAA) into out, row k at out + k * pitch (pitch in
// pixels). Nothing when ctx or out is null, pitch < 640 or height < 400. `text` is the
// 16,384-byte text screen (cells, then attributes at + 0x2000), or null for no overlay.
void gfx_compose(const GfxContext *ctx, int scroll, const uint8_t *text, uint32_t *out,
                 int pitch, int height);

// The VM side (src/vm/compose.cpp).

// One live actor's hit box, for the director to draw while the screen is empty.
struct DebugBox {
  int16_t x, y, width, height;
  uint16_t type;
  int16_t kind;
  uint32_t colour;  // a VideoFrame pixel
};

// 1 when the VM has bound or drawn anything (its screen is worth showing), else 0.
int vm_screen_has_content(const Vm *vm);
// gfx_compose of the VM's screen at its scroll line, with its text screen.
void vm_compose(const Vm *vm, uint32_t *out, int pitch, int height);
// Fills up to max boxes, one per live actor in slot order; returns their number.
int vm_debug_boxes(const Vm *vm, DebugBox *boxes, int max);
