// Masked 16 x 16 sprite cells with sub-byte shifts, and the actors' multi-cell sprites.
#include <algorithm>
#include <cstring>

#include "common/actor_record.h"
#include "gfx/draw.h"
#include "gfx/gfx.h"
#include "gfx/spread.h"

namespace {

// A row's 16 bits at positions s..s+15 of a 24-position row; position p is bit 23 - p.
inline uint32_t expand(const uint8_t *plane, int r, int s)
{
    return static_cast<uint32_t>(plane[2 * r] << 8 | plane[2 * r + 1]) << (8 - s);
}

inline uint16_t rd16le(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

void gfx_draw_cell(GfxContext *ctx, const uint8_t *src, size_t avail, int x, int y, int shift, uint8_t mode)
{
    if (!ctx || !ctx->pixels || !src) return;
    bool mono = mode == 2;
    if (avail < (mono ? 32u : 128u)) return;
    int s = shift < 0 ? 0 : shift > 7 ? 7 : shift;
    int width = shift == 0 ? 16 : 24;
    uint8_t high = (mode & 1) ? 0 : 8;  // sprite mode 1 paints colours 0-7
    int m = ((y % 400) + 400) % 400;
    for (int r = 0; r < 16; r++) {
        int line = (m + r) % 400;
        uint8_t *dst = ctx->pixels + line * GFX_WIDTH;
        uint32_t mask = expand(src, r, s);
        if (!mask) continue;
        uint32_t p0 = 0, p1 = 0, p2 = 0;
        if (!mono) p0 = expand(src + 32, r, s), p1 = expand(src + 64, r, s), p2 = expand(src + 96, r, s);
        // Positions 8j .. 8j + 7 are bits 23 - 8j .. 16 - 8j: byte j from the top.
        for (int j = 0; j < width / 8; j++) {
            int down = 16 - 8 * j;
            uint8_t mb = static_cast<uint8_t>(mask >> down);
            if (!mb) continue;
            uint64_t colour = mono ? 11 * kEveryByte
                                   : high * kEveryByte | gfx_spread3(static_cast<uint8_t>(p0 >> down),
                                                                     static_cast<uint8_t>(p1 >> down),
                                                                     static_cast<uint8_t>(p2 >> down));
            int px = x + 8 * j;
            if (px >= 0 && px + 8 <= GFX_WIDTH) {
                uint64_t m = kSpread[mb] * 0xFF, d;
                memcpy(&d, dst + px, 8);
                d = (d & ~m) | (colour & m);
                memcpy(dst + px, &d, 8);
            } else {
                for (int i = 0; i < 8; i++)  // at a screen edge: only the pixels on the line
                    if ((mb & (0x80 >> i)) && px + i >= 0 && px + i < GFX_WIDTH)
                        dst[px + i] = static_cast<uint8_t>(colour >> (8 * i));
            }
        }
    }
    // Mark the background under the cell so the following refreshes erase it. The rows follow
    // the screen ring: a cell drawn across line 399 has its lower rows at the top, under map
    // row 0 (m = 392 marks rows 24 and 0).
    int col_first = std::max(x - GFX_MAP_LEFT, 0) / 16;
    int col_last = std::min((x + width - GFX_MAP_LEFT - 1) / 16, GFX_MAP_COLS - 1);  // toward zero
    for (int r = m / 16; r <= (m + 15) / 16; r++)
        for (int c = col_first; c <= col_last; c++) ctx->tile_map[r % GFX_MAP_ROWS][c] |= 0x8000;
}

void gfx_draw_actors(GfxContext *ctx, const uint8_t *actors, int count, int stride, uint8_t *const *chunk,
                     const uint32_t *chunk_size, const uint8_t *task_chunk, uint16_t scroll_line)
{
    if (!ctx || !actors || !chunk || !chunk_size || !task_chunk || stride <= ACTOR_SPRITE_MODE) return;
    for (int i = 0; i < count; i++) {
        const uint8_t *a = actors + static_cast<size_t>(stride) * i;
        if (rd16le(a + ACTOR_TYPE) == 0) continue;  // free slot
        int ww = std::min<int>(a[ACTOR_SPRITE_W], 8), hh = std::min<int>(a[ACTOR_SPRITE_H], 8);
        if (ww == 0 || hh == 0) continue;
        uint16_t slot = rd16le(a + ACTOR_SPRITE_SLOT);
        if (slot > 255 || !ctx->slot_data[slot]) continue;
        unsigned c = task_chunk[i];
        if (c >= 40 || !chunk[c]) continue;
        const uint8_t *cells_chunk = chunk[c];
        uint32_t csize = chunk_size[c];
        const uint8_t *image = ctx->slot_data[slot];
        uint32_t isize = ctx->slot_size[slot];
        // The sprite's centre is at (x, y); its top-left edge at (x0, y0).
        int16_t x0 = static_cast<int16_t>(rd16le(a + ACTOR_X) - 8 * ww);
        int16_t y0 = static_cast<int16_t>(rd16le(a + ACTOR_Y) - 8 * hh);
        int top = y0 + scroll_line;
        if (top > 399) top -= 400;
        int left = (x0 >> 3) * 8;
        int shift = a[ACTOR_SPRITE_SHIFT_MASK] & (x0 & 0xFF);
        uint32_t first = rd16le(a + ACTOR_SPRITE_CELLS);
        for (int r = 0; r < hh; r++) {
            int cell_row = (y0 >> 4) + r;
            for (int k = 0; k < ww; k++) {
                uint32_t n = first + static_cast<uint32_t>(r * ww + k);
                if (n >= csize) continue;
                int cell_col = (x0 >> 4) - 4 + k;
                if (cell_col < 0 || cell_col > 30 || cell_row < 0 || cell_row > 23) continue;
                uint32_t q = cells_chunk[n];
                if (128 * q >= isize) continue;
                gfx_draw_cell(ctx, image + 128 * q, isize - 128 * q, left + 16 * k, top + 16 * r, shift,
                              a[ACTOR_SPRITE_MODE]);
            }
        }
    }
}
