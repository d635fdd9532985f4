// The RIFF/WAVE writer: a 44-byte header and little-endian 16-bit stereo samples.
#include "sound/wav.h"

#include <cstdlib>
#include <cstring>

#include "assets/assets.h"

namespace {

void put16(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t *p, uint32_t v)
{
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}

}  // namespace

int wav_write(const char *path, const int16_t *frames, size_t count, uint32_t rate, const char **why)
{
    if (why) *why = "too long for a WAV file";
    if (!path || (!frames && count)) return -1;
    // a RIFF size field is 32 bits
    if (count > (0xffffffffu - 36) / 4) return -1;
    const uint32_t data_bytes = uint32_t(count * 4);
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(h + 4, 36 + data_bytes);
    put32(h + 16, 16);  // fmt chunk size
    put16(h + 20, 1);   // PCM
    put16(h + 22, 2);   // channels
    put32(h + 24, rate);
    put32(h + 28, rate * 4);  // bytes per second
    put16(h + 32, 4);         // bytes per frame
    put16(h + 34, 16);        // bits per sample
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    put32(h + 40, data_bytes);

    const size_t total = sizeof h + size_t(data_bytes);
    uint8_t *bytes = static_cast<uint8_t *>(std::malloc(total));
    if (!bytes) {
        if (why) *why = "out of memory";
        return -1;
    }
    std::memcpy(bytes, h, sizeof h);
    // samples are little-endian on disk, whatever the host order
    for (size_t i = 0; i < count * 2; i++) put16(bytes + sizeof h + 2 * i, uint16_t(frames[i]));
    int r = assets_write_file_atomic(path, bytes, total, why);
    std::free(bytes);
    return r;
}
