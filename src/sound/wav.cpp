// The RIFF/WAVE writer: a 44-byte header and little-endian 16-bit stereo samples, streamed
// into a file that replaces the target only when complete.
#include "sound/wav.h"

namespace {

constexpr const char *kTooLong = "too long for a WAV file";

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

// The RIFF and data sizes for `frames` frames (at most kWavFrameLimit).
void put_sizes(uint8_t *h, uint64_t frames)
{
    const uint32_t data_bytes = uint32_t(frames * 4);
    put32(h + 4, 36 + data_bytes);
    put32(h + 40, data_bytes);
}

}  // namespace

int wav_stream_begin(WavStream *w, const char *path, uint32_t rate, const char **why)
{
    if (!w) return -1;
    *w = WavStream{};
    if (assets_atomic_begin(&w->file, path, why) != 0) return -1;
    uint8_t h[kWavHeaderSize] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(h + 16, 16);  // fmt chunk size
    put16(h + 20, 1);   // PCM
    put16(h + 22, 2);   // channels
    put32(h + 24, rate);
    put32(h + 28, rate * 4);  // bytes per second
    put16(h + 32, 4);         // bytes per frame
    put16(h + 34, 16);        // bits per sample
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    put_sizes(h, 0);  // filled in at the commit
    if (assets_atomic_append(&w->file, h, sizeof h) != 0) {
        if (why) *why = w->file.failed;
        assets_atomic_abort(&w->file);
        *w = WavStream{};
        return -1;
    }
    return 0;
}

int wav_stream_append(WavStream *w, const int16_t *frames, size_t count)
{
    if (!w || !w->file.temp) return -1;
    if (w->file.failed) return -1;
    if (!frames && count) {
        w->file.failed = "no samples";
        return -1;
    }
    if (count > kWavFrameLimit - w->frames) {
        w->file.failed = kTooLong;
        return -1;
    }
    // samples are little-endian on disk, whatever the host order; 16 KiB a write
    uint8_t block[16384];
    const size_t samples = count * 2;
    for (size_t i = 0; i < samples;) {
        size_t n = samples - i < sizeof block / 2 ? samples - i : sizeof block / 2;
        for (size_t k = 0; k < n; k++) put16(block + 2 * k, uint16_t(frames[i + k]));
        if (assets_atomic_append(&w->file, block, 2 * n) != 0) return -1;
        i += n;
    }
    w->frames += count;
    return 0;
}

int wav_stream_commit(WavStream *w, const char **why)
{
    if (!w || !w->file.temp) {
        if (why) *why = "no file";
        return -1;
    }
    uint8_t sizes[kWavHeaderSize];
    put_sizes(sizes, w->frames);
    assets_atomic_patch(&w->file, 4, sizes + 4, 4);  // a failure stays for the commit
    assets_atomic_patch(&w->file, 40, sizes + 40, 4);
    int r = assets_atomic_commit(&w->file, why);
    *w = WavStream{};
    return r;
}

void wav_stream_abort(WavStream *w)
{
    if (!w) return;
    assets_atomic_abort(&w->file);
    *w = WavStream{};
}

int wav_write(const char *path, const int16_t *frames, size_t count, uint32_t rate, const char **why)
{
    if (!path || (!frames && count)) {
        if (why) *why = "no samples";
        return -1;
    }
    if (count > kWavFrameLimit) {
        if (why) *why = kTooLong;
        return -1;
    }
    WavStream w{};
    if (wav_stream_begin(&w, path, rate, why) != 0) return -1;
    wav_stream_append(&w, frames, count);  // a failure stays for the commit to report
    return wav_stream_commit(&w, why);
}
