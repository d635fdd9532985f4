// PNG reading for the kit, through libpng. Grey PNGs keep their sample values as colour
// indices, like PGMs (a 4-bit grey PNG of values 0 to 15 is read as those indices, not
// scaled up to 0 to 255); palette and colour PNGs become RGB like PPMs. Alpha is dropped.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "kit/image.h"

namespace {

struct PngSource {
    const uint8_t *data;
    size_t size;
    size_t pos;
};

void png_source_read(png_structp png, png_bytep out, size_t count)
{
    auto *src = static_cast<PngSource *>(png_get_io_ptr(png));
    if (src->size - src->pos < count) png_error(png, "image data ends early");
    memcpy(out, src->data + src->pos, count);
    src->pos += count;
}

// Keeps libpng's last message for the caller instead of printing it.
void png_keep_error(png_structp png, png_const_charp message)
{
    auto *text = static_cast<char *>(png_get_error_ptr(png));
    snprintf(text, 160, "%s", message);
    png_longjmp(png, 1);
}

void png_ignore_warning(png_structp, png_const_charp) {}

struct DecodedPng {
    uint32_t width;
    uint32_t height;
    int channels;     // 1 (grey) or 3 (RGB)
    uint8_t *pixels;  // malloc'd, width * height * channels
};

// Only plain C data lives in this frame: libpng reports errors by longjmp, which must
// not skip a destructor.
int decode_png(PngSource *src, DecodedPng *out, char *message)
{
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, message, png_keep_error, png_ignore_warning);
    if (!png) {
        snprintf(message, 160, "out of memory");
        return -1;
    }
    png_infop info = png_create_info_struct(png);
    png_bytep *volatile rows = nullptr;
    uint8_t *volatile pixels = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        free(rows);
        free(pixels);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (!message[0]) snprintf(message, 160, "out of memory");
        return -1;
    }
    png_set_read_fn(png, src, png_source_read);
    png_set_user_limits(png, 4096, 4096);
    png_read_info(png, info);
    uint32_t width = png_get_image_width(png, info);
    uint32_t height = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info);
    int type = png_get_color_type(png, info);
    bool grey = (type & PNG_COLOR_MASK_COLOR) == 0;
    if (grey && depth == 16)
        png_error(png, "16-bit grey images are not supported (indices need 8 bits at most)");
    if (grey) {
        png_set_packing(png);  // 1, 2 and 4-bit samples become bytes with their values kept
    } else {
        if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        png_set_strip_16(png);
    }
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    int channels = png_get_channels(png, info);
    if (channels != (grey ? 1 : 3) || png_get_rowbytes(png, info) != width * static_cast<size_t>(channels)) {
        png_error(png, "unsupported PNG layout");
    }
    pixels = static_cast<uint8_t *>(malloc(static_cast<size_t>(width) * height * channels));
    rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows) png_error(png, "out of memory");
    for (uint32_t y = 0; y < height; y++) rows[y] = pixels + static_cast<size_t>(y) * width * channels;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    out->width = width;
    out->height = height;
    out->channels = channels;
    out->pixels = pixels;
    return 0;
}

}  // namespace

bool kit_is_png(const uint8_t *data, size_t size)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && memcmp(data, signature, 8) == 0;
}

int kit_parse_png(const uint8_t *data, size_t size, KitImage *img, std::string *error)
{
    if (!kit_is_png(data, size)) {
        *error = "not a PNG image";
        return -1;
    }
    PngSource src{data, size, 0};
    DecodedPng png{};
    char message[160] = "";
    if (decode_png(&src, &png, message) != 0) {
        *error = std::string("bad PNG image: ") + message;
        return -1;
    }
    img->width = static_cast<int>(png.width);
    img->height = static_cast<int>(png.height);
    img->grey = png.channels == 1;
    img->pixels.assign(png.pixels, png.pixels + static_cast<size_t>(png.width) * png.height * png.channels);
    free(png.pixels);
    return 0;
}

int kit_read_image(const std::string &path, KitImage *img, std::string *error)
{
    uint8_t *data = nullptr;
    size_t size = 0;
    FileRefusal why = kFileAccepted;
    if (read_whole_file(path.c_str(), kKitImageFileLimit, &data, &size, &why) != 0) {
        *error = path + ": cannot read (" + file_refusal_text(why) + ")";
        return -1;
    }
    int rc = kit_is_png(data, size) ? kit_parse_png(data, size, img, error)
                                    : kit_parse_pnm(data, size, img, error);
    free(data);
    if (rc != 0) *error = path + ": " + *error;
    return rc;
}
