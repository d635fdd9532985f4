// Filling a target's memory with its input repeated, for the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// dst[i] = src[i % src_size] for every i < n, or zeros without a source. The source goes in
// once and then the filled part is copied after itself, doubling: a byte loop with a division
// per byte over 64 KiB would cost the target more than the code it runs.
inline void fuzz_fill_repeating(uint8_t *dst, size_t n, const uint8_t *src, size_t src_size)
{
    if (src_size == 0) {
        memset(dst, 0, n);
        return;
    }
    size_t have = src_size < n ? src_size : n;
    memcpy(dst, src, have);
    while (have < n) {  // have stays a multiple of src_size until the last copy
        size_t k = have < n - have ? have : n - have;
        memcpy(dst + have, dst, k);
        have += k;
    }
}
