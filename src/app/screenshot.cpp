// The screenshot: PNG encoding through libpng into memory, a free dated name, an atomic write.
#include "app/screenshot.h"

#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/run_inputs.h"
#include "assets/assets.h"

namespace {

// Growable malloc buffer that receives the encoder's output. It starts zeroed, size never exceeds
// capacity, and failed stays set once an allocation fails; the block belongs to whoever declared
// the sink, even after a failed encode.
struct PngSink {
    uint8_t *data;
    size_t size, capacity;
    int failed;
};

void sink_write(png_structp png, png_bytep bytes, png_size_t count)
{
    auto *sink = static_cast<PngSink *>(png_get_io_ptr(png));
    if (sink->failed) return;
    // Doubles from 64 KiB until the chunk fits: with 60000 bytes held and 8192 arriving, 68192
    // exceeds 65536, so the buffer grows to 131072.
    if (sink->size + count > sink->capacity) {
        size_t grown = sink->capacity ? sink->capacity * 2 : 65536;
        while (grown < sink->size + count) grown *= 2;
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // allocated; sink->data must still point to it so that it can be freed.
        auto *bigger = static_cast<uint8_t *>(std::realloc(sink->data, grown));
        if (!bigger) {
            // libpng is not told: later writes are dropped, and encode turns the flag into its -1
            // at the end.
            sink->failed = 1;
            return;
        }
        sink->data = bigger;
        sink->capacity = grown;
    }
    std::memcpy(sink->data + sink->size, bytes, count);
    sink->size += count;
}

void sink_flush(png_structp) {}

void png_quiet(png_structp, png_const_charp) {}

// libpng requires that an error handler does not return, so this jumps back to the setjmp in
// encode.
void png_fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// lstat does not follow links, so a dangling symbolic link also counts as a taken name.
bool exists(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0;
}

// The encoder's state lives in a plain record so setjmp skips no destructor.
int encode(const VideoFrame *frame, PngSink *sink, uint8_t *row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (!png) return -1;
    png_infop info = png_create_info_struct(png);
    // A libpng error in any later call lands here a second time. png and info are not reassigned
    // after setjmp, so both are still valid to destroy; row and the sink's block are left to the
    // caller.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return -1;
    }
    png_set_write_fn(png, sink, sink_write, sink_flush);
    png_set_IHDR(png, info, kFrameWidth, kFrameHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kFrameHeight; y++) {
        const uint32_t *src = frame->pixels + size_t(y) * kFrameWidth;
        for (int x = 0; x < kFrameWidth; x++) {  // 0xRRGGBBAA
            // Shifts take the channels by value, whatever the byte order: 0x11223344 is stored as
            // 11 22 33, and the alpha 44 is dropped.
            row[3 * x] = uint8_t(src[x] >> 24);
            row[3 * x + 1] = uint8_t(src[x] >> 16);
            row[3 * x + 2] = uint8_t(src[x] >> 8);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return sink->failed ? -1 : 0;
}

}  // namespace

int screenshot_encode_png(const VideoFrame *frame, uint8_t **png, size_t *size)
{
    if (!png || !size) return -1;
    *png = nullptr;
    *size = 0;
    if (!frame || !frame->pixels) return -1;
    auto *row = static_cast<uint8_t *>(std::malloc(size_t(kFrameWidth) * 3));
    if (!row) return -1;
    PngSink sink{};
    int result = encode(frame, &sink, row);
    std::free(row);
    // A failed encode may leave a partial picture in the sink, which is released here while *png
    // stays null.
    if (result != 0) {
        std::free(sink.data);
        return -1;
    }
    *png = sink.data;
    *size = sink.size;
    return 0;
}

int screenshot_path(const char *dir, time_t when, char *out, size_t capacity)
{
    if (!out || capacity == 0) return -1;
    struct tm local {};
    if (!localtime_r(&when, &local)) return -1;
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0) return -1;
    bool here = !dir || !dir[0];
    size_t dir_len = here ? 0 : std::strlen(dir);
    // "shots" gets a separator and "shots/" does not; testing here first keeps dir[dir_len - 1]
    // from being read for a null or empty dir.
    const char *slash = here || dir[dir_len - 1] == '/' ? "" : "/";
    for (int n = 1; n <= 999; n++) {
        char suffix[8] = "";
        if (n > 1) std::snprintf(suffix, sizeof suffix, "-%d", n);
        int len = std::snprintf(out, capacity, "%s%svexlan-%s%s.png", here ? "" : dir, slash, stamp, suffix);
        // snprintf returns the length it needed, so a path that was cut short is refused instead
        // of naming a different file.
        if (len < 0 || size_t(len) >= capacity) {
            out[0] = '\0';
            return -1;
        }
        if (!exists(out)) return 0;
    }
    out[0] = '\0';
    return -1;
}

// Encoding comes first, so no file is begun unless the whole picture is in memory. Each later step
// runs only if those before it succeeded, and result becomes 0 only after the commit.
int screenshot_save(const VideoFrame *frame, const char *dir, time_t when, char *out, size_t capacity,
                    const char **why, const RunInputs *reads)
{
    const char *reason = nullptr;
    uint8_t *png = nullptr;
    size_t size = 0;
    int result = -1;
    AtomicFile file{};
    if (screenshot_encode_png(frame, &png, &size) != 0)
        reason = "the picture could not be encoded";
    else if (screenshot_path(dir, when, out, capacity) != 0)
        reason = "no free file name";
    else if (run_inputs_find(reads, out))
        reason = "the name is a file the game reads";
    else if (assets_atomic_begin(&file, out, &reason) == 0) {
        assets_atomic_append(&file, png, size);  // a failure stays for the commit to report
        // No replace: a name taken since it was found free (even by a symbolic link, dangling
        // or not) fails the commit rather than lose what is there.
        if (assets_atomic_commit(&file, &reason, kAtomicNoReplace) == 0) result = 0;
    }
    std::free(png);
    if (why) *why = result == 0 ? nullptr : reason;
    return result;
}
