// Writing 44,100 Hz 16-bit stereo as a plain RIFF/WAVE file, whole or in blocks as it is made.
#pragma once
#include <cstddef>
#include <cstdint>

#include "assets/assets.h"

constexpr size_t kWavHeaderSize = 44;
// A RIFF size field is 32 bits: at most this many frames (about 6.8 hours at 44,100 Hz).
constexpr uint64_t kWavFrameLimit = (0xffffffffu - 36) / 4;

// A WAV file written as its samples come, in bounded memory: the header first (its sizes
// filled in at the commit), then each block, into the temporary file that the commit renames
// over the target (assets_atomic_*). A cleared record ({}) holds no file.
struct WavStream {
    AtomicFile file;
    uint64_t frames;  // stereo frames appended
};

// Starts the file: the temporary file beside path and the header. 0, or -1 with the record
// cleared and a few words of the reason in *why.
int wav_stream_begin(WavStream *w, const char *path, uint32_t rate = 44100, const char **why = nullptr);
// Adds count interleaved left/right frames. 0, or -1 after a failed write or past
// kWavFrameLimit; the failure stays, and the commit then fails with its reason.
int wav_stream_append(WavStream *w, const int16_t *frames, size_t count);
// Writes the sizes into the header and renames the file into place. 0, or -1 with nothing left
// behind (an existing file at the path as it was) and the reason in *why. Clears the record.
int wav_stream_commit(WavStream *w, const char **why = nullptr);
// Removes the temporary file and clears the record.
void wav_stream_abort(WavStream *w);

// frames holds count interleaved left/right samples. The file is written whole or not at all
// (begin, append, commit). Returns 0, or -1 with a few words of the reason in *why.
int wav_write(const char *path, const int16_t *frames, size_t count, uint32_t rate = 44100,
              const char **why = nullptr);
