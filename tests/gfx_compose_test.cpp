// Composition: the palette table, the rotation to the scroll line, the glyph overlay of the
// text screen, and the debug boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/compose.h"
#include "gfx/gfx.h"
#include "vm/vm.h"

namespace {

// Owns one graphics context from construction to destruction, so a copy would destroy the same
// context twice. put writes straight into the row-major pixel array without a bounds check; the
// caller keeps x below 640 and y below 400.
struct Ctx {
    GfxContext *g = gfx_create();
    ~Ctx() { gfx_destroy(g); }
    void put(int x, int y, uint8_t v) { g->pixels[y * GFX_WIDTH + x] = v; }
};

// The fill value ends in EF while a composed pixel ends in alpha FF, so a pixel that gfx_compose
// left untouched can be told from a drawn one, black included. The pitch counts pixels, not bytes.
struct Frame {
    std::vector<uint32_t> px;
    int pitch;
    explicit Frame(int pitch_ = 640, int rows = 400)
        : px(static_cast<size_t>(pitch_) * rows, 0xDEADBEEF), pitch(pitch_)
    {
    }
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * pitch + x]; }
};

TEST(GfxCompose, PaletteComponentsClampAndScaleBy17)
{
    struct Case {
        int16_t component;
        uint32_t level;
    } cases[] = {{240, 255}, {128, 136}, {-16, 0}, {-1, 0}, {300, 255}, {0, 0}, {15, 0}, {16, 17}};
    // The expected level is the component divided by 16, limited to 0..15, then multiplied by 17:
    // 128 gives 8 * 17 = 136, 15 still gives 0, and 300 is held at 15 * 17 = 255. A new context
    // per case keeps one palette from leaking into the next.
    for (const Case &c : cases) {
        Ctx ctx;
        ctx.g->palette[5][0] = c.component;  // red
        ctx.g->palette[5][1] = 32;           // green 2 * 17
        ctx.g->palette[5][2] = c.component;  // blue
        ctx.put(10, 20, 5);
        Frame f;
        gfx_compose(ctx.g, 0, nullptr, f.px.data(), f.pitch, 400);
        // Pixels are packed with red in the top byte, then green, blue and alpha. Red and blue
        // share the component under test while green stays at 34, so swapped channels would show.
        EXPECT_EQ(f.at(10, 20), c.level << 24 | 34u << 16 | c.level << 8 | 0xFF) << c.component;
        EXPECT_EQ(f.at(11, 20), 0x000000FFu) << "colour 0 is black with alpha";
    }
}

TEST(GfxCompose, RotationPutsTheScrollLineOnTop)
{
    Ctx ctx;
    // Red 16 * i is composed as 17 * i, so dividing the top byte of a pixel by 17 gives the colour
    // index back.
    for (int i = 0; i < 16; i++) ctx.g->palette[i][0] = static_cast<int16_t>(16 * i);
    // Each buffer line carries its number in a recognisable pattern of colours.
    auto colour_of = [](int line) { return static_cast<uint8_t>(line % 16); };
    for (int y = 0; y < 400; y++) ctx.put(0, y, colour_of(y)), ctx.put(1, y, colour_of(y / 16));
    auto shown = [&](const Frame &f, int k) {
        // Recover the buffer line from two pixels: line mod 16 and line / 16 mod 16.
        int lo = static_cast<int>(f.at(0, k) >> 24) / 17, hi = static_cast<int>(f.at(1, k) >> 24) / 17;
        return lo + 16 * hi;
    };
    struct Case {
        int scroll;
        int row, line;
    } cases[] = {{100, 0, 100}, {100, 299, 399}, {100, 300, 0}, {100, 399, 99}, {400, 0, 0}, {0, 0, 0},
                 {-5, 0, 0},    {-5, 399, 399},  {399, 0, 399}, {399, 1, 0},    {850, 0, 50}};
    for (const Case &c : cases) {
        Frame f;
        gfx_compose(ctx.g, c.scroll, nullptr, f.px.data(), f.pitch, 400);
        EXPECT_EQ(shown(f, c.row) % 256, c.line % 256) << "scroll " << c.scroll << " row " << c.row;
        EXPECT_EQ(f.at(0, c.row) >> 24, static_cast<uint32_t>(colour_of(c.line)) * 17);
    }
}

TEST(GfxCompose, RowsFollowThePitchAndUndersizedTargetsAreLeftAlone)
{
    Ctx ctx;
    ctx.g->palette[1][2] = 240;
    ctx.put(639, 1, 1);
    Frame wide(700, 401);
    gfx_compose(ctx.g, 0, nullptr, wide.px.data(), 700, 401);
    EXPECT_EQ(wide.at(639, 1), 0x0000FFFFu);
    EXPECT_EQ(wide.at(640, 1), 0xDEADBEEFu) << "the margin beyond 640 stays";
    EXPECT_EQ(wide.at(0, 400), 0xDEADBEEFu) << "row 400 stays";

    Frame f;
    // Each of these four calls breaks one precondition: pitch below 640, fewer than 400 rows, no
    // context, no target. The first three share one frame, so a write to either checked corner by
    // one of them would show below.
    gfx_compose(ctx.g, 0, nullptr, f.px.data(), 639, 400);
    gfx_compose(ctx.g, 0, nullptr, f.px.data(), 640, 399);
    gfx_compose(nullptr, 0, nullptr, f.px.data(), 640, 400);
    gfx_compose(ctx.g, 0, nullptr, nullptr, 640, 400);
    EXPECT_EQ(f.at(0, 0), 0xDEADBEEFu);
    EXPECT_EQ(f.at(639, 399), 0xDEADBEEFu);
}

// A text screen with glyph cells: first byte, second byte, attribute.
struct Text {
    uint8_t b[VM_TEXT_VRAM_BYTES] = {};
    void cell(int r, int c, uint8_t first, uint8_t second, uint8_t attr)
    {
        // A row is 80 cells of two bytes, and the attribute sits 0x2000 above the first byte of
        // its cell. Cell (24, 79) is at 160 * 24 + 158 = 3998, its attribute at 12190.
        int o = 160 * r + 2 * c;
        b[o] = first;
        b[o + 1] = second;
        b[0x2000 + o] = attr;
    }
};

// Glyph pattern whose left half is a vertical bar at bit 7 and right half one at bit 0.
void define_bars(GfxContext *g, uint16_t code)
{
    uint8_t p[32];
    // A glyph is 16 rows of two bytes, left half first, with the high bit leftmost. The bars
    // therefore land at x = 0 and x = 15 of the 16-pixel cell pair.
    for (int j = 0; j < 16; j++) p[2 * j] = 0x80, p[2 * j + 1] = 0x01;
    gfx_define_glyph(g, code, p, 32);
}

TEST(GfxCompose, GlyphOverlayDrawsHalvesInTheAttributeColour)
{
    Ctx ctx;
    define_bars(ctx.g, 0x7621);
    define_bars(ctx.g, 0x7740);
    Text t;
    // The first byte plus 0x20 is the high byte of the glyph code, so 0x56 0x21 selects 0x7621.
    // Setting bit 7 of the first byte, as in 0xD6, selects the right half.
    t.cell(0, 0, 0x56, 0x21, 0xE1);    // left half, white
    t.cell(0, 1, 0xD6, 0x21, 0xE1);    // right half
    t.cell(24, 79, 0x57, 0x40, 0x40);  // glyph 0x140, colour 2 (red), last cell of the screen
    t.cell(3, 3, 0x56, 0x22, 0xE1);    // undefined glyph
    t.cell(3, 5, 0x30, 0x21, 0xE1);    // ordinary character
    t.cell(3, 7, 0x56, 0x00, 0xE1);    // zero second byte
    Frame f;
    gfx_compose(ctx.g, 123, t.b, f.px.data(), f.pitch, 400);  // the overlay is not scrolled
    for (int j = 0; j < 16; j++) {
        EXPECT_EQ(f.at(0, j), 0xFFFFFFFFu) << j;
        EXPECT_EQ(f.at(1, j), 0x000000FFu) << j;
        EXPECT_EQ(f.at(15, j), 0xFFFFFFFFu) << "right half, bit 0 at x = 8 + 7";
        EXPECT_EQ(f.at(8, j), 0x000000FFu);
        // Column 79 starts at 79 * 8 = 632 and row 24 at 24 * 16 = 384. Attribute 0x40 has 2 in
        // its top three bits, which is red.
        EXPECT_EQ(f.at(632, 384 + j), 0xFF0000FFu);
    }
    EXPECT_EQ(f.at(0, 16), 0x000000FFu) << "only 16 lines";
    // This area spans columns 3 to 7 of text row 3, so it covers the three cells that must draw
    // nothing. ASSERT stops at the first bad pixel instead of reporting hundreds.
    for (int y = 48; y < 64; y++)
        for (int x = 24; x < 64; x++) ASSERT_EQ(f.at(x, y), 0x000000FFu) << x << "," << y;
}

TEST(GfxCompose, AttributeColourTable)
{
    // Of the three colour bits, bit 0 adds blue, bit 1 red and bit 2 green; entry 5 is thus green
    // plus blue.
    const uint32_t expected[8] = {0x000000FF, 0x0000FFFF, 0xFF0000FF, 0xFF00FFFF,
                                  0x00FF00FF, 0x00FFFFFF, 0xFFFF00FF, 0xFFFFFFFF};
    Ctx ctx;
    define_bars(ctx.g, 0x7621);
    // Red 128 composes to 8 * 17 = 0x88, the background expected beside each bar.
    ctx.g->palette[0][0] = 128;  // the picture underneath is not black
    Text t;
    // The low five attribute bits are all set to show that they do not affect the colour. Every
    // second column is used, so the bars stand 16 pixels apart.
    for (int i = 0; i < 8; i++) t.cell(1, 2 * i, 0x56, 0x21, static_cast<uint8_t>(i << 5 | 0x1F));
    Frame f;
    gfx_compose(ctx.g, 0, t.b, f.px.data(), f.pitch, 400);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(f.at(16 * i, 20), expected[i]) << i;
        EXPECT_EQ(f.at(16 * i + 1, 20), 0x880000FFu) << "zero bits leave the picture";
    }
}

// ---- debug boxes ---------------------------------------------------------------------

struct VmBox {
    Vm *vm = nullptr;
    VmBox() { vm_create(&vm, nullptr); }
    ~VmBox() { vm_destroy(vm); }
    // Signed values pass through uint16_t because actor words are written unsigned; -4 is stored
    // as 0xFFFC and must come back as -4.
    void actor(int s, uint16_t type, int16_t kind, int16_t x, int16_t y, int16_t l, int16_t r, int16_t t,
               int16_t b)
    {
        set_actor_word(vm, s, ACTOR_TYPE, type);
        set_actor_word(vm, s, ACTOR_KIND, static_cast<uint16_t>(kind));
        set_actor_word(vm, s, ACTOR_X, static_cast<uint16_t>(x));
        set_actor_word(vm, s, ACTOR_Y, static_cast<uint16_t>(y));
        set_actor_word(vm, s, ACTOR_BOX_LEFT, static_cast<uint16_t>(l));
        set_actor_word(vm, s, ACTOR_BOX_RIGHT, static_cast<uint16_t>(r));
        set_actor_word(vm, s, ACTOR_BOX_TOP, static_cast<uint16_t>(t));
        set_actor_word(vm, s, ACTOR_BOX_BOTTOM, static_cast<uint16_t>(b));
    }
};

TEST(VmDebugBoxes, GeometryAndDefaultSize)
{
    VmBox v;
    ASSERT_NE(v.vm, nullptr);
    v.actor(0, 0x8000, 0, 0, 0, 0, 0, 0, 0);  // spawned, unplaced: 6 x 6 at (-3, -3)
    v.actor(1, 0x0001, 0, 0, 0, 0, 0, 0, 0);  // not spawned, unplaced: none
    v.actor(2, 0, 0, 50, 50, -4, 4, -4, 4);   // free: none
    v.actor(3, 0x0001, 0, 100, 60, -8, 8, -2, 6);
    v.actor(4, 0x0001, 0, 100, 60, 5, 5, 0, 0);    // zero-width box, top 0: default size
    v.actor(5, 0x0001, 0, 0, 0, 0, 0, -3, 9);      // only the vertical box is set: still skipped
    v.actor(6, 0x0001, 0, 0x7FFF, 0, 1, 2, 0, 1);  // 16-bit wrap of x + left
    DebugBox b[8];
    // Results are packed in slot order: b[0] to b[3] come from slots 0, 3, 4 and 6.
    ASSERT_EQ(vm_debug_boxes(v.vm, b, 8), 4);
    EXPECT_EQ(b[0].x, -3);
    EXPECT_EQ(b[0].y, -3);
    EXPECT_EQ(b[0].width, 6);
    EXPECT_EQ(b[0].height, 6);
    EXPECT_EQ(b[0].type, 0x8000);
    EXPECT_EQ(b[0].colour, 0xFFFFFFFFu);
    // Left and top are offsets from the position: 100 - 8 = 92 and 60 - 2 = 58. The size is right
    // minus left by bottom minus top, 16 by 8.
    EXPECT_EQ(b[1].x, 92);
    EXPECT_EQ(b[1].y, 58);
    EXPECT_EQ(b[1].width, 16);
    EXPECT_EQ(b[1].height, 8);
    EXPECT_EQ(b[2].x, 97);
    EXPECT_EQ(b[2].y, 57);
    EXPECT_EQ(b[2].width, 6);
    EXPECT_EQ(b[2].height, 6);
    // 0x7FFF + 1 wraps to -0x8000, but the width comes from the offsets, 2 - 1 = 1, and does not
    // suffer from the wrap.
    EXPECT_EQ(b[3].x, -0x8000);
    EXPECT_EQ(b[3].width, 1);
}

TEST(VmDebugBoxes, ColourRulesInOrder)
{
    // Several types match more than one rule, which pins the order: kind 18 wins over all type
    // bits, 0x1000 over 0x0040, and 0x0020 over 0x0010. Kind -18 does not count as 18.
    struct Case {
        uint16_t type;
        int16_t kind;
        uint32_t colour;
        // clang-format off
  } cases[] = {
      {0xFFFF, 18, 0xFF40C0FF}, {0x1040, 0, 0xFFFF40FF}, {0x0040, 0, 0xFFFF4040},
      {0x0080, 3, 0xFFFF4040}, {0x0220, 0, 0xFF8080FF}, {0x0030, 0, 0xFF40FF80},
      {0x0010, -18, 0xFFFFFF40}, {0x4001, 0, 0xFFFFFFFF},
  };
    // clang-format on
    for (const Case &c : cases) {
        VmBox v;
        v.actor(7, c.type, c.kind, 10, 10, -1, 1, -1, 1);
        // There is room for two boxes, so a stray second one would be counted rather than cut off
        // by the limit.
        DebugBox b[2];
        ASSERT_EQ(vm_debug_boxes(v.vm, b, 2), 1);
        EXPECT_EQ(b[0].colour, c.colour) << std::hex << c.type << " kind " << std::dec << c.kind;
        EXPECT_EQ(b[0].kind, c.kind);
        EXPECT_EQ(b[0].type, c.type);
    }
}

TEST(VmDebugBoxes, MaxLimitsInSlotOrderAndNullsGiveNone)
{
    VmBox v;
    // The kind carries the slot number, so a result can be traced to its slot.
    for (int s = 0; s < 256; s++) v.actor(s, 0x8000, static_cast<int16_t>(s), 0, 0, 0, 0, 0, 0);
    DebugBox b[256];
    EXPECT_EQ(vm_debug_boxes(v.vm, b, 256), 256);
    EXPECT_EQ(vm_debug_boxes(v.vm, b, 3), 3);
    EXPECT_EQ(b[2].kind, 2);
    EXPECT_EQ(vm_debug_boxes(v.vm, b, 0), 0);
    EXPECT_EQ(vm_debug_boxes(v.vm, b, -1), 0);
    EXPECT_EQ(vm_debug_boxes(v.vm, nullptr, 5), 0);
    EXPECT_EQ(vm_debug_boxes(nullptr, b, 5), 0);
}

TEST(VmCompose, UsesTheScrollLineAndTextScreen)
{
    VmBox v;
    EXPECT_EQ(vm_screen_has_content(v.vm), 0);
    EXPECT_EQ(vm_screen_has_content(nullptr), 0);
    GfxContext *g = v.vm->gfx;
    g->palette[3][1] = 240;
    g->pixels[100 * GFX_WIDTH + 5] = 3;
    define_bars(g, 0x7621);
    v.vm->text_vram[0] = 0x56;
    v.vm->text_vram[1] = 0x21;
    v.vm->text_vram[0x2000] = 0x20;  // blue
    set_var_word(v.vm, VAR_SCROLL_LINE, 100);
    gfx_fill_cells(g, 31999, 1, 1, 0);  // the last group only: some content now
    EXPECT_EQ(vm_screen_has_content(v.vm), 1);
    Frame f;
    vm_compose(v.vm, f.px.data(), f.pitch, 400);
    EXPECT_EQ(f.at(5, 0), 0x00FF00FFu);
    EXPECT_EQ(f.at(0, 0), 0x0000FFFFu) << "glyph over the picture";
    set_var_word(v.vm, VAR_SCROLL_LINE, 0xFFF6);  // negative: unrotated
    vm_compose(v.vm, f.px.data(), f.pitch, 400);
    EXPECT_EQ(f.at(5, 100), 0x00FF00FFu);
    vm_compose(nullptr, f.px.data(), f.pitch, 400);
}

}  // namespace
