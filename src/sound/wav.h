// Writing 44,100 Hz 16-bit stereo as a plain RIFF/WAVE file.
#pragma once
#include <cstddef>
#include <cstdint>

// frames holds count interleaved left/right samples. Returns 0, or -1 when the file
// cannot be written completely.
int wav_write(const char *path, const int16_t *frames, size_t count, uint32_t rate = 44100);
