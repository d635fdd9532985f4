// Eight planar pixels at once. The screen holds a byte per pixel; a plane byte covers eight
// pixels, leftmost in bit 7 (unverified). Byte i of kSpread[b] is bit 7 - i of b, so one lookup per plane
// turns a plane byte into eight 0/1 pixel bytes in screen order (read as a little-endian
// 64-bit word), and shifted lookups OR the planes into colour indices.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "pixel words are little-endian");

constexpr std::array<uint64_t, 256> gfx_make_spread()
{
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; b++)
        for (int i = 0; i < 8; i++)
            if (b & (0x80 >> i)) t[b] |= uint64_t{1} << (8 * i);
    return t;
}
inline constexpr std::array<uint64_t, 256> kSpread = gfx_make_spread();
inline constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// Colour indices of eight pixels from three plane bytes.
inline uint64_t gfx_spread3(uint8_t p0, uint8_t p1, uint8_t p2)
{
    return kSpread[p0] | kSpread[p1] << 1 | kSpread[p2] << 2;
}
