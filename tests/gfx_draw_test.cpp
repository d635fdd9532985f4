// Planar drawing: tiles and the tile map's redraw bits, sprite cells with sub-byte shifts,
// actors' sprites, cell grids and planar bitmaps, on small images made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "gfx/draw.h"
#include "gfx/gfx.h"

namespace {

using Pattern = std::function<int(int r, int p)>;  // -1 transparent, else colour 0-7

// A sprite cell: mask at 0, colour planes at 32, 64, 96.
std::vector<uint8_t> cell(const Pattern &f)
{
    // Starting from zero makes a pixel transparent unless the loop sets its mask bit. Colour 0 is
    // still opaque, because its mask bit is set while its plane bits stay clear.
    std::vector<uint8_t> c(128, 0);
    for (int r = 0; r < 16; r++)
        for (int p = 0; p < 16; p++) {
            int v = f(r, p);
            if (v < 0) continue;
            // The leftmost pixel is the high bit, and a row takes two bytes. Row 1, pixel 9 gives
            // byte 3 and bit 0x40.
            uint8_t bit = static_cast<uint8_t>(0x80 >> (p & 7));
            int at = 2 * r + p / 8;
            c[at] |= bit;
            // Bit n of the colour goes to plane n, after the 32 mask bytes. Colour 5 sets the bit
            // at 32 + at and at 96 + at, and leaves plane 1 clear.
            for (int n = 0; n < 3; n++)
                if (v & (1 << n)) c[32 * (n + 1) + at] |= bit;
        }
    return c;
}

// A tile: planes 0, 1, 2 at 0, 32, 64.
std::vector<uint8_t> tile(const Pattern &f)
{
    std::vector<uint8_t> c = cell(f);
    // Dropping the 32 mask bytes leaves 96 bytes of planes. A pattern value of -1 would therefore
    // come out as colour 0, since a tile has no transparency.
    return std::vector<uint8_t>(c.begin() + 32, c.end());
}

int diagonal(int r, int p)
{
    // The colour changes with each step right or down, so an image drawn one row or one column out
    // of place fails the comparison.
    return (r + p) & 7;
}

// Owns one context for the length of a scope. Don't copy it: both copies would destroy the same
// pointer.
struct Ctx {
    GfxContext *g = gfx_create();
    ~Ctx() { gfx_destroy(g); }
    // There is no range check, so callers must keep x and y on the screen.
    uint8_t px(int x, int y) const { return g->pixels[y * GFX_WIDTH + x]; }
    void fill(uint8_t v) { memset(g->pixels, v, GFX_PIXELS); }
    // Number of pixels that differ from v.
    int others(uint8_t v) const
    {
        int n = 0;
        for (int i = 0; i < GFX_PIXELS; i++) n += g->pixels[i] != v;
        return n;
    }
};

// ---- tiles and the tile map -----------------------------------------------------------

TEST(GfxTile, ColoursFromThreePlanesOpaqueAndClipped)
{
    Ctx c;
    // Tile colours run from 0 to 7, so 9 marks a pixel that was not written, and an opaque colour
    // 0 still counts as drawn.
    c.fill(9);
    auto t = tile(diagonal);
    gfx_draw_tile(c.g, t.data(), 630, 392);
    for (int r = 0; r < 16; r++)
        for (int p = 0; p < 10; p++)
            ASSERT_EQ(c.px(630 + p, (392 + r) % 400), diagonal(r, p)) << r << "," << p;
    EXPECT_EQ(c.others(9), 160) << "pixels beyond x 639 are not written; lines wrap past 399";
    // These two calls have no expectation of their own; they pass if a null context and a null
    // tile return without a crash.
    gfx_draw_tile(nullptr, t.data(), 0, 0);
    gfx_draw_tile(c.g, nullptr, 0, 0);
}

TEST(GfxTileMap, LoadRowMarksCellsAndChecksTheSlot)
{
    Ctx c;
    std::vector<uint8_t> map(120);
    for (int i = 0; i < 60; i++) map[60 + i] = static_cast<uint8_t>(i);  // row 1: words 0x0100, 0x0302 ...
    gfx_load_map_row(c.g, 3, 1);
    EXPECT_EQ(c.g->tile_map[3][0], 0) << "slot 22 unbound";
    gfx_set_slot(c.g, GFX_MAP_SLOT, map.data(), 120);
    gfx_load_map_row(c.g, 3, 1);
    // The word is read low byte first: bytes 0 and 1 give 0x0100. Loading then adds 0x8000, the
    // bit that asks for a redraw.
    EXPECT_EQ(c.g->tile_map[3][0], 0x8100);
    EXPECT_EQ(c.g->tile_map[3][29], 0x8000 | 0x3B3A);
    // A map row is 30 words or 60 bytes, so row 2 would end at byte 180 while the slot holds 120.
    // The load is refused and map row 4 stays zero.
    gfx_load_map_row(c.g, 4, 2);  // needs 180 bytes
    gfx_load_map_row(c.g, 25, 0);
    gfx_load_map_row(c.g, -1, 0);
    EXPECT_EQ(c.g->tile_map[4][0], 0);
    // Row 24 is the last valid one. Source row 0 is all zeros, so the redraw bit is the whole
    // value.
    gfx_load_map_row(c.g, 24, 0);
    EXPECT_EQ(c.g->tile_map[24][5], 0x8000);
    EXPECT_EQ(gfx_has_content(c.g), 1);  // from the binding
}

TEST(GfxTileMap, RedrawBitsAgeAndTilesOutsideTheSlotAreNotDrawn)
{
    Ctx c;
    std::vector<uint8_t> tiles;
    for (int t = 0; t < 5; t++) {  // 480 bytes: tiles 0-4, tile t in colour t + 1
        // Using t + 1 keeps colour 0 out of the tiles, so a drawn tile can be told from the
        // cleared screen.
        auto one = tile([t](int, int) { return t + 1; });
        tiles.insert(tiles.end(), one.begin(), one.end());
    }
    gfx_refresh_tiles(c.g);
    EXPECT_EQ(gfx_has_content(c.g), 0) << "nothing at all without slot 38";
    gfx_set_slot(c.g, GFX_TILE_SLOT, tiles.data(), static_cast<uint32_t>(tiles.size()));
    // Binding a slot sets the flag, as the previous test shows. It is cleared here so that the
    // check in the loop proves the refresh sets it.
    c.g->has_content = 0;
    // The two top bits work as a countdown: 0x8003 becomes 0x4003, then 0x0003, and the tile is
    // drawn in both of those passes. A word that starts at 0x4002 is drawn once.
    c.g->tile_map[0][0] = 0x8003;
    c.g->tile_map[0][1] = 0x4002;
    c.g->tile_map[0][2] = 0x0001;
    // The word ages like the others although its tile can't be drawn: tile 5 would start at byte
    // 480, the end of the slot.
    c.g->tile_map[24][29] = 0x8005;  // beyond the slot
    c.g->tile_map[1][0] = 0xFE04;    // bits 9-13 kept, not used for drawing
    // The five words are the map entries after one refresh; the two flags tell whether that same
    // refresh drew the tile.
    struct Expect {
        uint16_t a, b, d, e, f;
        int drawn_a, drawn_b;
    } steps[] = {{0x4003, 0x0002, 0x0001, 0x4005, 0x7E04, 1, 1},
                 {0x0003, 0x0002, 0x0001, 0x0005, 0x3E04, 1, 0},
                 {0x0003, 0x0002, 0x0001, 0x0005, 0x3E04, 0, 0}};
    for (const Expect &e : steps) {
        // Clearing before each pass makes the pixel checks show what this refresh drew, not what
        // an earlier one left.
        c.fill(0);
        gfx_refresh_tiles(c.g);
        EXPECT_EQ(c.g->tile_map[0][0], e.a);
        EXPECT_EQ(c.g->tile_map[0][1], e.b);
        EXPECT_EQ(c.g->tile_map[0][2], e.d);
        EXPECT_EQ(c.g->tile_map[24][29], e.e);
        EXPECT_EQ(c.g->tile_map[1][0], e.f);
        // Map column 0 starts at x 80, so column 1 starts at 96. Tile 3 has colour 4, and the next
        // check reads the last pixel of tile 2, which has colour 3.
        EXPECT_EQ(c.px(80, 0), e.drawn_a ? 4 : 0);
        EXPECT_EQ(c.px(96 + 15, 15), e.drawn_b ? 3 : 0);
        EXPECT_EQ(c.px(112, 0), 0) << "0x0001 is never drawn";
        EXPECT_EQ(c.px(80 + 16 * 29, 384), 0) << "tile 5 lies beyond 480 bytes";
        EXPECT_EQ(c.px(80, 16), e.drawn_a ? 5 : 0) << "tile 4 from 0xFE04";
        EXPECT_EQ(c.px(79, 0), 0);
        EXPECT_EQ(gfx_has_content(c.g), 1);
    }
}

// ---- sprite cells ---------------------------------------------------------------------

TEST(GfxCell, LinesWrapAroundTheRing)
{
    auto src = cell([](int r, int) { return r & 7; });
    struct Case {
        int y, row, line;
    } cases[] = {{392, 8, 0},  {392, 15, 7}, {392, 7, 399}, {-3, 0, 397},
                 {-3, 2, 399}, {-3, 3, 0},   {797, 3, 0},   {-403, 0, 397}};
    for (const Case &k : cases) {
        Ctx c;
        c.fill(0x0F & 1);  // colour 1 underneath
        gfx_draw_cell(c.g, src.data(), src.size(), 40, k.y, 0, 0);
        // Mode 0 adds 8 to the cell's colour, so sprite pixels lie in 8 to 15 and can't be
        // mistaken for the 1 underneath.
        EXPECT_EQ(c.px(40, k.line), 8 + (k.row & 7)) << "y " << k.y << " row " << k.row;
        EXPECT_EQ(c.others(1), 256) << k.y;
    }
}

TEST(GfxCell, ShiftedCellCoversItsPixelsAndMarksTileColumns)
{
    Ctx c;
    c.fill(1);
    auto src = cell(diagonal);
    // The shift adds to x, so the 16 pixels start at 103. The loop below covers the whole 24-pixel
    // span to show that the bits around the cell are left alone.
    gfx_draw_cell(c.g, src.data(), 128, 100, 32, 3, 0);
    for (int x = 100; x < 124; x++) {
        bool inside = x >= 103 && x <= 118;
        EXPECT_EQ(c.px(x, 32), inside ? 8 + diagonal(0, x - 103) : 1) << x;
    }
    EXPECT_EQ(c.others(1), 256);
    // columns from max(100 - 80, 0) div 16 = 1 to (24 + 100 - 81) / 16 = 2; rows 2 to 2 (32 + 15 = 47)
    for (int r = 0; r < 25; r++)
        for (int col = 0; col < 30; col++) {
            bool marked = r == 2 && (col == 1 || col == 2);
            ASSERT_EQ(c.g->tile_map[r][col], marked ? 0x8000 : 0) << r << "," << col;
        }
}

TEST(GfxCell, TileMarksFollowTheSpanAndTheScreenRing)
{
    // The first column is max(x - 80, 0) / 16 and the last is (x + width - 81) / 16, limited to
    // 29. The width is 16 unshifted and 24 shifted: x 544 with shift 7 gives 487 / 16 = 30, cut to
    // 29.
    struct Case {
        int x, y, shift;
        std::vector<int> rows;  // marked map rows
        int c0, c1;             // marked columns, inclusive; c1 < c0 for none
        // clang-format off
  } cases[] = {
      {80, 0, 0, {0}, 0, 0},           // aligned: one row, one column
      {81, 8, 0, {0, 1}, 0, 1},        // straddling
      {50, 0, 0, {0}, 0, 0},           // (50 + 16 - 81) / 16 truncates to 0
      {-8, 0, 0, {0}, 0, -1},          // nothing: (-8 + 16 - 81) / 16 < 0
      {100, 384, 0, {24}, 1, 2},       // ends on line 399: the last row alone
      {544, 392, 7, {24, 0}, 29, 29},  // across line 399: rows 8-15 lie under map row 0
      {552, -3, 0, {24, 0}, 29, 29},   // y reduced to 397
      {100, 399, 0, {24, 0}, 1, 2},    // one line at the bottom, fifteen at the top
      {624, 0, 0, {0}, 34, 29},        // first column 34: none (only the last is limited)
  };
    // clang-format on
    auto src = cell([](int, int) { return 0; });
    for (const Case &k : cases) {
        Ctx c;
        gfx_draw_cell(c.g, src.data(), 128, k.x, k.y, k.shift, 0);
        for (int r = 0; r < 25; r++)
            for (int col = 0; col < 30; col++) {
                bool row = std::find(k.rows.begin(), k.rows.end(), r) != k.rows.end();
                bool marked = row && col >= k.c0 && col <= k.c1;
                // The whole map is compared, so a mark in a wrong place fails as surely as a
                // missing one. The test is for non-zero, not for a particular bit.
                ASSERT_EQ(c.g->tile_map[r][col] != 0, marked)
                    << "x " << k.x << " y " << k.y << " at " << r << "," << col;
            }
    }
}

TEST(GfxCell, ClippedAtBothEdges)
{
    auto src = cell([](int, int) { return 2; });
    Ctx c;
    // Eight columns of this cell fit, at 632 to 639. The next one starts at -8, so its right half
    // shows at 0 to 7. Colour 2 appears as 10 in both.
    gfx_draw_cell(c.g, src.data(), 128, 632, 0, 0, 0);
    gfx_draw_cell(c.g, src.data(), 128, -8, 100, 0, 0);
    gfx_draw_cell(c.g, src.data(), 128, 636, 200, 7, 0);  // shifted past the edge
    for (int x = 0; x < 640; x++) {
        EXPECT_EQ(c.px(x, 0), x >= 632 ? 10 : 0) << x;
        EXPECT_EQ(c.px(x, 100), x < 8 ? 10 : 0) << x;
        EXPECT_EQ(c.px(x, 200), 0) << "starts at 643";
    }
    EXPECT_EQ(c.px(0, 1), 0) << "nothing wraps onto the next line";
}

TEST(GfxCell, ModesAndMask)
{
    // A checkerboard mask with colour 5: transparent squares keep what was there.
    auto src = cell([](int r, int p) { return ((r ^ p) & 1) ? -1 : 5; });
    // Modes 1 and 3 give the plain colour 5, while modes 0 and 4 give 8 + 5 = 13. Mode 2 draws
    // from 32 bytes, the mask alone, but not from 31; mode 0 draws nothing from 127.
    struct Case {
        uint8_t mode;
        size_t avail;
        int colour;  // -1: nothing drawn
    } cases[] = {{0, 128, 13}, {1, 128, 5},  {3, 128, 5}, {2, 32, 11},
                 {2, 31, -1},  {0, 127, -1}, {4, 128, 13}};
    for (const Case &k : cases) {
        Ctx c;
        c.fill(6);
        gfx_draw_cell(c.g, src.data(), k.avail, 0, 0, 0, k.mode);
        EXPECT_EQ(c.px(0, 0), k.colour < 0 ? 6 : k.colour) << int(k.mode);
        EXPECT_EQ(c.px(1, 0), 6) << "mask bit 0 is transparent";
        // Half of the 256 squares are opaque, hence 128 changed pixels.
        EXPECT_EQ(c.others(6), k.colour < 0 ? 0 : 128) << int(k.mode);
        EXPECT_EQ(c.g->tile_map[0][0], 0) << "x 0 is left of the map";
    }
}

// ---- actors ---------------------------------------------------------------------------

struct Actors {
    // Holds 256 actor records of 82 bytes each, all zero, which leaves them free until put() fills
    // one in.
    std::vector<uint8_t> rec = std::vector<uint8_t>(256 * 82, 0);
    uint8_t *chunk[40] = {};
    uint32_t chunk_size[40] = {};
    uint8_t task_chunk[256] = {};
    std::vector<uint8_t> code = std::vector<uint8_t>(64, 0);
    // Writes a word low byte first at a byte offset in record s. Negative values keep their low 16
    // bits.
    void w(int s, int off, int v)
    {
        rec[82 * s + off] = static_cast<uint8_t>(v);
        rec[82 * s + off + 1] = static_cast<uint8_t>(v >> 8);
    }
    // Fills one record so that it will be drawn. The position is the centre of the sprite, the
    // cell numbers start at offset cells_at of the actor's chunk, and slot names the image. Tests
    // call this first and then spoil one field.
    void put(int s, int x, int y, int wcells, int hcells, int cells_at, int slot, int shift_mask = 0,
             int mode = 0)
    {
        w(s, 0, 0x8000);
        w(s, 34, x);
        w(s, 36, y);
        w(s, 56, cells_at);
        w(s, 58, slot);
        rec[82 * s + 76] = static_cast<uint8_t>(wcells);
        rec[82 * s + 77] = static_cast<uint8_t>(hcells);
        rec[82 * s + 78] = static_cast<uint8_t>(shift_mask);
        rec[82 * s + 79] = static_cast<uint8_t>(mode);
        // Chunk 2 is the one the constructor binds to the code bytes, so cell numbers are read
        // from there.
        task_chunk[s] = 2;
    }
    Actors()
    {
        // The chunk keeps a pointer into the vector. Resizing the vector could leave it dangling,
        // and a copied object would still point at the original's bytes.
        chunk[2] = code.data();
        chunk_size[2] = static_cast<uint32_t>(code.size());
    }
    void draw(GfxContext *g, uint16_t scroll)
    {
        gfx_draw_actors(g, rec.data(), 256, 82, chunk, chunk_size, task_chunk, scroll);
    }
};

// Image slot 7: cell q painted in colour q (q = 0..7), fully opaque.
std::vector<uint8_t> numbered_cells()
{
    // Eight cells of 128 bytes make 1024 bytes, so cell 8 is the first one past the end.
    std::vector<uint8_t> img;
    for (int q = 0; q < 8; q++) {
        auto one = cell([q](int, int) { return q; });
        img.insert(img.end(), one.begin(), one.end());
    }
    return img;
}

TEST(GfxActors, CellsLaidOutAroundTheCentreWithTheScrollLine)
{
    Ctx c;
    auto img = numbered_cells();
    gfx_set_slot(c.g, 7, img.data(), static_cast<uint32_t>(img.size()));
    // The binding above set the flag; without this reset the last check could not show that
    // sprites leave it alone.
    c.g->has_content = 0;
    Actors a;
    // The numbers run left to right, then down. With 8 added to the colour, the four cells show as
    // 9, 10 on top and 11, 12 below.
    a.code[10] = 1, a.code[11] = 2, a.code[12] = 3, a.code[13] = 4;  // 2 x 2 cells
    a.put(5, 200, 100, 2, 2, 10, 7);                                 // top-left at (184, 84)
    a.draw(c.g, 390);                                                // drawn from line 84 + 390 - 400 = 74
    EXPECT_EQ(c.px(184, 74), 9);
    EXPECT_EQ(c.px(200, 74), 10);
    EXPECT_EQ(c.px(184, 90), 11);
    EXPECT_EQ(c.px(215, 105), 12);
    EXPECT_EQ(c.px(183, 74), 0);
    EXPECT_EQ(c.px(216, 105), 0);
    EXPECT_EQ(c.others(0), 4 * 256);
    EXPECT_EQ(gfx_has_content(c.g), 0) << "sprites do not count as content";
}

TEST(GfxActors, SkipRulesShiftAndOrder)
{
    auto img = numbered_cells();
    // Most setups start from a drawable actor and break one rule. Slot 263 is 256 + 7, so cutting
    // it to a byte would hit the bound slot 7 and draw; a chunk offset of 64 is the first past its
    // 64 bytes.
    struct Case {
        const char *what;
        std::function<void(Actors &)> setup;
        int expect_pixels;  // pixels changed
    } cases[] = {
        {"free slot",
         [](Actors &a) {
             a.put(0, 100, 100, 1, 1, 0, 7);
             a.w(0, 0, 0);
         },
         0},
        {"zero width", [](Actors &a) { a.put(0, 100, 100, 0, 1, 0, 7); }, 0},
        {"slot above 255", [](Actors &a) { a.put(0, 100, 100, 1, 1, 0, 263); }, 0},
        {"unbound slot", [](Actors &a) { a.put(0, 100, 100, 1, 1, 0, 8); }, 0},
        {"chunk above 39",
         [](Actors &a) {
             a.put(0, 100, 100, 1, 1, 0, 7);
             a.task_chunk[0] = 40;
         },
         0},
        {"chunk not loaded",
         [](Actors &a) {
             a.put(0, 100, 100, 1, 1, 0, 7);
             a.task_chunk[0] = 3;
         },
         0},
        {"cell number beyond the chunk", [](Actors &a) { a.put(0, 100, 100, 1, 1, 64, 7); }, 0},
        {"cell beyond the slot",
         [](Actors &a) {
             a.put(0, 100, 100, 1, 1, 0, 7);
             a.code[0] = 8;
         },
         0},
        {"width 9 counts as 8", [](Actors &a) { a.put(0, 300, 100, 9, 1, 0, 7); }, 8 * 256},
        // cell column (x0 >> 4) - 4 + k: x0 = 40 gives -2, -1, 0, 1: two of four drawn
        {"columns left of 0", [](Actors &a) { a.put(0, 72, 100, 4, 1, 0, 7); }, 2 * 256},
        // x0 = 544: columns 30, 31, 32; only 30 lies within
        {"columns right of 30", [](Actors &a) { a.put(0, 568, 100, 3, 1, 0, 7); }, 256},
        // y0 = -16: row -1 skipped; y0 = 368: rows 23 drawn, 24 skipped
        {"row above 0", [](Actors &a) { a.put(0, 100, 0, 1, 2, 0, 7); }, 256},
        {"row below 23", [](Actors &a) { a.put(0, 100, 384, 1, 2, 0, 7); }, 256},
    };
    for (const auto &k : cases) {
        Ctx c;
        c.fill(0);
        gfx_set_slot(c.g, 7, img.data(), static_cast<uint32_t>(img.size()));
        Actors a;
        // The numbers stay within 1 to 7, all present in the image, so a cell that passes the
        // position checks adds exactly 256 pixels.
        for (int i = 0; i < 64; i++) a.code[i] = static_cast<uint8_t>(1 + i % 7);
        k.setup(a);
        a.draw(c.g, 0);
        EXPECT_EQ(c.others(0), k.expect_pixels) << k.what;
    }
}

TEST(GfxActors, ShiftMaskAndLaterActorsOnTop)
{
    auto img = numbered_cells();
    Ctx c;
    gfx_set_slot(c.g, 7, img.data(), static_cast<uint32_t>(img.size()));
    Actors a;
    a.code[0] = 1;
    a.code[1] = 2;
    a.put(1, 111, 50, 1, 1, 0, 7, 7);  // x0 = 103: drawn from 96 shifted 7
    a.put(2, 111, 50, 1, 1, 1, 7, 0);  // same place, byte-aligned: 96..111
    a.draw(c.g, 0);
    EXPECT_EQ(c.px(95, 42), 0);
    EXPECT_EQ(c.px(96, 42), 10) << "the later actor draws over";
    EXPECT_EQ(c.px(111, 42), 10);
    EXPECT_EQ(c.px(112, 42), 9) << "the earlier one shows beyond it";
    EXPECT_EQ(c.px(118, 42), 9);
    EXPECT_EQ(c.px(119, 42), 0);
}

// ---- cell grids -----------------------------------------------------------------------

// Grid image: 160-byte records, record q's planes at 32..127 hold a tile of colour q.
std::vector<uint8_t> grid_records(int n)
{
    std::vector<uint8_t> img;
    for (int q = 0; q < n; q++) {
        // The different last column shows where a cell ends, so a lost or overwritten right edge
        // is visible.
        auto one = cell([q](int, int p) { return p == 15 ? 7 : q; });  // last column colour 7
        img.insert(img.end(), one.begin(), one.end());
        // The filler is not zero, so a reader that stepped by 128 instead of 160 bytes would draw
        // wrong colours from the second record on.
        img.insert(img.end(), 32, 0xAA);  // bytes 128-159 are not read
    }
    return img;
}

TEST(GfxTiled, OpaqueCellsRowsAndAddressWrap)
{
    Ctx c;
    c.fill(15);
    auto img = grid_records(4);
    const uint8_t cells[] = {1, 2, 3, 0};
    // 2 x 2 cells from the last line's byte 78: the second cell wraps to address 0.
    gfx_draw_tiled(c.g, img.data(), img.size(), cells, 4, 31998, 2, 2, 0, 0);
    EXPECT_EQ(c.px(624, 399), 1);
    EXPECT_EQ(c.px(639, 399), 7);
    EXPECT_EQ(c.px(624, 384), 15) << "a tile at a plain address wraps its lines, not the screen";
    EXPECT_EQ(c.px(0, 0), 2);
    EXPECT_EQ(c.px(624, 14), 1) << "rows 1..15 of the first cell on lines 0..14";
    // grid row 1 at 31998 + 1280 = 33278, reduced to 1278: byte 78 of line 15
    EXPECT_EQ(c.px(624, 15), 3);
    EXPECT_EQ(c.px(624, 30), 3);
    EXPECT_EQ(c.px(0, 16), 0) << "cell 0 at byte 1280 = line 16";
    EXPECT_EQ(gfx_has_content(c.g), 1);
}

TEST(GfxTiled, ShiftedOpaqueCellsOverwriteTheirNeighbour)
{
    Ctx c;
    c.fill(15);
    auto img = grid_records(3);
    const uint8_t cells[] = {1, 2};
    gfx_draw_tiled(c.g, img.data(), img.size(), cells, 2, 80 * 10 + 2, 2, 1, 0, 2);
    // Each cell row writes 18 pixels from its x: two of colour 0, then the tile.
    int expect[36] = {};
    for (int p = 0; p < 16; p++) expect[2 + p] = p == 15 ? 7 : 1;
    for (int p = 0; p < 16; p++) expect[16 + 2 + p] = p == 15 ? 7 : 2;
    expect[16] = expect[17] = 0;  // the second cell's zeros cover the first's last two pixels
    // Two cells of 16 pixels plus the shift of 2 make 34 pixels, x 16 to 49. The first cell's
    // colour 7 column falls on index 17 and is covered, so it must not appear.
    for (int i = 0; i < 34; i++) EXPECT_EQ(c.px(16 + i, 10), expect[i]) << i;
    EXPECT_EQ(c.px(50, 10), 15);
    EXPECT_EQ(c.px(15, 10), 15);
    // shift above 7 counts as 7
    Ctx d;
    gfx_draw_tiled(d.g, img.data(), img.size(), cells, 1, 0, 1, 1, 0, 30);
    EXPECT_EQ(d.px(7, 0), 1);
    EXPECT_EQ(d.px(6, 0), 0);
}

TEST(GfxTiled, RunsOutOfCellNumbersAndChecksPresence)
{
    Ctx c;
    auto img = grid_records(2);  // 320 bytes
    std::vector<uint8_t> cells(10, 1);
    c.fill(15);
    // The grid asks for 256 by 256 cells but has ten numbers, so drawing must end inside the first
    // grid row, at x 159.
    gfx_draw_tiled(c.g, img.data(), img.size(), cells.data(), 10, 0, 256, 256, 0, 0);
    EXPECT_EQ(c.px(16 * 9, 0), 1);
    EXPECT_EQ(c.px(16 * 10, 0), 15) << "stopped after the tenth cell";
    EXPECT_EQ(c.px(0, 16), 15);
    EXPECT_EQ(gfx_has_content(c.g), 1);
    // Record 2 needs 2 * 160 + 128 = 448 bytes; with 447 it is not drawn.
    auto img3 = grid_records(3);
    const uint8_t two[] = {2};
    Ctx d;
    d.fill(15);
    // The last record needs its mask and planes but not its 32 filler bytes, so 448 bytes are
    // enough where three full records take 480.
    gfx_draw_tiled(d.g, img3.data(), 447, two, 1, 0, 1, 1, 0, 0);
    EXPECT_EQ(d.px(0, 0), 15);
    gfx_draw_tiled(d.g, img3.data(), 448, two, 1, 0, 1, 1, 0, 0);
    EXPECT_EQ(d.px(0, 0), 2);
    Ctx e;
    // A zero width and a null image must both return before the content flag is set, which is why
    // a fresh context is used.
    gfx_draw_tiled(e.g, img3.data(), 448, two, 1, 0, 0, 1, 0, 0);
    gfx_draw_tiled(e.g, nullptr, 448, two, 1, 0, 1, 1, 0, 0);
    EXPECT_EQ(gfx_has_content(e.g), 0);
}

TEST(GfxTiled, MaskedCellsAre128ByteSpriteCells)
{
    Ctx c;
    c.fill(4);
    auto a = cell([](int, int p) { return p < 8 ? 3 : -1; });
    auto b = cell([](int, int) { return 6; });
    std::vector<uint8_t> img(a);
    img.insert(img.end(), b.begin(), b.end());
    const uint8_t cells[] = {0, 1, 2};  // cell 2 lies beyond the 256 bytes
    // Masked cells ignore the shift of 5 and the 160-byte step: cell 1 starts at byte 128. Cell 2
    // would start at byte 256, the end of the image, and is skipped.
    gfx_draw_tiled(c.g, img.data(), img.size(), cells, 3, 90, 3, 1, 1, 5);  // x 80, y 1
    EXPECT_EQ(c.px(80, 1), 11) << "unshifted, colours 8-15";
    EXPECT_EQ(c.px(88, 1), 4) << "transparent";
    EXPECT_EQ(c.px(96, 1), 14);
    EXPECT_EQ(c.px(112, 1), 4);
    EXPECT_EQ(c.g->tile_map[0][0], 0x8000) << "masked cells mark the map like sprites";
    EXPECT_EQ(c.g->tile_map[1][1], 0x8000);
    EXPECT_EQ(c.g->tile_map[0][2], 0);
}

// ---- planar bitmaps -------------------------------------------------------------------

// One byte-wide, one-line bitmap: the given plane bytes in order.
TEST(GfxBlit, ByteAlignedReplacesOnlyTheDrawnPlanes)
{
    struct Case {
        const char *what;
        // The first value tells which planes the data holds, mask (0x10) first and then planes 0
        // to 3; the second tells which of them to write. A plane that is present but not drawn
        // still uses up its bytes: with 0x05 and 0x04, the second byte goes to plane 2.
        uint8_t present, draw;
        std::vector<uint8_t> data;
        uint8_t before;
        uint8_t expect[8];  // pixels 0..7
        // clang-format off
  } cases[] = {
      {"mask skipped, four planes replaced", 0x1F, 0x0F, {0x0F, 0xF0, 0xCC, 0xAA, 0x80}, 0x0F,
       {15, 3, 5, 1, 6, 2, 4, 0}},
      {"plane 0 read, plane 2 skipped", 0x05, 0x01, {0xF0, 0xFF}, 0x0E,
       {15, 15, 15, 15, 14, 14, 14, 14}},
      {"plane 2 drawn after skipping plane 0", 0x05, 0x04, {0xFF, 0x0F}, 0x0F,
       {11, 11, 11, 11, 15, 15, 15, 15}},
      {"draw without present reads nothing", 0x01, 0x03, {0x00}, 0x0F,
       {14, 14, 14, 14, 14, 14, 14, 14}},
  };
    // clang-format on
    for (const auto &k : cases) {
        Ctx c;
        c.fill(k.before);
        gfx_blit_planar(c.g, k.data.data(), k.data.size(), 80 * 3 + 1, 1, 1, k.present, k.draw, 0);
        for (int i = 0; i < 8; i++) EXPECT_EQ(c.px(8 + i, 3), k.expect[i]) << k.what << " pixel " << i;
        EXPECT_EQ(c.px(7, 3), k.before);
        EXPECT_EQ(c.px(16, 3), k.before);
        EXPECT_EQ(gfx_has_content(c.g), 1);
    }
}

TEST(GfxBlit, MaskedAndShiftedModesClearThenOr)
{
    struct Case {
        const char *what;
        // Unlike the byte-aligned mode, all four colour bits are cleared before the planes are
        // added. Without a drawn mask the whole 8-pixel span is cleared, so colour 6 becomes 1 or
        // 0; with mask 0xF0 the right half stays 6.
        uint8_t present, draw, shift;
        std::vector<uint8_t> data;
        uint8_t expect[16];  // pixels 8..23 of a screen of colour 6
        // clang-format off
  } cases[] = {
      // transparent blit: mask 0xF0, plane 0 0xA0, plane 3 0xF0
      {"mask plane: cleared under mask 1, untouched under 0", 0x19, 0x19, 0,
       {0xF0, 0xA0, 0xF0}, {9, 8, 9, 8, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
      {"plane 0 read, plane 2 skipped, the rest cleared", 0x05, 0x01, 1,
       {0xF0, 0xFF}, {6, 1, 1, 1, 1, 0, 0, 0, 0, 6, 6, 6, 6, 6, 6, 6}},
      {"mask present but not drawn: skipped, whole span cleared", 0x11, 0x01, 3,
       {0x00, 0x81}, {6, 6, 6, 1, 0, 0, 0, 0, 0, 0, 1, 6, 6, 6, 6, 6}},
      {"data ends: the missing bytes read as 0", 0x03, 0x03, 2,
       {0xFF}, {6, 6, 1, 1, 1, 1, 1, 1, 1, 1, 6, 6, 6, 6, 6, 6}},
  };
    // clang-format on
    for (const auto &k : cases) {
        Ctx c;
        c.fill(6);
        gfx_blit_planar(c.g, k.data.data(), k.data.size(), 80 * 3 + 1, 1, 1, k.present, k.draw, k.shift);
        // Sixteen pixels are checked because a shift carries the byte into the one after it.
        for (int i = 0; i < 16; i++) EXPECT_EQ(c.px(8 + i, 3), k.expect[i]) << k.what << " pixel " << 8 + i;
        EXPECT_EQ(gfx_has_content(c.g), 1);
    }
}

TEST(GfxBlit, WidthLimitAndScreenEndDifferByMode)
{
    std::vector<uint8_t> wide(97, 0xFF);
    Ctx a;
    gfx_blit_planar(a.g, wide.data(), wide.size(), 0, 97, 1, 0x01, 0x01, 0);
    EXPECT_EQ(a.px(135, 1), 1) << "byte-aligned: 97 bytes run on into the next line";
    EXPECT_EQ(a.px(136, 1), 0);
    Ctx b;
    gfx_blit_planar(b.g, wide.data(), wide.size(), 0, 97, 1, 0x01, 0x01, 1);
    EXPECT_EQ(b.others(0), 0);
    EXPECT_EQ(gfx_has_content(b.g), 0) << "ignored entirely";

    // Two lines from the last line's byte 79: byte-aligned wraps to the top, shifted drops.
    std::vector<uint8_t> two(4, 0xFF);
    Ctx d;
    // The four bytes go to 31999, 32000, 32079 and 32080. The last three wrap to 0, 79 and 80, so
    // all 32 pixels are on screen.
    gfx_blit_planar(d.g, two.data(), 4, 31999, 2, 2, 0x01, 0x01, 0);
    EXPECT_EQ(d.px(639, 399), 1);
    EXPECT_EQ(d.px(0, 0), 1) << "byte 32000 is byte 0";
    EXPECT_EQ(d.px(632, 0), 1) << "second line at 32079 = 79";
    EXPECT_EQ(d.px(0, 1), 1);
    EXPECT_EQ(d.others(0), 32);
    Ctx e;
    gfx_blit_planar(e.g, two.data(), 4, 31999, 2, 2, 0x01, 0x01, 1);
    EXPECT_EQ(e.px(639, 399), 1);
    EXPECT_EQ(e.px(0, 0), 0) << "beyond 31999 is dropped";
    // The shift of 1 leaves seven pixels at x 633 to 639. The eighth moves to address 32000 and is
    // dropped, and so is the whole second line.
    EXPECT_EQ(e.others(0), 7);
    // A row address that wraps at 65536 comes back on screen.
    Ctx f;
    uint8_t one = 0xFF;
    // The width is 2 but one byte is given; the missing byte reads as 0 and adds no pixels, so
    // four are left in all.
    gfx_blit_planar(f.g, &one, 1, 65535, 2, 1, 0x01, 0x01, 0x08 | 4);
    // shift 12 AND 7 = 4: pixels 4-7 of 65535 are dropped, the rest land at address 0
    EXPECT_EQ(f.px(0, 0), 1);
    EXPECT_EQ(f.px(3, 0), 1);
    EXPECT_EQ(f.others(0), 4);
}

TEST(GfxBlit, StopsAtTheEndOfTheDataInByteAlignedMode)
{
    Ctx c;
    c.fill(2);
    const uint8_t data[3] = {0xFF, 0xFF, 0xFF};
    // Bytes are used row by row, so the missing one is the right half of the second line. What was
    // drawn before it stays and still counts as content.
    gfx_blit_planar(c.g, data, 3, 0, 2, 2, 0x01, 0x01, 0);  // needs 4 bytes
    EXPECT_EQ(c.px(0, 0), 3);
    EXPECT_EQ(c.px(8, 0), 3);
    EXPECT_EQ(c.px(0, 1), 3);
    EXPECT_EQ(c.px(8, 1), 2) << "the fourth byte is missing";
    EXPECT_EQ(gfx_has_content(c.g), 1);
    Ctx d;
    gfx_blit_planar(d.g, data, 3, 0, 0, 2, 0x01, 0x01, 0);
    gfx_blit_planar(d.g, nullptr, 3, 0, 1, 1, 0x01, 0x01, 0);
    EXPECT_EQ(gfx_has_content(d.g), 0);
}

TEST(GfxPlotSpan, SetsAndClearsAcrossBytesAndDropsPastTheScreen)
{
    Ctx c;
    const uint8_t row[2] = {0x81, 0x01};
    gfx_plot_span(c.g, 80, row, 2, 5, 0x06, 1);
    EXPECT_EQ(c.px(5, 1), 6);
    EXPECT_EQ(c.px(12, 1), 6);
    EXPECT_EQ(c.px(20, 1), 6);
    EXPECT_EQ(c.others(0), 3);
    // With the last argument 0 the mask's bits are removed instead of added, so 6 without 2 leaves
    // 4.
    gfx_plot_span(c.g, 80, row, 2, 5, 0x02, 0);
    EXPECT_EQ(c.px(5, 1), 4);
    // A null row stands for all bits set, which makes this a solid span of eight pixels.
    gfx_plot_span(c.g, 80, nullptr, 1, 0, 0xFF, 1);  // every bit; mask kept to 4 bits
    EXPECT_EQ(c.px(0, 1), 15);
    gfx_plot_span(c.g, 31999, row, 2, 0, 1, 1);
    EXPECT_EQ(c.px(632, 399), 1);
    EXPECT_EQ(c.px(0, 0), 0) << "address 32000 is dropped, not wrapped";
}

}  // namespace
