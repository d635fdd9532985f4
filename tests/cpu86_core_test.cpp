// The 8086 core on a small test machine: one bus, two rule policies. Each case runs one
// instruction under both and checks that the rule it exercises, and only the policy, makes
// the difference; the machines built on the core are tested in their own files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cpu86/core.h"
#include "cpu86/length.h"

namespace {

struct TestCpu {
    uint16_t reg[8];
    uint16_t flags;
    uint16_t ip;
    uint8_t repeat_mode;
    uint8_t mem[256];   // every segment, offsets mod 256
    uint16_t stack[2];  // a private stack of two words
    int stack_index;
    int unknown;      // unknown opcodes met
    int64_t granted;  // repeated elements the machine grants
    int64_t charged;  // repeated elements charged
    int fetched;      // instruction bytes fetched
};

struct TestBus {
    using Cpu = TestCpu;
    using Seg = int;
    using Addr = uint8_t;
    static uint8_t fetch8(TestCpu &c)
    {
        c.fetched++;
        return c.mem[static_cast<uint8_t>(c.ip++)];
    }
    static uint16_t fetch16(TestCpu &c)
    {
        uint8_t lo = fetch8(c);
        return static_cast<uint16_t>(lo | fetch8(c) << 8);
    }
    static Seg data_segment(const TestCpu &, int sreg) { return sreg; }
    static Seg segment(const TestCpu &, int sreg) { return sreg; }
    static void segment_prefix(TestCpu &, int) {}
    static Addr address(const TestCpu &, Seg, uint16_t off) { return static_cast<uint8_t>(off); }
    static Addr advance(Addr a, uint16_t n) { return static_cast<uint8_t>(a + n); }
    template <int W>
    static uint32_t read(const TestCpu &c, Addr a)
    {
        return W == 8 ? c.mem[a] : static_cast<uint32_t>(c.mem[a] | c.mem[static_cast<uint8_t>(a + 1)] << 8);
    }
    template <int W>
    static void write(TestCpu &c, Addr a, uint32_t v)
    {
        c.mem[a] = static_cast<uint8_t>(v);
        if (W == 16) c.mem[static_cast<uint8_t>(a + 1)] = static_cast<uint8_t>(v >> 8);
    }
    static bool push(TestCpu &c, uint16_t v)
    {
        if (c.stack_index == 0) return false;
        c.stack[--c.stack_index] = v;
        return true;
    }
    static bool pop(TestCpu &c, uint16_t &v)
    {
        if (c.stack_index == 2) return false;
        v = c.stack[c.stack_index++];
        return true;
    }
    static void release(TestCpu &, uint16_t) {}
    static uint16_t sreg_get(const TestCpu &, int) { return 0; }
    static void sreg_set(TestCpu &, int, uint16_t) {}
    template <int W>
    static uint32_t port_in(const TestCpu &, uint16_t)
    {
        return 0;
    }
    static void port_out(TestCpu &, uint16_t, uint8_t) {}
    static void port_out_fixed(TestCpu &, uint16_t, uint8_t) {}
};

// Full: the whole 8086 as the FM driver's processor has it. Subset: every rule the other way.
template <bool kFull>
struct TestRules {
    static constexpr bool kAux = kFull;
    static constexpr Cpu86Shift kShift = kFull ? Cpu86Shift::kMasked : Cpu86Shift::kStepwise;
    static constexpr bool kMulFlags = kFull;
    static constexpr bool kTestInSlot1 = kFull;
    static constexpr bool kFarReturnEnds = !kFull;
    static constexpr bool kFarIndirect = kFull;
    static constexpr bool kRepeatAllowance = !kFull;
    static constexpr bool accepts(uint8_t op) { return kFull || !cpu86_optional(op); }
    template <int W>
    static void divide_by_zero(TestCpu &c)
    {
        c.reg[kCpu86AX] = kFull ? 0xDEAD : 0;
    }
    static void interrupt(TestCpu &, uint8_t, uint16_t) {}
    static int group_gap(TestCpu &, uint8_t, int) { return kFull ? kCpu86Next : kCpu86End; }
    static int unknown_opcode(TestCpu &c, uint8_t, uint16_t)
    {
        c.unknown++;
        return kCpu86End;
    }
    static int64_t repeat_allowance(const TestCpu &c) { return c.granted; }
    static int repeat_charge(TestCpu &c, int64_t n, bool within)
    {
        c.charged += n;
        return within ? kCpu86Next : kCpu86End;
    }
};

// Runs the instruction at 0 with its prefixes; answers the step result of the instruction.
template <bool kFull>
int run_one(TestCpu &c)
{
    for (;;) {
        uint16_t start = c.ip;
        int res = cpu86_execute<TestBus, TestRules<kFull>>(c, TestBus::fetch8(c), start);
        if (res != kCpu86Prefix) return res;
    }
}

struct Expect {
    int result;
    uint16_t ax, cx, flags;
};

struct Case {
    const char *name;
    std::vector<uint8_t> code;
    uint16_t ax, bx, cx, flags;
    Expect full, subset;
};

TEST(Cpu86Rules, EachRuleChangesOnlyWhatItGoverns)
{
    constexpr uint16_t Z = kCpu86ZF, P = kCpu86PF, A = kCpu86AF, C = kCpu86CF, O = kCpu86OF;
    const Case cases[] = {
        {"AF only with kAux: ADD AL,0Fh",
         {0x04, 0x0F},
         0x0001,
         0,
         0,
         0,
         {kCpu86Next, 0x0010, 0, A},
         {kCpu86Next, 0x0010, 0, 0}},
        {"shift count 0: masked keeps flags, stepwise sets SZP",
         {0xD2, 0xE0},
         0x0000,
         0,
         0,
         C,
         {kCpu86Next, 0, 0, C},
         {kCpu86Next, 0, 0, C | Z | P}},
        {"SHL by 2: OF only in the masked rule's single shifts; stepwise keeps OF",
         {0xC0, 0xE0, 0x02},
         0x00C0,
         0,
         0,
         O,
         {kCpu86Next, 0x0000, 0, C | Z | P},
         {kCpu86Next, 0x0000, 0, O | C | Z | P}},
        {"MUL sets CF and OF only with kMulFlags",
         {0xF6, 0xE3},
         0x0080,
         2,
         0,
         0,
         {kCpu86Next, 0x0100, 0, C | O},
         {kCpu86Next, 0x0100, 0, 0}},
        {"DIV by 0 goes to the rules' hook",
         {0xF6, 0xF3},
         0x1234,
         0,
         0,
         0,
         {kCpu86Next, 0xDEAD, 0, 0},
         {kCpu86Next, 0, 0, 0}},
        {"F6 reg 1 is TEST imm or nothing",
         {0xF6, 0xC8, 0x00},
         0x0001,
         0,
         0,
         C,
         {kCpu86Next, 0x0001, 0, Z | P},
         {kCpu86Next, 0x0001, 0, C}},
        {"an optional opcode (LAHF) refused is unknown",
         {0x9F},
         0x0000,
         0,
         0,
         C | Z,
         {kCpu86Next, 0x4100, 0, C | Z},
         {kCpu86End, 0x0000, 0, C | Z}},
        {"RETF returns or ends the run", {0xCB}, 0, 0, 0, 0, {kCpu86Next, 0, 0, 0}, {kCpu86End, 0, 0, 0}},
        {"REP STOSB: elements beyond the allowance end the run",
         {0xF3, 0xAA},
         0,
         0,
         5,
         0,
         {kCpu86Next, 0, 0, 0},
         {kCpu86End, 0, 2, 0}},
    };
    for (const Case &k : cases) {
        for (bool full : {true, false}) {
            TestCpu c;
            std::memset(&c, 0, sizeof c);
            std::memcpy(c.mem, k.code.data(), k.code.size());
            c.mem[0x80] = 0x11;
            c.reg[kCpu86AX] = k.ax;
            c.reg[kCpu86BX] = k.bx;
            c.reg[kCpu86CX] = k.cx;
            c.reg[kCpu86DI] = 0x40;
            c.flags = k.flags;
            c.stack_index = 0;  // full: RETF pops IP 0 and CS 0
            c.granted = 3;
            const Expect &want = full ? k.full : k.subset;
            int res = full ? run_one<true>(c) : run_one<false>(c);
            SCOPED_TRACE(std::string(k.name) + (full ? " (full)" : " (subset)"));
            EXPECT_EQ(res, want.result);
            EXPECT_EQ(c.reg[kCpu86AX], want.ax);
            EXPECT_EQ(c.reg[kCpu86CX], want.cx);
            EXPECT_EQ(c.flags & (kCpu86Arith | kCpu86DF), want.flags);
            EXPECT_EQ(c.unknown, want.result == kCpu86End && k.code[0] == 0x9F ? 1 : 0);
        }
    }
}

TEST(Cpu86Rules, RepeatChargesTheElementsItRan)
{
    TestCpu c;
    std::memset(&c, 0, sizeof c);
    const uint8_t code[] = {0xF3, 0xAA};  // REP STOSB
    std::memcpy(c.mem, code, sizeof code);
    c.reg[kCpu86AX] = 0x77;
    c.reg[kCpu86CX] = 4;
    c.reg[kCpu86DI] = 0x40;
    c.granted = 10;
    EXPECT_EQ(run_one<false>(c), kCpu86Next);
    EXPECT_EQ(c.charged, 4);
    EXPECT_EQ(c.reg[kCpu86CX], 0);
    EXPECT_EQ(c.reg[kCpu86DI], 0x44);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.mem[0x40 + i], 0x77) << i;
    EXPECT_EQ(c.mem[0x44], 0);
}

// A processor for one instruction at 0x10 among memory, registers and a stack that all hold
// something, so that nothing the instruction reads makes it stop early.
TestCpu cpu_at_0x10(uint8_t op, uint8_t next)
{
    TestCpu c;
    std::memset(&c, 0, sizeof c);
    std::memset(c.mem, 0x5A, sizeof c.mem);
    const uint8_t code[] = {op, next, 0x34, 0x12, 0x78, 0x56};
    std::memcpy(c.mem + 0x10, code, sizeof code);
    for (int i = 0; i < 8; i++) c.reg[i] = static_cast<uint16_t>(0x0101 * (i + 1));
    c.stack_index = 1;  // one word to pop, one place to push
    c.granted = 2;
    c.ip = 0x10;
    return c;
}

// Runs the instruction at 0x10 once (a prefix alone counts); answers the bytes it consumed.
template <bool kFull>
int consumed(TestCpu &c)
{
    cpu86_execute<TestBus, TestRules<kFull>>(c, TestBus::fetch8(c), 0x10);
    return c.fetched;
}

// The lengths a machine reads before it runs an instruction are what the core consumes
// running it: every opcode, every reg field, each ModRM form that changes the count, both
// policies. The probe behind the table sees zeros everywhere; this run sees memory, registers
// and a stack with something in them.
template <bool kFull>
void expect_lengths_as_executed()
{
    constexpr Cpu86Lengths lengths = cpu86_lengths<TestRules<kFull>>();
    // mod 0 (no displacement), mod 0 rm 6 (disp16 alone), mod 1 (disp8), mod 2 (disp16), mod 3
    const uint8_t forms[] = {0x00, 0x06, 0x41, 0x82, 0xC3};
    for (int op = 0; op < 256; op++) {
        for (uint8_t form : forms) {
            for (int reg = 0; reg < 8; reg++) {
                const uint8_t next = static_cast<uint8_t>(form | reg << 3);
                TestCpu c = cpu_at_0x10(static_cast<uint8_t>(op), next);
                ASSERT_EQ(static_cast<uint32_t>(consumed<kFull>(c)),
                          cpu86_length(lengths, static_cast<uint8_t>(op), next))
                    << std::hex << "opcode " << op << " next " << int{next}
                    << (kFull ? " (full)" : " (subset)");
            }
        }
    }
}

TEST(Cpu86Lengths, TheTableIsWhatTheCoreConsumes)
{
    expect_lengths_as_executed<true>();
    expect_lengths_as_executed<false>();
}

// Lengths from the 8086 encoding, where the policies part: the table must not merely agree with
// a core that has drifted from the encoding.
TEST(Cpu86Lengths, KnownEncodings)
{
    struct Case {
        const char *name;
        uint8_t op, next;
        uint32_t full, subset;
    };
    const Case cases[] = {
        {"ADD r/m16,imm16 at a bare disp16", 0x81, 0x06, 6, 6},
        {"ADD r/m16,imm8 with disp8", 0x83, 0x40, 4, 4},
        {"MOV r16,r16", 0x8B, 0xC3, 2, 2},
        {"TEST r/m16,imm16 (F7 reg 0)", 0xF7, 0xC0, 4, 4},
        {"F7 reg 1: TEST imm only in the full set", 0xF7, 0xC8, 4, 2},
        {"NOT r/m8 (F6 reg 2) with disp16", 0xF6, 0x90, 4, 4},
        {"RETF imm16 ends a subset run first", 0xCA, 0x00, 3, 1},
        {"LEA at a bare disp16, refused by the subset", 0x8D, 0x06, 4, 1},
        {"JMP far, refused by the subset", 0xEA, 0x00, 5, 1},
        {"IN AL,imm8, refused by the subset", 0xE4, 0x00, 2, 1},
        {"segment prefix", 0x26, 0x8B, 1, 1},
        {"CALL rel16", 0xE8, 0x00, 3, 3},
        {"MOV r/m16,imm16 with disp16", 0xC7, 0x86, 6, 6},
        {"shift by imm8", 0xC1, 0xE0, 3, 3},
        {"unknown opcode 0F", 0x0F, 0x00, 1, 1},
    };
    constexpr Cpu86Lengths full = cpu86_lengths<TestRules<true>>();
    constexpr Cpu86Lengths subset = cpu86_lengths<TestRules<false>>();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(cpu86_length(full, k.op, k.next), k.full);
        EXPECT_EQ(cpu86_length(subset, k.op, k.next), k.subset);
    }
}

// Exactly the listed optional opcodes are what a machine without them meets as unknown (a case
// gated but not listed fails to compile; this catches one listed but not gated).
TEST(Cpu86Rules, TheOptionalListIsWhatTheSubsetRefuses)
{
    for (int op = 0; op < 256; op++) {
        TestCpu full = cpu_at_0x10(static_cast<uint8_t>(op), 0xC0);
        TestCpu subset = cpu_at_0x10(static_cast<uint8_t>(op), 0xC0);
        consumed<true>(full);
        consumed<false>(subset);
        EXPECT_EQ(subset.unknown - full.unknown, cpu86_optional(static_cast<uint8_t>(op)) ? 1 : 0)
            << std::hex << "opcode " << op;
    }
}

}  // namespace
