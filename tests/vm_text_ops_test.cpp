// Text streams (JIS and Shift-JIS characters, positions, attributes), the digit printers,
// the scroll step, filling the tile map, and drawing the actors' sprites by instruction.
#include <gtest/gtest.h>

#include <string>

#include "gfx/draw.h"
#include "gfx/gfx.h"
#include "vm/screen_ops.h"
#include "vm_test_support.h"

namespace {

// pos is a byte offset into the character half of text_vram. A full-width character fills four
// bytes there, a left and a right two-byte cell, so neighbouring characters are 4 apart and a
// screen line of 80 cells is 160 bytes.
const uint8_t *cells(const VmRig &r, int pos)
{
    return r.vm->text_vram + pos;
}
// Attributes start 8192 bytes after the characters and use the same offsets, one 16-bit word per
// cell. A full-width character at pos therefore owns two of them, at pos and pos + 2.
uint16_t attr(const VmRig &r, int pos)
{
    return rd16(r.vm->text_vram + 8192 + pos);
}

// The digits the printers left at pos: '0'-'9' for glyph cells, ' ' for blanks, '?' else.
std::string digits(const VmRig &r, int pos, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) {
        const uint8_t *c = cells(r, pos + 4 * i);
        // A digit is the JIS character 0x76 0x21 to 0x76 0x2A. Its row byte is stored as 0x76 -
        // 0x20 = 0x56 on the left and 0x76 + 0x60 = 0xD6 on the right, and the second byte appears
        // in both cells. Untouched cells are zero and match neither pattern, so they come out as
        // '?'.
        if (c[0] == 0x56 && c[2] == 0xD6 && c[1] == c[3] && c[1] >= 0x21 && c[1] <= 0x2A)
            s += static_cast<char>('0' + c[1] - 0x21);
        else if (c[0] == 0x20 && c[1] == 0x20 && c[2] == 0x20 && c[3] == 0x20)
            s += ' ';
        else
            s += '?';
    }
    return s;
}

// Builds a program that prints the text and stops, then runs it for one frame. The caller owns the
// returned rig; the tests take it into a unique_ptr at once.
VmRig *print(Bytecode &b, const std::vector<uint8_t> &text)
{
    Label t = b.label();
    // The text is bound after the stop, so it is never run as instructions, and it ends the
    // bytecode. The tests of cut streams depend on nothing following it.
    b.print_text(t).stop().bind(t).data(text);
    auto *rig = new VmRig(b);
    rig->frames(1);
    return rig;
}

TEST(VmTextPrint, JisCharacterAtAPositionWithTheAttribute)
{
    Bytecode b;
    // 0xFA takes x then y: 2 * (80 * 2 + 3) = 326. Each 0xF8 introduces one JIS pair and moves the
    // cursor by 4, so two characters end at 334 while text_line keeps the line's start, 326. No
    // code here sets an attribute, so 0x5756 is the value a new machine starts with.
    std::unique_ptr<VmRig> r(print(b, {0xFA, 3, 2, 0xF8, 0x76, 0x21, 0xF8, 0x24, 0x22, 0xFF}));
    const uint8_t *c = cells(*r, 326);
    EXPECT_EQ(c[0], 0x56);
    EXPECT_EQ(c[1], 0x21);
    EXPECT_EQ(c[2], 0xD6);
    EXPECT_EQ(c[3], 0x21);
    EXPECT_EQ(attr(*r, 326), 0x5756);
    EXPECT_EQ(attr(*r, 328), 0x5756);
    EXPECT_EQ(cells(*r, 330)[0], 0x04);
    EXPECT_EQ(cells(*r, 330)[2], 0x84);
    EXPECT_EQ(r->vm->text_cursor, 334);
    EXPECT_EQ(r->vm->text_line, 326);
}

TEST(VmTextPrint, JisRowsOutsideTheUsualRangeSetBitZeroOfTheRightCell)
{
    // The row byte wraps in eight bits: 0x10 - 0x20 gives 0xF0 and 0xA0 + 0x60 gives 0x00. Rows
    // 0x20 and 0x9F are the two ends of the range that leaves the right cell's second byte alone;
    // 0x10 and 0xA0 lie outside it, so 0x30 becomes 0x31 and 0x40 becomes 0x41.
    struct Case {
        uint8_t j1, j2;
        uint8_t l0, r0, r1;
    } cases[] = {{0x10, 0x30, 0xF0, 0x70, 0x31},
                 {0xA0, 0x40, 0x80, 0x00, 0x41},
                 {0x9F, 0x40, 0x7F, 0xFF, 0x40},
                 {0x20, 0x22, 0x00, 0x80, 0x22}};
    for (const Case &k : cases) {
        Bytecode b;
        std::unique_ptr<VmRig> r(print(b, {0xF8, k.j1, k.j2, 0xFF}));
        const uint8_t *c = cells(*r, 0);
        EXPECT_EQ(c[0], k.l0) << std::hex << int(k.j1);
        EXPECT_EQ(c[1], k.j2);
        EXPECT_EQ(c[2], k.r0);
        EXPECT_EQ(c[3], k.r1);
    }
}

TEST(VmTextPrint, ShiftJisStringsConvertToJis)
{
    // The pairs cover the branches of the conversion: a second byte from 0x9F up selects the even
    // JIS row (0x82 0xA0 gives 0x24 0x22), a lower one the odd row. 0x7E and 0x80 stand on either
    // side of the unused 0x7F and must give consecutive codes, 0x5F and 0x60. 0xEB tests a lead
    // byte from the upper block.
    struct Case {
        uint8_t s1, s2, j1, j2;
    } cases[] = {{0x82, 0xA0, 0x24, 0x22}, {0xEB, 0x9F, 0x76, 0x21}, {0x81, 0x40, 0x21, 0x21},
                 {0x88, 0x9F, 0x30, 0x21}, {0x83, 0x80, 0x25, 0x60}, {0x82, 0x7E, 0x23, 0x5F}};
    for (const Case &k : cases) {
        Bytecode b;
        // The first 0xFF closes only the 0xF9 string, not the whole stream. The 0xF8 character
        // after it must still appear at 8, which leaves the cursor at 12; the second 0xFF ends the
        // stream.
        std::unique_ptr<VmRig> r(print(b, {0xF9, k.s1, k.s2, k.s1, k.s2, 0xFF, 0xF8, 0x30, 0x30, 0xFF}));
        for (int pos : {0, 4}) {
            const uint8_t *c = cells(*r, pos);
            EXPECT_EQ(c[0], static_cast<uint8_t>(k.j1 - 0x20)) << std::hex << int(k.s1) << " " << int(k.s2);
            EXPECT_EQ(c[1], k.j2) << std::hex << int(k.s1) << " " << int(k.s2);
            EXPECT_EQ(c[2], static_cast<uint8_t>(k.j1 + 0x60));
            EXPECT_EQ(c[3], k.j2);
        }
        EXPECT_EQ(cells(*r, 8)[0], 0x10) << "the code after the string's 0xFF";
        EXPECT_EQ(r->vm->text_cursor, 12);
    }
}

TEST(VmTextPrint, RepeatsBlanksAttributesAndNewlines)
{
    Bytecode b;
    b.store_byte(30, 5).store_byte(31, 1);
    std::unique_ptr<VmRig> r(print(b, {0x03, 'A',  'B',  // three characters at 0, 4, 8
                                       0x00, 'C',  'D',  // n = 0 writes nothing
                                       0xF0, 0xF7,       // nothing
                                       0xFC, 0x33,       // low byte of the attribute
                                       0xFD, 0x02,       // attributes of positions 12 and 16, characters left
                                       0xFE, 0x01, 'E', 'F',  // newline: 160
                                       0xFB, 30,   31,        // x = G[30] = 5, y = G[31] = 1: 2 * 85 = 170
                                       0x01, 'G',  'H', 0xFF, 0x01, 'X', 'X'}));
    for (int pos : {0, 4, 8}) {
        EXPECT_EQ(cells(*r, pos)[0], 'A');
        EXPECT_EQ(cells(*r, pos)[1], 0);
        EXPECT_EQ(cells(*r, pos)[2], 'B');
        EXPECT_EQ(attr(*r, pos), 0x5756);
    }
    // 0xFD writes only attributes: two positions from 12 cover the words at 12, 14, 16 and 18. The
    // characters stay zero and the word at 20 is untouched.
    EXPECT_EQ(cells(*r, 12)[0], 0);
    EXPECT_EQ(attr(*r, 12), 0x5733);
    EXPECT_EQ(attr(*r, 18), 0x5733);
    EXPECT_EQ(attr(*r, 20), 0);
    // A newline adds 160 to text_line, not to the cursor. The line began at 0, so 'E' lands at 160
    // even though the cursor had already moved past 12.
    EXPECT_EQ(cells(*r, 160)[0], 'E');
    EXPECT_EQ(attr(*r, 160), 0x5733);
    EXPECT_EQ(cells(*r, 170)[0], 'G');
    EXPECT_EQ(r->vm->text_line, 170);
    EXPECT_EQ(r->vm->text_cursor, 174);
    EXPECT_EQ(r->vm->text_attr, 0x5733);
}

TEST(VmTextPrint, LastCharacterPositionAndCursorStoredBack)
{
    Bytecode b;
    // 8188 = 2 * (80 * 51 + 14): one character fits; at 8192 nothing is written.
    std::unique_ptr<VmRig> r(print(b, {0xFA, 14, 51, 0xF8, 0x76, 0x22, 0xF8, 0x76, 0x23, 0xFD, 1, 0xFF}));
    EXPECT_EQ(cells(*r, 8188)[1], 0x22);
    EXPECT_EQ(attr(*r, 8190), 0x5756);
    EXPECT_EQ(r->vm->text_vram[8192], 0) << "8192 is the first attribute, untouched";
    // The cursor advances even when nothing can be written: 8188 plus 4 for each of the two
    // characters and 4 for the single 0xFD position gives 8200. Without the bounds check the
    // second character would overwrite the first attributes.
    EXPECT_EQ(r->vm->text_cursor, 8200);
}

TEST(VmTextPrint, StreamsCutByTheChunkEndOrTheCodeLimit)
{
    // Every case completes one character before the cut, so the cursor must stop at 4: an
    // incomplete code neither writes nor advances. The bytes at 4 are checked to show that no half
    // character was left.
    struct Case {
        const char *what;
        std::vector<uint8_t> text;
        uint16_t cursor;
    } cases[] = {
        {"a character whose bytes pass the end", {0xF8, 0x76, 0x21, 0x05, 'A'}, 4},
        {"a string cut in a pair", {0xF9, 0x82, 0xA0, 0x82}, 4},
        {"no end code", {0xF8, 0x76, 0x21}, 4},
    };
    for (const auto &k : cases) {
        // The text is the last thing in the chunk.
        Bytecode b;
        std::unique_ptr<VmRig> r(print(b, k.text));
        EXPECT_EQ(r->vm->text_cursor, k.cursor) << k.what;
        EXPECT_EQ(cells(*r, 4)[0], 0) << k.what;
    }
    // Each 0xF0 does nothing but still counts as a code. After 7999 of them the character is code
    // 8000 and is drawn; after 8000 it comes too late.
    for (int fillers : {7999, 8000}) {
        Bytecode b;
        std::vector<uint8_t> text(fillers, 0xF0);
        text.insert(text.end(), {0xF8, 0x76, 0x21, 0xFF});
        std::unique_ptr<VmRig> r(print(b, text));
        EXPECT_EQ(cells(*r, 0)[0], fillers < 8000 ? 0x56 : 0) << "at most 8000 codes, " << fillers;
    }
    Bytecode b;
    b.print_text(uint16_t{0x9000}).stop();  // beyond the chunk
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.vm->text_cursor, 0);
}

TEST(VmDigits, TwoFiveAndEightDigitPrinters)
{
    // The eight-digit printer takes its value as two words, high one first: 1 and 0x86A0 make
    // 65536 + 34464 = 100000. The last case has a zero high word, so its digits must still join up
    // across the two halves, with the zeros inside 10005 printed and only the leading ones blank.
    struct Case {
        const char *what;
        std::function<void(Bytecode &)> op;
        int n;
        const char *shown;
    } cases[] = {
        {"2: 7", [](Bytecode &b) { b.store_byte(40, 7).print2(100, 40, 0xE1); }, 2, " 7"},
        {"2: 150 shows 99", [](Bytecode &b) { b.store_byte(40, 150).print2(100, 40, 0xE1); }, 2, "99"},
        {"2: 0", [](Bytecode &b) { b.store_byte(40, 0).print2(100, 40, 0xE1); }, 2, " 0"},
        {"5: 305", [](Bytecode &b) { b.store_word(40, 305).print5(100, 40, 0xE1); }, 5, "  305"},
        {"5: 0", [](Bytecode &b) { b.store_word(40, 0).print5(100, 40, 0xE1); }, 5, "    0"},
        {"5: 65535", [](Bytecode &b) { b.store_word(40, 65535).print5(100, 40, 0xE1); }, 5, "65535"},
        {"5: 10000", [](Bytecode &b) { b.store_word(40, 10000).print5(100, 40, 0xE1); }, 5, "10000"},
        {"8: 99999991 shows 99999990",
         [](Bytecode &b) { b.store_word(40, 0x05F5).store_word(42, 0xE0F7).print8(100, 40, 42, 0xE1); }, 8,
         "99999990"},
        {"8: 0", [](Bytecode &b) { b.store_word(40, 0).store_word(42, 0).print8(100, 40, 42, 0xE1); }, 8,
         "       0"},
        {"8: 100000",
         [](Bytecode &b) { b.store_word(40, 1).store_word(42, 0x86A0).print8(100, 40, 42, 0xE1); }, 8,
         "  100000"},
        {"8: 10005 across the halves",
         [](Bytecode &b) { b.store_word(40, 0).store_word(42, 10005).print8(100, 40, 42, 0xE1); }, 8,
         "   10005"},
    };
    for (const auto &k : cases) {
        Bytecode b;
        k.op(b);
        b.stop();
        VmRig r(b);
        r.frames(1);
        EXPECT_EQ(digits(r, 100, k.n), k.shown) << k.what;
        // Blanked leading positions get the attribute as well, in both cells, so the whole field
        // is coloured whatever the number's length.
        for (int i = 0; i < k.n; i++) {
            EXPECT_EQ(attr(r, 100 + 4 * i), 0xE1) << k.what;
            EXPECT_EQ(attr(r, 102 + 4 * i), 0xE1) << k.what;
        }
        EXPECT_EQ(digits(r, 100 + 4 * k.n, 1), "?") << "nothing beyond, " << k.what;
    }
}

TEST(VmDigits, LeadingZeroCountAndTheLastPosition)
{
    Vm *vm = nullptr;
    ASSERT_EQ(vm_create(&vm, nullptr), 0);
    // The counter is shared by successive calls for one number. While it is 0 a zero digit prints
    // as a blank; a nonzero digit raises it, and from then on zeros print as glyphs and are
    // counted too.
    uint8_t seen = 0;
    text_digit(vm, 8192, &seen, 3, 1);
    EXPECT_EQ(seen, 1) << "counted even when nothing is written";
    EXPECT_EQ(vm->text_vram[8192], 0);
    seen = 0;
    text_digit(vm, 0, &seen, 0, 7);
    EXPECT_EQ(seen, 0);
    text_digit(vm, 4, &seen, 0, 7);
    EXPECT_EQ(vm->text_vram[4], 0x20);
    // With the counter at 255 the zero is still printed as a glyph, although counting it wraps the
    // byte to 0.
    seen = 255;
    text_digit(vm, 8, &seen, 0, 7);
    EXPECT_EQ(seen, 0) << "a byte counter";
    EXPECT_EQ(vm->text_vram[8], 0x56);
    vm_destroy(vm);
}

// ---- scrolling and the tile map ------------------------------------------------------

// 30 map rows of 60 bytes; row r, column c holds the tile number 16 * r + c.
std::vector<uint8_t> map_rows()
{
    std::vector<uint8_t> m(30 * 60);
    for (int r = 0; r < 30; r++)
        for (int c = 0; c < 30; c++) {
            // Low byte first. The numbers reach 16 * 29 + 29 = 493, so the high byte matters.
            // Column 0 holds 16 * r, which lets a test tell from one cell which map row was
            // loaded.
            m[60 * r + 2 * c] = static_cast<uint8_t>(16 * r + c);
            m[60 * r + 2 * c + 1] = static_cast<uint8_t>((16 * r + c) >> 8);
        }
    return m;
}

TEST(VmScroll, StepMovesTheMapAndScrollPositions)
{
    // The position wraps by 400 into 1 to 400, as often as needed: 1000 + 16 becomes 216, and 0
    // becomes 400. The line is 400 minus that. The map position moves the other way and wraps at
    // 16 times the row count: with 10 rows, 1 - 2 becomes 159. A row is loaded only when map
    // position / 16 differs from the stored row, which is why the second and third cases differ
    // only in map_row.
    struct Case {
        int16_t speed;
        uint16_t pos, map_pos, map_rows, map_row;
        uint16_t pos_after, line_after, map_pos_after, map_row_after;
        bool loads;
    } cases[] = {
        {2, 399, 100, 10, 6, 1, 399, 98, 6, false},    {2, 200, 1, 10, 0, 202, 198, 159, 9, true},
        {2, 200, 1, 10, 9, 202, 198, 159, 9, false},   {-2, 1, 159, 10, 9, 399, 1, 1, 0, true},
        {0, 0, 0, 0, 0, 400, 0, 0, 0, false},          {-400, 500, 50, 30, 3, 100, 300, 450, 28, true},
        {16, 1000, 0, 30, 0, 216, 184, 464, 29, true},
    };
    for (const Case &k : cases) {
        Bytecode b;
        // The changed flag starts at 1 so that a step which loads nothing is seen to clear it.
        b.bind_image(22, 8)
            .store_word(VAR_SCROLL_SPEED, static_cast<uint16_t>(k.speed))
            .store_word(VAR_SCROLL_POS, k.pos)
            .store_word(VAR_MAP_POS, k.map_pos)
            .store_word(VAR_MAP_ROWS, k.map_rows)
            .store_word(VAR_MAP_ROW, k.map_row)
            .store_byte(VAR_MAP_ROW_CHANGED, 1)
            .scroll_step()
            .stop();
        VmRig r(b, {{8, map_rows()}});
        r.frames(1);
        EXPECT_EQ(r.var(VAR_SCROLL_POS), k.pos_after) << k.speed << " " << k.pos;
        EXPECT_EQ(r.var(VAR_SCROLL_LINE), k.line_after) << k.speed << " " << k.pos;
        EXPECT_EQ(r.var(VAR_MAP_POS), k.map_pos_after) << k.speed << " " << k.map_pos;
        EXPECT_EQ(r.var(VAR_MAP_ROW), k.map_row_after);
        EXPECT_EQ(r.vm->vars[VAR_MAP_ROW_CHANGED], k.loads ? 1 : 0);
        int row = (k.line_after > 399 ? k.line_after - 400 : k.line_after) >> 4;
        uint16_t cell = r.vm->gfx->tile_map[row][1];
        EXPECT_EQ(cell, k.loads ? 0x8000 | (16 * (k.map_pos_after >> 4) + 1) : 0) << k.speed << " " << k.pos;
    }
}

TEST(VmScroll, FillMapLoadsAScreenOfRows)
{
    Bytecode b;
    b.bind_image(22, 8)
        .store_word(VAR_SCROLL_POS, 400)
        .store_word(VAR_MAP_ROWS, 30)
        .store_byte(VAR_TILES_FROZEN, 1)
        .fill_map()
        .stop();
    VmRig r(b, {{8, map_rows()}});
    r.frames(1);
    // 25 steps of 16 lines cover the 400-line screen, so the scroll position returns to 400. The
    // map position goes from 0 back through the wrap at 480 to 480 - 400 = 80, which is row 5.
    EXPECT_EQ(r.var(VAR_MAP_ROW), 5);
    EXPECT_EQ(r.var(VAR_MAP_POS), 80);
    EXPECT_EQ(r.var(VAR_SCROLL_POS), 400);
    EXPECT_EQ(r.var(VAR_SCROLL_LINE), 0);
    EXPECT_EQ(r.vm->vars[VAR_TILES_FROZEN], 0);
    // The first step showed line 384 (tile row 24) with map row 29, the last line 0 with row 5.
    EXPECT_EQ(r.vm->gfx->tile_map[24][0], 0x8000 | (16 * 29));
    EXPECT_EQ(r.vm->gfx->tile_map[0][0], 0x8000 | (16 * 5));
    EXPECT_EQ(r.vm->gfx->tile_map[12][0], 0x8000 | (16 * 17));
}

TEST(VmScroll, RefreshTilesUnlessFrozen)
{
    // A tile is 96 bytes: three planes of 32 bytes, each 16 x 16 pixels at one bit per pixel. With
    // every bit set, all three colour bits are 1.
    std::vector<uint8_t> tiles(96, 0xFF);  // tile 0: colour 7
    for (uint8_t frozen : {1, 0}) {
        Bytecode b;
        b.bind_image(38, 8).store_byte(VAR_TILES_FROZEN, frozen).refresh_tiles().stop();
        VmRig r(b, {{8, tiles}});
        r.vm->gfx->tile_map[2][3] = 0x8000;
        r.frames(1);
        EXPECT_EQ(r.vm->gfx->pixels[32 * GFX_WIDTH + 128], frozen ? 0 : 7);
        // Drawing a cell marked 0x8000 leaves it marked 0x4000, so a later refresh draws it once
        // more. A frozen refresh must leave the mark in place, or the cell would be lost once the
        // tiles are released.
        EXPECT_EQ(r.vm->gfx->tile_map[2][3], frozen ? 0x8000 : 0x4000);
    }
}

// ---- the tile refresh as frame work ----------------------------------------------------

// Images for tiles 0 to 493, every number map_rows() uses; each tile differs from the next.
std::vector<uint8_t> tile_images()
{
    std::vector<uint8_t> t(494 * 96);
    // The number is cut to a byte, so tiles 90 and 346 come out all zero. A map row holds 30
    // consecutive numbers, so it still has visible tiles beside such a one.
    for (size_t i = 0; i < t.size(); i++) t[i] = static_cast<uint8_t>(0x5A ^ (i / 96));
    return t;
}

// The frame work the last frame used.
int64_t work_used(const VmRig &r)
{
    // work_left can end below zero when the last operation overruns the limit, so the result may
    // exceed the limit.
    return r.vm->frame_work_limit - r.vm->work_left;
}

TEST(VmTileWork, ARefreshIsChargedByTheTilesItRedraws)
{
    struct Case {
        const char *name;
        bool bound, frozen;
        void (*mark)(uint16_t (*map)[GFX_MAP_COLS]);
        int drawn;     // tiles redrawn
        bool scanned;  // the pass over the map ran
    };
    const Case cases[] = {
        {"frozen tiles cost nothing", true, true,
         [](uint16_t(*m)[GFX_MAP_COLS]) {
             for (int i = 0; i < GFX_MAP_ROWS * GFX_MAP_COLS; i++)
                 m[i / GFX_MAP_COLS][i % GFX_MAP_COLS] = 0x8001;
         },
         0, false},
        {"an unbound tile slot costs nothing", false, false,
         [](uint16_t(*m)[GFX_MAP_COLS]) {
             for (int i = 0; i < GFX_MAP_ROWS * GFX_MAP_COLS; i++)
                 m[i / GFX_MAP_COLS][i % GFX_MAP_COLS] = 0x8001;
         },
         0, false},
        {"a map with nothing marked costs the pass only", true, false,
         [](uint16_t(*m)[GFX_MAP_COLS]) { m[3][4] = 7; }, 0, true},
        {"cells marked now and marked once more", true, false,
         [](uint16_t(*m)[GFX_MAP_COLS]) {
             m[0][0] = 0x8002, m[5][7] = 0x8003, m[24][29] = 0xC004;
             m[10][10] = 0x4005, m[11][0] = 0x4006;
         },
         5, true},
        {"a tile past the slot's images is not drawn", true, false,
         [](uint16_t(*m)[GFX_MAP_COLS]) { m[2][2] = 0x8000 | 500, m[2][3] = 0x8001; }, 1, true},
        {"every cell marked", true, false,
         [](uint16_t(*m)[GFX_MAP_COLS]) {
             for (int i = 0; i < GFX_MAP_ROWS * GFX_MAP_COLS; i++)
                 m[i / GFX_MAP_COLS][i % GFX_MAP_COLS] = 0x8001;
         },
         GFX_MAP_ROWS * GFX_MAP_COLS, true},
    };
    for (const Case &c : cases) {
        Bytecode b;
        // Three counted instructions; an unbound tile slot binds the images to another slot.
        b.bind_image(c.bound ? 38 : 37, 8).store_byte(VAR_TILES_FROZEN, c.frozen).refresh_tiles().stop();
        VmRig r(b, {{8, tile_images()}});
        c.mark(r.vm->gfx->tile_map);
        r.frames(1);
        // Only tiles actually drawn are charged. Number 500 lies past the 494 images, so its cell
        // adds nothing although it is marked; cells marked 0x8000, 0x4000 or both cost the same.
        int64_t want = c.scanned ? VM_TILE_SCAN_WORK + VM_TILE_WORK * c.drawn : 0;
        EXPECT_EQ(work_used(r) - 3, want) << c.name;
    }
}

TEST(VmTileWork, ATurnOfManyScrollStepsFinishesInItsFrame)
{
    // 120 scroll steps, each followed by a refresh, in one turn: the refreshes redraw the
    // rows the scroll loaded, and the turn ends in its frame with the higher slot run too.
    struct Case {
        int16_t speed;
        uint16_t pos_after;  // scroll_pos after the fill (400) and 120 steps
    } cases[] = {{1, 120}, {-2, 160}, {16, 320}};
    // The expected positions follow from the wrap at 400: 400 + 120 * 16 = 2320, less five times
    // 400, is 320; 400 - 240 is 160.
    for (const Case &c : cases) {
        Bytecode b;
        Label child = b.label();
        // Slot 22 supplies the map rows that the scroll loads and slot 38 the images that the
        // refresh draws; both are needed to see pixels. The word at 0xA0 is stored after the loop,
        // so it shows that the turn got that far.
        b.bind_image(22, 8)
            .bind_image(38, 9)
            .store_word(VAR_MAP_ROWS, 30)
            .store_word(VAR_SCROLL_POS, 400)
            .fill_map()
            .store_word(VAR_SCROLL_SPEED, static_cast<uint16_t>(c.speed))
            .spawn_after(child, 0x0001)
            .loop(120)
            .scroll_step()
            .refresh_tiles()
            .loop_end()
            .store_word(0xA0, 1)
            .stop();
        b.bind(child).store_word(0xA2, 1).stop();
        VmRig r(b, {{8, map_rows()}, {9, tile_images()}});
        r.frames(1);
        EXPECT_EQ(r.var(0xA0), 1) << c.speed << ": the turn finished";
        EXPECT_EQ(r.var(0xA2), 1) << c.speed << ": the higher slot ran in the same frame";
        EXPECT_EQ(r.vm->stat_budget_hits, 0u) << c.speed;
        EXPECT_EQ(r.var(VAR_SCROLL_POS), c.pos_after) << c.speed;
        // The whole map was drawn by the first refresh after the fill: no line of it is blank.
        const uint8_t *p = r.vm->gfx->pixels;
        int blank_lines = 0;
        for (int y = 0; y < GFX_HEIGHT; y++) {
            bool any = false;
            for (int x = GFX_MAP_LEFT; x < GFX_MAP_LEFT + 16 * GFX_MAP_COLS; x++)
                any = any || p[y * GFX_WIDTH + x];
            blank_lines += !any;
        }
        EXPECT_EQ(blank_lines, 0) << c.speed;
        // Each refresh was charged for the rows it redrew, not for the whole map.
        EXPECT_LT(work_used(r), VM_FRAME_WORK_LIMIT / 4) << c.speed;
    }
}

TEST(VmTileWork, TheLimitStillCutsATurnThatRedrawsTheWholeMapOverAndOver)
{
    // Each pass marks every cell (0x4D) and redraws all 750 tiles: 25,504 units with its add
    // and jump (751 + 24,751 + 2). The frame ends at its limit after 78 passes, in the 79th
    // refresh, and the slot above waits.
    Bytecode b;
    Label child = b.label(), top = b.label();
    b.bind_image(22, 8).bind_image(38, 9).store_word(VAR_MAP_ROWS, 30).spawn_after(child, 0x0001);
    // The counter is raised only after the refresh, so the pass that hits the limit is not counted
    // and 0xA0 stays at 78.
    b.bind(top).fill_map().refresh_tiles().add_word(0xA0, 1).jump(top);
    b.bind(child).store_word(0xA2, 1).stop();
    VmRig r(b, {{8, map_rows()}, {9, tile_images()}});
    // The capture has to start before the frame runs, because the limit message is written to
    // stderr during it.
    testing::internal::CaptureStderr();
    r.frames(1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.var(0xA0), 78);
    EXPECT_EQ(r.var(0xA2), 0) << "the slot above must wait";
    EXPECT_EQ(r.vm->stat_budget_hits, 1u);
    EXPECT_LE(r.vm->work_left, 0);
    EXPECT_NE(log.find("vm: frame work limit reached in slot 0"), std::string::npos) << log;
}

TEST(VmDrawWork, SpritesAndGlyphsAreChargedForTheirPassesAndRecords)
{
    // The sprites read all 256 actor records twice even when none is drawn, and a glyph
    // definition copies up to 255 records: both are frame work, so a loop of them is bounded.
    struct Case {
        const char *name;
        void (*emit)(Bytecode &b);
        int counted;   // instructions the program counts
        int64_t work;  // besides them
    };
    // The word 0x0302 sets width 2 and height 3 together, giving six cells. The glyph records are
    // 32 bytes, so the 256-byte image holds eight: starting at record 6, a request for five can
    // copy only records 6 and 7, and the charge is 2.
    const Case cases[] = {
        {"sprites with nothing to draw", [](Bytecode &b) { b.draw_actors(); }, 1, VM_SPRITES_PASS_WORK},
        {"sprites of a live 2 x 3 actor",
         [](Bytecode &b) {
             b.on_first_class(0x4000).a_word(ACTOR_SPRITE_W, MOV, 0x0302).block_end().draw_actors();
         },
         2, 2 + VM_SPRITES_PASS_WORK + 6 * VM_CELL_WORK},  // the search: one slot tried, one operation
        {"five glyphs", [](Bytecode &b) { b.bind_image(3, 8).define_glyphs(3, 0, 5, 0x7621); }, 2, 5},
        {"glyphs past the slot's eight records",
         [](Bytecode &b) { b.bind_image(3, 8).define_glyphs(3, 6, 5, 0x7621); }, 2, 2},
        {"glyphs from an unbound slot",
         [](Bytecode &b) { b.bind_image(3, 8).define_glyphs(4, 0, 5, 0x7621); }, 2, 0},
    };
    for (const Case &c : cases) {
        Bytecode b;
        c.emit(b);
        b.stop();
        VmRig r(b, {{8, std::vector<uint8_t>(8 * 32, 0x3C)}});
        r.frames(1);
        EXPECT_EQ(work_used(r) - c.counted, c.work) << c.name;
    }
}

TEST(VmScroll, FirstFrameFromTheOneFrameStep)
{
    // 0x4D then one step of the first frame: the map row loaded for the line at the top.
    Bytecode b;
    b.bind_image(22, 8)
        .store_word(VAR_SCROLL_POS, 400)
        .store_word(VAR_MAP_ROWS, 30)
        .fill_map()
        .store_word(VAR_SCROLL_SPEED, 16)
        .scroll_step()
        .stop();
    VmRig r(b, {{8, map_rows()}});
    r.frames(1);
    EXPECT_EQ(r.var(VAR_MAP_POS), 64);
    EXPECT_EQ(r.var(VAR_MAP_ROW), 4);
    EXPECT_EQ(r.var(VAR_SCROLL_POS), 16);
    EXPECT_EQ(r.vm->gfx->tile_map[24][0], 0x8000 | (16 * 4)) << "line 384 now shows row 4";
}

// ---- actors --------------------------------------------------------------------------

TEST(VmDrawActors, SpritesOfLiveActorsAtTheScrollLine)
{
    // Image slot 3 holds two cells: 0 transparent, 1 opaque colour 2 (drawn as 10).
    std::vector<uint8_t> img(256, 0);
    // A cell is 128 bytes: an opacity plane of 32 bytes, then three colour planes. Filling the
    // first plane and the one at offset 64 makes every pixel opaque with only colour bit 1 set,
    // which is colour 2.
    for (int i = 0; i < 32; i++) img[128 + i] = 0xFF, img[128 + 64 + i] = 0xFF;
    Bytecode b;
    Label cells = b.label();
    b.bind_image(3, 8).store_word(VAR_SCROLL_LINE, 100).draw_actors().stop().bind(cells).bytes({1, 0});
    VmRig r(b, {{8, img}});
    uint16_t at = b.address(cells);
    // Sets up an actor by hand, without spawning it. Its position is the sprite's centre, so two
    // cells by one put the top-left corner at x - 16, y - 8. The cell list lies in the bytecode,
    // so the slot gets a chunk number along with the address.
    auto sprite = [&](int s, int16_t x, int16_t y) {
        r.set_word(s, ACTOR_TYPE, 0x8000);
        r.set_word(s, ACTOR_X, static_cast<uint16_t>(x));
        r.set_word(s, ACTOR_Y, static_cast<uint16_t>(y));
        r.set_word(s, ACTOR_SPRITE_CELLS, at);
        r.set_word(s, ACTOR_SPRITE_SLOT, 3);
        actor(r.vm, s)[ACTOR_SPRITE_W] = 2;
        actor(r.vm, s)[ACTOR_SPRITE_H] = 1;
        actor(r.vm, s)[ACTOR_SPRITE_SHIFT_MASK] = 7;
        r.vm->task_chunk[s] = 2;
    };
    sprite(5, 200, 50);   // top-left (184, 42): cell 1 at 184..199, cell 0 (transparent) beside it
    sprite(6, 301, 310);  // top-left (285, 302), shifted 5 from 280, lines 402 -> 2
    r.frames(1);
    const uint8_t *p = r.vm->gfx->pixels;
    EXPECT_EQ(p[142 * GFX_WIDTH + 184], 10);
    EXPECT_EQ(p[142 * GFX_WIDTH + 199], 10);
    EXPECT_EQ(p[142 * GFX_WIDTH + 200], 0);
    EXPECT_EQ(p[2 * GFX_WIDTH + 284], 0);
    EXPECT_EQ(p[2 * GFX_WIDTH + 285], 10);
    EXPECT_EQ(p[17 * GFX_WIDTH + 300], 10);
    EXPECT_EQ(p[17 * GFX_WIDTH + 301], 0);
}

}  // namespace
