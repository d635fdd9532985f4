// PPM/PGM reading and conversion into the planar image formats.
#include "kit/image.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "assets/assets.h"
#include "assets/packing.h"

namespace {

// Converts PGM or PPM bytes into palettes and planar bitmaps, and 32-bit frame pixels into PPM
// files. On the way in, kit_parse_pnm uses this cursor to fill a KitImage with one byte per grey
// pixel or three per colour pixel. kit_convert_image checks the size for the wanted format, has
// kit_image_indices reduce the pixels to one index byte each, and packs those bytes into bit
// planes with plane_bits. A colour image needs a palette for that step, which
// kit_palette_from_image can collect beforehand; grey values serve as indices directly. On the way
// out, kit_frame_rgb drops the fourth byte of each pixel and kit_write_ppm adds the header.
struct Reader {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;

    // A comment runs up to its newline, which the next round then takes as white space. As
    // number() starts here, comments may also stand between the samples of a P2 or P3 image.
    void skip_space()
    {
        while (pos < size) {
            if (data[pos] == '#') {
                while (pos < size && data[pos] != '\n') pos++;
            } else if (isspace(data[pos])) {
                pos++;
            } else {
                break;
            }
        }
    }
    // Stops on the first byte that is not a digit without consuming it; the binary branch of
    // kit_parse_pnm relies on that. *v is written only on success.
    bool number(long *v)
    {
        skip_space();
        if (pos >= size || !isdigit(data[pos])) return false;
        long n = 0;
        while (pos < size && isdigit(data[pos])) {
            n = n * 10 + (data[pos++] - '0');
            // Checked at each digit, so n never exceeds 10000009 and cannot overflow even a 32-bit
            // long.
            if (n > 1000000) return false;
        }
        *v = n;
        return true;
    }
};

std::string at(int x, int y)
{
    // Appended piece by piece: GCC 12 at -O3 misreads the inlined "(" + string as an
    // overlapping copy (-Wrestrict), which a Release build would turn into an error.
    std::string s = "(";
    s += std::to_string(x);
    s += ", ";
    s += std::to_string(y);
    s += ")";
    return s;
}

}  // namespace

int kit_parse_pnm(const uint8_t *data, size_t size, KitImage *img, std::string *error)
{
    if (size < 2 || data[0] != 'P' ||
        (data[1] != '2' && data[1] != '3' && data[1] != '5' && data[1] != '6')) {
        *error = "not a PGM or PPM image (P2, P3, P5 or P6)";
        return -1;
    }
    bool ascii = data[1] == '2' || data[1] == '3';
    img->grey = data[1] == '2' || data[1] == '5';
    Reader r{data, size, 2};
    long w = 0, h = 0, maxval = 0;
    if (!r.number(&w) || !r.number(&h) || !r.number(&maxval) || w <= 0 || h <= 0 || w > 4096 || h > 4096 ||
        maxval <= 0 || maxval > 255) {
        *error = "bad image header (size up to 4096 x 4096, maximum value up to 255)";
        return -1;
    }
    img->width = static_cast<int>(w);
    img->height = static_cast<int>(h);
    // At most 4096 * 4096 * 3 = 50331648, which fits a 32-bit long.
    size_t count = static_cast<size_t>(w * h * (img->grey ? 1 : 3));
    img->pixels.assign(count, 0);
    if (ascii) {
        for (size_t i = 0; i < count; i++) {
            long v = 0;
            if (!r.number(&v) || v > maxval) {
                *error = "image data ends early or holds a value above the maximum";
                return -1;
            }
            // Samples are stored as written, not scaled to the maximum, because a grey sample is
            // later used as the colour index itself.
            img->pixels[i] = static_cast<uint8_t>(v);
        }
    } else {
        // Only one byte may be skipped: the next one is already a sample, even if its value looks
        // like a space or '#'.
        r.pos++;  // the single white-space byte after the header
        // The first test guards the subtraction, which would wrap around when the file ends right
        // after the maximum value.
        if (r.pos > size || size - r.pos < count) {
            *error = "image data ends early";
            return -1;
        }
        memcpy(img->pixels.data(), data + r.pos, count);
    }
    return 0;
}

// Entries are numbered by first appearance, row by row from the top left, so the top left pixel's
// colour becomes entry 0, the index that sprites treat as transparent.
int kit_palette_from_image(const KitImage &img, KitPalette *pal, std::string *error)
{
    *pal = KitPalette{};
    if (img.grey) {
        *error = "a palette is taken from a colour image (PPM or colour PNG)";
        return -1;
    }
    for (size_t i = 0; i < img.pixels.size() / 3; i++) {
        uint8_t c[3];
        // Four bits per channel are kept, so 0xF3 and 0xFF both become 15 and share an entry.
        for (int k = 0; k < 3; k++) c[k] = img.pixels[3 * i + k] >> 4;
        int found = -1;
        for (int e = 0; e < pal->count; e++)
            if (memcmp(pal->rgb[e], c, 3) == 0) found = e;
        if (found >= 0) continue;
        if (pal->count == 16) {
            *error = "more than 16 colours";
            return -1;
        }
        memcpy(pal->rgb[pal->count++], c, 3);
    }
    return 0;
}

// Four bytes per entry, index first. Indices stay below 16, so the closing 0xFF cannot be taken
// for another entry; an empty palette gives just that byte.
std::vector<uint8_t> kit_palette_records(const KitPalette &pal)
{
    std::vector<uint8_t> out;
    for (int e = 0; e < pal.count; e++)
        out.insert(out.end(), {static_cast<uint8_t>(e), pal.rgb[e][0], pal.rgb[e][1], pal.rgb[e][2]});
    out.push_back(0xFF);
    return out;
}

// max_index is inclusive. pal may be null for a grey image, and if a colour occurs twice in the
// palette the lower entry wins.
int kit_image_indices(const KitImage &img, const KitPalette *pal, int max_index,
                      std::vector<uint8_t> *indices, std::string *error)
{
    indices->assign(static_cast<size_t>(img.width) * img.height, 0);
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            size_t i = static_cast<size_t>(y) * img.width + x;
            int index = -1;
            if (img.grey) {
                index = img.pixels[i];
            } else {
                if (!pal) {
                    *error = "a colour image needs a palette";
                    return -1;
                }
                uint8_t c[3];
                for (int k = 0; k < 3; k++) c[k] = img.pixels[3 * i + k] >> 4;
                for (int e = 0; e < pal->count && index < 0; e++)
                    if (memcmp(pal->rgb[e], c, 3) == 0) index = e;
                if (index < 0) {
                    *error = "colour at " + at(x, y) + " is not in the palette";
                    return -1;
                }
            }
            if (index > max_index) {
                *error = "colour index " + std::to_string(index) + " at " + at(x, y) + " is above " +
                         std::to_string(max_index) +
                         (max_index == 7 ? " (more than 8 colours)" : " (more than 16 colours)");
                return -1;
            }
            (*indices)[i] = static_cast<uint8_t>(index);
        }
    return 0;
}

namespace {

// One plane row of `bytes` bytes from index row `row`: bit 7 leftmost, set where pick is true.
template <typename Pick>
void plane_bits(const uint8_t *row, int bytes, Pick pick, std::vector<uint8_t> *out)
{
    // Example: with a pick of v != 0, the indices 0 5 0 0 0 0 0 1 set 0x40 and 0x01, giving 0x41.
    for (int b = 0; b < bytes; b++) {
        uint8_t v = 0;
        for (int p = 0; p < 8; p++)
            if (pick(row[8 * b + p])) v |= static_cast<uint8_t>(0x80 >> p);
        out->push_back(v);
    }
}

}  // namespace

// Every check comes before the first output byte, so a failure leaves out empty.
int kit_convert_image(const KitImage &img, const KitPalette *pal, KitFormat format, std::vector<uint8_t> *out,
                      std::string *error)
{
    out->clear();
    const int w = img.width, h = img.height;
    bool blocks = format == KIT_TILES || format == KIT_SPRITES || format == KIT_MONO || format == KIT_GLYPHS;
    if (blocks && (w % 16 || h % 16)) {
        *error = "image is " + std::to_string(w) + " x " + std::to_string(h) +
                 "; cells need a multiple of 16 in both directions";
        return -1;
    }
    if ((format == KIT_PLANAR || format == KIT_PLANAR_MASKED) && w % 8) {
        *error = "a planar bitmap needs a width that is a multiple of 8, not " + std::to_string(w);
        return -1;
    }
    if (format == KIT_PICTURE && (w != 640 || h != 400)) {
        *error = "a full-screen picture is 640 x 400, not " + std::to_string(w) + " x " + std::to_string(h);
        return -1;
    }
    std::vector<uint8_t> idx;
    // Tiles have three planes and so stop at index 7.
    if (kit_image_indices(img, pal, format == KIT_TILES ? 7 : 15, &idx, error) != 0) return -1;
    if (format == KIT_SPRITES)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint8_t v = idx[static_cast<size_t>(y) * w + x];
                // Only the low three bits of a sprite colour are stored, so 3 would come out the
                // same as 11.
                if (v != 0 && v < 8) {
                    *error = "sprite colour " + std::to_string(v) + " at " + at(x, y) +
                             ": sprite cells use 0 (transparent) and 8 to 15";
                    return -1;
                }
            }

    if (blocks) {
        uint8_t cell[16 * 16];
        for (int by = 0; by < h; by += 16)
            for (int bx = 0; bx < w; bx += 16) {
                for (int r = 0; r < 16; r++)
                    memcpy(cell + 16 * r, &idx[static_cast<size_t>(by + r) * w + bx], 16);
                // Each call appends one plane of the cell, 16 rows of 2 bytes: a tile takes 96
                // bytes, a sprite 128, a mono or glyph cell 32.
                auto planes = [&](auto pick) {
                    for (int r = 0; r < 16; r++) plane_bits(cell + 16 * r, 2, pick, out);
                };
                if (format == KIT_TILES) {
                    for (int p = 0; p < 3; p++) planes([p](uint8_t v) { return (v >> p) & 1; });
                } else if (format == KIT_SPRITES) {
                    // The mask goes first. Colour 11 sets the mask and planes 0 and 1; colour 8
                    // sets the mask alone.
                    planes([](uint8_t v) { return v != 0; });
                    for (int p = 0; p < 3; p++) planes([p](uint8_t v) { return v != 0 && ((v >> p) & 1); });
                } else {
                    planes([](uint8_t v) { return v != 0; });
                }
            }
        return 0;
    }

    auto plane = [&](auto pick, std::vector<uint8_t> *dst) {
        for (int y = 0; y < h; y++) plane_bits(&idx[static_cast<size_t>(y) * w], w / 8, pick, dst);
    };
    if (format == KIT_PICTURE) {
        for (int p = 0; p < 4; p++) {
            std::vector<uint8_t> raw;
            plane([p](uint8_t v) { return (v >> p) & 1; }, &raw);
            // Each plane of 32000 bytes is packed on its own, and the results are joined with no
            // length between them.
            std::vector<uint8_t> packed = assets_pack_chunk(raw.data(), raw.size());
            out->insert(out->end(), packed.begin(), packed.end());
        }
        return 0;
    }
    // Planes follow one another whole, not interleaved by row: a 16 x 2 image gives 16 bytes, or
    // 20 with the mask in front.
    if (format == KIT_PLANAR_MASKED) plane([](uint8_t v) { return v != 0; }, out);
    for (int p = 0; p < 4; p++) plane([p](uint8_t v) { return (v >> p) & 1; }, out);
    return 0;
}

std::string kit_ppm_header(int width, int height)
{
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

std::vector<uint8_t> kit_frame_rgb(const uint32_t *pixels, size_t count)
{
    std::vector<uint8_t> rgb;
    if (!pixels) return rgb;
    rgb.reserve(count * 3);
    for (size_t i = 0; i < count; i++) {
        uint32_t p = pixels[i];
        // The highest byte comes first and the lowest is dropped: 0x11223344 gives 11 22 33.
        rgb.insert(rgb.end(), {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8)});
    }
    return rgb;
}

int kit_write_ppm(const char *path, const uint8_t *rgb, int width, int height, bool compressed,
                  const char **why)
{
    if (why) *why = "no image";
    if (!path || !rgb || width <= 0 || height <= 0) return -1;
    const std::string head = kit_ppm_header(width, height);
    const size_t size = static_cast<size_t>(width) * height * 3;
    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), rgb, rgb + size);
    if (compressed) {
        // gzip in memory, then the same whole-or-nothing write as the plain file
        z_stream z{};
        // Adding 16 to the window bits makes zlib write a gzip wrapper.
        if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
        // The bound depends on the settings above, so it is asked for after the init; it leaves
        // room to finish in one deflate call.
        std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(bytes.size())));
        z.next_in = bytes.data();
        z.avail_in = static_cast<uInt>(bytes.size());
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        int rc = deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        // Runs before rc is tested, so the stream is released on failure too.
        deflateEnd(&z);
        if (rc != Z_STREAM_END) return -1;
        return assets_write_file_atomic(path, packed.data(), packed.size(), why);
    }
    return assets_write_file_atomic(path, bytes.data(), bytes.size(), why);
}
