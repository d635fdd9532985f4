// Instruction lengths as the core's own decoder consumes them. A machine that must know how
// long an instruction is before running it (the native-routine emulator checks that the whole
// instruction lies inside its chunk) asks cpu86_lengths<Rules>(), which runs cpu86_execute at
// compile time on a probe bus that only counts the bytes fetched. A machine's rules change
// lengths (F6/F7 reg 1 takes an immediate only with kTestInSlot1, RETF imm16 ends a run before
// its operand with kFarReturnEnds, a refused optional opcode is one byte), so the table is
// built per rules.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "cpu86/core.h"

struct Cpu86ProbeCpu {
    uint16_t reg[8];
    uint16_t flags;
    uint16_t ip;
    uint8_t repeat_mode;
    uint8_t bytes[8];  // the instruction, from its opcode on
    uint8_t fetched;   // bytes consumed, the opcode included
};

// Memory reads 0, writes and ports go nowhere, the stack never refuses: nothing the probe does
// depends on anything but the instruction's own bytes.
struct Cpu86ProbeBus {
    using Cpu = Cpu86ProbeCpu;
    using Seg = int;
    using Addr = uint16_t;
    static constexpr uint8_t fetch8(Cpu &c)
    {
        c.ip++;
        return c.bytes[c.fetched++ & 7];
    }
    static constexpr uint16_t fetch16(Cpu &c)
    {
        uint8_t lo = fetch8(c);
        return static_cast<uint16_t>(lo | fetch8(c) << 8);
    }
    static constexpr Seg data_segment(const Cpu &, int sreg) { return sreg; }
    static constexpr Seg segment(const Cpu &, int sreg) { return sreg; }
    static constexpr void segment_prefix(Cpu &, int) {}
    static constexpr Addr address(const Cpu &, Seg, uint16_t off) { return off; }
    static constexpr Addr advance(Addr a, uint16_t n) { return static_cast<uint16_t>(a + n); }
    template <int W>
    static constexpr uint32_t read(const Cpu &, Addr)
    {
        return 0;
    }
    template <int W>
    static constexpr void write(Cpu &, Addr, uint32_t)
    {
    }
    static constexpr bool push(Cpu &, uint16_t) { return true; }
    static constexpr bool pop(Cpu &, uint16_t &v)
    {
        v = 0;
        return true;
    }
    static constexpr void release(Cpu &, uint16_t) {}
    static constexpr uint16_t sreg_get(const Cpu &, int) { return 0; }
    static constexpr void sreg_set(Cpu &, int, uint16_t) {}
    template <int W>
    static constexpr uint32_t port_in(const Cpu &, uint16_t)
    {
        return 0;
    }
    static constexpr void port_out(Cpu &, uint16_t, uint8_t) {}
    static constexpr void port_out_fixed(Cpu &, uint16_t, uint8_t) {}
};

// The decoding rules of Rules, with every effect beyond the processor record dropped.
template <class Rules>
struct Cpu86ProbeRules {
    static constexpr bool kAux = Rules::kAux;
    static constexpr Cpu86Shift kShift = Rules::kShift;
    static constexpr bool kMulFlags = Rules::kMulFlags;
    static constexpr bool kTestInSlot1 = Rules::kTestInSlot1;
    static constexpr bool kFarReturnEnds = Rules::kFarReturnEnds;
    static constexpr bool kFarIndirect = Rules::kFarIndirect;
    static constexpr bool kRepeatAllowance = false;  // a repeat fetches nothing more
    static constexpr bool accepts(uint8_t op) { return Rules::accepts(op); }
    template <int W>
    static constexpr void divide_by_zero(Cpu86ProbeCpu &)
    {
    }
    static constexpr void interrupt(Cpu86ProbeCpu &, uint8_t, uint16_t) {}
    static constexpr int group_gap(Cpu86ProbeCpu &, uint8_t, int) { return kCpu86End; }
    static constexpr int unknown_opcode(Cpu86ProbeCpu &, uint8_t, uint16_t) { return kCpu86End; }
    static constexpr int64_t repeat_allowance(const Cpu86ProbeCpu &) { return 0; }
    static constexpr int repeat_charge(Cpu86ProbeCpu &, int64_t, bool) { return kCpu86Next; }
};

// Bytes the core consumes running the instruction whose opcode and next byte are op and next
// (an instruction is at most six bytes; what follows next only fills displacements and
// immediates, whose values change no length).
template <class Rules>
constexpr uint32_t cpu86_consumed(uint8_t op, uint8_t next)
{
    Cpu86ProbeCpu c{};
    c.bytes[0] = op;
    c.bytes[1] = next;
    c.fetched = 1;
    c.ip = 1;
    cpu86_execute<Cpu86ProbeBus, Cpu86ProbeRules<Rules>>(c, op, 0);
    return c.fetched;
}

// One opcode's length: with a ModRM byte, the bytes for a register operand (mod 3) by reg
// field, the displacement coming on top.
struct Cpu86Length {
    uint8_t by_reg[8];
    bool modrm;
};
using Cpu86Lengths = std::array<Cpu86Length, 256>;

template <class Rules>
constexpr Cpu86Length cpu86_length_of(uint8_t op)
{
    Cpu86Length e{};
    for (int reg = 0; reg < 8; reg++) {
        const uint32_t n = cpu86_consumed<Rules>(op, static_cast<uint8_t>(0xC0 | reg << 3));
        // A disp16 form (mod 2) is two bytes longer exactly when a ModRM byte was decoded.
        const uint32_t with_disp = cpu86_consumed<Rules>(op, static_cast<uint8_t>(0x80 | reg << 3));
        e.by_reg[reg] = static_cast<uint8_t>(n);
        if (with_disp == n + 2) e.modrm = true;
    }
    return e;
}

// Each opcode is a constant expression of its own: compilers bound the steps of one
// evaluation (clang at about a million), and the whole table in one would pass that.
template <class Rules, int op>
inline constexpr Cpu86Length kCpu86LengthOf = cpu86_length_of<Rules>(static_cast<uint8_t>(op));

template <class Rules, int... ops>
constexpr Cpu86Lengths cpu86_lengths_of(std::integer_sequence<int, ops...>)
{
    Cpu86Lengths t{};
    ((t[ops] = kCpu86LengthOf<Rules, ops>), ...);
    return t;
}

template <class Rules>
constexpr Cpu86Lengths cpu86_lengths()
{
    return cpu86_lengths_of<Rules>(std::make_integer_sequence<int, 256>{});
}

// The length of the instruction with opcode op followed by byte next.
constexpr uint32_t cpu86_length(const Cpu86Lengths &t, uint8_t op, uint8_t next)
{
    const Cpu86Length &e = t[op];
    const uint32_t n = e.by_reg[(next >> 3) & 7];
    return e.modrm ? n + static_cast<uint32_t>(cpu86_disp_bytes(next)) : n;
}
