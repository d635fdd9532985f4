// The screen, text and sound instructions, run as bytecode on a VM over a synthetic
// SGM1.DAT: pictures, image slots, glyphs, grids, blits, fills, palette, sound commands,
// the text printers, scrolling and the tile map, and the actors' sprites.
#include <gtest/gtest.h>

#include <string>

#include "gfx/gfx.h"
#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound/sound.h"
#include "sound_test_support.h"
#include "vm/screen_ops.h"
#include "vm_test_support.h"

namespace {

uint8_t px(const VmRig &r, int x, int y)
{
    return r.vm->gfx->pixels[y * GFX_WIDTH + x];
}

// A 160-byte record: a full mask at 0 and colour c in planes 32, 64, 96. Drawn as an opaque
// grid cell it shows colour c, as a masked cell c + 8.
std::vector<uint8_t> record(int c)
{
    std::vector<uint8_t> r(160, 0);
    for (int i = 0; i < 32; i++) {
        r[i] = 0xFF;
        for (int n = 0; n < 3; n++) r[32 * (n + 1) + i] = (c >> n) & 1 ? 0xFF : 0;
    }
    return r;
}

// ---- pictures, slots, glyphs ---------------------------------------------------------

TEST(VmScreenOps, PictureUnpacksFourPlaneStreamsOneAfterAnother)
{
    // Plane 0 fills the 32000 bytes exactly; the second stream starts right after its end byte.
    std::vector<uint8_t> p0(32000), p1(100, 0xFF), p3(8, 0x0F);
    for (size_t i = 0; i < p0.size(); i++) p0[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> stored;
    for (const auto *plane : {&p0, &p1, &p1, &p3}) {
        auto s = assets_pack_chunk(plane->data(), plane->size());
        stored.insert(stored.end(), s.begin(), s.end());
    }
    Bytecode b;
    b.fill(0, 80, 400, 15).picture(9).stop();
    VmRig rig(b, {}, {{9, stored}});
    rig.frames(1);
    auto expect = [&](int x, int y) {
        int i = y * 80 + x / 8, bit = 7 - x % 8;
        int v = (p0[i] >> bit) & 1;
        if (i < 100) v |= 6;
        if (i < 8) v |= ((0x0F >> bit) & 1) << 3;
        return v;
    };
    for (int y : {0, 1, 2, 399})
        for (int x = 0; x < 640; x++) ASSERT_EQ(px(rig, x, y), expect(x, y)) << x << "," << y;
}

TEST(VmScreenOps, PictureOfAMissingChunkLeavesTheScreenAnEmptyOneClearsIt)
{
    Bytecode b;
    b.fill(0, 80, 400, 5).picture(0x1E).yield().picture(0x10A).stop();  // 30 missing; 10 an end byte only
    VmRig rig(b);
    rig.frames(1);
    EXPECT_EQ(px(rig, 0, 0), 5);
    rig.frames(1);
    EXPECT_EQ(px(rig, 0, 0), 0) << "only the low byte names the chunk";
}

TEST(VmScreenOps, BindImageSetsTheSlotAndItsVariable)
{
    Bytecode b;
    b.store_word(40, 0x7777).bind_image(40, 8).bind_image(41, 30).stop();
    VmRig rig(b, {{8, record(3)}});
    EXPECT_EQ(gfx_has_content(rig.vm->gfx), 0);
    rig.frames(1);
    uint32_t size = 0;
    EXPECT_EQ(gfx_get_slot(rig.vm->gfx, 40, &size), rig.vm->chunk[8]);
    EXPECT_EQ(size, 160u);
    EXPECT_EQ(rig.vm->vars[40], 40);
    EXPECT_EQ(rig.vm->vars[41], 0);
    EXPECT_EQ(gfx_get_slot(rig.vm->gfx, 41, nullptr), nullptr) << "chunk 30 cannot be loaded";
    EXPECT_EQ(gfx_has_content(rig.vm->gfx), 1);
}

TEST(VmScreenOps, DefineGlyphsStopsAtTheEndOfTheSlot)
{
    std::vector<uint8_t> glyphs(96);
    for (size_t i = 0; i < glyphs.size(); i++) glyphs[i] = static_cast<uint8_t>(i);
    Bytecode b;
    // G[7] names the slot; bind_image stores 7 there.
    b.bind_image(7, 8)
        .define_glyphs(7, 0, 5, 0x7700)
        .define_glyphs(7, 1, 0, 0x7620)
        .define_glyphs(9, 0, 1, 0x7630)
        .stop();
    VmRig rig(b, {{8, glyphs}});
    rig.frames(1);
    GfxContext *g = rig.vm->gfx;
    for (int i = 0; i < 5; i++) EXPECT_EQ(g->glyph_defined[0x100 + i], i < 3 ? 1 : 0) << i;
    EXPECT_EQ(g->glyph[0x102][0], 64);
    EXPECT_EQ(g->glyph_defined[0x20], 0) << "count 0";
    EXPECT_EQ(g->glyph_defined[0x30], 0) << "unbound slot";
}

// ---- grids ---------------------------------------------------------------------------

TEST(VmScreenOps, SixGridFormsAddressShiftAndMode)
{
    struct Case {
        const char *what;
        std::function<void(Bytecode &, Label)> op;
        int x, y, colour, zeros;  // first pixel of the tile, its colour, leading colour-0 pixels
    } cases[] = {
        {"0x34 address and shift", [](Bytecode &b, Label g) { b.grid_shifted(80 * 10 + 2, g, 3); }, 16, 10, 3,
         3},
        {"0x35 fixed point", [](Bytecode &b, Label g) { b.grid_fixed(20, 22, g); }, 32, 12, 3, 3},
        {"0x36 address", [](Bytecode &b, Label g) { b.grid(80 * 10 + 2, g); }, 16, 10, 3, 0},
        {"0x37 pixels", [](Bytecode &b, Label g) { b.grid_at(24, 26, g); }, 32, 12, 3, 0},
        {"0x38 masked", [](Bytecode &b, Label g) { b.grid_masked(80 * 10 + 2, g); }, 16, 10, 11, 0},
        {"0x39 masked at pixels", [](Bytecode &b, Label g) { b.grid_masked_at(24, 26, g); }, 32, 12, 11, 0},
    };
    for (const auto &k : cases) {
        Bytecode b;
        Label grid = b.label();
        b.bind_image(5, 8);
        k.op(b, grid);
        b.stop().bind(grid).bytes({5, 1, 1, 0});
        VmRig rig(b, {{8, record(3)}});
        rig.set_word(0, 20, 35 * 64);  // 0x35: 1/64 pixel
        rig.set_word(0, 22, 12 * 64);
        rig.set_word(0, 24, 35);  // 0x37, 0x39: pixels, the byte column 4
        rig.set_word(0, 26, 12);
        rig.vm->gfx->pixels[k.y * GFX_WIDTH + k.x] = 9;
        rig.frames(1);
        for (int i = 0; i < k.zeros; i++) EXPECT_EQ(px(rig, k.x + i, k.y), 0) << k.what;
        EXPECT_EQ(px(rig, k.x + k.zeros, k.y), k.colour) << k.what;
        EXPECT_EQ(px(rig, k.x + k.zeros + 15, k.y + 15), k.colour) << k.what;
        EXPECT_EQ(px(rig, k.x + k.zeros + 16, k.y), 0) << k.what;
    }
}

TEST(VmScreenOps, GridDescriptionMustFitTheChunkAndNameABoundSlot)
{
    Bytecode b;
    b.bind_image(5, 8).grid(0, uint16_t{0x7000}).stop();  // far beyond the chunk
    Bytecode c;
    Label g = c.label();
    c.grid(0, g).stop().bind(g).bytes({6, 1, 1, 0});  // slot 6 unbound
    for (Bytecode *code : {&b, &c}) {
        VmRig rig(*code, {{8, record(3)}});
        rig.frames(1);
        EXPECT_EQ(px(rig, 0, 0), 0);
    }
}

// ---- blits and fills -----------------------------------------------------------------

TEST(VmScreenOps, BlitFromAnImageSlotWithPlaneWord)
{
    // Slot 9 (via G[4] = 9): two bytes of junk, then plane 0 and plane 2 of a 1 x 2 bitmap.
    std::vector<uint8_t> img = {0xEE, 0xEE, 0xF0, 0x0F, 0xFF, 0xFF};
    Bytecode b;
    b.bind_image(9, 8)
        .store_byte(4, 9)
        .fill(0, 80, 400, 8)
        .blit(80 * 5 + 1, 0, 1, 2, 4, 2, 0x0505)
        .blit(80 * 5 + 3, 0, 1, 2, 4, 6, 0x0505)  // offset beyond the slot: nothing
        .stop();
    VmRig rig(b, {{8, img}});
    rig.frames(1);
    EXPECT_EQ(px(rig, 8, 5), 8 | 1 | 4);
    EXPECT_EQ(px(rig, 12, 5), 8 | 4);
    EXPECT_EQ(px(rig, 12, 6), 8 | 1 | 4);
    EXPECT_EQ(px(rig, 24, 5), 8);
}

TEST(VmScreenOps, BlitAtPixelsTakesItsShiftFromTheLastFill)
{
    std::vector<uint8_t> img = {0xFF};
    struct Case {
        bool fill_first;
        int first_x;                            // where the 8 set pixels start
        uint8_t after;                          // blit_shift afterwards
    } cases[] = {{false, 2, 2}, {true, 5, 5}};  // a first turn leaves 2; a fill of colour 13 leaves 13
    for (const Case &k : cases) {
        Bytecode b;
        b.bind_image(9, 8).store_byte(4, 9);
        if (k.fill_first) b.fill(80 * 100, 1, 1, 13);
        b.blit_at(20, 22, 1, 1, 4, 0, 0x0101).stop();
        VmRig rig(b, {{8, img}});
        rig.set_word(0, 20, 17);  // byte column 2
        rig.set_word(0, 22, 3);
        rig.frames(1);
        EXPECT_EQ(px(rig, 16 + k.first_x - 1, 3), 0);
        EXPECT_EQ(px(rig, 16 + k.first_x, 3), 1);
        EXPECT_EQ(px(rig, 16 + k.first_x + 7, 3), 1);
        EXPECT_EQ(px(rig, 16 + k.first_x + 8, 3), 0);
        EXPECT_EQ(rig.vm->blit_shift, k.after);
    }
}

TEST(VmScreenOps, FillAtSignedPixelPosition)
{
    struct Case {
        int16_t x, y;
        int px_x, px_y;
    } cases[] = {{17, 3, 16, 3}, {-9, 1, 624, 0}, {-8, 0, 0, 0}, {8, -1, 0, 0}};
    for (const Case &k : cases) {
        Bytecode b;
        b.fill_at(20, 22, 1, 1, 0x27).stop();
        VmRig rig(b);
        rig.set_word(0, 20, static_cast<uint16_t>(k.x));
        rig.set_word(0, 22, static_cast<uint16_t>(k.y));
        rig.frames(1);
        EXPECT_EQ(px(rig, k.px_x, k.px_y), 7) << k.x << "," << k.y;
        EXPECT_EQ(px(rig, k.px_x + 7, k.px_y), 7);
        EXPECT_EQ(rig.vm->blit_shift, 0x27);
    }
}

// ---- palette -------------------------------------------------------------------------

TEST(VmScreenOps, PaletteSetFadeAndNormalisationOfTheFrame)
{
    Bytecode b;
    Label set = b.label(), target = b.label();
    b.set_palette(set)
        .fade_target(target)
        .fade_step(0)
        .yield()
        .fade_step(0)
        .set_palette(uint16_t{0x7000})
        .stop()
        .bind(set)
        .bytes({3, 15, 0, 8, 0xFF})
        .bind(target)
        .bytes({3, 0, 0, 0, 0xFF});
    VmRig rig(b);
    rig.frames(1);
    // 240 - 15 = 225, normalised to 224 because the frame's palette was touched
    EXPECT_EQ(rig.vm->gfx->palette[3][0], 224);
    EXPECT_EQ(rig.vm->gfx->palette[3][2], 112) << "128 - 8 = 120, normalised";
    EXPECT_EQ(rig.vm->gfx->palette[3][1], 0);
    EXPECT_EQ(rig.vm->vars[VAR_PALETTE_DIRTY], 0);
    rig.frames(1);
    EXPECT_EQ(rig.vm->gfx->palette[3][0], 208);
}

// ---- sound ---------------------------------------------------------------------------

// A device that is open and counts the commands by their lock.
sound_test::CountingDevice counting;  // the commands sent, by the turns of its lock
const SoundHost kCounting = counting.host();

class VmSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound_set_host(sp, &kCounting);
        counting.locks = 0;
    }
    // Runs one frame of the rig's VM on this test's sound path and answers the music log lines
    // and the number of commands sent.
    std::pair<std::string, int> run(VmRig &rig)
    {
        rig.vm->sound = sp;
        counting.locks = 0;
        testing::internal::CaptureStderr();
        rig.frames(1);
        return {testing::internal::GetCapturedStderr(), counting.locks};
    }
    sound_test::OwnPath sp;  // each test's own
};

TEST_F(VmSound, SameTrackIsNotRestartedUntilAStop)
{
    Bytecode b;
    b.music(0)
        .yield()  // track 0 is recorded after stage start: nothing
        .music(3)
        .music(3)
        .yield()  // once
        .stop_sound()
        .music(3)
        .yield()
        .sound4(2)
        .yield()
        .music(3)
        .stop();
    VmRig rig(b);
    auto [log, n] = run(rig);
    EXPECT_EQ(log, "");
    EXPECT_EQ(n, 0);
    std::tie(log, n) = run(rig);
    EXPECT_EQ(log, "audio_sdl2: play music track 3\n");
    EXPECT_EQ(n, 1);
    EXPECT_EQ(rig.vm->vars[VAR_MUSIC_TRACK], 3);
    std::tie(log, n) = run(rig);
    EXPECT_EQ(log, "audio_sdl2: play music track 3\n") << "after a stop the track starts again";
    EXPECT_EQ(n, 2);
    std::tie(log, n) = run(rig);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(rig.vm->vars[VAR_MUSIC_TRACK], 0xFF) << "function 4 forgets the track too";
    std::tie(log, n) = run(rig);
    EXPECT_EQ(log, "audio_sdl2: play music track 3\n");
}

TEST_F(VmSound, MuteStopsMusicAndEffectsButNotStop)
{
    Bytecode b;
    b.store_byte(VAR_SOUND_OPTS, 0x04)
        .music(5)
        .effect(1)
        .store_byte(50, 2)
        .effect_var(50)
        .yield()
        .stop_sound()
        .stop();
    VmRig rig(b);
    auto [log, n] = run(rig);
    EXPECT_EQ(log, "");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(rig.vm->vars[VAR_MUSIC_TRACK], 0xFF);
    std::tie(log, n) = run(rig);
    EXPECT_EQ(n, 1);
}

// The effect reaches the real driver machine: the test driver plays it on FM 6.
TEST_F(VmSound, EffectsRunTheDriverUnlessMuted)
{
    testing::internal::CaptureStderr();
    ASSERT_EQ(sound_test::load_driver(sp, VEXLAN_TEST_DRIVER_DIR), 0);
    testing::internal::GetCapturedStderr();
    Bytecode b;
    b.store_byte(60, 0).effect_var(60).yield().store_byte(VAR_SOUND_OPTS, 0x04).effect(0).stop();
    VmRig rig(b);
    rig.vm->sound = sp;
    uint32_t before = sp->machine.port_writes;
    rig.frames(1);
    uint32_t after = sp->machine.port_writes;
    EXPECT_GT(after, before);
    rig.frames(1);
    EXPECT_EQ(sp->machine.port_writes, after);
}

}  // namespace
