// Chunk unpacking on arbitrary bytes: outputs from empty to 1 KiB, with and without the
// end-of-stream walk, and packing gives back what came out. Larger outputs run the same code
// at the packer's cost, which grows with the square of the output.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/packing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    size_t cap = data[0] * 4u;  // 0 to 1020 bytes
    std::vector<uint8_t> out(cap ? cap : 1);
    size_t consumed = 0;
    size_t n = unpack_chunk(data + 1, size - 1, out.data(), cap, &consumed);
    if (n > cap) __builtin_trap();
    unpack_chunk(data + 1, size - 1, out.data(), cap, nullptr);
    // Packing what came out must give it back.
    std::vector<uint8_t> packed = assets_pack_chunk(out.data(), n);
    std::vector<uint8_t> again(n + 1);
    if (unpack_chunk(packed.data(), packed.size(), again.data(), n + 1, nullptr) != n) __builtin_trap();
    for (size_t i = 0; i < n; i++)
        if (again[i] != out[i]) __builtin_trap();
    return 0;
}
