// The packer: chunks packed into the token stream of assets/packing.h, and whole SGM1.DAT
// images built from them. The game only unpacks; the packer serves the kit, the tools and the tests.
#include "assets/packing.h"

namespace {

constexpr size_t kMinCopy = 3;
constexpr size_t kMaxCopy = 130;
constexpr size_t kMaxDistance = 256;
constexpr size_t kMaxLiteral = 127;

void flush_literals(std::vector<uint8_t> &out, const uint8_t *data, size_t from, size_t to)
{
    while (from < to) {
        size_t n = to - from < kMaxLiteral ? to - from : kMaxLiteral;
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data + from, data + from + n);
        from += n;
    }
}

}  // namespace

std::vector<uint8_t> assets_pack_chunk(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> out;
    if (!data) size = 0;
    size_t pos = 0, literal_start = 0;
    while (pos < size) {
        size_t best_len = 0, best_dist = 0;
        size_t limit = size - pos < kMaxCopy ? size - pos : kMaxCopy;
        for (size_t dist = 1; dist <= kMaxDistance && dist <= pos; dist++) {
            // The source may run into the bytes being produced, as the decoder copies byte by byte.
            size_t len = 0;
            while (len < limit && data[pos - dist + len] == data[pos + len]) len++;
            if (len > best_len) {
                best_len = len;
                best_dist = dist;
                if (len == limit) break;
            }
        }
        if (best_len >= kMinCopy) {
            flush_literals(out, data, literal_start, pos);
            out.push_back(static_cast<uint8_t>(0x80 | (best_len - kMinCopy)));
            out.push_back(static_cast<uint8_t>(best_dist - 1));
            pos += best_len;
            literal_start = pos;
        } else {
            pos++;
        }
    }
    flush_literals(out, data, literal_start, pos);
    out.push_back(0);
    return out;
}

std::vector<uint8_t> assets_build_container(const std::vector<std::vector<uint8_t>> &packed)
{
    size_t n = packed.size();
    size_t entries = n < 38 ? n + 1 : n;
    std::vector<uint8_t> out(4 * entries, 0);
    for (size_t k = 0; k < n; k++) {
        uint32_t off = static_cast<uint32_t>(out.size());
        out[4 * k + 0] = static_cast<uint8_t>(off >> 16);
        out[4 * k + 1] = static_cast<uint8_t>(off >> 24);
        out[4 * k + 2] = static_cast<uint8_t>(off);
        out[4 * k + 3] = static_cast<uint8_t>(off >> 8);
        out.insert(out.end(), packed[k].begin(), packed[k].end());
    }
    return out;
}
