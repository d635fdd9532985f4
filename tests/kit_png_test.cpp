// PNG input of the kit: small PNGs written here chunk by chunk (zlib for the data and the
// CRCs), so each case shows one layout the reader must handle.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kit/image.h"

namespace {

// PNG stores its numbers with the highest byte first. The shift is signed because the loop ends
// when it falls to -8.
void put32(std::vector<uint8_t> *out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<uint8_t>(v >> s));
}

// The length counts the body alone, while the CRC covers the type and the body. That is why the
// two are joined before the checksum is taken. type must have at least four characters.
void put_chunk(std::vector<uint8_t> *png, const char *type, const std::vector<uint8_t> &body)
{
    put32(png, static_cast<uint32_t>(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png->insert(png->end(), typed.begin(), typed.end());
    put32(png, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// rows: the raw scanlines without filter bytes (filter 0 is added to each).
std::vector<uint8_t> make_png(uint32_t w, uint32_t h, int depth, int colour_type,
                              const std::vector<std::vector<uint8_t>> &rows,
                              const std::vector<uint8_t> &plte = {})
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(&ihdr, w);
    put32(&ihdr, h);
    // The three zeros select the standard compression, the standard filter set and no interlacing.
    ihdr.insert(ihdr.end(), {static_cast<uint8_t>(depth), static_cast<uint8_t>(colour_type), 0, 0, 0});
    put_chunk(&png, "IHDR", ihdr);
    // The palette has to precede the image data. Leaving it out for an empty list also lets a test
    // build a palette image without one.
    if (!plte.empty()) put_chunk(&png, "PLTE", plte);
    std::vector<uint8_t> raw;
    // The rows are not checked against w, h or depth, so a test can declare more data than it
    // supplies.
    for (const auto &r : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), r.begin(), r.end());
    }
    // compress needs the capacity on entry and replaces it with the real length, so the buffer
    // starts at the worst case and is trimmed afterwards.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packed_size);
    put_chunk(&png, "IDAT", packed);
    put_chunk(&png, "IEND", {});
    return png;
}

int parse(const std::vector<uint8_t> &png, KitImage *img, std::string *error)
{
    return kit_parse_png(png.data(), png.size(), img, error);
}

TEST(KitPng, GreySamplesStayColourIndicesAtEveryDepth)
{
    // The same image is used for several parses, so each one must replace the earlier pixels and
    // not add to them.
    KitImage img;
    std::string error;
    // 4-bit: 0x1F 0xA0 holds 1, 15, 10, 0.
    ASSERT_EQ(parse(make_png(4, 2, 4, 0, {{0x1F, 0xA0}, {0x23, 0x45}}), &img, &error), 0) << error;
    EXPECT_TRUE(img.grey);
    // The samples are not stretched to 0 to 255: a 4-bit 15 stays 15, so it can serve as a colour
    // number.
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{1, 15, 10, 0, 2, 3, 4, 5}));
    // 1-bit and 8-bit.
    ASSERT_EQ(parse(make_png(3, 1, 1, 0, {{0xA0}}), &img, &error), 0) << error;
    // 0xA0 is 1010 0000 in bits. The width of 3 takes 1, 0, 1 and the other five bits are padding.
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{1, 0, 1}));
    ASSERT_EQ(parse(make_png(2, 1, 8, 0, {{7, 12}}), &img, &error), 0) << error;
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{7, 12}));
    // Grey with alpha: the alpha is dropped, the grey kept.
    ASSERT_EQ(parse(make_png(2, 1, 8, 4, {{9, 0, 3, 255}}), &img, &error), 0) << error;
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{9, 3}));
}

TEST(KitPng, PaletteAndColourImagesBecomeRgb)
{
    KitImage img;
    std::string error;
    std::vector<uint8_t> plte = {255, 0, 0, 0, 0, 255, 16, 32, 48};
    ASSERT_EQ(parse(make_png(3, 1, 2, 3, {{0x24}}, plte), &img, &error), 0) << error;  // 0, 2, 1
    EXPECT_FALSE(img.grey);
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{255, 0, 0, 16, 32, 48, 0, 0, 255}));
    ASSERT_EQ(parse(make_png(1, 1, 8, 6, {{1, 2, 3, 0}}), &img, &error), 0) << error;
    // The alpha of 0 is dropped and does not blank the colour.
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(parse(make_png(1, 1, 16, 2, {{0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78}}), &img, &error), 0) << error;
    // Of each 16-bit sample the high byte is kept, so 0xABCD becomes 0xAB.
    EXPECT_EQ(img.pixels, (std::vector<uint8_t>{0xAB, 0x12, 0x56}));
    // The colours go through the same palette and index lookups as a PPM's.
    ASSERT_EQ(parse(make_png(3, 1, 2, 3, {{0x24}}, plte), &img, &error), 0) << error;
    KitPalette pal;
    ASSERT_EQ(kit_palette_from_image(img, &pal, &error), 0) << error;
    // Colours are numbered as they first appear in the image, not by their place in PLTE. The
    // pixels use entries 0, 2, 1, so 16, 32, 48 comes second, with levels 1, 2, 3.
    EXPECT_EQ(kit_palette_records(pal), (std::vector<uint8_t>{0, 15, 0, 0, 1, 1, 2, 3, 2, 0, 0, 15, 0xFF}));
}

TEST(KitPng, DamagedOrUnsupportedFilesAreRefusedWithAMessage)
{
    std::vector<uint8_t> good = make_png(4, 2, 4, 0, {{0x1F, 0xA0}, {0x23, 0x45}});
    std::vector<uint8_t> bad_crc = good;
    // Offset 20 is the first byte of the height, after 8 bytes of signature, 4 of length, 4 of
    // type and 4 of width. The stored CRC no longer matches.
    bad_crc[20] ^= 1;  // inside IHDR
    std::vector<uint8_t> no_palette = make_png(1, 1, 8, 3, {{0}});
    // 5000 one-bit pixels fill 625 bytes, so the row is complete and the width is what must be
    // refused.
    std::vector<uint8_t> huge = make_png(5000, 1, 1, 0, {std::vector<uint8_t>(625, 0)});
    std::vector<uint8_t> grey16 = make_png(1, 1, 16, 0, {{0, 5}});
    // Four rows of 8 bytes plus a filter byte need 36 bytes, and this gives 4.
    std::vector<uint8_t> short_rows = make_png(8, 4, 8, 0, {{1, 2, 3}});
    // IHDR ends at byte 33, so keeping 30 bytes cuts into its CRC. Dropping the last 20 removes
    // the 12 bytes of IEND, the CRC of IDAT and four bytes of its data.
    struct Case {
        std::vector<uint8_t> data;
        const char *what;
    } cases[] = {
        {std::vector<uint8_t>(good.begin(), good.begin() + 30), "cut inside IHDR"},
        {std::vector<uint8_t>(good.begin(), good.end() - 20), "cut inside IDAT"},
        {bad_crc, "IHDR with a bad CRC"},
        {no_palette, "palette image without PLTE"},
        {huge, "wider than 4096"},
        {grey16, "16-bit grey"},
        {short_rows, "too little image data"},
        {{'P', '5'}, "not a PNG"},
    };
    for (const Case &c : cases) {
        // A new image and message for each case, so text left from an earlier refusal cannot
        // satisfy the check.
        KitImage img;
        std::string error;
        EXPECT_EQ(parse(c.data, &img, &error), -1) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    KitImage img;
    std::string error;
    EXPECT_EQ(parse(grey16, &img, &error), -1);
    EXPECT_NE(error.find("16-bit grey"), std::string::npos) << error;
}

TEST(KitPng, FilesAreToldApartByTheSignature)
{
    std::string dir = VEXLAN_TEST_OUTPUT_DIR;
    std::string png_path = dir + "/kit_png_test.png";
    std::string pgm_path = dir + "/kit_png_test.pgm";
    // 0x3C holds the 4-bit samples 3 and 12, the same two that the PGM below spells out as text.
    std::vector<uint8_t> png = make_png(2, 1, 4, 0, {{0x3C}});
    FILE *f = fopen(png_path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(png.data(), 1, png.size(), f);
    // Closing flushes the data, which must be on disk before the reader opens the file.
    fclose(f);
    f = fopen(pgm_path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("P2 2 1 15 3 12\n", f);
    fclose(f);
    KitImage a, b;
    std::string error;
    ASSERT_EQ(kit_read_image(png_path, &a, &error), 0) << error;
    ASSERT_EQ(kit_read_image(pgm_path, &b, &error), 0) << error;
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.grey, b.grey);
    EXPECT_EQ(kit_read_image(dir + "/no-such-image.png", &a, &error), -1);
    // The message must name the file as well as the reason.
    EXPECT_NE(error.find("no-such-image.png: cannot read"), std::string::npos) << error;
}

}  // namespace
