// The VM's graphics state: slots, clearing, fills, planes, palette and glyphs.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/gfx.h"

namespace {

// Owns its context and must not be copied, since both copies would destroy it. px reads the
// row-major pixel array without a bounds check.
struct Ctx {
    GfxContext *g = gfx_create();
    ~Ctx() { gfx_destroy(g); }
    uint8_t px(int x, int y) const { return g->pixels[y * GFX_WIDTH + x]; }
};

TEST(GfxContext, NullContextIsIgnored)
{
    // Starts non-zero to prove that the size is written even when there is no context.
    uint32_t size = 9;
    EXPECT_EQ(gfx_get_slot(nullptr, 1, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(gfx_has_content(nullptr), 0);
    gfx_reset(nullptr);
    gfx_clear(nullptr);
    gfx_fill_cells(nullptr, 0, 1, 1, 1);
    gfx_set_slot(nullptr, 0, nullptr, 0);
    gfx_fade_step(nullptr, 0);
    gfx_normalise_palette(nullptr);
    gfx_destroy(nullptr);
}

TEST(GfxContext, SlotsAndContent)
{
    Ctx c;
    ASSERT_NE(c.g, nullptr);
    EXPECT_EQ(gfx_has_content(c.g), 0);
    const uint8_t data[4] = {1, 2, 3, 4};
    gfx_set_slot(c.g, 0x105, data, 4);  // only the low 8 bits count
    uint32_t size = 0;
    // This compares pointers, not bytes: the slot refers to the caller's array, which must
    // therefore outlive its use.
    EXPECT_EQ(gfx_get_slot(c.g, 5, &size), data);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(gfx_has_content(c.g), 1);
    gfx_reset(c.g);
    EXPECT_EQ(gfx_has_content(c.g), 0);
    EXPECT_EQ(gfx_get_slot(c.g, 5, &size), nullptr);
    gfx_set_slot(c.g, 7, nullptr, 0);  // even null data counts as content
    EXPECT_EQ(gfx_has_content(c.g), 1);
}

TEST(GfxContext, FillWrapsLikePlaneMemory)
{
    Ctx c;
    gfx_fill_cells(c.g, 31990, 20, 1, 0x1A);  // colour 0x1A & 15 = 10
    for (int x = 0; x < 640; x++) {
        EXPECT_EQ(c.px(x, 399), x >= 560 ? 10 : 0) << x;
        EXPECT_EQ(c.px(x, 0), x < 80 ? 10 : 0) << x;
    }
    EXPECT_EQ(gfx_has_content(c.g), 1);
    Ctx d;
    // A zero width or height draws nothing and does not count as content.
    gfx_fill_cells(d.g, 0, 0, 5, 3);
    gfx_fill_cells(d.g, 0, 5, 0, 3);
    EXPECT_EQ(gfx_has_content(d.g), 0);
    gfx_fill_cells(d.g, 79, 2, 2, 4);  // the row runs on into the next line
    EXPECT_EQ(d.px(632, 0), 4);
    EXPECT_EQ(d.px(0, 1), 4);
    EXPECT_EQ(d.px(632, 1), 4);
    EXPECT_EQ(d.px(0, 2), 4);
    EXPECT_EQ(d.px(8, 1), 0);
}

TEST(GfxContext, PlanesBuildColourIndices)
{
    Ctx c;
    std::vector<uint8_t> planes[4];
    for (int p = 0; p < 4; p++) planes[p].assign(33000, 0);
    planes[0][0] = 0x80;      // pixel 0: bit 0
    planes[2][0] = 0x80;      // pixel 0: bit 2 -> colour 5
    planes[3][1] = 0x01;      // pixel 15: colour 8
    planes[1][31999] = 0x01;  // last pixel: colour 2
    planes[1][32500] = 0xFF;  // beyond 32000 bytes: ignored
    gfx_clear(c.g);
    // Plane p adds bit p to the colour index, so pixel 0 gets 1 + 4 = 5 from planes 0 and 2. ORing
    // only adds bits, hence the clear beforehand.
    for (int p = 0; p < 4; p++) gfx_or_plane(c.g, p, planes[p].data(), planes[p].size());
    EXPECT_EQ(c.px(0, 0), 5);
    EXPECT_EQ(c.px(1, 0), 0);
    EXPECT_EQ(c.px(15, 0), 8);
    EXPECT_EQ(c.px(639, 399), 2);
    gfx_or_plane(c.g, 4, planes[0].data(), 10);  // no plane 4
    EXPECT_EQ(c.px(0, 0), 5);
    Ctx d;
    // Even a plane of zero bytes marks the screen as having content.
    gfx_or_plane(d.g, 0, planes[0].data(), 0);
    EXPECT_EQ(gfx_has_content(d.g), 1);
}

TEST(GfxContext, PaletteRecordsEndEarly)
{
    Ctx c;
    const uint8_t only_index[] = {3};
    gfx_set_palette(c.g, only_index, 1);
    EXPECT_EQ(c.g->palette[3][0], 0);
    // A record is index, red, green, blue. A level is stored times 16, so 15 becomes 240, and the
    // missing green and blue stay at 0.
    const uint8_t red_only[] = {3, 15};
    gfx_set_palette(c.g, red_only, 2);
    EXPECT_EQ(c.g->palette[3][0], 240);
    EXPECT_EQ(c.g->palette[3][1], 0);
    // Index 16 is outside the palette and ends the list, so the record for colour 4 after it is
    // not applied.
    const uint8_t stop[] = {16, 1, 1, 1, 4, 1, 1, 1};
    gfx_set_palette(c.g, stop, sizeof stop);
    EXPECT_EQ(c.g->palette[4][0], 0);
}

TEST(GfxContext, FadeWithinOneFrameAndAcrossFrames)
{
    Ctx c;
    const uint8_t set[] = {3, 15, 0, 8};
    const uint8_t black[] = {3, 0, 0, 0};
    gfx_set_palette(c.g, set, 4);
    EXPECT_EQ(c.g->palette[3][0], 240);
    EXPECT_EQ(c.g->palette[3][2], 128);
    gfx_set_fade_target(c.g, black, 4);
    // The delta is the target level minus the current one, in units of 1 rather than 16: 0 - 15 =
    // -15.
    EXPECT_EQ(c.g->fade_delta[3][0], -15);
    EXPECT_EQ(c.g->fade_delta[3][1], 0);
    EXPECT_EQ(c.g->fade_delta[3][2], -8);
    // Without normalising in between, 16 steps of -15 take 240 exactly to 0, and 16 steps of -8
    // take 128 to 0.
    for (int i = 0; i < 16; i++) gfx_fade_step(c.g, 0);
    EXPECT_EQ(c.g->palette[3][0], 0);
    EXPECT_EQ(c.g->palette[3][2], 0);

    Ctx d;
    gfx_set_palette(d.g, set, 4);
    gfx_set_fade_target(d.g, black, 4);
    int expect = 240;
    for (int i = 0; i < 15; i++) {
        gfx_fade_step(d.g, 0);
        // Normalising rounds 225 down to 224, so each frame loses 16 instead of 15 and black is
        // reached after 15 frames. One step more gives -15, which normalises to 240, full
        // brightness again.
        gfx_normalise_palette(d.g);
        expect -= 16;
        EXPECT_EQ(d.g->palette[3][0], expect) << i;
    }
    gfx_fade_step(d.g, 0);
    EXPECT_EQ(d.g->palette[3][0], -15);
    gfx_normalise_palette(d.g);
    EXPECT_EQ(d.g->palette[3][0], 240);
}

TEST(GfxContext, NormaliseAndShiftLimit)
{
    Ctx c;
    c.g->palette[0][0] = 255;
    c.g->palette[0][1] = 256;
    c.g->palette[0][2] = 37;
    c.g->palette[1][0] = -1;
    // Values above 240 and negative ones become 240; the rest drop to a multiple of 16, as 37 does
    // to 32.
    gfx_normalise_palette(c.g);
    EXPECT_EQ(c.g->palette[0][0], 240);
    EXPECT_EQ(c.g->palette[0][1], 240);
    EXPECT_EQ(c.g->palette[0][2], 32);
    EXPECT_EQ(c.g->palette[1][0], 240);
    c.g->fade_delta[2][0] = 1;
    gfx_fade_step(c.g, 200);  // limited to a shift of 15
    // 1 shifted by 15 is 32768, which wraps to -32768 in the 16-bit component.
    EXPECT_EQ(c.g->palette[2][0], -32768);
}

TEST(GfxContext, GlyphDefinitions)
{
    Ctx c;
    uint8_t data[32];
    for (int i = 0; i < 32; i++) data[i] = static_cast<uint8_t>(i);
    // These three calls must be ignored: a code just past the last one, 0x77FF, then data one byte
    // short, then null data.
    gfx_define_glyph(c.g, 0x7800, data, 32);
    gfx_define_glyph(c.g, 0x7621, data, 31);
    gfx_define_glyph(c.g, 0x7621, nullptr, 32);
    for (int i = 0; i < GFX_GLYPHS; i++) ASSERT_EQ(c.g->glyph_defined[i], 0);
    gfx_define_glyph(c.g, 0x7621, data, 32);
    // The table index is the code minus 0x7600, so 0x7621 lands at 0x21 and 0x77FF at 511, the
    // last entry.
    EXPECT_EQ(c.g->glyph_defined[0x21], 1);
    EXPECT_EQ(c.g->glyph[0x21][31], 31);
    gfx_define_glyph(c.g, 0x77FF, data, 32);
    EXPECT_EQ(c.g->glyph_defined[511], 1);
    // Defining glyphs does not count as screen content.
    EXPECT_EQ(gfx_has_content(c.g), 0);
}

}  // namespace
