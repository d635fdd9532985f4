// The kit's image conversion, checked by drawing its output with the engine's own
// decoders: what the converter writes must come back as the picture it was given.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>

#include "assets/packing.h"
#include "gfx/draw.h"
#include "gfx/gfx.h"
#include "kit/image.h"

namespace {

// A grey image whose pixel (x, y) is f(x, y).
template <typename F>
KitImage grey(int w, int h, F f)
{
    // Pixels are appended row by row, so (x, y) lands at y * w + x. With grey set the values serve
    // as colour numbers themselves, and the tests can pass a null palette.
    KitImage img;
    img.width = w;
    img.height = h;
    img.grey = true;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) img.pixels.push_back(static_cast<uint8_t>(f(x, y)));
    return img;
}

// Owns one drawing context and releases it when the scope ends, including when a fatal assertion
// returns early. It must not be copied, as both copies would destroy the same context.
struct Screen {
    GfxContext *ctx = gfx_create();
    ~Screen() { gfx_destroy(ctx); }
    // The context holds one value per pixel, 640 to a row.
    int at(int x, int y) const { return ctx->pixels[y * 640 + x]; }
};

TEST(KitImage, TilesComeBackThroughTheTileDrawer)
{
    // The formula stays within 0 to 7, the colours a tile can hold.
    KitImage img = grey(32, 16, [](int x, int y) { return (x * 3 + y * 5) % 8; });
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_EQ(kit_convert_image(img, nullptr, KIT_TILES, &out, &error), 0) << error;
    // A 16 x 16 tile at three bits a pixel takes 96 bytes, and the 32 pixel width gives two tiles.
    ASSERT_EQ(out.size(), 2u * 96);
    Screen s;
    // Skipping 96 bytes selects the right-hand tile, hence the x + 16 in the expected colour.
    gfx_draw_tile(s.ctx, out.data() + 96, 100, 50);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(s.at(100 + x, 50 + y), (((x + 16) * 3 + y * 5) % 8)) << x << "," << y;
}

TEST(KitImage, SpriteCellsKeepTransparencyAndColours)
{
    // Sprites use 0 for transparent and 8 to 15 for colours. Pixel (1, 0) becomes 8 + 1 = 9, while
    // (1, 2) has the sum 3 and is transparent.
    KitImage img = grey(16, 16, [](int x, int y) { return (x + y) % 3 == 0 ? 0 : 8 + (x ^ y) % 8; });
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_EQ(kit_convert_image(img, nullptr, KIT_SPRITES, &out, &error), 0) << error;
    // 256 pixels at four bits each make 128 bytes.
    ASSERT_EQ(out.size(), 128u);
    Screen s;
    gfx_fill_cells(s.ctx, 0, 80, 400, 5);  // a background the transparent pixels leave alone
    gfx_draw_cell(s.ctx, out.data(), out.size(), 64, 32, 0, 0);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            // The corner lies outside the sprite drawn at (64, 32), so it still shows the
            // background that transparent pixels must leave visible.
            int want = (x + y) % 3 == 0 ? s.at(0, 0) : 8 + (x ^ y) % 8;
            ASSERT_EQ(s.at(64 + x, 32 + y), want) << x << "," << y;
        }
}

TEST(KitImage, PlanarBitmapAndPictureComeBack)
{
    KitImage img = grey(24, 4, [](int x, int y) { return (x + 7 * y) % 16; });
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_EQ(kit_convert_image(img, nullptr, KIT_PLANAR, &out, &error), 0) << error;
    // Four rows of 24 / 8 = 3 bytes, once for each of the four planes, give 48 bytes.
    ASSERT_EQ(out.size(), 4u * 3 * 4);
    Screen s;
    // The position counts bytes of 8 pixels, 80 to a row. 80 * 10 + 2 is therefore row 10, pixel
    // 16, where the check below starts reading.
    gfx_blit_planar(s.ctx, out.data(), out.size(), 80 * 10 + 2, 3, 4, 0x0F, 0x0F, 0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 24; x++) ASSERT_EQ(s.at(16 + x, 10 + y), (x + 7 * y) % 16) << x << "," << y;

    KitImage pic = grey(640, 400, [](int x, int y) { return (x / 40 + y / 25) % 16; });
    ASSERT_EQ(kit_convert_image(pic, nullptr, KIT_PICTURE, &out, &error), 0) << error;
    // The planes are combined with OR, so the picture needs a fresh screen; pixels left from the
    // bitmap above would mix into it.
    Screen p;
    size_t pos = 0;
    // One plane of the full screen is 640 / 8 * 400 = 32000 bytes.
    std::vector<uint8_t> plane(32000);
    for (int j = 0; j < 4; j++) {
        size_t used = 0;
        // The four packed planes follow one another with no table of offsets. The next one is
        // found by adding the number of input bytes this call used.
        size_t n = unpack_chunk(out.data() + pos, out.size() - pos, plane.data(), plane.size(), &used);
        ASSERT_EQ(n, 32000u);
        gfx_or_plane(p.ctx, j, plane.data(), n);
        pos += used;
    }
    // Nothing may follow the fourth plane.
    EXPECT_EQ(pos, out.size());
    for (int y = 0; y < 400; y += 7)
        for (int x = 0; x < 640; x += 13) ASSERT_EQ(p.at(x, y), (x / 40 + y / 25) % 16);
}

TEST(KitImage, PaletteFromAPpmAndLookups)
{
    std::string ppm = "P3 2 1 255  255 0 0  0 0 255\n";
    KitImage img;
    std::string error;
    ASSERT_EQ(kit_parse_pnm(reinterpret_cast<const uint8_t *>(ppm.data()), ppm.size(), &img, &error), 0)
        << error;
    KitPalette pal;
    ASSERT_EQ(kit_palette_from_image(img, &pal, &error), 0);
    // A record is the colour number and its red, green and blue levels from 0 to 15, and 0xFF ends
    // the list. Red 255 becomes level 15.
    EXPECT_EQ(kit_palette_records(pal), (std::vector<uint8_t>{0, 15, 0, 0, 1, 0, 0, 15, 0xFF}));
    std::vector<uint8_t> idx;
    ASSERT_EQ(kit_image_indices(img, &pal, 15, &idx, &error), 0);
    EXPECT_EQ(idx, (std::vector<uint8_t>{0, 1}));
    Screen s;
    std::vector<uint8_t> rec = kit_palette_records(pal);
    gfx_set_palette(s.ctx, rec.data(), rec.size());
    // Entry 1 is blue, and its level 15 comes back as 15 * 16 = 240, so the low four bits of the
    // original 255 are not kept.
    EXPECT_EQ(s.ctx->palette[1][2], 240);
}

TEST(KitImage, ImagesThatDoNotFitAreRefusedWithAReason)
{
    std::string error;
    std::vector<uint8_t> out;
    // Each image breaks one rule of its format. Sprite colour 2, for example, lies between
    // transparent 0 and the usable 8 to 15, and the message names the first such pixel in row
    // order.
    struct Bad {
        KitImage img;
        KitFormat format;
        const char *message;
    } cases[] = {
        {grey(20, 16, [](int, int) { return 0; }), KIT_TILES, "multiple of 16"},
        {grey(16, 16, [](int x, int) { return x == 3 ? 8 : 0; }), KIT_TILES, "more than 8 colours"},
        {grey(16, 16, [](int x, int) { return x == 3 ? 16 : 0; }), KIT_SPRITES, "more than 16 colours"},
        {grey(16, 16, [](int x, int) { return x == 3 ? 2 : 0; }), KIT_SPRITES, "sprite colour 2 at (3, 0)"},
        {grey(12, 4, [](int, int) { return 0; }), KIT_PLANAR, "multiple of 8"},
        {grey(640, 200, [](int, int) { return 0; }), KIT_PICTURE, "640 x 400"},
    };
    for (const Bad &c : cases) {
        EXPECT_EQ(kit_convert_image(c.img, nullptr, c.format, &out, &error), -1) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The first 16 pixels step red from 0 to 240 in sixteens. The last has red 0 and green 16,
    // which is a seventeenth colour even after reduction to 16 levels.
    std::string seventeen = "P3 17 1 255";
    for (int i = 0; i < 17; i++) {
        // piece by piece: GCC 12 at -O3 misreads " " + a temporary string as an overlapping copy
        seventeen += " ";
        seventeen += std::to_string(i % 16 * 16);
        seventeen += " ";
        seventeen += std::to_string(i / 16 * 16);
        seventeen += " 0";
    }
    KitImage img;
    // Reading the file must succeed, since the limit of 16 colours belongs to the palette step.
    ASSERT_EQ(
        kit_parse_pnm(reinterpret_cast<const uint8_t *>(seventeen.data()), seventeen.size(), &img, &error),
        0);
    KitPalette pal;
    EXPECT_EQ(kit_palette_from_image(img, &pal, &error), -1);
    EXPECT_EQ(error, "more than 16 colours");
    for (const char *bad :
         {"P7 1 1 255\n", "P5 1 1 255\n", "P2 2 2 15 1 2 3", "P5 0 1 255\n", "P2 1 1 999 1"}) {
        // In order: an unsupported type, missing pixel data, three samples where four are due, a
        // width of zero and a maximum of 999.
        EXPECT_EQ(kit_parse_pnm(reinterpret_cast<const uint8_t *>(bad), strlen(bad), &img, &error), -1)
            << bad;
    }
}

}  // namespace

// PPM writing: what is written reads back through the kit's own reader, the compressed file
// holds the same bytes, and a file that cannot be written says so.
TEST(KitPpm, WrittenFramesReadBackPlainAndCompressed)
{
    // Red, green and blue are the top three bytes and the lowest byte is dropped. 0x102030FF gives
    // 10 20 30, and the last pixel ends in 01, not 80.
    const uint32_t pixels[6] = {0x102030FF, 0xFFFFFF00, 0x00000000, 0xA0B0C0D0, 0x01020304, 0x7F800180};
    std::vector<uint8_t> rgb = kit_frame_rgb(pixels, 6);
    ASSERT_EQ(rgb.size(), 18u);
    EXPECT_EQ(rgb[0], 0x10);
    EXPECT_EQ(rgb[1], 0x20);
    EXPECT_EQ(rgb[2], 0x30);
    EXPECT_EQ(rgb[9], 0xA0);
    EXPECT_EQ(rgb[17], 0x01);
    EXPECT_EQ(kit_ppm_header(3, 2), "P6\n3 2\n255\n");

    const std::string dir = VEXLAN_TEST_OUTPUT_DIR;
    const std::string plain = dir + "/kit_ppm_plain.ppm", packed = dir + "/kit_ppm_packed.ppm.gz";
    ASSERT_EQ(kit_write_ppm(plain.c_str(), rgb.data(), 3, 2), 0);
    ASSERT_EQ(kit_write_ppm(packed.c_str(), rgb.data(), 3, 2, true), 0);
    KitImage img;
    std::string error;
    ASSERT_EQ(kit_read_image(plain, &img, &error), 0) << error;
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    EXPECT_FALSE(img.grey);
    EXPECT_EQ(img.pixels, rgb);

    auto bytes = [](const std::string &path) {
        std::vector<uint8_t> out;
        gzFile f = gzopen(path.c_str(), "rb");  // reads plain files too
        // An empty result makes the size check below fail, so a file that did not open is noticed.
        if (!f) return out;
        uint8_t buf[256];
        int n;
        while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
        gzclose(f);
        return out;
    };
    std::vector<uint8_t> a = bytes(plain), b = bytes(packed);
    // The header is 11 bytes and the pixels 3 * 2 * 3 = 18.
    EXPECT_EQ(a.size(), kit_ppm_header(3, 2).size() + 18);
    EXPECT_EQ(a, b);

    // Both the plain and the compressed writer must report a folder that does not exist.
    EXPECT_EQ(kit_write_ppm((dir + "/no-such-folder/x.ppm").c_str(), rgb.data(), 3, 2), -1);
    EXPECT_EQ(kit_write_ppm((dir + "/no-such-folder/x.ppm.gz").c_str(), rgb.data(), 3, 2, true), -1);
    EXPECT_EQ(kit_write_ppm(plain.c_str(), nullptr, 3, 2), -1);
    EXPECT_EQ(kit_write_ppm(plain.c_str(), rgb.data(), 0, 2), -1);
    EXPECT_TRUE(kit_frame_rgb(nullptr, 6).empty());
}
