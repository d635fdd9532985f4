// A whole frame: a short program binds images, fills and scrolls the tile map, draws its
// own sprite, fades the palette and prints numbers; after some frames the composed
// 640 x 400 picture must match tests/data/vm_golden_frame.ppm.gz, a gzip-compressed
// binary PPM (view it with `zcat ... > frame.ppm`).
//
// Regenerate after a deliberate change: VEXLAN_UPDATE_GOLDEN=1 build/vexlan_tests
// --gtest_filter='VmGoldenFrame.*' rewrites the file in the source tree (golden_frame.h).
#include <gtest/gtest.h>

#include "gfx/compose.h"
#include "gfx/gfx.h"
#include "golden_frame.h"
#include "vm_test_support.h"

namespace {

// 16 x 16 images drawn from a pattern function.
std::vector<uint8_t> planes(int count, int first_plane, int nplanes, bool with_mask,
                            int (*colour)(int item, int r, int p))
{
    int stride = (with_mask ? 32 : 0) + 32 * nplanes;
    std::vector<uint8_t> out(static_cast<size_t>(count) * stride, 0);
    for (int q = 0; q < count; q++)
        for (int r = 0; r < 16; r++)
            for (int p = 0; p < 16; p++) {
                int v = colour(q, r, p);
                if (v < 0) continue;
                uint8_t bit = static_cast<uint8_t>(0x80 >> (p & 7));
                size_t at = static_cast<size_t>(q) * stride + 2 * r + p / 8;
                if (with_mask) out[at] |= bit;
                for (int n = 0; n < nplanes; n++)
                    if (v & (1 << (first_plane + n))) out[at + (with_mask ? 32 : 0) + 32 * n] |= bit;
            }
    return out;
}

TEST(VmGoldenFrame, ProgramDrawsTheExpectedFrame)
{
    // Tiles: 8 tiles of stripes and checks in colours 1-7.
    auto tiles = planes(8, 0, 3, false, [](int q, int r, int p) {
        return ((r / 4 + p / 4 + q) & 1) ? 1 + q % 7 : (q + 3) % 8;
    });
    // Map: 30 rows, tile (r + c) mod 8.
    std::vector<uint8_t> map(30 * 60);
    for (int r = 0; r < 30; r++)
        for (int c = 0; c < 30; c++) map[60 * r + 2 * c] = static_cast<uint8_t>((r + 2 * c) % 8);
    // Sprites: a ring in colour 8 + 5.
    auto sprites = planes(2, 0, 3, true, [](int q, int r, int p) {
        int d = (2 * r - 15) * (2 * r - 15) + (2 * p - 15) * (2 * p - 15);
        return d < 200 - 60 * q && d > 60 ? 5 : -1;
    });
    // Glyphs 0x7621 + d: record d + 1, a bar d + 1 pixels wide in both halves.
    std::vector<uint8_t> glyphs(32 * 12, 0);
    for (int d = 0; d < 10; d++)
        for (int j = 2; j < 14; j++)
            glyphs[32 * (d + 1) + 2 * j] = glyphs[32 * (d + 1) + 2 * j + 1] =
                static_cast<uint8_t>(0xFF00 >> (d % 8 + 1));

    Bytecode b;
    Label pal = b.label(), target = b.label(), cells = b.label(), loop = b.label(), text = b.label();
    b.set_palette(pal)
        .fade_target(target)
        .bind_image(38, 8)
        .bind_image(22, 9)
        .bind_image(3, 10)
        .store_word(VAR_MAP_ROWS, 30)
        .store_word(VAR_SCROLL_POS, 400)
        .fill_map()
        .store_word(VAR_SCROLL_SPEED, 3)
        .store_word(40, 1234)
        .print_text(text)
        .bind(loop)
        .scroll_step()
        .refresh_tiles()
        .draw_actors()
        .fade_step(0)
        .add_word(40, 4321)
        .print5(160 * 2 + 8, 40, 0xC1)
        .print2(160 * 2 + 40, 40, 0x41)
        .fill(80 * 300 + 70, 4, 20, 9)
        .yield()
        .jump(loop)
        .bind(pal)
        .bytes({0, 0,  0,  2, 1,  15, 0,  0, 2, 0, 15, 0, 3, 0, 0,  15, 4,  15, 15, 0,   5,
                0, 15, 15, 6, 15, 0,  15, 7, 8, 8, 8,  9, 4, 4, 12, 13, 15, 8,  0,  0xFF})
        .bind(target)
        .bytes({1, 0, 0, 0, 2, 15, 15, 15, 0xFF})
        .bind(cells)
        .bytes({1, 0, 0, 1})
        .bind(text)
        .bytes({0xFA, 60, 1, 0xFC, 0xA1, 0xF8, 0x76, 0x22, 0xF9, 0xEB, 0x9F, 0xFF, 0xFF});
    VmRig rig(b, {{8, tiles}, {9, map}, {10, sprites}, {11, glyphs}});
    rig.set_word(0, ACTOR_X, 300);
    rig.set_word(0, ACTOR_Y, 200);
    rig.set_word(0, ACTOR_SPRITE_CELLS, b.address(cells));
    rig.set_word(0, ACTOR_SPRITE_SLOT, 3);
    actor(rig.vm, 0)[ACTOR_SPRITE_W] = 2;
    actor(rig.vm, 0)[ACTOR_SPRITE_H] = 2;
    actor(rig.vm, 0)[ACTOR_SPRITE_SHIFT_MASK] = 7;
    rig.frames(8);
    ASSERT_EQ(vm_screen_has_content(rig.vm), 1);

    std::vector<uint32_t> frame(640 * 400);
    vm_compose(rig.vm, frame.data(), 640, 400);
    golden::expect_golden_frame("vm_golden_frame", golden::to_rgb(frame));
}

}  // namespace
