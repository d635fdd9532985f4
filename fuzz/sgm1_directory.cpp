// The SGM1.DAT directory parse and chunk lookup on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AssetSet set{};
    set.sgm1 = static_cast<uint8_t *>(malloc(size ? size : 1));
    if (size) memcpy(set.sgm1, data, size);
    set.sgm1_size = size;
    set.loaded = 1;
    assets_parse_directory(&set);
    if (set.chunk_count > ASSETS_MAX_CHUNKS) __builtin_trap();
    for (int k = 0; k <= ASSETS_MAX_CHUNKS; k++) {
        uint32_t len = 0;
        const uint8_t *c = assets_chunk(&set, static_cast<uint16_t>(k), &len);
        if (!c) continue;
        volatile uint32_t sum = 0;
        for (uint32_t i = 0; i < len; i++) sum = sum + c[i];  // every byte must be inside the file
    }
    assets_free(&set);
    return 0;
}
