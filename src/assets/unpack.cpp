// The unpacker of assets/packing.h: a token stream back into a chunk, bounded on both sides.
#include "assets/packing.h"

size_t unpack_chunk(const uint8_t *src, size_t src_len, uint8_t *dst, size_t dst_cap, size_t *consumed)
{
    size_t i = 0, o = 0;
    if (!src) src_len = 0;
    if (!dst) dst_cap = 0;

    while (i < src_len) {
        uint8_t ctl = src[i++];
        if (ctl == 0) break;
        if (ctl < 0x80) {
            size_t n = ctl;
            if (i + n > src_len) {
                // The run is cut off by the end of the input: keep what is there.
                size_t have = src_len - i;
                for (size_t k = 0; k < have && o < dst_cap; k++) dst[o++] = src[i + k];
                i += n;
                break;
            }
            size_t k = 0;
            for (; k < n && o < dst_cap; k++) dst[o++] = src[i + k];
            i += n;
            if (k < n) break;
        } else {
            if (i == src_len) break;
            size_t dist = static_cast<size_t>(src[i++]) + 1;
            if (o >= dst_cap) break;
            size_t n = (ctl & 0x7F) + 3;
            for (size_t k = 0; k < n && o < dst_cap; k++, o++)
                dst[o] = o >= dist ? dst[o - dist] : 0;  // before the output's start reads 0
        }
        if (o >= dst_cap) break;
    }

    if (consumed && o >= dst_cap && i < src_len) {
        // Output full: walk the remaining tokens to find where this stream ends.
        while (i < src_len) {
            uint8_t ctl = src[i++];
            if (ctl == 0) break;
            if (ctl < 0x80) {
                i += ctl;
                if (i > src_len) {
                    i = src_len;
                    break;
                }
            } else {
                if (i == src_len) break;
                i++;
            }
        }
    }
    if (consumed) *consumed = i;
    return o;
}
