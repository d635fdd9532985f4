// The drawing operations write eight pixels at a time; here they are held against the
// pixel-by-pixel rules over many random cells, tiles, positions (screen edges included),
// shifts and modes, planar bitmaps and spans, and the composition against a per-pixel
// palette lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gfx/compose.h"
#include "gfx/draw.h"
#include "gfx/gfx.h"

namespace {

// Runs the engine's drawing calls and slow one-pixel reference versions side by side, and compares
// the whole 640 x 400 screen after each call. The reference starts as a copy of the context's
// pixels and is never reset, so both sides must receive the same calls in the same order. Cells,
// tiles, spans and planar bitmaps each have a reference function, and the bitmap one builds on the
// span one. Composition is checked against a palette lookup written inside its test. A Screen owns
// one context and destroys it when the test ends, also after a failed assertion.
struct Screen {
    GfxContext *g = gfx_create();
    ~Screen() { gfx_destroy(g); }
};

// Each row takes two bytes with the leftmost pixel in the top bit: r = 3, p = 10 reads byte 7 and
// shifts it right by 5. Valid for p from 0 to 15 only.
int bit_at(const uint8_t *plane, int r, int p)
{
    return (plane[2 * r + p / 8] >> (7 - p % 8)) & 1;
}

// A masked cell: rows of 16 mask bits placed at positions s..s+15, then written where set.
void reference_cell(std::vector<uint8_t> &px, const uint8_t *src, int x, int y, int shift, uint8_t mode)
{
    // Mono is the exact value 2, not a bit test: mode 3 falls into the odd branch below and takes
    // its colour from the planes.
    bool mono = mode == 2;
    int s = shift < 0 ? 0 : shift > 7 ? 7 : shift;
    // The width looks at the unclamped shift, so -1 gives 24 with s = 0. That is harmless, since q
    // above 15 is skipped; a shift of 7 needs the room, its last pixel being at p = 22.
    int width = shift == 0 ? 16 : 24;
    for (int r = 0; r < 16; r++) {
        int line = ((y + r) % 400 + 400) % 400;
        for (int p = 0; p < width; p++) {
            int q = p - s;
            if (q < 0 || q > 15 || !bit_at(src, r, q)) continue;
            // The three planes after the mask give bits 0 to 2, and even modes add 8. Plane bits
            // 1, 0, 1 make 13 in mode 0 and 5 in mode 1.
            int colour = mono ? 11
                              : ((mode & 1) ? 0 : 8) | bit_at(src + 32, r, q) | bit_at(src + 64, r, q) << 1 |
                                    bit_at(src + 96, r, q) << 2;
            // Columns are clipped, unlike rows: a pixel beyond the left or right edge is lost and
            // does not reappear on the neighbouring line.
            if (x + p >= 0 && x + p <= 639) px[line * 640 + x + p] = static_cast<uint8_t>(colour);
        }
    }
}

// Tiles carry no mask, so every pixel on the screen is overwritten, colour 0 included. The 96
// bytes are three planes of 32.
void reference_tile(std::vector<uint8_t> &px, const uint8_t *src, int x, int y)
{
    for (int r = 0; r < 16; r++) {
        int line = y + r;
        if (line > 399) line -= 400;
        if (line < 0 || line > 399) continue;
        for (int p = 0; p < 16; p++)
            if (x + p >= 0 && x + p <= 639)
                px[line * 640 + x + p] = static_cast<uint8_t>(
                    bit_at(src, r, p) | bit_at(src + 32, r, p) << 1 | bit_at(src + 64, r, p) << 2);
    }
}

std::vector<uint8_t> screen_of(const GfxContext *g)
{
    return std::vector<uint8_t>(g->pixels, g->pixels + 640 * 400);
}

// "" when the screen holds `want`, else where and what differs first.
std::string difference(const GfxContext *g, const std::vector<uint8_t> &want)
{
    // The quick comparison keeps thousands of full-screen checks affordable; the search for a
    // position runs only after a mismatch.
    if (memcmp(g->pixels, want.data(), 640 * 400) == 0) return "";
    for (int i = 0; i < 640 * 400; i++)
        if (g->pixels[i] != want[i])
            return "pixel (" + std::to_string(i % 640) + ", " + std::to_string(i / 640) + ") is " +
                   std::to_string(g->pixels[i]) + ", not " + std::to_string(want[i]);
    return "";
}

TEST(GfxPixelRules, CellsMatchThePixelRule)
{
    // A fixed seed gives the same sequence on each run, so the number in a failure message
    // identifies the case. Adding or removing an rng call changes all the cases after it.
    std::mt19937 rng(2026);
    Screen s;
    std::vector<uint8_t> want = screen_of(s.g);
    // 5 and 0x80 have bits beyond the low two: the reference treats 5 like 1 and 0x80 like 0.
    const uint8_t modes[] = {0, 1, 2, 3, 5, 0x80};
    for (int n = 0; n < 3000; n++) {
        std::vector<uint8_t> cell(128);
        for (auto &b : cell) b = static_cast<uint8_t>(rng());
        if (n % 4 == 0)
            for (int i = 0; i < 32; i++) cell[i] &= static_cast<uint8_t>(rng());  // sparser masks
        int x = static_cast<int>(rng() % 700) - 30, y = static_cast<int>(rng() % 900) - 450;
        // Every fifth cell is moved to an edge, x from 616 to 639 or from -23 to 0, where a cell
        // up to 24 pixels wide can be cut.
        if (n % 5 == 0)
            x = static_cast<int>(rng() % 2) ? 616 + static_cast<int>(rng() % 24)
                                            : -static_cast<int>(rng() % 24);
        // The range is -1 to 8, one step outside 0 to 7 at each end, to exercise the clamping.
        int shift = static_cast<int>(rng() % 10) - 1;
        uint8_t mode = modes[rng() % 6];
        gfx_draw_cell(s.g, cell.data(), cell.size(), x, y, shift, mode);
        reference_cell(want, cell.data(), x, y, shift, mode);
        // The assertion stops at the first difference, because the screens carry over and each
        // later cell would report it again.
        ASSERT_EQ(difference(s.g, want), "")
            << "cell " << n << " at " << x << ", " << y << " shift " << shift << " mode " << int(mode);
    }
}

TEST(GfxPixelRules, TilesMatchThePixelRule)
{
    std::mt19937 rng(15);
    Screen s;
    std::vector<uint8_t> want = screen_of(s.g);
    for (int n = 0; n < 2000; n++) {
        std::vector<uint8_t> tile(96);
        for (auto &b : tile) b = static_cast<uint8_t>(rng());
        // y runs from -20 to 419, so tiles cross the top, where rows are dropped, and the bottom,
        // where they wrap.
        int x = static_cast<int>(rng() % 700) - 30, y = static_cast<int>(rng() % 440) - 20;
        gfx_draw_tile(s.g, tile.data(), x, y);
        reference_tile(want, tile.data(), x, y);
        ASSERT_EQ(difference(s.g, want), "") << "tile " << n << " at " << x << ", " << y;
    }
}

// A screen with its has_content flag, for the planar references.
struct RefScreen {
    std::vector<uint8_t> px;
    int has_content;
};

void set_group_bit(RefScreen &r, uint32_t e, int q, uint8_t b, bool on)
{
    uint8_t &p = r.px[(e / 80) * 640 + (e % 80) * 8 + q];
    p = on ? (p | b) : (p & ~b);
}

// Changes only the planes in mask, and only where the row has a 1 bit; a null row counts as all
// ones. Zero bits leave the pixel as it was, so one call can set or clear but not do both.
void reference_plot_span(RefScreen &r, uint16_t address, const uint8_t *row, int len, int shift, uint8_t mask,
                         int set)
{
    mask &= 15;
    for (int i = 0; i < 8 * len; i++) {
        if (row && !((row[i / 8] >> (7 - i % 8)) & 1)) continue;
        int p = shift + i;
        // The address wraps at 16 bits before the range check. From 65535 the second byte lands at
        // 0 and is drawn; from 31999 it lands at 32000 and is dropped.
        uint16_t e = static_cast<uint16_t>(address + p / 8);
        if (e > 31999) continue;
        set_group_bit(r, e, p % 8, mask, set);
    }
}

// The planar bitmap rule, one pixel at a time, reading the data one byte at a time.
void reference_blit(RefScreen &r, const uint8_t *src, size_t avail, uint16_t address, uint16_t width,
                    uint16_t height, uint8_t present, uint8_t draw, uint8_t shift)
{
    // These cases return before has_content is touched. A non-null source with avail 0 is
    // different: it goes on and can still set the flag.
    if (!src || width == 0 || height == 0) return;
    size_t g = static_cast<size_t>(width) * height;
    bool with_mask = (present & 0x10) && (draw & 0x10);
    // Moves past one plane without leaving the data, and needs l <= avail. With avail 100, l 40
    // and g 70 the result is 100.
    auto skip = [&](size_t l) { return g >= avail - l ? avail : l + g; };
    // This form overwrites plane bits directly. It tests the whole shift value, so a shift of 8
    // takes the other form although it moves the pixels by 0.
    if (shift == 0 && !with_mask) {
        size_t l = (present & 0x10) ? std::min(g, avail) : 0;
        for (int n = 0; n < 4; n++) {
            uint8_t b = static_cast<uint8_t>(1 << n);
            if (!(present & b)) continue;
            if (!(draw & b)) {
                // A plane that is present but not drawn still occupies its bytes, so the next
                // plane starts after it.
                l = std::min(l + g, avail);
                continue;
            }
            for (uint32_t i = 0; i < height; i++)
                for (uint32_t k = 0; k < width; k++) {
                    // Running out of data ends the whole bitmap, later planes included. What was
                    // already written stays, and the flag is set.
                    if (l >= avail) {
                        r.has_content = 1;
                        return;
                    }
                    uint8_t t = src[l++];
                    uint16_t a = static_cast<uint16_t>(address + 80 * i);
                    // Here addresses past the end come round instead of being dropped as in a
                    // span: 31999 + 1 goes to 0, and a row start of 65535 goes to 1535.
                    uint32_t e = (a + k) % 32000;
                    for (int q = 0; q < 8; q++) set_group_bit(r, e, q, b, (t >> (7 - q)) & 1);
                }
        }
        r.has_content = 1;
        return;
    }
    // Only this form has the width limit, and it returns with has_content unchanged.
    if (width > 96) return;
    int s = shift & 7;
    size_t l = 0;
    if ((present & 0x10) && !(draw & 0x10)) l = skip(0);
    std::vector<uint8_t> row(width);
    auto read_row = [&] {
        // Missing data reads as zero, which plots nothing, so a short bitmap still runs through
        // all its rows. The position l is shared, so rows must be read in stored order: mask
        // first, then planes.
        for (auto &v : row) v = l < avail ? src[l++] : 0;
    };
    // All rows are cleared in all four planes before any plane is set. Clearing row by row between
    // the planes would erase bits already drawn wherever rows overlap.
    for (uint32_t i = 0; i < height; i++) {
        uint16_t a = static_cast<uint16_t>(address + 80 * i);
        if (with_mask) {
            read_row();
            reference_plot_span(r, a, row.data(), width, s, 15, 0);
        } else {
            reference_plot_span(r, a, nullptr, width, s, 15, 0);
        }
    }
    for (int n = 0; n < 4; n++) {
        uint8_t b = static_cast<uint8_t>(1 << n);
        // A plane asked for but not present consumes no data, and its bits stay as the clearing
        // pass left them.
        if (draw & present & b) {
            for (uint32_t i = 0; i < height; i++) {
                read_row();
                reference_plot_span(r, static_cast<uint16_t>(address + 80 * i), row.data(), width, s, b, 1);
            }
        } else if (present & b) {
            l = skip(l);
        }
    }
    r.has_content = 1;
}

std::string blit_label(int n, uint16_t address, uint16_t width, uint16_t height, uint8_t present,
                       uint8_t draw, uint8_t shift, size_t avail)
{
    return "blit " + std::to_string(n) + ": address " + std::to_string(address) + ", " +
           std::to_string(width) + " x " + std::to_string(height) + ", present " + std::to_string(present) +
           ", draw " + std::to_string(draw) + ", shift " + std::to_string(shift) + ", avail " +
           std::to_string(avail);
}

// Random planar bitmaps: odd widths, rows running on past a line end and past address 31999,
// 16-bit row addresses that wrap, data cut short, every present/draw combination, shifts 0-7
// and larger, and whole screens. The data is allocated to its exact size, so a read past
// avail shows under the address sanitizer.
TEST(GfxPixelRules, PlanarBitmapsMatchThePixelRule)
{
    std::mt19937 rng(3141);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    Screen s;
    // Random colours as a background make wrongly cleared bits visible, which a blank screen would
    // hide.
    for (int i = 0; i < 640 * 400; i++) s.g->pixels[i] = static_cast<uint8_t>(pick(16));
    RefScreen want{screen_of(s.g), 0};
    for (int n = 0; n < 2500; n++) {
        uint16_t width, height, address;
        // The size goes by n % 8 and the address by n % 5, so the two cycles meet in every pairing
        // over 40 rounds, apart from the overrides below.
        switch (n % 8) {
            case 0:
                width = static_cast<uint16_t>(1 + pick(8)), height = static_cast<uint16_t>(1 + pick(8));
                break;
            case 1:
                width = static_cast<uint16_t>(1 + pick(96)), height = static_cast<uint16_t>(1 + pick(40));
                break;
            case 2:
                // Widths of 90 to 119 fall on both sides of the 96 limit of the shifted form.
                width = static_cast<uint16_t>(90 + pick(30)), height = static_cast<uint16_t>(1 + pick(12));
                break;
            case 3: width = 80, height = static_cast<uint16_t>(380 + pick(60)); break;  // whole screens
            default:
                width = static_cast<uint16_t>(1 + pick(33)), height = static_cast<uint16_t>(1 + pick(24));
                break;
        }
        switch (n % 5) {
            case 0: address = static_cast<uint16_t>(31999 - pick(200)); break;  // the end of the screen
            case 1: address = static_cast<uint16_t>(65535 - pick(400)); break;  // 16-bit wrap
            case 2: address = static_cast<uint16_t>(pick(65536)); break;
            default: address = static_cast<uint16_t>(pick(32000)); break;
        }
        if (n % 8 == 3) address = static_cast<uint16_t>(pick(4) ? 0 : pick(160));
        // 819 rows are 65520 addresses, 16 short of 65536. Widths start at 17 so that such rows
        // share bytes, and heights of 815 to 834 lie on both sides of the first overlap.
        if (n % 64 == 11)  // rows 819 apart start 16 bytes apart: they overlap after the 16-bit wrap
            width = static_cast<uint16_t>(17 + pick(64)), height = static_cast<uint16_t>(815 + pick(20)),
            address = static_cast<uint16_t>(pick(2) ? pick(64) : pick(32000));
        uint8_t present = static_cast<uint8_t>(pick(32)), draw = static_cast<uint8_t>(pick(32));
        if (n % 6 == 0) present = 0x1F, draw = static_cast<uint8_t>(pick(2) ? 0x1F : 0x0F);
        uint8_t shift = static_cast<uint8_t>(pick(3) ? 0 : pick(8));
        if (n % 3 == 1) shift = static_cast<uint8_t>(pick(8));
        if (n % 50 == 7) shift = static_cast<uint8_t>(8 * (1 + pick(31)));  // shifted form, 0 pixels
        size_t full = 5 * static_cast<size_t>(width) * height;
        // Two thirds of the cases get data for all five planes; the rest are cut at a random byte,
        // from none to the full size.
        size_t avail = pick(3) ? full : pick(static_cast<uint32_t>(full) + 1);
        if (n % 40 == 9) avail = 0;
        std::unique_ptr<uint8_t[]> src(new uint8_t[avail]);
        for (size_t i = 0; i < avail; i++) src[i] = static_cast<uint8_t>(rng());
        if (n % 4 == 2)
            for (size_t i = 0; i < avail; i++) src[i] &= static_cast<uint8_t>(rng());  // sparser bits
        // The flags are reset for each bitmap so that the check below sees this call alone, while
        // the pixels carry over.
        s.g->has_content = 0;
        want.has_content = 0;
        gfx_blit_planar(s.g, src.get(), avail, address, width, height, present, draw, shift);
        reference_blit(want, src.get(), avail, address, width, height, present, draw, shift);
        std::string what = blit_label(n, address, width, height, present, draw, shift, avail);
        ASSERT_EQ(difference(s.g, want.px), "") << what;
        ASSERT_EQ(gfx_has_content(s.g), want.has_content) << what;
    }
}

// Tall shifted or masked bitmaps: rows past their data change nothing, and unmasked clears
// repeat after 4096 rows; both shortcuts must leave the pixels the rule gives.
TEST(GfxPixelRules, TallBitmapsMatchThePixelRule)
{
    std::mt19937 rng(2718);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    Screen s;
    for (int i = 0; i < 640 * 400; i++) s.g->pixels[i] = static_cast<uint8_t>(pick(16));
    RefScreen want{screen_of(s.g), 0};
    for (int n = 0; n < 24; n++) {
        // narrow rows do not cover each other's clears (rows come round every 16 bytes)
        auto width = static_cast<uint16_t>(1 + (n % 4 < 2 ? pick(12) : pick(96)));
        // 4096 rows of 80 addresses are 327680, exactly five times 65536, so row starts repeat
        // from there. Heights of 3000 to 11999, or the 16-bit maximum, fall before and well beyond
        // that point.
        auto height = static_cast<uint16_t>(n % 8 < 2 ? 65535 : 3000 + pick(9000));
        auto address = static_cast<uint16_t>(pick(65536));
        uint8_t present = static_cast<uint8_t>(pick(32)), draw = static_cast<uint8_t>(pick(32));
        if (n % 2) present |= 0x10, draw |= 0x10;  // masked
        // Shift 0 is allowed only with a mask; without one it would select the direct form, which
        // this test is not about.
        auto shift = static_cast<uint8_t>(n % 2 && pick(2) ? 0 : 1 + pick(7));
        // data for the first rows only, or for thousands of them
        size_t avail = n % 3 == 0 ? pick(20000) : static_cast<size_t>(width) * (4000 + pick(20000));
        std::unique_ptr<uint8_t[]> src(new uint8_t[avail]);
        for (size_t i = 0; i < avail; i++) src[i] = static_cast<uint8_t>(rng() & rng());
        gfx_blit_planar(s.g, src.get(), avail, address, width, height, present, draw, shift);
        reference_blit(want, src.get(), avail, address, width, height, present, draw, shift);
        std::string what = blit_label(n, address, width, height, present, draw, shift, avail);
        ASSERT_EQ(difference(s.g, want.px), "") << what;
    }
}

TEST(GfxPixelRules, SpansMatchThePixelRule)
{
    std::mt19937 rng(99);
    Screen s;
    for (int i = 0; i < 640 * 400; i++) s.g->pixels[i] = static_cast<uint8_t>(rng() % 16);
    RefScreen want{screen_of(s.g), 0};
    for (int n = 0; n < 3000; n++) {
        int len = 1 + static_cast<int>(rng() % 120);
        std::vector<uint8_t> row(len);
        for (auto &b : row) b = static_cast<uint8_t>(rng());
        uint16_t address = static_cast<uint16_t>(n % 3 ? rng() % 32000 : 31900 + rng() % 200);
        // Starts from 65436 to 65535 let longer spans wrap round to the top of the screen.
        if (n % 7 == 0) address = static_cast<uint16_t>(65535 - rng() % 100);
        int shift = static_cast<int>(rng() % 16);  // 8 and above move the address a byte on
        // The mask keeps its high four bits here, to check that they never reach the pixels.
        uint8_t mask = static_cast<uint8_t>(rng());
        int set = static_cast<int>(rng() % 2);
        const uint8_t *data = n % 5 == 0 ? nullptr : row.data();
        gfx_plot_span(s.g, address, data, len, shift, mask, set);
        reference_plot_span(want, address, data, len, shift, mask, set);
        ASSERT_EQ(difference(s.g, want.px), "")
            << "span " << n << " at " << address << ", " << len << " bytes, shift " << shift << ", mask "
            << int(mask) << (set ? " set" : " clear") << (data ? "" : ", every bit");
    }
}

TEST(GfxPixelRules, CompositionLooksUpEveryPixel)
{
    std::mt19937 rng(7);
    Screen s;
    for (int i = 0; i < 640 * 400; i++) s.g->pixels[i] = static_cast<uint8_t>(rng());  // high bits too
    // Values from -60 to 339 go beyond both ends: after the shift by 4 they run from -4 to 21, and
    // the lookup limits them to 0 to 15.
    for (int i = 0; i < 16; i++)
        for (int k = 0; k < 3; k++)
            s.g->palette[i][k] = static_cast<int16_t>(static_cast<int>(rng() % 400) - 60);
    std::vector<uint32_t> out(640 * 400);
    for (int scroll : {0, 1, 255, 399}) {
        gfx_compose(s.g, scroll, nullptr, out.data(), 640, 400);
        for (int y = 0; y < 400; y++)
            for (int x = 0; x < 640; x++) {
                int i = s.g->pixels[((y + scroll) % 400) * 640 + x] & 15;
                uint32_t want = 0xFF;
                for (int k = 0; k < 3; k++) {
                    int c = s.g->palette[i][k] >> 4;
                    c = c < 0 ? 0 : c > 15 ? 15 : c;
                    // Multiplying by 17 spreads 0 to 15 over 0 to 255: a palette value of 160
                    // gives 10, then 170. The three components fill the bytes from the top down,
                    // above the constant 0xFF.
                    want |= static_cast<uint32_t>(c * 17) << (24 - 8 * k);
                }
                ASSERT_EQ(out[y * 640 + x], want) << x << ", " << y << " scroll " << scroll;
            }
    }
}

}  // namespace
