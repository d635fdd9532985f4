#include "sound/fplay_cpu.h"

#include <array>
#include <cstdio>

#include "cpu86/modrm.h"
#include "sound/fplay_machine.h"

namespace {

#define FP_INLINE inline __attribute__((always_inline))

constexpr uint16_t kArithFlags = kFpCF | kFpPF | kFpAF | kFpZF | kFpSF | kFpOF;
constexpr int kPrefixStep = 2;  // internal step result: a prefix byte ran

// SF, ZF and PF of each byte value; PF counts only the low byte of any result.
constexpr std::array<uint8_t, 256> make_szp8()
{
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int bits = 0;
        for (int b = 0; b < 8; ++b)
            bits += (i >> b) & 1;
        t[i] = static_cast<uint8_t>(((bits & 1) ? 0 : kFpPF) | (i & 0x80 ? kFpSF : 0) |
                                    (i == 0 ? kFpZF : 0));
    }
    return t;
}
constexpr std::array<uint8_t, 256> kSzp8 = make_szp8();

// ---- memory, registers, stack ------------------------------------------------------------

FP_INLINE uint16_t linear(uint16_t seg, uint16_t off)
{
    return static_cast<uint16_t>(seg * 16u + off);
}

FP_INLINE uint16_t rd16(const FplayCpu *c, uint16_t a)
{
    return static_cast<uint16_t>(c->memory[a] | c->memory[static_cast<uint16_t>(a + 1)] << 8);
}

// The high byte goes to the next linear address, so a word at 0xFFFF ends at address 0.
FP_INLINE void wr16(FplayCpu *c, uint16_t a, uint16_t v)
{
    c->memory[a] = static_cast<uint8_t>(v);
    c->memory[static_cast<uint16_t>(a + 1)] = static_cast<uint8_t>(v >> 8);
}

FP_INLINE uint8_t fetch8(FplayCpu *c)
{
    return c->memory[c->ip++];
}

FP_INLINE uint16_t fetch16(FplayCpu *c)
{
    uint16_t v = rd16(c, c->ip);
    c->ip = static_cast<uint16_t>(c->ip + 2);
    return v;
}

FP_INLINE uint8_t get_r8(const FplayCpu *c, int n)
{
    return n < 4 ? static_cast<uint8_t>(c->reg[n]) : static_cast<uint8_t>(c->reg[n - 4] >> 8);
}

FP_INLINE void set_r8(FplayCpu *c, int n, uint32_t v)
{
    if (n < 4)
        c->reg[n] = static_cast<uint16_t>((c->reg[n] & 0xFF00) | (v & 0xFF));
    else
        c->reg[n - 4] = static_cast<uint16_t>((c->reg[n - 4] & 0x00FF) | (v & 0xFF) << 8);
}

FP_INLINE void push(FplayCpu *c, uint16_t v)
{
    c->reg[kFpSP] = static_cast<uint16_t>(c->reg[kFpSP] - 2);
    wr16(c, linear(c->seg[kFpSS], c->reg[kFpSP]), v);
}

FP_INLINE uint16_t pop(FplayCpu *c)
{
    uint16_t v = rd16(c, linear(c->seg[kFpSS], c->reg[kFpSP]));
    c->reg[kFpSP] = static_cast<uint16_t>(c->reg[kFpSP] + 2);
    return v;
}

// Segment for DS-relative data: DS, or the override of this instruction.
FP_INLINE uint16_t data_seg(const FplayCpu *c)
{
    return c->override_active ? c->override_value : c->seg[kFpDS];
}

// ---- ModRM ---------------------------------------------------------------------------------
//   7 6   5 4 3   2 1 0
//   mod    reg     rm       mod 3: rm names a register; else a memory operand

struct ModRM {
    uint8_t reg;     // the reg field ("op" for group instructions)
    uint8_t is_reg;  // mod 3
    uint8_t rm;
    uint16_t off;    // effective address (offset), for LEA
    uint16_t addr;   // linear address of the memory operand
};

FP_INLINE ModRM decode(FplayCpu *c)
{
    uint8_t b = fetch8(c);
    Cpu86Operand o = cpu86_decode_modrm(
        b, c->reg, [c]() __attribute__((always_inline)) { return fetch8(c); },
        [c]() __attribute__((always_inline)) { return fetch16(c); });
    ModRM m;
    m.reg = o.reg;
    m.rm = o.rm;
    m.is_reg = o.is_reg;
    m.off = o.off;
    m.addr = 0;
    if (m.is_reg)
        return m;
    uint16_t seg = c->override_active ? c->override_value : c->seg[o.ss_default ? kFpSS : kFpDS];
    m.addr = linear(seg, o.off);
    return m;
}

FP_INLINE uint32_t get_rm8(const FplayCpu *c, const ModRM &m)
{
    return m.is_reg ? get_r8(c, m.rm) : c->memory[m.addr];
}

FP_INLINE void set_rm8(FplayCpu *c, const ModRM &m, uint32_t v)
{
    if (m.is_reg)
        set_r8(c, m.rm, v);
    else
        c->memory[m.addr] = static_cast<uint8_t>(v);
}

FP_INLINE uint32_t get_rm16(const FplayCpu *c, const ModRM &m)
{
    return m.is_reg ? c->reg[m.rm] : rd16(c, m.addr);
}

FP_INLINE void set_rm16(FplayCpu *c, const ModRM &m, uint32_t v)
{
    if (m.is_reg)
        c->reg[m.rm] = static_cast<uint16_t>(v);
    else
        wr16(c, m.addr, static_cast<uint16_t>(v));
}

template <int W> FP_INLINE uint32_t get_rm(const FplayCpu *c, const ModRM &m)
{
    return W == 8 ? get_rm8(c, m) : get_rm16(c, m);
}

template <int W> FP_INLINE void set_rm(FplayCpu *c, const ModRM &m, uint32_t v)
{
    if (W == 8)
        set_rm8(c, m, v);
    else
        set_rm16(c, m, v);
}

template <int W> FP_INLINE uint32_t get_reg(const FplayCpu *c, int n)
{
    return W == 8 ? get_r8(c, n) : c->reg[n];
}

template <int W> FP_INLINE void set_reg(FplayCpu *c, int n, uint32_t v)
{
    if (W == 8)
        set_r8(c, n, v);
    else
        c->reg[n] = static_cast<uint16_t>(v);
}

// ---- flags ---------------------------------------------------------------------------------

template <int W> constexpr uint32_t kMask = W == 8 ? 0xFFu : 0xFFFFu;

// SF, ZF and PF of a result (already cut to the operand width).
template <int W> FP_INLINE uint16_t szp(uint32_t r)
{
    if (W == 8)
        return kSzp8[r];
    return static_cast<uint16_t>((kSzp8[r & 0xFF] & kFpPF) | ((r >> 8) & kFpSF) |
                                 (r == 0 ? kFpZF : 0));
}

// OF from the top bit of x.
template <int W> FP_INLINE uint16_t of_bit(uint32_t x)
{
    return static_cast<uint16_t>(((x >> (W - 1)) & 1) << 11);
}

// a + b (+ carry) = r, r at full width with the carry out in bit W.
template <int W> FP_INLINE uint16_t add_flags(uint32_t a, uint32_t b, uint32_t r)
{
    return static_cast<uint16_t>(szp<W>(r & kMask<W>) | ((r >> W) & 1) | ((a ^ b ^ r) & kFpAF) |
                                 of_bit<W>((a ^ r) & ~(a ^ b)));
}

// a - b (- borrow) = r, computed in 32 bits so a borrow sets bit W.
template <int W> FP_INLINE uint16_t sub_flags(uint32_t a, uint32_t b, uint32_t r)
{
    return static_cast<uint16_t>(szp<W>(r & kMask<W>) | ((r >> W) & 1) | ((a ^ b ^ r) & kFpAF) |
                                 of_bit<W>((a ^ b) & (a ^ r)));
}

FP_INLINE void set_arith(FplayCpu *c, uint16_t f)
{
    c->flags = static_cast<uint16_t>((c->flags & ~kArithFlags) | f);
}

// ADD OR ADC SBB AND SUB XOR CMP on a and b; returns the result cut to width.
template <int W> FP_INLINE uint32_t alu(FplayCpu *c, int op, uint32_t a, uint32_t b)
{
    uint32_t r;
    switch (op) {
    case 0: r = a + b; set_arith(c, add_flags<W>(a, b, r)); break;
    case 1: r = a | b; set_arith(c, szp<W>(r)); break;
    case 2: r = a + b + (c->flags & kFpCF); set_arith(c, add_flags<W>(a, b, r)); break;
    case 3: r = a - b - (c->flags & kFpCF); set_arith(c, sub_flags<W>(a, b, r)); break;
    case 4: r = a & b; set_arith(c, szp<W>(r)); break;
    case 6: r = a ^ b; set_arith(c, szp<W>(r)); break;
    default: r = a - b; set_arith(c, sub_flags<W>(a, b, r)); break;  // SUB, CMP
    }
    return r & kMask<W>;
}

// INC and DEC keep CF. With b = 1 the general rules reduce to: OF when the result crossed the
// sign boundary (0x80 or 0x8000 after INC, 0x7F or 0x7FFF after DEC), AF when the low nibble
// wrapped (0 after INC, F after DEC).
template <int W> FP_INLINE uint32_t inc_dec(FplayCpu *c, uint32_t a, bool dec)
{
    constexpr uint32_t top = 1u << (W - 1);
    uint32_t r = (dec ? a - 1 : a + 1) & kMask<W>;
    uint32_t f = szp<W>(r);
    if (dec) {
        f |= (r == top - 1) ? kFpOF : 0;
        f |= (r & 0xF) == 0xF ? kFpAF : 0;
    } else {
        f |= (r == top) ? kFpOF : 0;
        f |= (r & 0xF) == 0 ? kFpAF : 0;
    }
    c->flags = static_cast<uint16_t>((c->flags & (~kArithFlags | kFpCF)) | f);
    return r;
}

// op 0 ROL, 1 ROR, 2 RCL, 3 RCR, 4 and 6 SHL, 5 SHR, 7 SAR; the count is cut to 5 bits and a
// count of 0 changes nothing. Rotates touch only CF and OF; shifts clear AF.
template <int W> FP_INLINE uint32_t shift(FplayCpu *c, int op, uint32_t a, unsigned count)
{
    unsigned n = count & 31;
    if (n == 0)
        return a;
    constexpr uint32_t mask = kMask<W>;
    uint32_t r;
    uint32_t cf;
    uint32_t of = 0;
    switch (op) {
    case 0: {
        unsigned k = n % W;
        r = ((a << k) | (a >> (W - k))) & mask;
        cf = r & 1;
        if (n == 1)
            of = ((r >> (W - 1)) ^ cf) & 1;
        break;
    }
    case 1: {
        unsigned k = n % W;
        r = ((a >> k) | (a << (W - k))) & mask;
        cf = (r >> (W - 1)) & 1;
        if (n == 1)
            of = ((r >> (W - 1)) ^ (r >> (W - 2))) & 1;
        break;
    }
    case 2:
        r = a;
        cf = c->flags & kFpCF;
        for (unsigned i = 0; i < n; ++i) {
            uint32_t out = (r >> (W - 1)) & 1;
            r = ((r << 1) | cf) & mask;
            cf = out;
        }
        if (n == 1)
            of = ((r >> (W - 1)) ^ cf) & 1;
        break;
    case 3:
        r = a;
        cf = c->flags & kFpCF;
        for (unsigned i = 0; i < n; ++i) {
            uint32_t out = r & 1;
            r = (r >> 1) | (cf << (W - 1));
            cf = out;
        }
        if (n == 1)
            of = ((r >> (W - 1)) ^ (r >> (W - 2))) & 1;
        break;
    case 5:
        cf = (a >> (n - 1)) & 1;
        r = a >> n;
        if (n == 1)
            of = (a >> (W - 1)) & 1;
        break;
    case 7: {
        int32_t s = W == 8 ? static_cast<int8_t>(a) : static_cast<int16_t>(a);
        cf = static_cast<uint32_t>(s >> (n - 1)) & 1;
        r = static_cast<uint32_t>(s >> n) & mask;
        break;
    }
    default: {  // 4, 6: SHL
        uint64_t v = static_cast<uint64_t>(a) << n;
        cf = static_cast<uint32_t>(v >> W) & 1;
        r = static_cast<uint32_t>(v) & mask;
        if (n == 1)
            of = ((r >> (W - 1)) ^ cf) & 1;
        break;
    }
    }
    if (op < 4)
        c->flags = static_cast<uint16_t>((c->flags & ~(kFpCF | kFpOF)) | cf | of << 11);
    else
        set_arith(c, static_cast<uint16_t>(szp<W>(r) | cf | of << 11));
    return r;
}

// Jcc condition cc (0-15): O NO B NB Z NZ BE A S NS P NP L GE LE G.
template <int cc> FP_INLINE bool condition(uint16_t f)
{
    bool v;
    switch (cc >> 1) {
    case 0: v = f & kFpOF; break;
    case 1: v = f & kFpCF; break;
    case 2: v = f & kFpZF; break;
    case 3: v = f & (kFpCF | kFpZF); break;
    case 4: v = f & kFpSF; break;
    case 5: v = f & kFpPF; break;
    case 6: v = !(f & kFpSF) != !(f & kFpOF); break;
    default: v = (f & kFpZF) || (!(f & kFpSF) != !(f & kFpOF)); break;
    }
    return v != static_cast<bool>(cc & 1);
}

FP_INLINE void jump_rel8(FplayCpu *c, bool take)
{
    int8_t d = static_cast<int8_t>(fetch8(c));
    if (take)
        c->ip = static_cast<uint16_t>(c->ip + d);
}

// ALU r/m,reg (to_reg false) or reg,r/m (to_reg true) with the operation fixed per opcode.
template <int W, int op, bool to_reg> FP_INLINE void alu_modrm(FplayCpu *c)
{
    ModRM m = decode(c);
    if (to_reg) {
        uint32_t v = alu<W>(c, op, get_reg<W>(c, m.reg), get_rm<W>(c, m));
        if (op != 7)
            set_reg<W>(c, m.reg, v);
    } else {
        uint32_t v = alu<W>(c, op, get_rm<W>(c, m), get_reg<W>(c, m.reg));
        if (op != 7)
            set_rm<W>(c, m, v);
    }
}

// ALU AL,imm8 / AX,imm16.
template <int W, int op> FP_INLINE void alu_acc(FplayCpu *c)
{
    uint32_t imm = W == 8 ? fetch8(c) : fetch16(c);
    uint32_t v = alu<W>(c, op, get_reg<W>(c, kFpAX), imm);
    if (op != 7)
        set_reg<W>(c, kFpAX, v);
}

// ---- instruction groups ----------------------------------------------------------------------

// F6/F7: op 0 and 1 TEST imm, 2 NOT, 3 NEG, 4 MUL, 5 IMUL, 6 DIV, 7 IDIV.
template <int W> FP_INLINE void group3(FplayCpu *c)
{
    ModRM m = decode(c);
    uint32_t v = get_rm<W>(c, m);
    uint16_t *r = c->reg;
    switch (m.reg) {
    case 0:
    case 1: {
        uint32_t imm = W == 8 ? fetch8(c) : fetch16(c);
        set_arith(c, szp<W>(v & imm));
        break;
    }
    case 2: set_rm<W>(c, m, ~v & kMask<W>); break;
    case 3: {
        uint32_t res = 0u - v;
        set_arith(c, sub_flags<W>(0, v, res));
        set_rm<W>(c, m, res & kMask<W>);
        break;
    }
    case 4:
    case 5: {
        bool over;
        if (W == 8) {
            uint16_t p;
            if (m.reg == 4) {
                p = static_cast<uint16_t>((r[kFpAX] & 0xFF) * v);
                over = (p >> 8) != 0;
            } else {
                p = static_cast<uint16_t>(static_cast<int8_t>(r[kFpAX]) * static_cast<int8_t>(v));
                over = static_cast<int16_t>(p) != static_cast<int8_t>(p);
            }
            r[kFpAX] = p;
        } else {
            uint32_t p;
            if (m.reg == 4) {
                p = static_cast<uint32_t>(r[kFpAX]) * v;
                over = (p >> 16) != 0;
            } else {
                p = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r[kFpAX])) *
                                          static_cast<int16_t>(v));
                over = static_cast<int32_t>(p) != static_cast<int16_t>(p);
            }
            r[kFpAX] = static_cast<uint16_t>(p);
            r[kFpDX] = static_cast<uint16_t>(p >> 16);
        }
        c->flags = static_cast<uint16_t>((c->flags & ~(kFpCF | kFpOF)) |
                                         (over ? (kFpCF | kFpOF) : 0));
        break;
    }
    case 6:
        // No divide-error interrupt: a zero divisor and an oversized quotient have fixed results.
        if (W == 8) {
            if (v == 0) {
                r[kFpAX] = 0xFFFF;
            } else {
                uint32_t n = r[kFpAX];
                r[kFpAX] = static_cast<uint16_t>(((n % v) & 0xFF) << 8 | ((n / v) & 0xFF));
            }
        } else if (v != 0) {
            uint32_t n = static_cast<uint32_t>(r[kFpDX]) << 16 | r[kFpAX];
            r[kFpAX] = static_cast<uint16_t>(n / v);
            r[kFpDX] = static_cast<uint16_t>(n % v);
        }
        break;
    default:
        if (W == 8) {
            if (v == 0) {
                r[kFpAX] = 0xFFFF;
            } else {
                int32_t n = static_cast<int16_t>(r[kFpAX]);
                int32_t d = static_cast<int8_t>(v);
                r[kFpAX] = static_cast<uint16_t>((static_cast<uint32_t>(n % d) & 0xFF) << 8 |
                                                 (static_cast<uint32_t>(n / d) & 0xFF));
            }
        } else if (v != 0) {
            int64_t n = static_cast<int32_t>(static_cast<uint32_t>(r[kFpDX]) << 16 | r[kFpAX]);
            int64_t d = static_cast<int16_t>(v);
            r[kFpAX] = static_cast<uint16_t>(n / d);
            r[kFpDX] = static_cast<uint16_t>(n % d);
        }
        break;
    }
}

// MOVS CMPS STOS LODS SCAS. Source DS:SI (or the override), destination ES:DI. With a repeat
// prefix the whole run is one step: nothing when CX is 0, else until CX is 0, and for CMPS and
// SCAS also until ZF is 0 (REPE) or 1 (REPNE).
enum StringKind { kMovs, kCmps, kStos, kLods, kScas };

template <int W, StringKind kind> inline void string_op(FplayCpu *c)
{
    constexpr int size = W / 8;
    const int delta = (c->flags & kFpDF) ? -size : size;
    const uint16_t src_seg = data_seg(c);
    uint16_t *r = c->reg;
    auto load = [c](uint16_t a) -> uint32_t { return W == 8 ? c->memory[a] : rd16(c, a); };
    auto store = [c](uint16_t a, uint32_t v) {
        if (W == 8)
            c->memory[a] = static_cast<uint8_t>(v);
        else
            wr16(c, a, static_cast<uint16_t>(v));
    };
    auto once = [&]() {
        uint16_t src = linear(src_seg, r[kFpSI]);
        uint16_t dst = linear(c->seg[kFpES], r[kFpDI]);
        switch (kind) {
        case kMovs:
            store(dst, load(src));
            r[kFpSI] = static_cast<uint16_t>(r[kFpSI] + delta);
            r[kFpDI] = static_cast<uint16_t>(r[kFpDI] + delta);
            break;
        case kCmps: {
            uint32_t a = load(src), b = load(dst);
            set_arith(c, sub_flags<W>(a, b, a - b));
            r[kFpSI] = static_cast<uint16_t>(r[kFpSI] + delta);
            r[kFpDI] = static_cast<uint16_t>(r[kFpDI] + delta);
            break;
        }
        case kStos:
            store(dst, get_reg<W>(c, kFpAX));
            r[kFpDI] = static_cast<uint16_t>(r[kFpDI] + delta);
            break;
        case kLods:
            set_reg<W>(c, kFpAX, load(src));
            r[kFpSI] = static_cast<uint16_t>(r[kFpSI] + delta);
            break;
        case kScas: {
            uint32_t a = get_reg<W>(c, kFpAX), b = load(dst);
            set_arith(c, sub_flags<W>(a, b, a - b));
            r[kFpDI] = static_cast<uint16_t>(r[kFpDI] + delta);
            break;
        }
        }
    };
    if (c->repeat_mode == 0) {
        once();
        return;
    }
    constexpr bool compares = kind == kCmps || kind == kScas;
    while (r[kFpCX] != 0) {
        once();
        r[kFpCX] = static_cast<uint16_t>(r[kFpCX] - 1);
        if (compares && ((c->repeat_mode == 1) != static_cast<bool>(c->flags & kFpZF)))
            break;
    }
}

void record_fault(FplayCpu *c, uint32_t value, uint16_t addr)
{
    c->fault_value = value;
    c->fault_addr = addr;
}

__attribute__((noinline, cold)) int unknown_opcode(FplayCpu *c, uint8_t opc, uint16_t at)
{
    if (c->fault_value == 0) {
        record_fault(c, opc, at);
        std::fprintf(stderr, "fplay: unknown opcode %02X at %04X\n", opc, at);
    }
    return 1;
}

// INT 21h: every DOS call fails (CF = 1, AX = 1). Others are logged once and skipped.
__attribute__((noinline)) void software_interrupt(FplayCpu *c, uint8_t n, uint16_t at)
{
    if (n == 0x21) {
        c->flags |= kFpCF;
        c->reg[kFpAX] = 1;
        return;
    }
    if (c->fault_value == 0) {
        record_fault(c, 0xCD, at);
        std::fprintf(stderr, "fplay: INT %02X at %04X\n", n, at);
    }
}

// ---- the step ------------------------------------------------------------------------------

// Returns 0 to go on, 1 to stop, kPrefixStep after a prefix byte.
FP_INLINE int step(FplayCpu *c)
{
    const uint16_t start = c->ip;
    const uint8_t opc = fetch8(c);
    uint16_t *r = c->reg;
    uint16_t *s = c->seg;

    switch (opc) {
    // ALU: op = opcode bits 3-5; +0/+1 r/m,reg byte/word, +2/+3 reg,r/m, +4/+5 AL/AX,imm
#define FP_ALU_CASES(base, op)                                    \
    case base + 0: alu_modrm<8, op, false>(c); return 0;          \
    case base + 1: alu_modrm<16, op, false>(c); return 0;         \
    case base + 2: alu_modrm<8, op, true>(c); return 0;           \
    case base + 3: alu_modrm<16, op, true>(c); return 0;          \
    case base + 4: alu_acc<8, op>(c); return 0;                   \
    case base + 5: alu_acc<16, op>(c); return 0;
    FP_ALU_CASES(0x00, 0)
    FP_ALU_CASES(0x08, 1)
    FP_ALU_CASES(0x10, 2)
    FP_ALU_CASES(0x18, 3)
    FP_ALU_CASES(0x20, 4)
    FP_ALU_CASES(0x28, 5)
    FP_ALU_CASES(0x30, 6)
    FP_ALU_CASES(0x38, 7)
#undef FP_ALU_CASES
    case 0x06: case 0x0E: case 0x16: case 0x1E:  // PUSH ES/CS/SS/DS
        push(c, s[opc >> 3]);
        return 0;
    case 0x07: case 0x17: case 0x1F:  // POP ES/SS/DS
        s[opc >> 3] = pop(c);
        return 0;

    // prefixes: segment override, LOCK and operand size (no effect), REPNE, REP/REPE
    case 0x26: case 0x2E: case 0x36: case 0x3E:
        c->override_active = 1;
        c->override_value = s[(opc >> 3) & 3];
        return kPrefixStep;
    case 0x66: case 0xF0:
        return kPrefixStep;
    case 0xF2:
        c->repeat_mode = 2;
        return kPrefixStep;
    case 0xF3:
        c->repeat_mode = 1;
        return kPrefixStep;

    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
        r[opc & 7] = static_cast<uint16_t>(inc_dec<16>(c, r[opc & 7], false));
        return 0;
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
        r[opc & 7] = static_cast<uint16_t>(inc_dec<16>(c, r[opc & 7], true));
        return 0;
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
        push(c, r[opc & 7]);  // PUSH SP stores SP from before the push
        return 0;
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F: {
        uint16_t v = pop(c);  // POP SP: SP ends up as the popped word
        r[opc & 7] = v;
        return 0;
    }
    case 0x60: {  // PUSHA
        uint16_t sp = r[kFpSP];
        for (int i = 0; i < 8; ++i)
            push(c, i == kFpSP ? sp : r[i]);
        return 0;
    }
    case 0x61:  // POPA: the saved SP is skipped
        for (int i = 7; i >= 0; --i) {
            uint16_t v = pop(c);
            if (i != kFpSP)
                r[i] = v;
        }
        return 0;
    case 0x68:
        push(c, fetch16(c));
        return 0;
    case 0x6A:
        push(c, static_cast<uint16_t>(static_cast<int8_t>(fetch8(c))));
        return 0;

#define FP_JCC(cc) case 0x70 + cc: jump_rel8(c, condition<cc>(c->flags)); return 0;
    FP_JCC(0) FP_JCC(1) FP_JCC(2) FP_JCC(3) FP_JCC(4) FP_JCC(5) FP_JCC(6) FP_JCC(7)
    FP_JCC(8) FP_JCC(9) FP_JCC(10) FP_JCC(11) FP_JCC(12) FP_JCC(13) FP_JCC(14) FP_JCC(15)
#undef FP_JCC

    case 0x80: case 0x82: {
        ModRM m = decode(c);
        uint32_t v = alu<8>(c, m.reg, get_rm8(c, m), fetch8(c));
        if (m.reg != 7)
            set_rm8(c, m, v);
        return 0;
    }
    case 0x81: case 0x83: {
        ModRM m = decode(c);
        uint32_t imm = opc == 0x81 ? fetch16(c)
                                   : static_cast<uint16_t>(static_cast<int8_t>(fetch8(c)));
        uint32_t v = alu<16>(c, m.reg, get_rm16(c, m), imm);
        if (m.reg != 7)
            set_rm16(c, m, v);
        return 0;
    }
    case 0x84: {
        ModRM m = decode(c);
        set_arith(c, szp<8>(get_rm8(c, m) & get_r8(c, m.reg)));
        return 0;
    }
    case 0x85: {
        ModRM m = decode(c);
        set_arith(c, szp<16>(get_rm16(c, m) & r[m.reg]));
        return 0;
    }
    case 0x86: {
        ModRM m = decode(c);
        uint32_t a = get_rm8(c, m), b = get_r8(c, m.reg);
        set_rm8(c, m, b);
        set_r8(c, m.reg, a);
        return 0;
    }
    case 0x87: {
        ModRM m = decode(c);
        uint32_t a = get_rm16(c, m), b = r[m.reg];
        set_rm16(c, m, b);
        r[m.reg] = static_cast<uint16_t>(a);
        return 0;
    }
    case 0x88: { ModRM m = decode(c); set_rm8(c, m, get_r8(c, m.reg)); return 0; }
    case 0x89: { ModRM m = decode(c); set_rm16(c, m, r[m.reg]); return 0; }
    case 0x8A: { ModRM m = decode(c); set_r8(c, m.reg, get_rm8(c, m)); return 0; }
    case 0x8B: { ModRM m = decode(c); r[m.reg] = static_cast<uint16_t>(get_rm16(c, m)); return 0; }
    case 0x8C: { ModRM m = decode(c); set_rm16(c, m, s[m.reg & 3]); return 0; }
    case 0x8D: { ModRM m = decode(c); r[m.reg] = m.is_reg ? 0 : m.off; return 0; }
    case 0x8E: { ModRM m = decode(c); s[m.reg & 3] = static_cast<uint16_t>(get_rm16(c, m)); return 0; }
    case 0x8F: {
        ModRM m = decode(c);
        uint16_t v = pop(c);
        set_rm16(c, m, v);
        return 0;
    }
    case 0x90:
        return 0;
    case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97: {
        uint16_t t = r[kFpAX];
        r[kFpAX] = r[opc & 7];
        r[opc & 7] = t;
        return 0;
    }
    case 0x98:  // CBW
        r[kFpAX] = static_cast<uint16_t>(static_cast<int8_t>(r[kFpAX]));
        return 0;
    case 0x99:  // CWD
        r[kFpDX] = (r[kFpAX] & 0x8000) ? 0xFFFF : 0;
        return 0;
    case 0x9C:
        push(c, c->flags | 2);
        return 0;
    case 0x9D:
        c->flags = pop(c);
        return 0;
    case 0x9E:  // SAHF: all eight bits of AH
        c->flags = static_cast<uint16_t>((c->flags & 0xFF00) | (r[kFpAX] >> 8));
        return 0;
    case 0x9F:  // LAHF
        set_r8(c, 4, c->flags);
        return 0;
    case 0xA0:
        set_r8(c, 0, c->memory[linear(data_seg(c), fetch16(c))]);
        return 0;
    case 0xA1:
        r[kFpAX] = rd16(c, linear(data_seg(c), fetch16(c)));
        return 0;
    case 0xA2:
        c->memory[linear(data_seg(c), fetch16(c))] = static_cast<uint8_t>(r[kFpAX]);
        return 0;
    case 0xA3:
        wr16(c, linear(data_seg(c), fetch16(c)), r[kFpAX]);
        return 0;
    case 0xA4: string_op<8, kMovs>(c); return 0;
    case 0xA5: string_op<16, kMovs>(c); return 0;
    case 0xA6: string_op<8, kCmps>(c); return 0;
    case 0xA7: string_op<16, kCmps>(c); return 0;
    case 0xAA: string_op<8, kStos>(c); return 0;
    case 0xAB: string_op<16, kStos>(c); return 0;
    case 0xAC: string_op<8, kLods>(c); return 0;
    case 0xAD: string_op<16, kLods>(c); return 0;
    case 0xAE: string_op<8, kScas>(c); return 0;
    case 0xAF: string_op<16, kScas>(c); return 0;
    case 0xA8:
        set_arith(c, szp<8>(r[kFpAX] & fetch8(c) & 0xFF));
        return 0;
    case 0xA9:
        set_arith(c, szp<16>(r[kFpAX] & fetch16(c)));
        return 0;
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
        set_r8(c, opc & 7, fetch8(c));
        return 0;
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
        r[opc & 7] = fetch16(c);
        return 0;

    // shifts and rotates: C0/C1 by imm8, D0/D1 by 1, D2/D3 by CL
    case 0xC0: { ModRM m = decode(c); unsigned n = fetch8(c); set_rm8(c, m, shift<8>(c, m.reg, get_rm8(c, m), n)); return 0; }
    case 0xC1: { ModRM m = decode(c); unsigned n = fetch8(c); set_rm16(c, m, shift<16>(c, m.reg, get_rm16(c, m), n)); return 0; }
    case 0xD0: { ModRM m = decode(c); set_rm8(c, m, shift<8>(c, m.reg, get_rm8(c, m), 1)); return 0; }
    case 0xD1: { ModRM m = decode(c); set_rm16(c, m, shift<16>(c, m.reg, get_rm16(c, m), 1)); return 0; }
    case 0xD2: { ModRM m = decode(c); set_rm8(c, m, shift<8>(c, m.reg, get_rm8(c, m), r[kFpCX] & 0xFF)); return 0; }
    case 0xD3: { ModRM m = decode(c); set_rm16(c, m, shift<16>(c, m.reg, get_rm16(c, m), r[kFpCX] & 0xFF)); return 0; }

    case 0xC2: {  // RET imm16
        uint16_t n = fetch16(c);
        c->ip = pop(c);
        r[kFpSP] = static_cast<uint16_t>(r[kFpSP] + n);
        return 0;
    }
    case 0xC3:
        c->ip = pop(c);
        return 0;
    case 0xC4: case 0xC5: {  // LES, LDS; a register operand loads nothing
        ModRM m = decode(c);
        if (!m.is_reg) {
            r[m.reg] = rd16(c, m.addr);
            s[opc == 0xC4 ? kFpES : kFpDS] = rd16(c, static_cast<uint16_t>(m.addr + 2));
        }
        return 0;
    }
    case 0xC6: { ModRM m = decode(c); set_rm8(c, m, fetch8(c)); return 0; }
    case 0xC7: { ModRM m = decode(c); set_rm16(c, m, fetch16(c)); return 0; }
    case 0xCA: {  // RETF imm16
        uint16_t n = fetch16(c);
        c->ip = pop(c);
        s[kFpCS] = pop(c);
        r[kFpSP] = static_cast<uint16_t>(r[kFpSP] + n);
        return 0;
    }
    case 0xCB:
        c->ip = pop(c);
        s[kFpCS] = pop(c);
        return 0;
    case 0xCD:
        software_interrupt(c, fetch8(c), start);
        return 0;
    case 0xCF:  // IRET
        c->ip = pop(c);
        s[kFpCS] = pop(c);
        c->flags = pop(c);
        return 0;
    case 0xD7:  // XLAT
        set_r8(c, 0, c->memory[linear(data_seg(c), static_cast<uint16_t>(r[kFpBX] + (r[kFpAX] & 0xFF)))]);
        return 0;

    case 0xE0: case 0xE1: case 0xE2: {  // LOOPNZ, LOOPZ, LOOP
        r[kFpCX] = static_cast<uint16_t>(r[kFpCX] - 1);
        bool take = r[kFpCX] != 0;
        if (opc == 0xE0)
            take = take && !(c->flags & kFpZF);
        else if (opc == 0xE1)
            take = take && (c->flags & kFpZF);
        jump_rel8(c, take);
        return 0;
    }
    case 0xE3:
        jump_rel8(c, r[kFpCX] == 0);
        return 0;
    // No devices: every port reads 0; only OUT DX reaches the machine.
    case 0xE4: c->ip++; set_r8(c, 0, 0); return 0;
    case 0xE5: c->ip++; r[kFpAX] = 0; return 0;
    case 0xE6: case 0xE7: c->ip++; return 0;
    case 0xEC: set_r8(c, 0, 0); return 0;
    case 0xED: r[kFpAX] = 0; return 0;
    case 0xEE: case 0xEF:  // OUT DX,AL / OUT DX,AX: only AL is sent
        fplay_port_out(r[kFpDX], static_cast<uint8_t>(r[kFpAX]));
        return 0;
    case 0xE8: {
        uint16_t d = fetch16(c);
        push(c, c->ip);
        c->ip = static_cast<uint16_t>(c->ip + d);
        return 0;
    }
    case 0xE9: {
        uint16_t d = fetch16(c);
        c->ip = static_cast<uint16_t>(c->ip + d);
        return 0;
    }
    case 0xEA: {
        uint16_t ip = fetch16(c);
        s[kFpCS] = fetch16(c);
        c->ip = ip;
        return 0;
    }
    case 0xEB:
        jump_rel8(c, true);
        return 0;

    case 0xF4:  // HLT
        return 1;
    case 0xF5: c->flags ^= kFpCF; return 0;
    case 0xF8: c->flags &= ~kFpCF; return 0;
    case 0xF9: c->flags |= kFpCF; return 0;
    case 0xFA: c->flags &= ~kFpIF; return 0;
    case 0xFB: c->flags |= kFpIF; return 0;
    case 0xFC: c->flags &= ~kFpDF; return 0;
    case 0xFD: c->flags |= kFpDF; return 0;
    case 0xF6: group3<8>(c); return 0;
    case 0xF7: group3<16>(c); return 0;
    case 0xFE: {  // op 0 INC, 1 DEC; others do nothing
        ModRM m = decode(c);
        if (m.reg < 2)
            set_rm8(c, m, inc_dec<8>(c, get_rm8(c, m), m.reg == 1));
        return 0;
    }
    case 0xFF: {
        ModRM m = decode(c);
        switch (m.reg) {
        case 0:
        case 1: set_rm16(c, m, inc_dec<16>(c, get_rm16(c, m), m.reg == 1)); break;
        case 2: {
            uint16_t target = static_cast<uint16_t>(get_rm16(c, m));
            push(c, c->ip);
            c->ip = target;
            break;
        }
        case 3:  // CALL m16:16; a register operand does nothing
            if (!m.is_reg) {
                uint16_t ip = rd16(c, m.addr);
                uint16_t cs = rd16(c, static_cast<uint16_t>(m.addr + 2));
                push(c, s[kFpCS]);
                push(c, c->ip);
                c->ip = ip;
                s[kFpCS] = cs;
            }
            break;
        case 4: c->ip = static_cast<uint16_t>(get_rm16(c, m)); break;
        case 5:  // JMP m16:16; a register operand does nothing
            if (!m.is_reg) {
                c->ip = rd16(c, m.addr);
                s[kFpCS] = rd16(c, static_cast<uint16_t>(m.addr + 2));
            }
            break;
        case 6: push(c, static_cast<uint16_t>(get_rm16(c, m))); break;  // FF F4 pushes the old SP
        default: break;
        }
        return 0;
    }
    default:
        return unknown_opcode(c, opc, start);
    }
}

// The run loop proper; *n counts the instructions executed. Kept apart so that the count
// costs the hot loop nothing but its own register.
int run(FplayCpu *cpu, uint32_t limit, uint32_t *count)
{
    uint32_t n = 0;
    uint32_t prefixes = 0;
    cpu->override_active = 0;
    cpu->repeat_mode = 0;
    int result;
    for (;;) {
        int res = step(cpu);
        if (res == kPrefixStep) {
            if (++prefixes >= 0x10000) {
                result = kFplayLimit;
                break;
            }
            continue;
        }
        if (res != 0) {
            ++n;  // the instruction that stopped the processor ran too
            result = kFplayStopped;
            break;
        }
        if (prefixes) {  // only a prefix sets the prefix state
            prefixes = 0;
            cpu->override_active = 0;
            cpu->repeat_mode = 0;
        }
        if (cpu->ip == 0 && cpu->memory[0] == 0xF4) {
            ++n;
            result = kFplayReturned;
            break;
        }
        if (++n == limit) {
            result = kFplayLimit;
            break;
        }
    }
    *count = n;
    return result;
}

} // namespace

int fplay_step(FplayCpu *cpu)
{
    if (!cpu)
        return 1;
    return step(cpu) == 1 ? 1 : 0;
}

int fplay_cpu_run(FplayCpu *cpu, uint32_t limit, uint32_t *ran)
{
    uint32_t n = 0;
    int res = kFplayLimit;
    if (!cpu)
        res = kFplayStopped;
    else if (limit != 0)
        res = run(cpu, limit, &n);
    if (ran)
        *ran = n;
    return res;
}
