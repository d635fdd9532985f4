// Writing 44,100 Hz 16-bit stereo as a plain RIFF/WAVE file.
#pragma once
#include <cstddef>
#include <cstdint>

// frames holds count interleaved left/right samples. The file is written whole or not at all
// (assets_write_file_atomic). Returns 0, or -1 with a few words of the reason in *why.
int wav_write(const char *path, const int16_t *frames, size_t count, uint32_t rate = 44100,
              const char **why = nullptr);
