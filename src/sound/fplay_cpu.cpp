// The FM driver's processor: the 8086 core of cpu86/core.h on a flat 64 KiB bus, with the
// whole instruction set the core has and the full flags word.
#include "sound/fplay_cpu.h"

#include <cstdio>

#include "cpu86/core.h"
#include "sound/fplay_machine.h"

static_assert(kFpCF == kCpu86CF && kFpPF == kCpu86PF && kFpAF == kCpu86AF && kFpZF == kCpu86ZF &&
              kFpSF == kCpu86SF && kFpIF == kCpu86IF && kFpDF == kCpu86DF && kFpOF == kCpu86OF);
static_assert(int{kFpAX} == int{kCpu86AX} && int{kFpSP} == int{kCpu86SP} && int{kFpES} == int{kCpu86ES} &&
              int{kFpDS} == int{kCpu86DS});

namespace {

// The bus: one flat 64 KiB memory where segment:offset lands at (segment * 16 + offset) mod
// 65,536, the stack in it at SS:SP, segment registers as plain values, and no devices but the
// machine behind OUT DX.
struct FplayBus {
    using Cpu = FplayCpu;
    using Seg = uint16_t;   // a segment value
    using Addr = uint16_t;  // a linear address

    static CPU86_INLINE uint16_t rd16(const FplayCpu &c, uint16_t a)
    {
        return static_cast<uint16_t>(c.memory[a] | c.memory[static_cast<uint16_t>(a + 1)] << 8);
    }
    // The high byte goes to the next linear address, so a word at 0xFFFF ends at address 0.
    static CPU86_INLINE void wr16(FplayCpu &c, uint16_t a, uint16_t v)
    {
        c.memory[a] = static_cast<uint8_t>(v);
        c.memory[static_cast<uint16_t>(a + 1)] = static_cast<uint8_t>(v >> 8);
    }

    static CPU86_INLINE uint8_t fetch8(FplayCpu &c) { return c.memory[c.ip++]; }
    static CPU86_INLINE uint16_t fetch16(FplayCpu &c)
    {
        uint16_t v = rd16(c, c.ip);
        c.ip = static_cast<uint16_t>(c.ip + 2);
        return v;
    }

    static CPU86_INLINE Seg data_segment(const FplayCpu &c, int sreg)
    {
        return c.override_active ? c.override_value : c.seg[sreg];
    }
    static CPU86_INLINE Seg segment(const FplayCpu &c, int sreg) { return c.seg[sreg]; }
    // The override keeps the register's value from when the prefix ran.
    static CPU86_INLINE void segment_prefix(FplayCpu &c, int sreg)
    {
        c.override_active = 1;
        c.override_value = c.seg[sreg];
    }
    static CPU86_INLINE Addr address(const FplayCpu &, Seg seg, uint16_t off)
    {
        return static_cast<uint16_t>(seg * 16u + off);
    }
    static CPU86_INLINE Addr advance(Addr a, uint16_t n) { return static_cast<uint16_t>(a + n); }

    template <int W>
    static CPU86_INLINE uint32_t read(const FplayCpu &c, Addr a)
    {
        return W == 8 ? c.memory[a] : rd16(c, a);
    }
    template <int W>
    static CPU86_INLINE void write(FplayCpu &c, Addr a, uint32_t v)
    {
        if (W == 8)
            c.memory[a] = static_cast<uint8_t>(v);
        else
            wr16(c, a, static_cast<uint16_t>(v));
    }

    static CPU86_INLINE bool push(FplayCpu &c, uint16_t v)
    {
        c.reg[kFpSP] = static_cast<uint16_t>(c.reg[kFpSP] - 2);
        wr16(c, address(c, c.seg[kFpSS], c.reg[kFpSP]), v);
        return true;
    }
    static CPU86_INLINE bool pop(FplayCpu &c, uint16_t &v)
    {
        v = rd16(c, address(c, c.seg[kFpSS], c.reg[kFpSP]));
        c.reg[kFpSP] = static_cast<uint16_t>(c.reg[kFpSP] + 2);
        return true;
    }
    static CPU86_INLINE void release(FplayCpu &c, uint16_t n)
    {
        c.reg[kFpSP] = static_cast<uint16_t>(c.reg[kFpSP] + n);
    }

    // MOV to and from segment registers use only the low two bits of the reg field.
    static CPU86_INLINE uint16_t sreg_get(const FplayCpu &c, int n) { return c.seg[n & 3]; }
    static CPU86_INLINE void sreg_set(FplayCpu &c, int n, uint16_t v) { c.seg[n & 3] = v; }

    // Every port reads 0; only OUT DX reaches the machine.
    template <int W>
    static CPU86_INLINE uint32_t port_in(const FplayCpu &, uint16_t)
    {
        return 0;
    }
    // The processor goes to the machine as it is: reading its path here, inside the run loop,
    // changed the loop's register allocation enough to cost the memory forms 0.2 host
    // instructions each (measured).
    static CPU86_INLINE void port_out(FplayCpu &c, uint16_t port, uint8_t v) { fplay_cpu_port_out(&c, port, v); }
    static CPU86_INLINE void port_out_fixed(FplayCpu &, uint16_t, uint8_t) {}
};

void record_fault(FplayCpu &c, uint32_t value, uint16_t addr)
{
    c.fault_value = value;
    c.fault_addr = addr;
}

// The rules: the full 8086 flags, shifts and MUL, the 80186 additions the driver uses, far
// transfers, HLT and an unknown opcode stop the processor.
struct FplayRules {
    static constexpr bool kAux = true;
    static constexpr Cpu86Shift kShift = Cpu86Shift::kMasked;
    static constexpr bool kMulFlags = true;
    static constexpr bool kTestInSlot1 = true;
    static constexpr bool kFarReturnEnds = false;
    static constexpr bool kFarIndirect = true;
    static constexpr bool kRepeatAllowance = false;

    static constexpr bool accepts(uint8_t) { return true; }

    // No divide-error interrupt: a zero divisor leaves AX = 0xFFFF in the byte form and
    // changes nothing in the word form.
    template <int W>
    static CPU86_INLINE void divide_by_zero(FplayCpu &c)
    {
        if (W == 8) c.reg[kFpAX] = 0xFFFF;
    }

    // INT 21h: every DOS call fails (CF = 1, AX = 1). Others are logged once and skipped.
    static __attribute__((noinline)) void interrupt(FplayCpu &c, uint8_t n, uint16_t at)
    {
        if (n == 0x21) {
            c.flags |= kFpCF;
            c.reg[kFpAX] = 1;
            return;
        }
        if (c.fault_value == 0) {
            record_fault(c, 0xCD, at);
            std::fprintf(stderr, "fplay: INT %02X at %04X\n", n, at);
        }
    }

    // FE reg 2-7 and FF reg 7 do nothing.
    static CPU86_INLINE int group_gap(FplayCpu &, uint8_t, int) { return kCpu86Next; }

    static __attribute__((noinline, cold)) int unknown_opcode(FplayCpu &c, uint8_t op, uint16_t at)
    {
        if (c.fault_value == 0) {
            record_fault(c, op, at);
            std::fprintf(stderr, "fplay: unknown opcode %02X at %04X\n", op, at);
        }
        return kCpu86End;
    }
};

// Returns kCpu86Next to go on, kCpu86End to stop, kCpu86Prefix after a prefix byte.
CPU86_INLINE int step(FplayCpu *c)
{
    const uint16_t start = c->ip;
    const uint8_t op = FplayBus::fetch8(*c);
    return cpu86_execute<FplayBus, FplayRules>(*c, op, start);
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
        if (res == kCpu86Prefix) {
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

}  // namespace

int fplay_step(FplayCpu *cpu)
{
    if (!cpu) return 1;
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
    if (ran) *ran = n;
    return res;
}
