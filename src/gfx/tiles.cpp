// The background: tiles, the tile map with its two redraw bits, and grids of cells.
#include <cstring>

#include "gfx/draw.h"
#include "gfx/gfx.h"
#include "gfx/spread.h"

namespace {

// A tile is three 32-byte planes, two bytes per row with the leftmost pixel in the top bit; the
// first plane supplies bit 0 of the colour. Row 3, pixel 10 reads bit 5 of bytes 7, 39 and 71.
inline uint8_t tile_colour(const uint8_t *planes, int r, int p)
{
    int byte = 2 * r + (p >> 3);
    int bit = 7 - (p & 7);
    return static_cast<uint8_t>(((planes[byte] >> bit) & 1) | (((planes[32 + byte] >> bit) & 1) << 1) |
                                (((planes[64 + byte] >> bit) & 1) << 2));
}

// Opaque tile with s leading pixels of colour 0 (s = 0 for a plain tile).
void draw_tile_shifted(GfxContext *ctx, const uint8_t *src, int x, int y, int s)
{
    bool whole = s == 0 && x >= 0 && x + 16 <= GFX_WIDTH;  // the background's usual case
    for (int r = 0; r < 16; r++) {
        int line = y + r;
        if (line > 399) line -= 400;
        if (line < 0 || line > 399) continue;
        uint8_t *dst = ctx->pixels + line * GFX_WIDTH;
        if (whole) {
            for (int half = 0; half < 2; half++) {
                int b = 2 * r + half;
                uint64_t eight = gfx_spread3(src[b], src[32 + b], src[64 + b]);
                // memcpy because x need not be a multiple of 8, so the target may be unaligned.
                memcpy(dst + x + 8 * half, &eight, sizeof eight);
            }
            continue;
        }
        // The shift widens the tile to the right: s = 3 writes 19 pixels, the first three as 0.
        for (int p = 0; p < 16 + s; p++) {
            int px = x + p;
            if (px < 0 || px > 639) continue;
            dst[px] = p < s ? 0 : tile_colour(src, r, p - s);
        }
    }
}

}  // namespace

void gfx_draw_tile(GfxContext *ctx, const uint8_t *src, int x, int y)
{
    if (!ctx || !ctx->pixels || !src) return;
    draw_tile_shifted(ctx, src, x, y, 0);
}

void gfx_load_map_row(GfxContext *ctx, int row, uint16_t map_row)
{
    if (!ctx || row < 0 || row >= GFX_MAP_ROWS) return;
    const uint8_t *map = ctx->slot_data[GFX_MAP_SLOT];
    if (!map) return;
    uint32_t o = map_row * 60u;
    // A row that would run past the slot's end leaves the old tile_map row as it was.
    if (ctx->slot_size[GFX_MAP_SLOT] < o + 60) return;
    for (int c = 0; c < GFX_MAP_COLS; c++)
        ctx->tile_map[row][c] = static_cast<uint16_t>(map[o + 2 * c] | map[o + 2 * c + 1] << 8 | 0x8000);
}

int gfx_refresh_tiles(GfxContext *ctx)
{
    if (!ctx) return 0;
    const uint8_t *tiles = ctx->slot_data[GFX_TILE_SLOT];
    // Returning here ages nothing, so pending redraws wait until tiles are present.
    if (!tiles) return 0;
    uint32_t size = ctx->slot_size[GFX_TILE_SLOT];
    int drawn = 0;
    for (int r = 0; r < GFX_MAP_ROWS; r++)
        for (int c = 0; c < GFX_MAP_COLS; c++) {
            uint16_t v = ctx->tile_map[r][c];
            // Neither redraw bit is set. An entry 0x8005 is drawn as tile 5, becomes 0x4005, is
            // drawn again, becomes 0x0005 and then stops here.
            if (v < 0x4000) continue;
            uint32_t t = v & 0x1FF;
            // A tile outside the slot is neither drawn nor counted, yet its bits still age below.
            if (size >= 96 * t + 96 && ctx->pixels) {
                draw_tile_shifted(ctx, tiles + 96 * t, GFX_MAP_LEFT + 16 * c, 16 * r, 0);
                drawn++;
            }
            // Bit 15 ages into bit 14, bit 14 into nothing: two refreshes, then one.
            ctx->tile_map[r][c] = static_cast<uint16_t>((v & 0x3FFF) | ((v >> 1) & 0x4000));
        }
    ctx->has_content = 1;
    return drawn;
}

void gfx_draw_tiled(GfxContext *ctx, const uint8_t *image, size_t image_size, const uint8_t *cells,
                    size_t cells_len, uint16_t address, int w, int h, int mode, int shift)
{
    if (!ctx || !image || !cells || w <= 0 || h <= 0) return;
    size_t used = 0;
    for (int j = 0; j < h && used < cells_len; j++) {
        uint16_t a = static_cast<uint16_t>(address + 1280 * j);  // 16 lines further down
        for (int k = 0; k < w; k++, a = static_cast<uint16_t>(a + 2)) {
            uint32_t q = cells[used++];
            // The address is a byte offset into a plane of 80-byte lines, eight pixels per byte:
            // 1284 gives x = 32, y = 16.
            uint32_t e = a % GFX_PLANE_BYTES;
            int x = static_cast<int>(e % 80) * 8, y = static_cast<int>(e / 80);
            if (mode == 1) {
                // Cells here are 128 bytes apart; gfx_draw_cell gets the bytes remaining from this
                // cell on.
                if (128 * q < image_size)
                    gfx_draw_cell(ctx, image + 128 * q, image_size - 128 * q, x, y, 0, 0);
            } else if (image_size >= 160 * q + 128 && ctx->pixels) {
                // Entries are 160 bytes apart with the three planes starting at byte 32, hence the
                // check for 32 + 96 = 128 bytes.
                draw_tile_shifted(ctx, image + 160 * q + 32, x, y, shift <= 0 ? 0 : shift > 7 ? 7 : shift);
            }
            // The outer loop tests the count only once per row, so this stops a short list in
            // mid-row.
            if (used >= cells_len) break;
        }
    }
    ctx->has_content = 1;
}
