// The VM's graphics state: a 640 x 400 colour-index screen imitating four bit planes,
// the background tile map, a bank of 256 image slots, the palette with its fade, and
// user-defined character patterns.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int GFX_WIDTH = 640;                      // pixels per line
constexpr int GFX_HEIGHT = 400;                     // lines
constexpr int GFX_PIXELS = GFX_WIDTH * GFX_HEIGHT;  // bytes of GfxContext::pixels
constexpr int GFX_PLANE_BYTES = 32000;       // one plane: 80 bytes per line, bit 7 leftmost (unverified)
constexpr int GFX_MAP_ROWS = 25;             // tile map rows, 16 lines each
constexpr int GFX_MAP_COLS = 30;             // tile map columns, 16 pixels each
constexpr int GFX_SLOTS = 256;               // image slots, numbered by a byte
constexpr int GFX_GLYPHS = 512;              // user-defined characters, 32 bytes each
constexpr uint16_t GFX_GLYPH_BASE = 0x7600;  // character code of the first user-defined one

struct GfxContext {
    uint8_t *pixels;  // 640 x 400 colour indices 0-15, row-major, owned
    // Tile map cell:  15 redraw now | 14 redraw once more | 13-9 kept | 8-0 tile number
    uint16_t tile_map[GFX_MAP_ROWS][GFX_MAP_COLS];
    const uint8_t *slot_data[GFX_SLOTS];  // borrowed from the VM's chunk buffers
    uint32_t slot_size[GFX_SLOTS];        // bytes at slot_data
    int16_t palette[16][3];               // red, green, blue; settled values are intensity x 16 (unverified)
    int16_t fade_delta[16][3];            // added by each fade step
    uint8_t glyph[GFX_GLYPHS][32];        // 16 rows of (left byte, right byte)
    uint8_t glyph_defined[GFX_GLYPHS];    // 1 once gfx_define_glyph filled glyph[i]
    uint32_t has_content;                 // 1 once anything was bound or drawn; shown only then
};

// A cleared context with its pixels, or null when memory runs out.
GfxContext *gfx_create();
// Frees the context and its pixels; null is ignored.
void gfx_destroy(GfxContext *ctx);
// Back to the state gfx_create gives, keeping the pixel buffer.
void gfx_reset(GfxContext *ctx);
// Points image slot n & 0xFF at size bytes of data, borrowed (not copied).
void gfx_set_slot(GfxContext *ctx, int n, const uint8_t *data, uint32_t size);
// Slot n & 0xFF's data and its size in bytes; null and 0 when nothing is bound.
const uint8_t *gfx_get_slot(const GfxContext *ctx, int n, uint32_t *size);
// Every pixel to colour 0.
void gfx_clear(GfxContext *ctx);
// Fills width x height eight-pixel groups from plane address `address` (80 per line) with
// colour & 15, wrapping as plane memory does.
void gfx_fill_cells(GfxContext *ctx, uint16_t address, uint16_t width, uint16_t height, int colour);
// ORs count bytes (at most GFX_PLANE_BYTES) of plane data into bit `plane` (0-3) of the pixels.
void gfx_or_plane(GfxContext *ctx, int plane, const uint8_t *data, size_t count);
// Sets colours from (index, red, green, blue) byte records, stored x 16, until an index above 15.
void gfx_set_palette(GfxContext *ctx, const uint8_t *data, size_t length);
// Aims the fade at the colours of such records: each step then adds 1/16 of the difference.
void gfx_set_fade_target(GfxContext *ctx, const uint8_t *data, size_t length);
// One fade step: adds each colour's step shifted left by `shift` (at most 15) bits.
void gfx_fade_step(GfxContext *ctx, uint8_t shift);
// Rounds the palette to settled values: multiples of 16, 240 for anything out of 0-255.
void gfx_normalise_palette(GfxContext *ctx);
// Stores 32 bytes of data as the pattern of character code (GFX_GLYPH_BASE and up); others ignored.
void gfx_define_glyph(GfxContext *ctx, uint16_t code, const uint8_t *data, size_t size);
// 1 once anything was bound or drawn, else 0.
int gfx_has_content(const GfxContext *ctx);
