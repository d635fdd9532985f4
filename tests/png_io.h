// PNG files for tests: a picture of any size written for a person to look at, and a PNG read
// back as 8-bit RGBA, both through libpng's simplified interface.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace png_io {

// Pixels read 0xRRGGBBAA as numbers (the frame's layout); the alpha byte is written as opaque,
// as the window never shows it. True when the file was written.
inline bool write_rgba_words(const std::string &path, const uint32_t *pixels, int width, int height)
{
    std::vector<uint8_t> bytes(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; i++) {
        bytes[4 * i] = uint8_t(pixels[i] >> 24);
        bytes[4 * i + 1] = uint8_t(pixels[i] >> 16);
        bytes[4 * i + 2] = uint8_t(pixels[i] >> 8);
        bytes[4 * i + 3] = 0xFF;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

// The file's pixels as R, G, B, A bytes, rows top to bottom. False when it cannot be read.
inline bool read_rgba(const std::string &path, std::vector<uint8_t> *rgba, int *width, int *height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    rgba->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = int(image.width);
    *height = int(image.height);
    return true;
}

}  // namespace png_io
