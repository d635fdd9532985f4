// Free-size planar bitmaps: byte-aligned plane replacement, and the shifted (or masked)
// form that clears the area and ORs the chosen planes back in.
//
// Both work eight pixels per step. Screen address e is pixel byte 8e (80 bytes of a plane
// line are the 640 pixels of a screen line), so a plane byte lands on one 64-bit word of
// the screen, and the planes of one bitmap byte position are merged into that word at once.
// Merging the planes is exact: each plane touches its own pixel bit only, and in the
// shifted form every clear comes before every OR.
#include <algorithm>
#include <cstring>

#include "gfx/draw.h"
#include "gfx/gfx.h"
#include "gfx/spread.h"

namespace {

constexpr int kMaxShiftedWidth = 96;  // bytes per row in the shifted form
constexpr uint8_t kMaskPlane = 0x10;

inline size_t skip(size_t pos, uint64_t g, size_t avail)
{
    return g >= avail - pos ? avail : pos + static_cast<size_t>(g);
}

inline uint64_t load8(const uint8_t *p)
{
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return v;
}
inline void store8(uint8_t *p, uint64_t v)
{
    memcpy(p, &v, sizeof v);
}

// ---- byte-aligned form ------------------------------------------------------------------

struct PlaneData {
    const uint8_t *data;  // the plane's bytes, row after row
    int plane;            // 0..3: the pixel bit it replaces
};

// n plane bytes from position m on, onto the contiguous screen words at px.
template <int N>
void replace_words(uint8_t *px, const PlaneData *pl, size_t m, size_t n, uint64_t keep)
{
    for (size_t j = 0; j < n; j++, px += 8) {
        uint64_t v = 0;
        for (int q = 0; q < N; q++) v |= kSpread[pl[q].data[m + j]] << pl[q].plane;
        store8(px, (load8(px) & keep) | v);
    }
}

// The first `count` bytes of each plane in np, in bitmap order (line i, byte k at screen
// address (A + k) mod 32000 with A = address + 80i in 16-bit arithmetic).
void replace_planes(uint8_t *pixels, const PlaneData *pl, int np, uint64_t count, uint16_t address,
                    uint32_t width)
{
    uint64_t keep = ~uint64_t{0};
    for (int q = 0; q < np; q++) keep &= ~(kEveryByte << pl[q].plane);
    uint64_t m = 0;
    for (uint32_t i = 0; m < count; i++) {
        uint32_t a = static_cast<uint16_t>(address + 80 * i);
        uint64_t row = std::min<uint64_t>(width, count - m);
        for (uint64_t k = 0; k < row;) {  // split where the row wraps past address 31999
            uint32_t e = static_cast<uint32_t>((a + k) % GFX_PLANE_BYTES);
            uint64_t n = std::min<uint64_t>(row - k, GFX_PLANE_BYTES - e);
            uint8_t *px = pixels + 8 * static_cast<size_t>(e);
            size_t at = static_cast<size_t>(m + k);
            switch (np) {
                case 1: replace_words<1>(px, pl, at, n, keep); break;
                case 2: replace_words<2>(px, pl, at, n, keep); break;
                case 3: replace_words<3>(px, pl, at, n, keep); break;
                default: replace_words<4>(px, pl, at, n, keep); break;
            }
            k += n;
        }
        m += row;
    }
}

// ---- shifted form -----------------------------------------------------------------------

// A row of plane bytes with a byte before it (0, or the byte before a piece of a longer
// row) and a 0 after it. Screen byte j of a span placed s pixels right of its address takes
// the last s bits of b[j] and the first 8 - s bits of b[j + 1].
struct PaddedRow {
    uint8_t b[kMaxShiftedWidth + 2];
};

// The pixel word of b[k] of each row, row q times weight[q], merged.
template <int N>
inline uint64_t merged_word(const PaddedRow *const *rows, const uint8_t *weight, int k)
{
    uint64_t w = 0;
    for (int q = 0; q < N; q++) w |= kSpread[rows[q]->b[k]] * weight[q];
    return w;
}

// Eight pixels s to the right: a little-endian pixel word moves 8s bits up, and the last s
// pixels of the word before come in at the bottom (the double shift is 0 when s is 0).
inline uint64_t shifted(uint64_t before, uint64_t word, int up)
{
    return word << up | before >> (63 - up) >> 1;
}

// count screen bytes from `address` (16-bit; addresses above 31999 dropped). With Clear,
// the bits `cleared` of the pixels under row `clear` are cleared; then the bits of the N
// rows are ORed in, row q times weight[q] (its plane bit, or a colour mask). A weight times
// a 0/1 pixel byte stays within its byte.
template <int N, bool Clear>
void span_words(uint8_t *pixels, uint16_t address, const PaddedRow *clear, uint8_t cleared,
                const PaddedRow *const *rows, const uint8_t *weight, int count, int s)
{
    int up = 8 * s;
    uint64_t on_before = merged_word<N>(rows, weight, 0);
    uint64_t off_before = Clear ? kSpread[clear->b[0]] * cleared : 0;
    for (int j = 0; j < count; j++) {
        uint64_t on_word = merged_word<N>(rows, weight, j + 1);
        uint64_t on = shifted(on_before, on_word, up);
        on_before = on_word;
        uint64_t off = 0;
        if (Clear) {
            uint64_t off_word = kSpread[clear->b[j + 1]] * cleared;
            off = shifted(off_before, off_word, up);
            off_before = off_word;
        }
        uint16_t e = static_cast<uint16_t>(address + j);
        if (e > GFX_PLANE_BYTES - 1) continue;  // dropped, not wrapped
        uint8_t *px = pixels + 8 * static_cast<size_t>(e);
        store8(px, (load8(px) & ~off) | on);
    }
}

template <bool Clear>
void span_words_n(int n, uint8_t *pixels, uint16_t address, const PaddedRow *clear,
                  const PaddedRow *const *rows, const uint8_t *weight, int count, int s)
{
    switch (n) {
        case 0:
            if (Clear) span_words<0, Clear>(pixels, address, clear, 15, rows, weight, count, s);
            break;
        case 1: span_words<1, Clear>(pixels, address, clear, 15, rows, weight, count, s); break;
        case 2: span_words<2, Clear>(pixels, address, clear, 15, rows, weight, count, s); break;
        case 3: span_words<3, Clear>(pixels, address, clear, 15, rows, weight, count, s); break;
        default: span_words<4, Clear>(pixels, address, clear, 15, rows, weight, count, s); break;
    }
}

// Row i (width bytes) of a plane that starts at `start` into r; bytes past avail read as 0.
void load_row(PaddedRow *r, const uint8_t *src, size_t avail, size_t start, uint32_t i, int width)
{
    size_t at = start + static_cast<size_t>(i) * width;
    size_t n = at < avail ? std::min<size_t>(avail - at, width) : 0;
    r->b[0] = 0;
    if (n) memcpy(r->b + 1, src + at, n);
    memset(r->b + 1 + n, 0, width + 1 - n);
}

// Rows (of at most `height`) of a plane starting at `start` that hold any of its data.
uint32_t rows_with_data(size_t start, size_t avail, int width, uint32_t height)
{
    if (start >= avail) return 0;
    uint64_t rows = (avail - start + width - 1) / width;
    return rows < height ? static_cast<uint32_t>(rows) : height;
}

}  // namespace

void gfx_plot_span(GfxContext *ctx, uint16_t address, const uint8_t *row, int len, int shift, uint8_t mask,
                   int set)
{
    if (!ctx || !ctx->pixels || len <= 0) return;
    // Whole bytes of the shift move the address; the rest is the pixel shift.
    address = static_cast<uint16_t>(address + (shift >> 3));
    int s = shift & 7;
    const uint8_t weight[1] = {static_cast<uint8_t>(mask & 15)};
    // In pieces of up to 96 bytes, each padded with the byte before it.
    PaddedRow piece;
    const PaddedRow *rows[1] = {&piece};
    uint8_t before = 0;
    for (int64_t k = 0; k < len; k += kMaxShiftedWidth) {
        int n = static_cast<int>(std::min<int64_t>(len - k, kMaxShiftedWidth));
        piece.b[0] = before;
        if (row)
            memcpy(piece.b + 1, row + k, n);
        else
            memset(piece.b + 1, 0xFF, n);
        piece.b[n + 1] = 0;
        before = piece.b[n];
        int count = k + n < len || s == 0 ? n : n + 1;  // the last piece spills into one more byte
        uint16_t at = static_cast<uint16_t>(address + k);
        if (set)
            span_words<1, false>(ctx->pixels, at, nullptr, 0, rows, weight, count, s);
        else
            span_words<0, true>(ctx->pixels, at, &piece, weight[0], rows, weight, count, s);
    }
}

void gfx_blit_planar(GfxContext *ctx, const uint8_t *src, size_t avail, uint16_t address, uint16_t width,
                     uint16_t height, uint8_t present, uint8_t draw, uint8_t shift)
{
    if (!ctx || !ctx->pixels || !src || width == 0 || height == 0) return;
    uint64_t g = static_cast<uint64_t>(width) * height;  // one plane
    bool both_mask = (present & kMaskPlane) && (draw & kMaskPlane);

    if (shift == 0 && !both_mask) {
        // Byte-aligned: the drawn planes are replaced, the others keep their bits. Planes whose
        // data is all there are drawn together; the first one cut short by the end of the data
        // is drawn as far as it goes, and the operation stops there.
        PlaneData whole[4], cut{};
        int nwhole = 0;
        uint64_t cut_count = 0;
        size_t l = (present & kMaskPlane) ? skip(0, g, avail) : 0;
        for (int n = 0; n < 4; n++) {
            uint8_t b = static_cast<uint8_t>(1 << n);
            if (!(present & b)) continue;
            if (!(draw & b)) {
                l = skip(l, g, avail);
                continue;
            }
            if (avail - l >= g) {
                whole[nwhole++] = {src + l, n};
                l += static_cast<size_t>(g);
            } else {
                cut = {src + l, n};
                cut_count = avail - l;
                break;
            }
        }
        if (nwhole) replace_planes(ctx->pixels, whole, nwhole, g, address, width);
        if (cut_count) replace_planes(ctx->pixels, &cut, 1, cut_count, address, width);
        ctx->has_content = 1;
        return;
    }

    // Shifted or masked: clear the area (wholly, or under the mask), then OR the planes in.
    if (width > kMaxShiftedWidth) return;
    int s = shift & 7;
    size_t l = 0;
    if ((present & kMaskPlane) && !(draw & kMaskPlane)) l = skip(0, g, avail);
    size_t mask_start = l;
    if (both_mask) l = skip(l, g, avail);
    size_t start[4];
    uint8_t weight[4];
    int np = 0;
    for (int n = 0; n < 4; n++) {
        uint8_t b = static_cast<uint8_t>(1 << n);
        if (!(present & b)) continue;
        if (draw & b) {
            start[np] = l;
            weight[np++] = b;
        }
        l = skip(l, g, avail);
    }

    PaddedRow ones, mask, plane[4];
    const PaddedRow *rows[4] = {&plane[0], &plane[1], &plane[2], &plane[3]};
    ones.b[0] = 0;
    memset(ones.b + 1, 0xFF, width);
    ones.b[width + 1] = 0;
    const PaddedRow *clear = both_mask ? &mask : &ones;
    int count = s ? width + 1 : width;
    // Rows at most 80 bytes wide, at most 400 of them: no two rows share a pixel (a row's
    // last screen byte is split at the shift with the next row's first), so each row can be
    // cleared and ORed in one go. Wider rows overlap the next, and rows 819 apart meet again
    // after the 16-bit wrap; then every clear must come before every OR.
    bool apart = width <= 80 && height <= GFX_HEIGHT;
    // Apart from that, a tall bitmap does little: rows past the end of their data are zero
    // and change nothing, and without a mask the clears repeat after 4096 rows (80 x 4096 is
    // five times 65536), where the same row address comes round again.
    uint32_t clear_rows = height;
    if (!apart) {
        clear_rows =
            both_mask ? rows_with_data(mask_start, avail, width, height) : std::min<uint32_t>(height, 4096);
    }
    uint32_t or_rows = 0;
    for (int q = 0; q < np; q++) or_rows = std::max(or_rows, rows_with_data(start[q], avail, width, height));
    for (uint32_t i = 0; i < clear_rows; i++) {
        uint16_t at = static_cast<uint16_t>(address + 80 * i);
        if (both_mask) load_row(&mask, src, avail, mask_start, i, width);
        if (apart)
            for (int q = 0; q < np; q++) load_row(&plane[q], src, avail, start[q], i, width);
        span_words_n<true>(apart ? np : 0, ctx->pixels, at, clear, rows, weight, count, s);
    }
    if (!apart)
        for (uint32_t i = 0; i < or_rows; i++) {
            for (int q = 0; q < np; q++) load_row(&plane[q], src, avail, start[q], i, width);
            span_words_n<false>(np, ctx->pixels, static_cast<uint16_t>(address + 80 * i), nullptr, rows,
                                weight, count, s);
        }
    ctx->has_content = 1;
}
