// The graphics context: its life, image slots, cell fills and plane writes, the palette with
// its fade, and the user-defined characters.
#include "gfx/gfx.h"

#include <cstdlib>
#include <cstring>

GfxContext *gfx_create()
{
    auto *ctx = static_cast<GfxContext *>(calloc(1, sizeof(GfxContext)));
    if (!ctx) return nullptr;
    ctx->pixels = static_cast<uint8_t *>(calloc(GFX_PIXELS, 1));
    if (!ctx->pixels) {
        free(ctx);
        return nullptr;
    }
    return ctx;
}

void gfx_destroy(GfxContext *ctx)
{
    if (!ctx) return;
    free(ctx->pixels);
    free(ctx);
}

void gfx_reset(GfxContext *ctx)
{
    if (!ctx) return;
    uint8_t *pixels = ctx->pixels;
    memset(ctx, 0, sizeof *ctx);
    ctx->pixels = pixels;
    if (pixels) memset(pixels, 0, GFX_PIXELS);
}

void gfx_set_slot(GfxContext *ctx, int n, const uint8_t *data, uint32_t size)
{
    if (!ctx) return;
    ctx->slot_data[n & 0xFF] = data;
    ctx->slot_size[n & 0xFF] = size;
    ctx->has_content = 1;
}

const uint8_t *gfx_get_slot(const GfxContext *ctx, int n, uint32_t *size)
{
    if (!ctx) {
        if (size) *size = 0;
        return nullptr;
    }
    if (size) *size = ctx->slot_size[n & 0xFF];
    return ctx->slot_data[n & 0xFF];
}

void gfx_clear(GfxContext *ctx)
{
    if (!ctx) return;
    if (ctx->pixels) memset(ctx->pixels, 0, GFX_PIXELS);
    ctx->has_content = 1;
}

// Screen address A covers the eight pixels from x = (A mod 80) * 8 on line A div 80.
static inline uint8_t *group_at(GfxContext *ctx, uint32_t address)
{
    return ctx->pixels + (address / 80) * GFX_WIDTH + (address % 80) * 8;
}

void gfx_fill_cells(GfxContext *ctx, uint16_t address, uint16_t width, uint16_t height, int colour)
{
    if (!ctx || !ctx->pixels || width == 0 || height == 0) return;
    uint8_t bits = static_cast<uint8_t>(colour & 15);
    // Rectangles wrap bottom to top and right edge to next line, as plane memory does; line
    // 400 of a fill lands on line 0 again, so taller fills repeat the first 400 lines.
    uint32_t lines = height < 400 ? height : 400;
    for (uint32_t i = 0; i < lines; i++) {
        uint32_t base = (static_cast<uint32_t>(address) + 80 * i) % GFX_PLANE_BYTES;
        for (uint32_t k = 0; k < width; k++) memset(group_at(ctx, (base + k) % GFX_PLANE_BYTES), bits, 8);
    }
    ctx->has_content = 1;
}

void gfx_or_plane(GfxContext *ctx, int plane, const uint8_t *data, size_t count)
{
    if (!ctx || plane < 0 || plane > 3 || !data) return;
    size_t n = count < GFX_PLANE_BYTES ? count : GFX_PLANE_BYTES;
    uint8_t bit = static_cast<uint8_t>(1 << plane);
    if (ctx->pixels) {
        for (size_t i = 0; i < n; i++) {
            uint8_t b = data[i];
            if (!b) continue;
            uint8_t *px = group_at(ctx, static_cast<uint32_t>(i));
            for (int x = 0; x < 8; x++)
                if (b & (0x80 >> x)) px[x] |= bit;
        }
    }
    ctx->has_content = 1;
}

// Palette records: index byte (above 15 ends the list), then red, green, blue bytes.
// The list may end after any byte; components read so far count.
template <typename Apply>
static void parse_palette(const uint8_t *data, size_t length, Apply apply)
{
    if (!data) return;
    size_t i = 0;
    while (i < length) {
        uint8_t index = data[i++];
        if (index > 15 || i >= length) return;
        for (int k = 0; k < 3; k++) {
            if (i >= length) return;
            apply(index, k, data[i++]);
        }
    }
}

void gfx_set_palette(GfxContext *ctx, const uint8_t *data, size_t length)
{
    if (!ctx) return;
    parse_palette(data, length, [ctx](int i, int k, uint8_t c) {
        ctx->palette[i][k] = static_cast<int16_t>(c * 16);
        ctx->fade_delta[i][k] = 0;
    });
}

void gfx_set_fade_target(GfxContext *ctx, const uint8_t *data, size_t length)
{
    if (!ctx) return;
    parse_palette(data, length, [ctx](int i, int k, uint8_t c) {
        int diff = c * 16 - ctx->palette[i][k];
        // Arithmetic shift: floor division by 16.
        ctx->fade_delta[i][k] = static_cast<int16_t>(diff >> 4);
    });
}

void gfx_fade_step(GfxContext *ctx, uint8_t shift)
{
    if (!ctx) return;
    int s = shift > 15 ? 15 : shift;
    for (int i = 0; i < 16; i++)
        for (int k = 0; k < 3; k++) {
            uint16_t step = static_cast<uint16_t>(static_cast<uint16_t>(ctx->fade_delta[i][k]) << s);
            ctx->palette[i][k] = static_cast<int16_t>(static_cast<uint16_t>(ctx->palette[i][k]) + step);
        }
}

void gfx_normalise_palette(GfxContext *ctx)
{
    if (!ctx) return;
    for (auto &colour : ctx->palette)
        for (int16_t &v : colour) v = (v < 0 || v > 255) ? 240 : static_cast<int16_t>(v & 0xF0);
}

void gfx_define_glyph(GfxContext *ctx, uint16_t code, const uint8_t *data, size_t size)
{
    if (!ctx || !data || size < 32) return;
    uint16_t i = static_cast<uint16_t>(code - GFX_GLYPH_BASE);
    if (i >= GFX_GLYPHS) return;
    memcpy(ctx->glyph[i], data, 32);
    ctx->glyph_defined[i] = 1;
}

int gfx_has_content(const GfxContext *ctx)
{
    return ctx && ctx->has_content ? 1 : 0;
}
