// The disassembler on arbitrary chunk bytes: no read outside the chunk, and the source it
// writes assembles back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/asm.h"
#include "kit/dis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    // Bytes 0-1: one more code position; byte 2 bit 0: skip the entry table; the rest is
    // the chunk, copied so that a read past its end is caught.
    KitDisOptions options;
    options.entries.push_back(static_cast<uint16_t>(data[0] | data[1] << 8));
    options.entry_table = !(data[2] & 1);
    std::vector<uint8_t> chunk(data + 3, data + size);
    std::string text;
    if (kit_disassemble(chunk.data(), chunk.size(), options, &text) != 0) {
        if (chunk.size() <= 0x10000) __builtin_trap();
        return 0;
    }
    std::vector<uint8_t> back;
    std::string errors;
    if (kit_assemble_text("fuzz.vxs", text, ".", &back, &errors) != 0) __builtin_trap();
    if (back != chunk) __builtin_trap();
    return 0;
}
