// Composes the colour-index screen and the text screen into the 32-bit host frame.
#include "gfx/compose.h"

#include <bit>
#include <cstring>

#include "gfx/gfx.h"

namespace {

// Text attribute bits 7-5 pick one of eight colours (0xRRGGBBAA).
// clang-format off
constexpr uint32_t kTextColour[8] = {
    0x000000FF, 0x0000FFFF, 0xFF0000FF, 0xFF00FFFF,
    0x00FF00FF, 0x00FFFFFF, 0xFFFF00FF, 0xFFFFFFFF,
};
// clang-format on

constexpr int kTextRows = 25;
constexpr int kTextCols = 80;
constexpr int kTextRowBytes = 160;
constexpr int kTextAttrOffset = 0x2000;

// A palette component (intensity x 16 when settled) as an 8-bit level: 4 bits, x 17.
inline uint32_t level(int16_t v)
{
    int c = v >> 4;
    if (c < 0) c = 0;
    if (c > 15) c = 15;
    return static_cast<uint32_t>(c * 17);
}

// Two pixels per lookup: pairs[a | b << 4] holds the colours of a and b side by side.
inline void convert_line(const uint8_t *src, uint32_t *dst, const uint64_t *pairs)
{
    for (int x = 0; x < GFX_WIDTH; x += 2) {
        uint64_t two = pairs[(src[x] & 15) | (src[x + 1] & 15) << 4];
        memcpy(dst + x, &two, sizeof two);
    }
}

void overlay_glyphs(const GfxContext *ctx, const uint8_t *text, uint32_t *out, int pitch)
{
    for (int r = 0; r < kTextRows; r++) {
        for (int c = 0; c < kTextCols; c++) {
            int o = kTextRowBytes * r + 2 * c;
            uint8_t first = text[o], second = text[o + 1];
            uint8_t row = first & 0x7F;
            if (second == 0 || (row != 0x56 && row != 0x57)) continue;
            // Codes 0x7600-0x77FF: row byte 0x56/0x57 and the column byte.
            int g = (row + 0x20) * 256 + second - GFX_GLYPH_BASE;
            if (!ctx->glyph_defined[g]) continue;
            int half = first >> 7;  // 0 left half (byte 0 of each row), 1 right half
            uint32_t colour = kTextColour[(text[kTextAttrOffset + o] >> 5) & 7];
            const uint8_t *pattern = ctx->glyph[g];
            for (int j = 0; j < 16; j++) {
                uint8_t bits = pattern[2 * j + half];
                if (!bits) continue;
                uint32_t *line = out + static_cast<long>(16 * r + j) * pitch + 8 * c;
                for (int b = 0; b < 8; b++)
                    if (bits & (0x80 >> b)) line[b] = colour;
            }
        }
    }
}

}  // namespace

void gfx_compose(const GfxContext *ctx, int scroll, const uint8_t *text, uint32_t *out, int pitch, int height)
{
    if (!ctx || !ctx->pixels || !out || pitch < GFX_WIDTH || height < GFX_HEIGHT) return;
    // The three conversions depend only on the colour index: tables built once per frame.
    uint32_t table[16];
    for (int i = 0; i < 16; i++)
        table[i] = level(ctx->palette[i][0]) << 24 | level(ctx->palette[i][1]) << 16 |
                   level(ctx->palette[i][2]) << 8 | 0xFF;
    static_assert(std::endian::native == std::endian::little);
    uint64_t pairs[256];
    for (int i = 0; i < 256; i++) pairs[i] = table[i & 15] | uint64_t{table[i >> 4]} << 32;
    int start = scroll < 0 ? 0 : scroll % GFX_HEIGHT;
    // Buffer lines start..399 come out on top, then 0..start-1.
    for (int k = 0; k < GFX_HEIGHT; k++) {
        int line = start + k;
        if (line >= GFX_HEIGHT) line -= GFX_HEIGHT;
        convert_line(ctx->pixels + line * GFX_WIDTH, out + static_cast<long>(k) * pitch, pairs);
    }
    if (text) overlay_glyphs(ctx, text, out, pitch);
}
