// The VM's graphics state: a 640 x 400 colour-index screen imitating four bit planes,
// the background tile map, a bank of 256 image slots, the palette with its fade, and
// user-defined character patterns.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int GFX_WIDTH = 640;
constexpr int GFX_HEIGHT = 400;
constexpr int GFX_PIXELS = GFX_WIDTH * GFX_HEIGHT;
constexpr int GFX_PLANE_BYTES = 32000;  // one plane: 80 bytes per line, bit 7 leftmost (unverified)
constexpr int GFX_MAP_ROWS = 25;
constexpr int GFX_MAP_COLS = 30;
constexpr int GFX_SLOTS = 256;
constexpr int GFX_GLYPHS = 512;
constexpr uint16_t GFX_GLYPH_BASE = 0x7600;

struct GfxContext {
    uint8_t *pixels;  // 640 x 400 colour indices 0-15, row-major, owned
    // Tile map cell:  15 redraw now | 14 redraw once more | 13-9 kept | 8-0 tile number
    uint16_t tile_map[GFX_MAP_ROWS][GFX_MAP_COLS];
    const uint8_t *slot_data[GFX_SLOTS];  // borrowed from the VM's chunk buffers
    uint32_t slot_size[GFX_SLOTS];
    int16_t palette[16][3];         // red, green, blue; settled values are intensity x 16 (unverified)
    int16_t fade_delta[16][3];      // added by each fade step
    uint8_t glyph[GFX_GLYPHS][32];  // 16 rows of (left byte, right byte)
    uint8_t glyph_defined[GFX_GLYPHS];
    uint32_t has_content;  // 1 once anything was bound or drawn; shown only then
};

GfxContext *gfx_create();
void gfx_destroy(GfxContext *ctx);
void gfx_reset(GfxContext *ctx);
void gfx_set_slot(GfxContext *ctx, int n, const uint8_t *data, uint32_t size);
const uint8_t *gfx_get_slot(const GfxContext *ctx, int n, uint32_t *size);
void gfx_clear(GfxContext *ctx);
void gfx_fill_cells(GfxContext *ctx, uint16_t address, uint16_t width, uint16_t height, int colour);
void gfx_or_plane(GfxContext *ctx, int plane, const uint8_t *data, size_t count);
void gfx_set_palette(GfxContext *ctx, const uint8_t *data, size_t length);
void gfx_set_fade_target(GfxContext *ctx, const uint8_t *data, size_t length);
void gfx_fade_step(GfxContext *ctx, uint8_t shift);
void gfx_normalise_palette(GfxContext *ctx);
void gfx_define_glyph(GfxContext *ctx, uint16_t code, const uint8_t *data, size_t size);
int gfx_has_content(const GfxContext *ctx);
