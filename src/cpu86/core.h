// One 8086 instruction core for the processors of this program: the FM driver's processor
// (sound/fplay_cpu.cpp) and the native-routine emulator (vm/native.cpp). It is compiled once
// per machine against two compile-time policies, so every helper inlines into that machine's
// own step loop and the rules a machine does not have cost it nothing.
//
// The processor record (Bus::Cpu) has at least
//   uint16_t reg[8];       AX CX DX BX SP BP SI DI
//   uint16_t flags;        the flags word of cpu86/flags.h
//   uint16_t ip;
//   uint8_t repeat_mode;   0 none, 1 REP/REPE (F3), 2 REPNE (F2), for the current instruction
//
// Bus: how the processor reaches memory, its stack, segments and ports.
//   using Cpu, Seg (what a segment override or default names), Addr (a resolved operand);
//   fetch8(c), fetch16(c)                 the instruction stream at IP
//   data_segment(c, sreg)                 the segment of a data access whose default is sreg,
//                                         or this instruction's override
//   segment(c, sreg)                      the segment register sreg itself (ES of ES:DI)
//   segment_prefix(c, sreg)               a segment override prefix ran
//   address(c, seg, off), advance(a, n)   an operand at seg:off; the word n bytes further
//   read<W>(c, a), write<W>(c, a, v)
//   push(c, v), pop(c, v&) -> bool        false: the stack refused, the run ends
//   release(c, n)                         RET imm16 drops n bytes of arguments
//   sreg_get(c, n), sreg_set(c, n, v)     MOV/PUSH/POP of a segment register (n 0-7 from ModRM)
//   port_in<W>(c, port), port_out(c, port, v), port_out_fixed(c, port, v)   IN, OUT DX, OUT imm8
// A bus must define all of them, even those of opcodes its machine refuses (they are compiled,
// never run).
//
// Rules: what the machine's processor does where the two differ.
//   kAux                       the auxiliary carry is kept
//   kShift                     the shift rule (Cpu86Shift)
//   kMulFlags                  MUL and IMUL set CF and OF
//   kTestInSlot1               F6/F7 reg 1 is TEST imm like reg 0 (else nothing, no immediate)
//   kFarReturnEnds             RETF ends the run instead of returning
//   kFarIndirect               FF reg 3 and 5 (CALL and JMP m16:16)
//   kRepeatAllowance           repeated string elements are drawn from an allowance:
//                                repeat_allowance(c) -> elements it grants,
//                                repeat_charge(c, n, within) -> a step result
//   accepts(op)                the optional opcodes it has (kCpu86OptionalOps below);
//                                constexpr, as the core asks it at compile time
//   divide_by_zero<W>(c)       DIV and IDIV by 0 (neither machine raises an interrupt)
//   interrupt(c, n, at)        INT n
//   group_gap(c, op, reg) -> step result   FE reg 2-7, FF reg 7, FF reg 3 and 5 without far
//   unknown_opcode(c, op, at) -> step result
#pragma once

#include <cstdint>

#include "cpu86/flags.h"
#include "cpu86/modrm.h"

// Segment registers in the 8086 encoding (segment prefixes, MOV sreg, PUSH/POP sreg)
// (8086 manual).
enum : int { kCpu86ES, kCpu86CS, kCpu86SS, kCpu86DS };

// Step results.
enum : int {
    kCpu86Next = 0,    // go on
    kCpu86End = 1,     // the run ends here (HLT, a refusal, an unknown opcode, ...)
    kCpu86Prefix = 2,  // a prefix byte ran: the instruction it belongs to comes next
};

// Shift rules for the C0-C1 and D0-D3 groups.
enum class Cpu86Shift {
    kMasked,    // the FM driver's processor's: all eight operations, count cut to 5 bits as
                // from the 80186 on (the 8086 itself takes the whole count), count 0 changes
                // nothing; OF on single-bit shifts, shifts clear AF (the single-step fixtures
                // hold the count rule; the rest unverified)
    kStepwise,  // ROL ROR SHL SHR SAR as count single-bit steps, reg 2, 3 and 6 keep the
                // value; ZF SF PF always follow the result, CF the last bit out, OF never moves
};

enum class Cpu86Str { kMovs, kCmps, kStos, kLods, kScas };

// Prefix bytes: the segment overrides, LOCK, the operand-size byte and the two repeats.
constexpr bool cpu86_is_prefix(uint8_t b)
{
    return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x66 || b == 0xF0 || b == 0xF2 ||
           b == 0xF3;
}

// Opcodes beyond the set both machines share, each listed once; a machine without one treats
// it as unknown. The cases of cpu86_execute that carry CPU86_OPTIONAL are these.
struct Cpu86OptionalOp {
    uint8_t op;
    const char *mnemonic;
};
inline constexpr Cpu86OptionalOp kCpu86OptionalOps[] = {
    {0x60, "PUSHA"},       {0x61, "POPA"},        {0x66, "operand-size prefix (ignored)"},
    {0x8D, "LEA"},         {0x8F, "POP r/m16"},   {0x9C, "PUSHF"},
    {0x9D, "POPF"},        {0x9E, "SAHF"},        {0x9F, "LAHF"},
    {0xC4, "LES"},         {0xC5, "LDS"},         {0xCF, "IRET"},
    {0xD7, "XLAT"},        {0xE4, "IN AL,imm8"},  {0xE5, "IN AX,imm8"},
    {0xE6, "OUT imm8,AL"}, {0xE7, "OUT imm8,AX"}, {0xEA, "JMP far"},
    {0xEC, "IN AL,DX"},    {0xED, "IN AX,DX"},    {0xEE, "OUT DX,AL"},
    {0xEF, "OUT DX,AX"},   {0xF4, "HLT"},         {0xF5, "CMC"},
    {0xFA, "CLI"},         {0xFB, "STI"},
};

constexpr bool cpu86_optional(uint8_t op)
{
    for (const Cpu86OptionalOp &o : kCpu86OptionalOps)
        if (o.op == op) return true;
    return false;
}

// ---- registers ---------------------------------------------------------------------------
// Byte registers 0-3 are the low bytes of AX CX DX BX, 4-7 their high bytes.

CPU86_CORE uint32_t cpu86_r8(const uint16_t *reg, int n)
{
    return n < 4 ? reg[n] & 0xFFu : static_cast<uint32_t>(reg[n - 4] >> 8);
}

CPU86_CORE void cpu86_set_r8(uint16_t *reg, int n, uint32_t v)
{
    if (n < 4)
        reg[n] = static_cast<uint16_t>((reg[n] & 0xFF00) | (v & 0xFF));
    else
        reg[n - 4] = static_cast<uint16_t>((reg[n - 4] & 0x00FF) | (v & 0xFF) << 8);
}

template <int W>
CPU86_CORE uint32_t cpu86_get_reg(const uint16_t *reg, int n)
{
    return W == 8 ? cpu86_r8(reg, n) : reg[n];
}

template <int W>
CPU86_CORE void cpu86_set_reg(uint16_t *reg, int n, uint32_t v)
{
    if (W == 8)
        cpu86_set_r8(reg, n, v);
    else
        reg[n] = static_cast<uint16_t>(v);
}

// ---- operands ----------------------------------------------------------------------------

template <class Bus>
struct Cpu86Rm {
    uint8_t reg;     // the reg field (the operation of group opcodes)
    uint8_t is_reg;  // mod 3: rm names a register
    uint8_t rm;
    uint16_t off;             // effective address, for LEA
    typename Bus::Addr addr;  // the memory operand
};

template <class Bus>
CPU86_CORE Cpu86Rm<Bus> cpu86_decode(typename Bus::Cpu &c)
{
    uint8_t b = Bus::fetch8(c);
    Cpu86Operand o = cpu86_decode_modrm(
        b, c.reg, [&c]() __attribute__((always_inline)) { return Bus::fetch8(c); },
        [&c]() __attribute__((always_inline)) { return Bus::fetch16(c); });
    Cpu86Rm<Bus> m;
    m.reg = o.reg;
    m.rm = o.rm;
    m.is_reg = o.is_reg;
    m.off = o.off;
    m.addr = {};
    if (!m.is_reg) m.addr = Bus::address(c, Bus::data_segment(c, o.ss_default ? kCpu86SS : kCpu86DS), o.off);
    return m;
}

template <class Bus, int W>
CPU86_CORE uint32_t cpu86_get_rm(typename Bus::Cpu &c, const Cpu86Rm<Bus> &m)
{
    return m.is_reg ? cpu86_get_reg<W>(c.reg, m.rm) : Bus::template read<W>(c, m.addr);
}

template <class Bus, int W>
CPU86_CORE void cpu86_set_rm(typename Bus::Cpu &c, const Cpu86Rm<Bus> &m, uint32_t v)
{
    if (m.is_reg)
        cpu86_set_reg<W>(c.reg, m.rm, v);
    else
        Bus::template write<W>(c, m.addr, v);
}

// ---- ALU ---------------------------------------------------------------------------------

// ADD OR ADC SBB AND SUB XOR CMP on a and b; returns the result cut to width.
template <class Rules, int W>
CPU86_CORE uint32_t cpu86_alu(uint16_t &f, int op, uint32_t a, uint32_t b)
{
    constexpr bool aux = Rules::kAux;
    uint32_t r;
    switch (op) {
        case 0:
            r = a + b;
            cpu86_set_arith(f, cpu86_add_flags<W, aux>(a, b, r));
            break;
        case 1:
            r = a | b;
            cpu86_set_arith(f, cpu86_szp<W>(r));
            break;
        case 2:
            r = a + b + (f & kCpu86CF);
            cpu86_set_arith(f, cpu86_add_flags<W, aux>(a, b, r));
            break;
        case 3:
            r = a - b - (f & kCpu86CF);
            cpu86_set_arith(f, cpu86_sub_flags<W, aux>(a, b, r));
            break;
        case 4:
            r = a & b;
            cpu86_set_arith(f, cpu86_szp<W>(r));
            break;
        case 6:
            r = a ^ b;
            cpu86_set_arith(f, cpu86_szp<W>(r));
            break;
        default:
            r = a - b;
            cpu86_set_arith(f, cpu86_sub_flags<W, aux>(a, b, r));
            break;  // SUB, CMP
    }
    return r & kCpu86Mask<W>;
}

// INC and DEC keep CF. With b = 1 the general rules reduce to: OF when the result crossed the
// sign boundary (0x80 or 0x8000 after INC, 0x7F or 0x7FFF after DEC), AF when the low nibble
// wrapped (0 after INC, F after DEC) (8086 manual).
template <class Rules, int W>
CPU86_CORE uint32_t cpu86_inc_dec(uint16_t &flags, uint32_t a, bool dec)
{
    constexpr uint32_t top = 1u << (W - 1);
    uint32_t r = (dec ? a - 1 : a + 1) & kCpu86Mask<W>;
    uint32_t f = cpu86_szp<W>(r);
    if (dec) {
        f |= (r == top - 1) ? kCpu86OF : 0;
        if (Rules::kAux) f |= (r & 0xF) == 0xF ? kCpu86AF : 0;
    } else {
        f |= (r == top) ? kCpu86OF : 0;
        if (Rules::kAux) f |= (r & 0xF) == 0 ? kCpu86AF : 0;
    }
    flags = static_cast<uint16_t>((flags & (~kCpu86Arith | kCpu86CF)) | f);
    return r;
}

// op 0 ROL, 1 ROR, 2 RCL, 3 RCR, 4 and 6 SHL, 5 SHR, 7 SAR, by the rule of Cpu86Shift.
template <class Rules, int W>
CPU86_CORE uint32_t cpu86_shift(uint16_t &flags, int op, uint32_t a, unsigned count)
{
    constexpr uint32_t mask = kCpu86Mask<W>;
    constexpr uint32_t top = 1u << (W - 1);
    unsigned n = count & 31;
    if constexpr (Rules::kShift == Cpu86Shift::kStepwise) {
        uint32_t v = a;
        if (op == 0 || op == 1 || op == 4 || op == 5 || op == 7) {
            uint32_t cf = 0;
            for (unsigned i = 0; i < n; i++) {
                switch (op) {
                    case 0:
                        cf = (v & top) != 0;
                        v = ((v << 1) | cf) & mask;
                        break;
                    case 1:
                        cf = v & 1;
                        v = (v >> 1) | (cf ? top : 0);
                        break;
                    case 4:
                        cf = (v & top) != 0;
                        v = (v << 1) & mask;
                        break;
                    case 5:
                        cf = v & 1;
                        v >>= 1;
                        break;
                    default:
                        cf = v & 1;
                        v = (v >> 1) | (v & top);
                        break;
                }
            }
            if (n) flags = static_cast<uint16_t>((flags & ~kCpu86CF) | cf);
        }
        flags = static_cast<uint16_t>((flags & ~(kCpu86SF | kCpu86ZF | kCpu86PF)) | cpu86_szp<W>(v));
        return v;
    } else {
        if (n == 0) return a;
        uint32_t r;
        uint32_t cf;
        uint32_t of = 0;
        switch (op) {
            case 0: {
                unsigned k = n % W;
                r = ((a << k) | (a >> (W - k))) & mask;
                cf = r & 1;
                if (n == 1) of = ((r >> (W - 1)) ^ cf) & 1;
                break;
            }
            case 1: {
                unsigned k = n % W;
                r = ((a >> k) | (a << (W - k))) & mask;
                cf = (r >> (W - 1)) & 1;
                if (n == 1) of = ((r >> (W - 1)) ^ (r >> (W - 2))) & 1;
                break;
            }
            case 2:
                r = a;
                cf = flags & kCpu86CF;
                for (unsigned i = 0; i < n; ++i) {
                    uint32_t out = (r >> (W - 1)) & 1;
                    r = ((r << 1) | cf) & mask;
                    cf = out;
                }
                if (n == 1) of = ((r >> (W - 1)) ^ cf) & 1;
                break;
            case 3:
                r = a;
                cf = flags & kCpu86CF;
                for (unsigned i = 0; i < n; ++i) {
                    uint32_t out = r & 1;
                    r = (r >> 1) | (cf << (W - 1));
                    cf = out;
                }
                if (n == 1) of = ((r >> (W - 1)) ^ (r >> (W - 2))) & 1;
                break;
            case 5:
                cf = (a >> (n - 1)) & 1;
                r = a >> n;
                if (n == 1) of = (a >> (W - 1)) & 1;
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
                if (n == 1) of = ((r >> (W - 1)) ^ cf) & 1;
                break;
            }
        }
        if (op < 4)
            flags = static_cast<uint16_t>((flags & ~(kCpu86CF | kCpu86OF)) | cf | of << 11);
        else
            cpu86_set_arith(flags, static_cast<uint16_t>(cpu86_szp<W>(r) | cf | of << 11));
        return r;
    }
}

// ---- instruction helpers -----------------------------------------------------------------

template <class Bus>
CPU86_CORE void cpu86_jump_rel8(typename Bus::Cpu &c, bool take)
{
    int8_t d = static_cast<int8_t>(Bus::fetch8(c));
    if (take) c.ip = static_cast<uint16_t>(c.ip + d);
}

// ALU r/m,reg (to_reg false) or reg,r/m (to_reg true) with the operation fixed per opcode.
template <class Bus, class Rules, int W, int op, bool to_reg>
CPU86_CORE void cpu86_alu_modrm(typename Bus::Cpu &c)
{
    Cpu86Rm<Bus> m = cpu86_decode<Bus>(c);
    if (to_reg) {
        uint32_t v =
            cpu86_alu<Rules, W>(c.flags, op, cpu86_get_reg<W>(c.reg, m.reg), cpu86_get_rm<Bus, W>(c, m));
        if (op != 7) cpu86_set_reg<W>(c.reg, m.reg, v);
    } else {
        uint32_t v =
            cpu86_alu<Rules, W>(c.flags, op, cpu86_get_rm<Bus, W>(c, m), cpu86_get_reg<W>(c.reg, m.reg));
        if (op != 7) cpu86_set_rm<Bus, W>(c, m, v);
    }
}

// ALU AL,imm8 / AX,imm16.
template <class Bus, class Rules, int W, int op>
CPU86_CORE void cpu86_alu_acc(typename Bus::Cpu &c)
{
    uint32_t imm = W == 8 ? Bus::fetch8(c) : Bus::fetch16(c);
    uint32_t v = cpu86_alu<Rules, W>(c.flags, op, cpu86_get_reg<W>(c.reg, kCpu86AX), imm);
    if (op != 7) cpu86_set_reg<W>(c.reg, kCpu86AX, v);
}

// F6/F7: reg 0 TEST imm (and 1 when kTestInSlot1), 2 NOT, 3 NEG, 4 MUL, 5 IMUL, 6 DIV, 7 IDIV.
// A quotient too large for its register is cut to it.
template <class Bus, class Rules, int W>
CPU86_CORE void cpu86_group3(typename Bus::Cpu &c)
{
    Cpu86Rm<Bus> m = cpu86_decode<Bus>(c);
    if (m.reg == 1 && !Rules::kTestInSlot1) return;
    uint32_t v = cpu86_get_rm<Bus, W>(c, m);
    uint16_t *r = c.reg;
    switch (m.reg) {
        case 0:
        case 1: {
            uint32_t imm = W == 8 ? Bus::fetch8(c) : Bus::fetch16(c);
            cpu86_set_arith(c.flags, cpu86_szp<W>(v & imm));
            break;
        }
        case 2: cpu86_set_rm<Bus, W>(c, m, ~v & kCpu86Mask<W>); break;
        case 3: {
            uint32_t res = 0u - v;
            cpu86_set_arith(c.flags, cpu86_sub_flags<W, Rules::kAux>(0, v, res));
            cpu86_set_rm<Bus, W>(c, m, res & kCpu86Mask<W>);
            break;
        }
        case 4:
        case 5: {
            bool over;
            if (W == 8) {
                uint16_t p;
                if (m.reg == 4) {
                    p = static_cast<uint16_t>((r[kCpu86AX] & 0xFF) * v);
                    over = (p >> 8) != 0;
                } else {
                    p = static_cast<uint16_t>(static_cast<int8_t>(r[kCpu86AX]) * static_cast<int8_t>(v));
                    over = static_cast<int16_t>(p) != static_cast<int8_t>(p);
                }
                r[kCpu86AX] = p;
            } else {
                uint32_t p;
                if (m.reg == 4) {
                    p = static_cast<uint32_t>(r[kCpu86AX]) * v;
                    over = (p >> 16) != 0;
                } else {
                    p = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r[kCpu86AX])) *
                                              static_cast<int16_t>(v));
                    over = static_cast<int32_t>(p) != static_cast<int16_t>(p);
                }
                r[kCpu86AX] = static_cast<uint16_t>(p);
                r[kCpu86DX] = static_cast<uint16_t>(p >> 16);
            }
            if (Rules::kMulFlags)
                c.flags = static_cast<uint16_t>((c.flags & ~(kCpu86CF | kCpu86OF)) |
                                                (over ? (kCpu86CF | kCpu86OF) : 0));
            break;
        }
        case 6:
            if (v == 0) {
                Rules::template divide_by_zero<W>(c);
            } else if (W == 8) {
                uint32_t n = r[kCpu86AX];
                r[kCpu86AX] = static_cast<uint16_t>(((n % v) & 0xFF) << 8 | ((n / v) & 0xFF));
            } else {
                uint32_t n = static_cast<uint32_t>(r[kCpu86DX]) << 16 | r[kCpu86AX];
                r[kCpu86AX] = static_cast<uint16_t>(n / v);
                r[kCpu86DX] = static_cast<uint16_t>(n % v);
            }
            break;
        default:
            if (v == 0) {
                Rules::template divide_by_zero<W>(c);
            } else if (W == 8) {
                int32_t n = static_cast<int16_t>(r[kCpu86AX]);
                int32_t d = static_cast<int8_t>(v);
                r[kCpu86AX] = static_cast<uint16_t>((static_cast<uint32_t>(n % d) & 0xFF) << 8 |
                                                    (static_cast<uint32_t>(n / d) & 0xFF));
            } else {
                int64_t n = static_cast<int32_t>(static_cast<uint32_t>(r[kCpu86DX]) << 16 | r[kCpu86AX]);
                int64_t d = static_cast<int16_t>(v);
                r[kCpu86AX] = static_cast<uint16_t>(n / d);
                r[kCpu86DX] = static_cast<uint16_t>(n % d);
            }
            break;
    }
}

// ---- string instructions -----------------------------------------------------------------
// MOVS CMPS STOS LODS SCAS. Source DS:SI (or the override), destination ES:DI; SI and DI
// step by the width, down when DF is set.

template <class Bus, class Rules, int W, Cpu86Str kind>
CPU86_CORE void cpu86_string_element(typename Bus::Cpu &c, typename Bus::Seg src, uint16_t step)
{
    uint16_t &si = c.reg[kCpu86SI], &di = c.reg[kCpu86DI];
    auto from = [&]() __attribute__((always_inline))
    {
        return Bus::address(c, src, si);
    };
    auto to = [&]() __attribute__((always_inline))
    {
        return Bus::address(c, Bus::segment(c, kCpu86ES), di);
    };
    switch (kind) {
        case Cpu86Str::kMovs:
            Bus::template write<W>(c, to(), Bus::template read<W>(c, from()));
            si = static_cast<uint16_t>(si + step);
            di = static_cast<uint16_t>(di + step);
            break;
        case Cpu86Str::kCmps: {
            uint32_t a = Bus::template read<W>(c, from()), b = Bus::template read<W>(c, to());
            cpu86_set_arith(c.flags, cpu86_sub_flags<W, Rules::kAux>(a, b, a - b));
            si = static_cast<uint16_t>(si + step);
            di = static_cast<uint16_t>(di + step);
            break;
        }
        case Cpu86Str::kStos:
            Bus::template write<W>(c, to(), cpu86_get_reg<W>(c.reg, kCpu86AX));
            di = static_cast<uint16_t>(di + step);
            break;
        case Cpu86Str::kLods:
            cpu86_set_reg<W>(c.reg, kCpu86AX, Bus::template read<W>(c, from()));
            si = static_cast<uint16_t>(si + step);
            break;
        case Cpu86Str::kScas: {
            uint32_t a = cpu86_get_reg<W>(c.reg, kCpu86AX), b = Bus::template read<W>(c, to());
            cpu86_set_arith(c.flags, cpu86_sub_flags<W, Rules::kAux>(a, b, a - b));
            di = static_cast<uint16_t>(di + step);
            break;
        }
    }
}

// The repeated form, kept out of the instruction switch: nothing when CX is 0, else elements
// until CX is 0, and for CMPS and SCAS also until ZF is 0 (REPE) or 1 (REPNE). The whole run is
// one step. With kRepeatAllowance the machine grants the elements and is charged for them.
template <class Bus, class Rules, int W, Cpu86Str kind>
[[gnu::noinline]] constexpr int cpu86_string_repeat(typename Bus::Cpu &c, typename Bus::Seg src,
                                                    uint16_t step)
{
    constexpr bool compares = kind == Cpu86Str::kCmps || kind == Cpu86Str::kScas;
    const bool stop_zf = c.repeat_mode != 1;
    uint16_t &cx = c.reg[kCpu86CX];
    if constexpr (Rules::kRepeatAllowance) {
        int64_t n = 0;
        const int64_t allowed = Rules::repeat_allowance(c);
        bool within = true;
        while (cx != 0) {
            if (n == allowed) {
                within = false;
                break;
            }
            cpu86_string_element<Bus, Rules, W, kind>(c, src, step);
            cx--;
            n++;
            if (compares && static_cast<bool>(c.flags & kCpu86ZF) == stop_zf) break;
        }
        return Rules::repeat_charge(c, n, within);
    } else {
        while (cx != 0) {
            cpu86_string_element<Bus, Rules, W, kind>(c, src, step);
            cx--;
            if (compares && static_cast<bool>(c.flags & kCpu86ZF) == stop_zf) break;
        }
        return kCpu86Next;
    }
}

template <class Bus, class Rules, int W, Cpu86Str kind>
CPU86_CORE int cpu86_string_op(typename Bus::Cpu &c)
{
    typename Bus::Seg src = Bus::data_segment(c, kCpu86DS);
    uint16_t step = static_cast<uint16_t>((c.flags & kCpu86DF) ? -(W / 8) : W / 8);
    if (c.repeat_mode) return cpu86_string_repeat<Bus, Rules, W, kind>(c, src, step);
    cpu86_string_element<Bus, Rules, W, kind>(c, src, step);
    return kCpu86Next;
}

// A prefix byte's effect on the instruction that follows it (the last of a kind wins).
template <class Bus>
CPU86_CORE void cpu86_prefix(typename Bus::Cpu &c, uint8_t b)
{
    switch (b) {
        case 0x26:
        case 0x2E:
        case 0x36:
        case 0x3E: Bus::segment_prefix(c, (b >> 3) & 3); break;
        case 0xF2: c.repeat_mode = 2; break;
        case 0xF3: c.repeat_mode = 1; break;
        default: break;  // LOCK and the operand-size byte change nothing
    }
}

// ---- the instruction ---------------------------------------------------------------------

// Executes opcode op, already fetched from `start` (IP is past it). A prefix byte only records
// its effect and answers kCpu86Prefix.
template <class Bus, class Rules>
CPU86_CORE int cpu86_execute(typename Bus::Cpu &c, uint8_t op, uint16_t start)
{
    using Rm = Cpu86Rm<Bus>;
    uint16_t *r = c.reg;

    // An optional opcode the machine does not have is unknown to it; opcodes that share a case
    // are accepted or refused together.
// The opcode switch keeps its hand layout: its macro-made cases confuse the formatter.
// clang-format off
#define CPU86_OPTIONAL(x)                                          \
    static_assert(cpu86_optional(x), "missing from kCpu86OptionalOps"); \
    if constexpr (!Rules::accepts(x))                              \
        return Rules::unknown_opcode(c, op, start);

    switch (op) {
    // ALU: operation = opcode bits 3-5; +0/+1 r/m,reg byte/word, +2/+3 reg,r/m, +4/+5 AL/AX,imm
#define CPU86_ALU_CASES(base, kind)                                                     \
    case base + 0: cpu86_alu_modrm<Bus, Rules, 8, kind, false>(c); return kCpu86Next;  \
    case base + 1: cpu86_alu_modrm<Bus, Rules, 16, kind, false>(c); return kCpu86Next; \
    case base + 2: cpu86_alu_modrm<Bus, Rules, 8, kind, true>(c); return kCpu86Next;   \
    case base + 3: cpu86_alu_modrm<Bus, Rules, 16, kind, true>(c); return kCpu86Next;  \
    case base + 4: cpu86_alu_acc<Bus, Rules, 8, kind>(c); return kCpu86Next;           \
    case base + 5: cpu86_alu_acc<Bus, Rules, 16, kind>(c); return kCpu86Next;
    CPU86_ALU_CASES(0x00, 0)
    CPU86_ALU_CASES(0x08, 1)
    CPU86_ALU_CASES(0x10, 2)
    CPU86_ALU_CASES(0x18, 3)
    CPU86_ALU_CASES(0x20, 4)
    CPU86_ALU_CASES(0x28, 5)
    CPU86_ALU_CASES(0x30, 6)
    CPU86_ALU_CASES(0x38, 7)
#undef CPU86_ALU_CASES
    case 0x06: case 0x0E: case 0x16: case 0x1E:  // PUSH ES/CS/SS/DS
        return Bus::push(c, Bus::sreg_get(c, op >> 3)) ? kCpu86Next : kCpu86End;
    case 0x07: case 0x17: case 0x1F: {  // POP ES/SS/DS
        uint16_t v;
        if (!Bus::pop(c, v))
            return kCpu86End;
        Bus::sreg_set(c, op >> 3, v);
        return kCpu86Next;
    }

    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0xF0: case 0xF2: case 0xF3:  // ES: CS: SS: DS: LOCK REPNE REP
        cpu86_prefix<Bus>(c, op);
        return kCpu86Prefix;
    case 0x66:  // operand-size prefix
        CPU86_OPTIONAL(0x66)
        return kCpu86Prefix;

    // INC r16
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
        r[op & 7] = static_cast<uint16_t>(cpu86_inc_dec<Rules, 16>(c.flags, r[op & 7], false));
        return kCpu86Next;
    // DEC r16
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
        r[op & 7] = static_cast<uint16_t>(cpu86_inc_dec<Rules, 16>(c.flags, r[op & 7], true));
        return kCpu86Next;
    // PUSH r16
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
        return Bus::push(c, r[op & 7]) ? kCpu86Next : kCpu86End;  // PUSH SP: SP from before
    // POP r16
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F: {
        uint16_t v;  // POP SP: SP ends up as the popped word
        if (!Bus::pop(c, v))
            return kCpu86End;
        r[op & 7] = v;
        return kCpu86Next;
    }
    case 0x60: {  // PUSHA
        CPU86_OPTIONAL(0x60)
        uint16_t sp = r[kCpu86SP];
        for (int i = 0; i < 8; ++i)
            if (!Bus::push(c, i == kCpu86SP ? sp : r[i]))
                return kCpu86End;
        return kCpu86Next;
    }
    case 0x61:  // POPA: the saved SP is skipped
        CPU86_OPTIONAL(0x61)
        for (int i = 7; i >= 0; --i) {
            uint16_t v;
            if (!Bus::pop(c, v))
                return kCpu86End;
            if (i != kCpu86SP)
                r[i] = v;
        }
        return kCpu86Next;
    case 0x68:  // PUSH imm16
        return Bus::push(c, Bus::fetch16(c)) ? kCpu86Next : kCpu86End;
    case 0x6A:  // PUSH imm8 (sign-extended)
        return Bus::push(c, static_cast<uint16_t>(static_cast<int8_t>(Bus::fetch8(c)))) ? kCpu86Next
                                                                                        : kCpu86End;

    // Jcc rel8 (70-7F): the condition is the opcode's low nibble (cpu86_condition)
#define CPU86_JCC(cc) \
    case 0x70 + cc: cpu86_jump_rel8<Bus>(c, cpu86_condition<cc>(c.flags)); return kCpu86Next;
    CPU86_JCC(0) CPU86_JCC(1) CPU86_JCC(2) CPU86_JCC(3) CPU86_JCC(4) CPU86_JCC(5) CPU86_JCC(6)
    CPU86_JCC(7) CPU86_JCC(8) CPU86_JCC(9) CPU86_JCC(10) CPU86_JCC(11) CPU86_JCC(12)
    CPU86_JCC(13) CPU86_JCC(14) CPU86_JCC(15)
#undef CPU86_JCC

    case 0x80: case 0x82: {  // ALU r/m8, imm8 (operation = reg)
        Rm m = cpu86_decode<Bus>(c);
        uint32_t v = cpu86_alu<Rules, 8>(c.flags, m.reg, cpu86_get_rm<Bus, 8>(c, m), Bus::fetch8(c));
        if (m.reg != 7)
            cpu86_set_rm<Bus, 8>(c, m, v);
        return kCpu86Next;
    }
    case 0x81: case 0x83: {  // ALU r/m16, imm16 / imm8 sign-extended
        Rm m = cpu86_decode<Bus>(c);
        uint32_t imm = op == 0x81 ? Bus::fetch16(c)
                                  : static_cast<uint16_t>(static_cast<int8_t>(Bus::fetch8(c)));
        uint32_t v = cpu86_alu<Rules, 16>(c.flags, m.reg, cpu86_get_rm<Bus, 16>(c, m), imm);
        if (m.reg != 7)
            cpu86_set_rm<Bus, 16>(c, m, v);
        return kCpu86Next;
    }
    case 0x84: {  // TEST r/m8, r8
        Rm m = cpu86_decode<Bus>(c);
        cpu86_set_arith(c.flags, cpu86_szp<8>(cpu86_get_rm<Bus, 8>(c, m) & cpu86_r8(r, m.reg)));
        return kCpu86Next;
    }
    case 0x85: {  // TEST r/m16, r16
        Rm m = cpu86_decode<Bus>(c);
        cpu86_set_arith(c.flags, cpu86_szp<16>(cpu86_get_rm<Bus, 16>(c, m) & r[m.reg]));
        return kCpu86Next;
    }
    case 0x86: {  // XCHG r/m8, r8
        Rm m = cpu86_decode<Bus>(c);
        uint32_t a = cpu86_get_rm<Bus, 8>(c, m), b = cpu86_r8(r, m.reg);
        cpu86_set_rm<Bus, 8>(c, m, b);
        cpu86_set_r8(r, m.reg, a);
        return kCpu86Next;
    }
    case 0x87: {  // XCHG r/m16, r16
        Rm m = cpu86_decode<Bus>(c);
        uint32_t a = cpu86_get_rm<Bus, 16>(c, m), b = r[m.reg];
        cpu86_set_rm<Bus, 16>(c, m, b);
        r[m.reg] = static_cast<uint16_t>(a);
        return kCpu86Next;
    }
    // MOV r/m8, r8
    case 0x88: { Rm m = cpu86_decode<Bus>(c); cpu86_set_rm<Bus, 8>(c, m, cpu86_r8(r, m.reg)); return kCpu86Next; }
    // MOV r/m16, r16
    case 0x89: { Rm m = cpu86_decode<Bus>(c); cpu86_set_rm<Bus, 16>(c, m, r[m.reg]); return kCpu86Next; }
    // MOV r8, r/m8
    case 0x8A: { Rm m = cpu86_decode<Bus>(c); cpu86_set_r8(r, m.reg, cpu86_get_rm<Bus, 8>(c, m)); return kCpu86Next; }
    // MOV r16, r/m16
    case 0x8B: { Rm m = cpu86_decode<Bus>(c); r[m.reg] = static_cast<uint16_t>(cpu86_get_rm<Bus, 16>(c, m)); return kCpu86Next; }
    // MOV r/m16, sreg
    case 0x8C: { Rm m = cpu86_decode<Bus>(c); cpu86_set_rm<Bus, 16>(c, m, Bus::sreg_get(c, m.reg)); return kCpu86Next; }
    case 0x8D: {  // LEA r16, m
        CPU86_OPTIONAL(0x8D)
        Rm m = cpu86_decode<Bus>(c);
        r[m.reg] = m.is_reg ? 0 : m.off;
        return kCpu86Next;
    }
    case 0x8E: {  // MOV sreg, r/m16
        Rm m = cpu86_decode<Bus>(c);
        Bus::sreg_set(c, m.reg, static_cast<uint16_t>(cpu86_get_rm<Bus, 16>(c, m)));
        return kCpu86Next;
    }
    case 0x8F: {  // POP r/m16
        CPU86_OPTIONAL(0x8F)
        Rm m = cpu86_decode<Bus>(c);
        uint16_t v;
        if (!Bus::pop(c, v))
            return kCpu86End;
        cpu86_set_rm<Bus, 16>(c, m, v);
        return kCpu86Next;
    }
    case 0x90:  // NOP
        return kCpu86Next;
    // XCHG AX, r16
    case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97: {
        uint16_t t = r[kCpu86AX];
        r[kCpu86AX] = r[op & 7];
        r[op & 7] = t;
        return kCpu86Next;
    }
    case 0x98:  // CBW
        r[kCpu86AX] = static_cast<uint16_t>(static_cast<int8_t>(r[kCpu86AX]));
        return kCpu86Next;
    case 0x99:  // CWD
        r[kCpu86DX] = (r[kCpu86AX] & 0x8000) ? 0xFFFF : 0;
        return kCpu86Next;
    case 0x9C:  // PUSHF
        CPU86_OPTIONAL(0x9C)
        return Bus::push(c, c.flags | 2) ? kCpu86Next : kCpu86End;
    case 0x9D: {  // POPF
        CPU86_OPTIONAL(0x9D)
        uint16_t v;
        if (!Bus::pop(c, v))
            return kCpu86End;
        c.flags = v;
        return kCpu86Next;
    }
    case 0x9E:  // SAHF: all eight bits of AH
        CPU86_OPTIONAL(0x9E)
        c.flags = static_cast<uint16_t>((c.flags & 0xFF00) | (r[kCpu86AX] >> 8));
        return kCpu86Next;
    case 0x9F:  // LAHF
        CPU86_OPTIONAL(0x9F)
        cpu86_set_r8(r, 4, c.flags);
        return kCpu86Next;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: {  // MOV AL/AX, moffs16 and MOV moffs16, AL/AX
        uint16_t off = Bus::fetch16(c);
        typename Bus::Addr a = Bus::address(c, Bus::data_segment(c, kCpu86DS), off);
        if (op == 0xA0)
            cpu86_set_r8(r, 0, Bus::template read<8>(c, a));
        else if (op == 0xA1)
            r[kCpu86AX] = static_cast<uint16_t>(Bus::template read<16>(c, a));
        else if (op == 0xA2)
            Bus::template write<8>(c, a, r[kCpu86AX] & 0xFF);
        else
            Bus::template write<16>(c, a, r[kCpu86AX]);
        return kCpu86Next;
    }
    case 0xA4: return cpu86_string_op<Bus, Rules, 8, Cpu86Str::kMovs>(c);
    case 0xA5: return cpu86_string_op<Bus, Rules, 16, Cpu86Str::kMovs>(c);
    case 0xA6: return cpu86_string_op<Bus, Rules, 8, Cpu86Str::kCmps>(c);
    case 0xA7: return cpu86_string_op<Bus, Rules, 16, Cpu86Str::kCmps>(c);
    case 0xAA: return cpu86_string_op<Bus, Rules, 8, Cpu86Str::kStos>(c);
    case 0xAB: return cpu86_string_op<Bus, Rules, 16, Cpu86Str::kStos>(c);
    case 0xAC: return cpu86_string_op<Bus, Rules, 8, Cpu86Str::kLods>(c);
    case 0xAD: return cpu86_string_op<Bus, Rules, 16, Cpu86Str::kLods>(c);
    case 0xAE: return cpu86_string_op<Bus, Rules, 8, Cpu86Str::kScas>(c);
    case 0xAF: return cpu86_string_op<Bus, Rules, 16, Cpu86Str::kScas>(c);
    case 0xA8:  // TEST AL, imm8
        cpu86_set_arith(c.flags, cpu86_szp<8>(r[kCpu86AX] & Bus::fetch8(c) & 0xFF));
        return kCpu86Next;
    case 0xA9:  // TEST AX, imm16
        cpu86_set_arith(c.flags, cpu86_szp<16>(r[kCpu86AX] & Bus::fetch16(c)));
        return kCpu86Next;
    // MOV r8, imm8
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
        cpu86_set_r8(r, op & 7, Bus::fetch8(c));
        return kCpu86Next;
    // MOV r16, imm16
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
        r[op & 7] = Bus::fetch16(c);
        return kCpu86Next;

    // shifts and rotates: C0/C1 by imm8, D0/D1 by 1, D2/D3 by CL
#define CPU86_SHIFT(W, count_expr)                                                                  \
    {                                                                                               \
        Rm m = cpu86_decode<Bus>(c);                                                                \
        unsigned n = count_expr;                                                                    \
        cpu86_set_rm<Bus, W>(c, m, cpu86_shift<Rules, W>(c.flags, m.reg, cpu86_get_rm<Bus, W>(c, m), n)); \
        return kCpu86Next;                                                                          \
    }
    case 0xC0: CPU86_SHIFT(8, Bus::fetch8(c))
    case 0xC1: CPU86_SHIFT(16, Bus::fetch8(c))
    case 0xD0: CPU86_SHIFT(8, 1)
    case 0xD1: CPU86_SHIFT(16, 1)
    case 0xD2: CPU86_SHIFT(8, r[kCpu86CX] & 0xFF)
    case 0xD3: CPU86_SHIFT(16, r[kCpu86CX] & 0xFF)
#undef CPU86_SHIFT

    case 0xC2: {  // RET imm16
        uint16_t n = Bus::fetch16(c);
        uint16_t ip;
        if (!Bus::pop(c, ip))
            return kCpu86End;
        c.ip = ip;
        Bus::release(c, n);
        return kCpu86Next;
    }
    case 0xC3: {  // RET
        uint16_t ip;
        if (!Bus::pop(c, ip))
            return kCpu86End;
        c.ip = ip;
        return kCpu86Next;
    }
    case 0xC4: case 0xC5: {  // LES, LDS; a register operand loads nothing
        CPU86_OPTIONAL(0xC4)
        Rm m = cpu86_decode<Bus>(c);
        if (!m.is_reg) {
            r[m.reg] = static_cast<uint16_t>(Bus::template read<16>(c, m.addr));
            Bus::sreg_set(c, op == 0xC4 ? kCpu86ES : kCpu86DS,
                          static_cast<uint16_t>(Bus::template read<16>(c, Bus::advance(m.addr, 2))));
        }
        return kCpu86Next;
    }
    // MOV r/m8, imm8
    case 0xC6: { Rm m = cpu86_decode<Bus>(c); cpu86_set_rm<Bus, 8>(c, m, Bus::fetch8(c)); return kCpu86Next; }
    // MOV r/m16, imm16
    case 0xC7: { Rm m = cpu86_decode<Bus>(c); cpu86_set_rm<Bus, 16>(c, m, Bus::fetch16(c)); return kCpu86Next; }
    case 0xCA: case 0xCB: {  // RETF imm16, RETF
        if (Rules::kFarReturnEnds)
            return kCpu86End;
        uint16_t n = op == 0xCA ? Bus::fetch16(c) : 0;
        uint16_t ip, cs;
        if (!Bus::pop(c, ip) || !Bus::pop(c, cs))
            return kCpu86End;
        c.ip = ip;
        Bus::sreg_set(c, kCpu86CS, cs);
        Bus::release(c, n);
        return kCpu86Next;
    }
    case 0xCD:  // INT imm8
        Rules::interrupt(c, Bus::fetch8(c), start);
        return kCpu86Next;
    case 0xCF: {  // IRET
        CPU86_OPTIONAL(0xCF)
        uint16_t ip, cs, f;
        if (!Bus::pop(c, ip) || !Bus::pop(c, cs) || !Bus::pop(c, f))
            return kCpu86End;
        c.ip = ip;
        Bus::sreg_set(c, kCpu86CS, cs);
        c.flags = f;
        return kCpu86Next;
    }
    case 0xD7:  // XLAT
        CPU86_OPTIONAL(0xD7)
        cpu86_set_r8(r, 0, Bus::template read<8>(c, Bus::address(c, Bus::data_segment(c, kCpu86DS),
                                                   static_cast<uint16_t>(r[kCpu86BX] + (r[kCpu86AX] & 0xFF)))));
        return kCpu86Next;

    case 0xE0: case 0xE1: {  // LOOPNZ, LOOPZ
        r[kCpu86CX] = static_cast<uint16_t>(r[kCpu86CX] - 1);
        bool zf = c.flags & kCpu86ZF;
        cpu86_jump_rel8<Bus>(c, r[kCpu86CX] != 0 && zf == (op == 0xE1));
        return kCpu86Next;
    }
    case 0xE2:  // LOOP
        r[kCpu86CX] = static_cast<uint16_t>(r[kCpu86CX] - 1);
        cpu86_jump_rel8<Bus>(c, r[kCpu86CX] != 0);
        return kCpu86Next;
    case 0xE3:  // JCXZ
        cpu86_jump_rel8<Bus>(c, r[kCpu86CX] == 0);
        return kCpu86Next;
    case 0xE4:  // IN AL, imm8
        CPU86_OPTIONAL(0xE4)
        cpu86_set_r8(r, 0, Bus::template port_in<8>(c, Bus::fetch8(c)));
        return kCpu86Next;
    case 0xE5:  // IN AX, imm8
        CPU86_OPTIONAL(0xE5)
        r[kCpu86AX] = static_cast<uint16_t>(Bus::template port_in<16>(c, Bus::fetch8(c)));
        return kCpu86Next;
    case 0xE6: case 0xE7:  // OUT imm8, AL / OUT imm8, AX: only AL is sent
        CPU86_OPTIONAL(0xE6)
        Bus::port_out_fixed(c, Bus::fetch8(c), static_cast<uint8_t>(r[kCpu86AX]));
        return kCpu86Next;
    case 0xEC:  // IN AL, DX
        CPU86_OPTIONAL(0xEC)
        cpu86_set_r8(r, 0, Bus::template port_in<8>(c, r[kCpu86DX]));
        return kCpu86Next;
    case 0xED:  // IN AX, DX
        CPU86_OPTIONAL(0xED)
        r[kCpu86AX] = static_cast<uint16_t>(Bus::template port_in<16>(c, r[kCpu86DX]));
        return kCpu86Next;
    case 0xEE: case 0xEF:  // OUT DX,AL / OUT DX,AX: only AL is sent
        CPU86_OPTIONAL(0xEE)
        Bus::port_out(c, r[kCpu86DX], static_cast<uint8_t>(r[kCpu86AX]));
        return kCpu86Next;
    case 0xE8: {  // CALL rel16
        uint16_t d = Bus::fetch16(c);
        if (!Bus::push(c, c.ip))
            return kCpu86End;
        c.ip = static_cast<uint16_t>(c.ip + d);
        return kCpu86Next;
    }
    case 0xE9: {  // JMP rel16
        uint16_t d = Bus::fetch16(c);
        c.ip = static_cast<uint16_t>(c.ip + d);
        return kCpu86Next;
    }
    case 0xEA: {  // JMP ptr16:16
        CPU86_OPTIONAL(0xEA)
        uint16_t ip = Bus::fetch16(c);
        Bus::sreg_set(c, kCpu86CS, Bus::fetch16(c));
        c.ip = ip;
        return kCpu86Next;
    }
    case 0xEB:  // JMP rel8
        cpu86_jump_rel8<Bus>(c, true);
        return kCpu86Next;

    case 0xF4:  // HLT
        CPU86_OPTIONAL(0xF4)
        return kCpu86End;
    // CMC
    case 0xF5: CPU86_OPTIONAL(0xF5) c.flags ^= kCpu86CF; return kCpu86Next;
    // CLC
    case 0xF8: c.flags &= ~kCpu86CF; return kCpu86Next;
    // STC
    case 0xF9: c.flags |= kCpu86CF; return kCpu86Next;
    // CLI
    case 0xFA: CPU86_OPTIONAL(0xFA) c.flags &= ~kCpu86IF; return kCpu86Next;
    // STI
    case 0xFB: CPU86_OPTIONAL(0xFB) c.flags |= kCpu86IF; return kCpu86Next;
    // CLD
    case 0xFC: c.flags &= ~kCpu86DF; return kCpu86Next;
    // STD
    case 0xFD: c.flags |= kCpu86DF; return kCpu86Next;
    // group 3, r/m8
    case 0xF6: cpu86_group3<Bus, Rules, 8>(c); return kCpu86Next;
    // group 3, r/m16
    case 0xF7: cpu86_group3<Bus, Rules, 16>(c); return kCpu86Next;
    case 0xFE: {  // reg 0 INC, 1 DEC
        Rm m = cpu86_decode<Bus>(c);
        if (m.reg > 1)
            return Rules::group_gap(c, op, m.reg);
        cpu86_set_rm<Bus, 8>(c, m, cpu86_inc_dec<Rules, 8>(c.flags, cpu86_get_rm<Bus, 8>(c, m), m.reg == 1));
        return kCpu86Next;
    }
    case 0xFF: {  // group 5: INC DEC CALL CALL-far JMP JMP-far PUSH r/m16
        Rm m = cpu86_decode<Bus>(c);
        switch (m.reg) {
        case 0:
        case 1:
            cpu86_set_rm<Bus, 16>(c, m, cpu86_inc_dec<Rules, 16>(c.flags, cpu86_get_rm<Bus, 16>(c, m), m.reg == 1));
            return kCpu86Next;
        case 2: {
            uint16_t target = static_cast<uint16_t>(cpu86_get_rm<Bus, 16>(c, m));
            if (!Bus::push(c, c.ip))
                return kCpu86End;
            c.ip = target;
            return kCpu86Next;
        }
        case 3:  // CALL m16:16; a register operand does nothing
            if (!Rules::kFarIndirect)
                return Rules::group_gap(c, op, m.reg);
            if (!m.is_reg) {
                uint16_t ip = static_cast<uint16_t>(Bus::template read<16>(c, m.addr));
                uint16_t cs = static_cast<uint16_t>(Bus::template read<16>(c, Bus::advance(m.addr, 2)));
                if (!Bus::push(c, Bus::sreg_get(c, kCpu86CS)) || !Bus::push(c, c.ip))
                    return kCpu86End;
                c.ip = ip;
                Bus::sreg_set(c, kCpu86CS, cs);
            }
            return kCpu86Next;
        case 4:
            c.ip = static_cast<uint16_t>(cpu86_get_rm<Bus, 16>(c, m));
            return kCpu86Next;
        case 5:  // JMP m16:16; a register operand does nothing
            if (!Rules::kFarIndirect)
                return Rules::group_gap(c, op, m.reg);
            if (!m.is_reg) {
                c.ip = static_cast<uint16_t>(Bus::template read<16>(c, m.addr));
                Bus::sreg_set(c, kCpu86CS, static_cast<uint16_t>(Bus::template read<16>(c, Bus::advance(m.addr, 2))));
            }
            return kCpu86Next;
        case 6:  // FF F4 pushes the SP from before the push
            return Bus::push(c, static_cast<uint16_t>(cpu86_get_rm<Bus, 16>(c, m))) ? kCpu86Next : kCpu86End;
        default:
            return Rules::group_gap(c, op, m.reg);
        }
    }
    default:
        return Rules::unknown_opcode(c, op, start);
    }
#undef CPU86_OPTIONAL
    // clang-format on
}
