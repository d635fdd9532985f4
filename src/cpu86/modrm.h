// The 8086's 16-bit ModRM operand decoding, for the core in cpu86/core.h (and through it the
// instruction lengths of cpu86/length.h). It gives offsets only: what a segment means and how
// memory is reached belong to each machine's bus.
#pragma once

#include <cstdint>

// ModRM byte
//   7 6   5 4 3   2 1 0
//   mod    reg     rm      mod 3: rm names a register; else a memory operand at
//                          rm: 0 BX+SI  1 BX+DI  2 BP+SI  3 BP+DI  4 SI  5 DI  6 BP  7 BX
//                          (mod 0 with rm 6: a bare 16-bit displacement instead of BP)
//                          mod 1 adds a sign-extended disp8, mod 2 a disp16 (8086 manual)
struct Cpu86Operand {
    uint8_t reg;         // the reg field (the operation for group opcodes)
    uint8_t rm;          // the rm field (the register number when is_reg)
    uint8_t is_reg;      // mod 3
    uint8_t ss_default;  // a BP-based form: SS is the default segment, else DS
    uint16_t off;        // effective address (offset), modulo 2^16
};

// Register numbers in the 8086 encoding: AX CX DX BX SP BP SI DI (8086 manual).
enum : int { kCpu86AX, kCpu86CX, kCpu86DX, kCpu86BX, kCpu86SP, kCpu86BP, kCpu86SI, kCpu86DI };

// Number of displacement bytes that follow the ModRM byte b.
constexpr inline __attribute__((always_inline)) int cpu86_disp_bytes(uint8_t b)
{
    uint8_t mod = b >> 6;
    if (mod == 1) return 1;
    if (mod == 2) return 2;
    return mod == 0 && (b & 7) == 6 ? 2 : 0;
}

// Decodes ModRM byte b over the registers r; fetch8 and fetch16 read the displacement
// bytes that follow it.
template <class Fetch8, class Fetch16>
constexpr inline __attribute__((always_inline)) Cpu86Operand
cpu86_decode_modrm(uint8_t b, const uint16_t *r, Fetch8 &&fetch8, Fetch16 &&fetch16)
{
    Cpu86Operand m;
    m.reg = (b >> 3) & 7;
    m.rm = b & 7;
    uint8_t mod = b >> 6;
    m.is_reg = mod == 3;
    m.ss_default = 0;
    m.off = 0;
    if (m.is_reg) return m;
    uint16_t off;
    switch (m.rm) {
        case 0: off = static_cast<uint16_t>(r[kCpu86BX] + r[kCpu86SI]); break;
        case 1: off = static_cast<uint16_t>(r[kCpu86BX] + r[kCpu86DI]); break;
        case 2:
            off = static_cast<uint16_t>(r[kCpu86BP] + r[kCpu86SI]);
            m.ss_default = 1;
            break;
        case 3:
            off = static_cast<uint16_t>(r[kCpu86BP] + r[kCpu86DI]);
            m.ss_default = 1;
            break;
        case 4: off = r[kCpu86SI]; break;
        case 5: off = r[kCpu86DI]; break;
        case 6:
            if (mod == 0) {
                off = fetch16();
            } else {
                off = r[kCpu86BP];
                m.ss_default = 1;
            }
            break;
        default: off = r[kCpu86BX]; break;
    }
    if (mod == 1)
        off = static_cast<uint16_t>(off + static_cast<int8_t>(fetch8()));
    else if (mod == 2)
        off = static_cast<uint16_t>(off + fetch16());
    m.off = off;
    return m;
}
