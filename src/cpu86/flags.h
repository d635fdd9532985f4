// The 8086 flags word and the flag results of the ALU, shared by the processors built on
// cpu86/core.h. Every machine keeps its flags in one word of this layout; one that has no
// auxiliary carry simply never sets bit 4 (kAux false below).
#pragma once

#include <array>
#include <cstdint>

#define CPU86_INLINE inline __attribute__((always_inline))
// The core's own helpers are constexpr too, so that cpu86/length.h can run the decoder at
// compile time; a machine's bus and rules need not be.
#define CPU86_CORE   constexpr CPU86_INLINE

// FLAGS
//   15-12  11  10  9   8   7   6   5   4   3   2   1   0
//     -    OF  DF  IF  TF  SF  ZF  -   AF  -   PF  1   CF   (8086 manual)
constexpr uint16_t kCpu86CF = 0x0001;
constexpr uint16_t kCpu86PF = 0x0004;
constexpr uint16_t kCpu86AF = 0x0010;
constexpr uint16_t kCpu86ZF = 0x0040;
constexpr uint16_t kCpu86SF = 0x0080;
constexpr uint16_t kCpu86IF = 0x0200;
constexpr uint16_t kCpu86DF = 0x0400;
constexpr uint16_t kCpu86OF = 0x0800;
constexpr uint16_t kCpu86Arith = kCpu86CF | kCpu86PF | kCpu86AF | kCpu86ZF | kCpu86SF | kCpu86OF;

// SF, ZF and PF of each byte value; PF counts only the low byte of any result (8086 manual).
constexpr std::array<uint8_t, 256> cpu86_make_szp8()
{
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int bits = 0;
        for (int b = 0; b < 8; ++b) bits += (i >> b) & 1;
        t[i] = static_cast<uint8_t>(((bits & 1) ? 0 : kCpu86PF) | (i & 0x80 ? kCpu86SF : 0) |
                                    (i == 0 ? kCpu86ZF : 0));
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> kCpu86Szp8 = cpu86_make_szp8();

template <int W>
constexpr uint32_t kCpu86Mask = W == 8 ? 0xFFu : 0xFFFFu;

// SF, ZF and PF of a result (already cut to the operand width).
template <int W>
CPU86_CORE uint32_t cpu86_szp(uint32_t r)
{
    if (W == 8) return kCpu86Szp8[r];
    return (kCpu86Szp8[r & 0xFF] & kCpu86PF) | ((r >> 8) & kCpu86SF) | (r == 0 ? kCpu86ZF : 0);
}

// OF from the top bit of x.
template <int W>
CPU86_CORE uint32_t cpu86_of_bit(uint32_t x)
{
    return ((x >> (W - 1)) & 1) << 11;
}

// a + b (+ carry) = r, r at full width with the carry out in bit W. AF only when kAux.
template <int W, bool kAux>
CPU86_CORE uint32_t cpu86_add_flags(uint32_t a, uint32_t b, uint32_t r)
{
    return cpu86_szp<W>(r & kCpu86Mask<W>) | ((r >> W) & 1) | (kAux ? (a ^ b ^ r) & kCpu86AF : 0) |
           cpu86_of_bit<W>((a ^ r) & ~(a ^ b));
}

// a - b (- borrow) = r, computed in 32 bits so a borrow sets bit W.
template <int W, bool kAux>
CPU86_CORE uint32_t cpu86_sub_flags(uint32_t a, uint32_t b, uint32_t r)
{
    return cpu86_szp<W>(r & kCpu86Mask<W>) | ((r >> W) & 1) | (kAux ? (a ^ b ^ r) & kCpu86AF : 0) |
           cpu86_of_bit<W>((a ^ b) & (a ^ r));
}

// Replaces the six arithmetic flags by f.
CPU86_CORE void cpu86_set_arith(uint16_t &flags, uint32_t f)
{
    flags = static_cast<uint16_t>((flags & ~kCpu86Arith) | f);
}

// Jcc condition cc (0-15): O NO B NB Z NZ BE A S NS P NP L GE LE G.
template <int cc>
CPU86_CORE bool cpu86_condition(uint16_t f)
{
    bool v;
    switch (cc >> 1) {
        case 0: v = f & kCpu86OF; break;
        case 1: v = f & kCpu86CF; break;
        case 2: v = f & kCpu86ZF; break;
        case 3: v = f & (kCpu86CF | kCpu86ZF); break;
        case 4: v = f & kCpu86SF; break;
        case 5: v = f & kCpu86PF; break;
        case 6: v = !(f & kCpu86SF) != !(f & kCpu86OF); break;
        default: v = (f & kCpu86ZF) || (!(f & kCpu86SF) != !(f & kCpu86OF)); break;
    }
    return v != static_cast<bool>(cc & 1);
}
