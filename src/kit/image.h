// The kit's image conversion: PPM/PGM or PNG pictures into the planar formats of the
// image bank (tiles, sprite cells, monochrome cells, planar bitmaps, full-screen
// pictures, glyph records) and palette records.
//
// Colour indices: the grey values of a PGM or grey PNG are the indices themselves (0 to
// 15); the colours of a PPM or colour PNG are looked up in a 16-entry palette (4-bit
// components, as in palette records).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct KitImage {
    int width = 0;
    int height = 0;
    bool grey = false;            // read from a PGM or a grey PNG
    std::vector<uint8_t> pixels;  // grey: one value per pixel; colour: r, g, b per pixel
};

// The largest image file the kit reads: a 4,096 x 4,096 P3 with three-digit samples, the
// widest form of the largest picture it takes, is about 192 MiB.
constexpr size_t kKitImageFileLimit = size_t{256} << 20;

// Reads a PNG, or a P2, P3, P5 or P6 (maximum value 255 or below), told apart by the
// PNG signature. Returns 0, or -1 with a message that starts with the path.
int kit_read_image(const std::string &path, KitImage *img, std::string *error);
int kit_parse_pnm(const uint8_t *data, size_t size, KitImage *img, std::string *error);
// PNG through libpng; images up to 4096 x 4096, 16-bit grey refused.
bool kit_is_png(const uint8_t *data, size_t size);
int kit_parse_png(const uint8_t *data, size_t size, KitImage *img, std::string *error);

// Binary PPM (P6, maximum value 255) writing, for frames and golden pictures.
// The header: "P6\n<width> <height>\n255\n".
std::string kit_ppm_header(int width, int height);
// 0xRRGGBBAA pixels to packed r, g, b bytes; alpha is dropped.
std::vector<uint8_t> kit_frame_rgb(const uint32_t *pixels, size_t count);
// Writes width x height packed r, g, b bytes as a binary PPM, gzip-compressed when `compressed`.
// The plain file is written whole or not at all (assets_write_file_atomic). Returns 0, or -1
// when the file cannot be written completely, with a few words of the reason in *why.
int kit_write_ppm(const char *path, const uint8_t *rgb, int width, int height, bool compressed = false,
                  const char **why = nullptr);

// Palette: 16 entries of r, g, b, each 0 to 15.
struct KitPalette {
    uint8_t rgb[16][3] = {};
    int count = 0;
};

// Collects the distinct colours of a PPM in order of first appearance (at most 16).
int kit_palette_from_image(const KitImage &img, KitPalette *pal, std::string *error);
// Palette records: index, red, green, blue (0 to 15) per colour, then 0xFF.
std::vector<uint8_t> kit_palette_records(const KitPalette &pal);

// Colour index of every pixel; fails when a colour is missing from the palette or an
// index is above `max_index`.
int kit_image_indices(const KitImage &img, const KitPalette *pal, int max_index,
                      std::vector<uint8_t> *indices, std::string *error);

enum KitFormat {
    KIT_TILES,          // 16 x 16 blocks, 96 bytes, colours 0 to 7
    KIT_SPRITES,        // 16 x 16 blocks, 128 bytes: mask plus three planes; 0 transparent, 8 to 15 drawn
    KIT_MONO,           // 16 x 16 blocks, 32 bytes of mask (every nonzero pixel)
    KIT_GLYPHS,         // 16 x 16 blocks, 32 bytes, every nonzero pixel set
    KIT_PLANAR,         // one bitmap: planes 0 to 3, width a multiple of 8
    KIT_PLANAR_MASKED,  // as KIT_PLANAR with a mask plane first
    KIT_PICTURE,        // 640 x 400: four packed planes one after another
};

// Converts `img` into `out`. Returns 0, or -1 with a message that says what does not fit.
int kit_convert_image(const KitImage &img, const KitPalette *pal, KitFormat format, std::vector<uint8_t> *out,
                      std::string *error);
