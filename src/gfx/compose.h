// Composition of the VM's screen into the host frame: the colour indices through the
// palette, the 400-line ring rotated to the scroll line, and the user-defined characters
// of the text screen over the picture.
#pragma once

#include <cstdint>

struct GfxContext;

// Writes 640 x 400 pixels (0xRRGGBBAA) into out, row k at out + k * pitch (pitch in
// pixels). Nothing when ctx or out is null, pitch < 640 or height < 400. `text` is the
// 16,384-byte text screen (cells, then attributes at + 0x2000), or null for no overlay.
void gfx_compose(const GfxContext *ctx, int scroll, const uint8_t *text, uint32_t *out, int pitch,
                 int height);
