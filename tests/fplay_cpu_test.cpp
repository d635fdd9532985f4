// The FM driver's processor on its own: addressing, flags, strings, interrupts and faults,
// then the single-instruction conformance fixtures recorded on real hardware.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sound/fplay_cpu.h"
#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound/ym2608/ym2608.h"
#include "sound_test_support.h"

namespace {

// The tests place their code here by hand or through run_code, clear of address 0, where the wrap
// tests and the return-to-zero test put their bytes.
constexpr uint16_t kCodeAt = 0x0100;

// All registers, segments and memory start at zero, so unless a test sets a segment an offset
// equals its linear address. The path pointer is null too, and a test that wants port writes to
// arrive has to set it. Flag bit 1 reads as one on this processor family, hence 0x0002.
std::unique_ptr<FplayCpu> new_cpu()
{
    auto c = std::make_unique<FplayCpu>();
    std::memset(c.get(), 0, sizeof(FplayCpu));
    c->flags = 0x0002;
    c->reg[kFpSP] = 0xFFF0;
    return c;
}

// Places code at 0x0100 followed by HLT and runs it to the HLT.
void run_code(FplayCpu *c, std::initializer_list<uint8_t> code)
{
    // Only the code bytes, the closing HLT and IP are written. Registers, flags and data memory
    // stay as they were, so a test can call this several times on one processor and build on
    // earlier results.
    uint16_t a = kCodeAt;
    for (uint8_t b : code) c->memory[a++] = b;
    c->memory[a] = 0xF4;
    c->ip = kCodeAt;
    // The return value alone would not do, since an unknown opcode also gives kFplayStopped. The
    // IP check that follows proves that the HLT placed here was the one reached.
    ASSERT_EQ(fplay_cpu_run(c, 1000), kFplayStopped);
    ASSERT_EQ(c->ip, static_cast<uint16_t>(a + 1)) << "the code did not run through to its HLT";
}

uint8_t al(const FplayCpu *c)
{
    return c->reg[kFpAX] & 0xFF;
}
// True if at least one bit of f is set, so pass a single flag.
bool flag(const FplayCpu *c, uint16_t f)
{
    return (c->flags & f) != 0;
}

// ---- addressing ----------------------------------------------------------------------------

TEST(FplayCpuAddressing, WordAtLastAddressWrapsToAddressZero)
{
    auto c = new_cpu();
    c->reg[kFpAX] = 0xBEEF;
    run_code(c.get(), {0xA3, 0xFF, 0xFF});  // MOV [0xFFFF], AX
    EXPECT_EQ(c->memory[0xFFFF], 0xEF);
    EXPECT_EQ(c->memory[0x0000], 0xBE);

    auto d = new_cpu();
    // PUSH lowers SP by 2 first: 0x0001 - 2 wraps to 0xFFFF, and the high byte of the word then
    // lands at address 0.
    d->reg[kFpSP] = 0x0001;
    d->reg[kFpBX] = 0x1234;
    run_code(d.get(), {0x53});  // PUSH BX with the word landing at SS:0xFFFF
    EXPECT_EQ(d->reg[kFpSP], 0xFFFF);
    EXPECT_EQ(d->memory[0xFFFF], 0x34);
    EXPECT_EQ(d->memory[0x0000], 0x12);
}

TEST(FplayCpuAddressing, SegmentTimesSixteenWrapsAt64K)
{
    auto c = new_cpu();
    c->seg[kFpES] = 0x1000;
    c->reg[kFpAX] = 0x5A;
    run_code(c.get(), {0xAA});  // STOSB to ES:0000 = linear 0x10000 mod 65,536
    EXPECT_EQ(c->memory[0], 0x5A);
    EXPECT_EQ(c->reg[kFpDI], 1);

    auto d = new_cpu();
    d->seg[kFpDS] = 0x0FFF;
    d->memory[0x0015] = 0x77;               // 0x0FFF * 16 + 0x0025 = 0x10015
    run_code(d.get(), {0xA0, 0x25, 0x00});  // MOV AL, [0x0025] at DS = 0x0FFF
    EXPECT_EQ(al(d.get()), 0x77);
}

TEST(FplayCpuAddressing, FetchIgnoresCodeSegment)
{
    auto c = new_cpu();
    c->seg[kFpCS] = 0x2000;
    run_code(c.get(), {0xB0, 0x42});  // MOV AL, 0x42 read at memory[IP], not CS:IP
    EXPECT_EQ(al(c.get()), 0x42);
}

TEST(FplayCpuAddressing, BpFormsUseStackSegmentAndOverrideReplacesIt)
{
    auto c = new_cpu();
    // The three segments put offset 0x0010 at 0x1010, 0x2010 and 0x3010, each with its own marker,
    // so the value in AL tells which segment was used.
    c->seg[kFpSS] = 0x0100;
    c->seg[kFpDS] = 0x0200;
    c->seg[kFpES] = 0x0300;
    c->reg[kFpBP] = 0x0010;
    c->memory[0x1010] = 0x11;               // SS:BP
    c->memory[0x2010] = 0x22;               // DS:BP
    c->memory[0x3010] = 0x33;               // ES:BP
    run_code(c.get(), {0x8A, 0x46, 0x00});  // MOV AL, [BP+0]
    EXPECT_EQ(al(c.get()), 0x11);
    run_code(c.get(), {0x3E, 0x8A, 0x46, 0x00});  // MOV AL, DS:[BP+0]
    EXPECT_EQ(al(c.get()), 0x22);
    run_code(c.get(), {0x26, 0x8A, 0x46, 0x00});  // MOV AL, ES:[BP+0]
    EXPECT_EQ(al(c.get()), 0x33);
}

TEST(FplayCpuAddressing, OverrideAppliesToStringSourceButNeverToDestinationOrStack)
{
    auto c = new_cpu();
    // DS:SI is 0x1004 and ES:SI is 0x2004, with different bytes there. Finding 0xAB at ES:DI =
    // 0x2008 shows that the override moved the source.
    c->seg[kFpDS] = 0x0100;
    c->seg[kFpES] = 0x0200;
    c->seg[kFpSS] = 0x0300;
    c->reg[kFpSI] = 0x0004;
    c->reg[kFpDI] = 0x0008;
    c->memory[0x2004] = 0xAB;         // ES:SI, the source under the ES override
    c->memory[0x1004] = 0xCD;         // DS:SI
    run_code(c.get(), {0x26, 0xA4});  // ES: MOVSB
    EXPECT_EQ(c->memory[0x2008], 0xAB) << "destination must stay ES:DI";

    // SS:SP is 0x3000 + 0x0010, so the word goes to 0x300E. CS is 0 here, and a push that followed
    // the override would land at 0x000E instead.
    c->reg[kFpSP] = 0x0010;
    c->reg[kFpAX] = 0x4455;
    run_code(c.get(), {0x2E, 0x50});  // CS: PUSH AX still goes to SS:SP
    EXPECT_EQ(c->memory[0x300E], 0x55);
    EXPECT_EQ(c->memory[0x300F], 0x44);
}

TEST(FplayCpuAddressing, OverrideTakesSegmentValueWhenPrefixRuns)
{
    auto c = new_cpu();
    c->seg[kFpES] = 0x0100;
    c->memory[0x1000] = 0x99;
    c->memory[0x0000] = 0x00;
    c->ip = kCodeAt;
    c->memory[kCodeAt] = 0x26;      // ES:
    c->memory[kCodeAt + 1] = 0xA0;  // MOV AL, [0x0000]
    c->memory[kCodeAt + 2] = 0x00;
    c->memory[kCodeAt + 3] = 0x00;
    // A prefix is a step of its own for fplay_step, which lets the test change ES between the
    // prefix and the instruction it belongs to.
    EXPECT_EQ(fplay_step(c.get()), 0);
    // With the old ES the load reads 0x1000 and finds 0x99. With the new one it would read address
    // 0 and find 0.
    c->seg[kFpES] = 0;  // changing ES after the prefix does not move the access
    EXPECT_EQ(fplay_step(c.get()), 0);
    EXPECT_EQ(al(c.get()), 0x99);
}

// ---- arithmetic and flags ----------------------------------------------------------------------

TEST(FplayCpuFlags, IncKeepsCarryAddSetsIt)
{
    // Both starting values are needed: with one alone, an INC that always cleared or always set
    // the carry could pass.
    for (uint16_t carry : {uint16_t(0), kFpCF}) {
        auto c = new_cpu();
        c->flags |= carry;
        c->reg[kFpAX] = 0xFFFF;
        run_code(c.get(), {0x40});  // INC AX
        EXPECT_EQ(c->reg[kFpAX], 0);
        EXPECT_TRUE(flag(c.get(), kFpZF));
        EXPECT_EQ(c->flags & kFpCF, carry);
    }
    auto c = new_cpu();
    c->reg[kFpAX] = 0xFFFF;
    run_code(c.get(), {0x05, 0x01, 0x00});  // ADD AX, 1
    EXPECT_EQ(c->reg[kFpAX], 0);
    EXPECT_TRUE(flag(c.get(), kFpCF));
    EXPECT_TRUE(flag(c.get(), kFpZF));
}

TEST(FplayCpuFlags, SubtractionAuxiliaryAndBorrow)
{
    struct Case {
        uint8_t in, out;
        bool af, cf;
    };
    // 0x10 - 1 borrows from the high nibble only, so AF is set without CF. 0x00 - 1 borrows out of
    // both nibbles, and 0x81 - 1 needs no borrow.
    for (Case k :
         {Case{0x10, 0x0F, true, false}, Case{0x00, 0xFF, true, true}, Case{0x81, 0x80, false, false}}) {
        auto c = new_cpu();
        c->reg[kFpAX] = k.in;
        run_code(c.get(), {0x2C, 0x01});  // SUB AL, 1
        EXPECT_EQ(al(c.get()), k.out);
        EXPECT_EQ(flag(c.get(), kFpAF), k.af) << int(k.in);
        EXPECT_EQ(flag(c.get(), kFpCF), k.cf) << int(k.in);
    }
}

TEST(FplayCpuFlags, AdcSbbTakeTheCarryAndOverflowFollowsSigns)
{
    auto c = new_cpu();
    c->flags |= kFpCF;
    // The carry must be counted in the overflow test as well. The operands are 0x7FFF and 0, and
    // only the added 1 takes the result from positive to negative.
    c->reg[kFpAX] = 0x7FFF;
    run_code(c.get(), {0x15, 0x00, 0x00});  // ADC AX, 0 with CF: 0x7FFF + 1
    EXPECT_EQ(c->reg[kFpAX], 0x8000);
    EXPECT_TRUE(flag(c.get(), kFpOF));
    EXPECT_TRUE(flag(c.get(), kFpSF));
    EXPECT_FALSE(flag(c.get(), kFpCF));

    // The operand and the borrow together make 0x10000, which does not fit in 16 bits. CF has to
    // come from the full sum, since a word that wrapped to 0 would suggest no borrow.
    c->flags |= kFpCF;
    c->reg[kFpAX] = 0x0000;
    run_code(c.get(), {0x1D, 0xFF, 0xFF});  // SBB AX, 0xFFFF with CF: 0 - 0xFFFF - 1 = 0
    EXPECT_EQ(c->reg[kFpAX], 0x0000);
    EXPECT_TRUE(flag(c.get(), kFpCF));
    EXPECT_TRUE(flag(c.get(), kFpZF));
}

TEST(FplayCpuFlags, ShiftsAndRotates)
{
    auto c = new_cpu();
    // The bit shifted out is 0, so CF is clear, yet the sign changes from 0x40 to 0x80, which sets
    // OF.
    c->reg[kFpAX] = 0x40;
    run_code(c.get(), {0xD0, 0xE0});  // SHL AL, 1
    EXPECT_EQ(al(c.get()), 0x80);
    EXPECT_FALSE(flag(c.get(), kFpCF));
    EXPECT_TRUE(flag(c.get(), kFpOF));

    // 0x8001 rotated left gives 0x0003: the top bit goes to both bit 0 and CF. ZF is tried in both
    // states to show that it is left as found.
    for (uint16_t zf : {uint16_t(0), kFpZF}) {
        auto d = new_cpu();
        d->flags |= zf;
        d->reg[kFpAX] = 0x8001;
        run_code(d.get(), {0xD1, 0xC0});  // ROL AX, 1
        EXPECT_EQ(d->reg[kFpAX], 0x0003);
        EXPECT_TRUE(flag(d.get(), kFpCF));
        EXPECT_EQ(d->flags & kFpZF, zf) << "rotates must not touch ZF";
    }
}

TEST(FplayCpuFlags, ShiftCountIsCutToFiveBitsAndZeroChangesNothing)
{
    auto c = new_cpu();
    // The flags are seeded with values the shift of 0x81 would not leave by itself, so an update
    // made for a zero count would show.
    c->flags = 0x0002 | kFpCF | kFpZF | kFpOF;
    c->reg[kFpAX] = 0x0081;
    c->reg[kFpCX] = 0x0020;           // 32 AND 31 = 0
    run_code(c.get(), {0xD2, 0xE0});  // SHL AL, CL
    EXPECT_EQ(al(c.get()), 0x81);
    EXPECT_EQ(c->flags, 0x0002 | kFpCF | kFpZF | kFpOF);

    // AL still holds 0x81 from the first run. Shifted right once it is 0x40, with the old bit 0 in
    // CF.
    c->reg[kFpCX] = 0x0021;           // 33 AND 31 = 1
    run_code(c.get(), {0xD2, 0xE8});  // SHR AL, CL
    EXPECT_EQ(al(c.get()), 0x40);
    EXPECT_TRUE(flag(c.get(), kFpCF));
    EXPECT_TRUE(flag(c.get(), kFpOF));  // the operand's top bit
    EXPECT_FALSE(flag(c.get(), kFpAF));
}

TEST(FplayCpuFlags, RotateThroughCarryCycleOfNine)
{
    auto c = new_cpu();
    // RCL turns AL and CF as one ring of nine bits, so nine single steps are a full turn. Reducing
    // the count modulo 8 would rotate once and fail.
    c->reg[kFpAX] = 0x00A5;
    c->reg[kFpCX] = 9;                // nine RCLs of a byte bring everything back, carry included
    run_code(c.get(), {0xD2, 0xD0});  // RCL AL, CL
    EXPECT_EQ(al(c.get()), 0xA5);
    EXPECT_FALSE(flag(c.get(), kFpCF));
    // 0xA5 moves right to 0x52 and its low bit goes into CF. The carry was clear after the full
    // turn, so bit 7 becomes 0.
    run_code(c.get(), {0xC0, 0xD8, 0x01});  // RCR AL, 1: bit 0 into CF, old CF into bit 7
    EXPECT_EQ(al(c.get()), 0x52);
    EXPECT_TRUE(flag(c.get(), kFpCF));
}

TEST(FplayCpuFlags, SarKeepsSignAndClearsOverflow)
{
    auto c = new_cpu();
    // The top bit is copied down, giving 0xC000 and not 0x4000, and the low bit goes into CF. The
    // sign cannot change, so OF ends up clear.
    c->reg[kFpAX] = 0x8001;
    run_code(c.get(), {0xD1, 0xF8});  // SAR AX, 1
    EXPECT_EQ(c->reg[kFpAX], 0xC000);
    EXPECT_TRUE(flag(c.get(), kFpCF));
    EXPECT_FALSE(flag(c.get(), kFpOF));
    EXPECT_TRUE(flag(c.get(), kFpSF));
}

// ---- multiplication and division ---------------------------------------------------------------

TEST(FplayCpuMulDiv, ImulByteOverflowsIntoAh)
{
    auto c = new_cpu();
    // 0x40 * 2 = 128 is too large for a signed byte, so AH is more than the sign extension of AL
    // and both CF and OF are set.
    c->reg[kFpAX] = 0x0040;
    c->reg[kFpBX] = 0x0002;
    run_code(c.get(), {0xF6, 0xEB});  // IMUL BL
    EXPECT_EQ(c->reg[kFpAX], 0x0080);
    EXPECT_TRUE(flag(c.get(), kFpCF));
    EXPECT_TRUE(flag(c.get(), kFpOF));

    c->reg[kFpAX] = 0x00FF;  // -1 * 2 = -2 fits in AL
    run_code(c.get(), {0xF6, 0xEB});
    EXPECT_EQ(c->reg[kFpAX], 0xFFFE);
    EXPECT_FALSE(flag(c.get(), kFpCF));
}

TEST(FplayCpuMulDiv, DivisionByZeroHasFixedResults)
{
    auto c = new_cpu();
    // BX is 0 from new_cpu. No divide interrupt is raised: run_code checks that execution goes on
    // to the HLT. The byte forms set AX to 0xFFFF, whereas the word DIV leaves AX, DX and the
    // flags alone.
    c->reg[kFpAX] = 0x1234;
    run_code(c.get(), {0xF6, 0xF3});  // DIV BL, BL = 0
    EXPECT_EQ(c->reg[kFpAX], 0xFFFF);

    // AX is loaded again because the byte division has just overwritten it; otherwise the check
    // for an unchanged register would compare against the wrong value.
    c->reg[kFpAX] = 0x1234;
    c->reg[kFpDX] = 0x5678;
    uint16_t flags = c->flags;
    run_code(c.get(), {0xF7, 0xF3});  // DIV BX, BX = 0
    EXPECT_EQ(c->reg[kFpAX], 0x1234);
    EXPECT_EQ(c->reg[kFpDX], 0x5678);
    EXPECT_EQ(c->flags, flags);

    c->reg[kFpAX] = 0x1234;
    run_code(c.get(), {0xF6, 0xFB});  // IDIV BL, BL = 0
    EXPECT_EQ(c->reg[kFpAX], 0xFFFF);
}

TEST(FplayCpuMulDiv, OversizedQuotientsAreCut)
{
    auto c = new_cpu();
    // DX:AX is 0x80000000. The quotient 2^31 does not fit a signed 32-bit integer, and dividing it
    // that way in C++ is undefined, so the processor has to use a wider type or unsigned values
    // here.
    c->reg[kFpDX] = 0x8000;
    c->reg[kFpAX] = 0x0000;
    c->reg[kFpBX] = 0xFFFF;
    run_code(c.get(), {0xF7, 0xFB});  // IDIV BX: -2^31 / -1 = 2^31, low 16 bits 0
    EXPECT_EQ(c->reg[kFpAX], 0);
    EXPECT_EQ(c->reg[kFpDX], 0);

    // The quotient is 0x1000, whose low byte is 0, and the remainder in AH is 0 too, so AX as a
    // whole becomes 0.
    c->reg[kFpAX] = 0x1000;
    c->reg[kFpBX] = 0x0001;
    run_code(c.get(), {0xF6, 0xF3});  // DIV BL: 0x1000 / 1, AL keeps the low 8 bits
    EXPECT_EQ(c->reg[kFpAX], 0x0000);

    // AL holds the quotient -3 as 0xFD and AH the remainder -1 as 0xFF. Rounding down instead
    // would give -4 and +1.
    c->reg[kFpAX] = static_cast<uint16_t>(-7);
    c->reg[kFpBX] = 2;
    run_code(c.get(), {0xF6, 0xFB});  // IDIV BL: -7 / 2 = -3 remainder -1, toward zero
    EXPECT_EQ(al(c.get()), 0xFD);
    EXPECT_EQ(c->reg[kFpAX] >> 8, 0xFF);
}

// ---- strings ---------------------------------------------------------------------------------

TEST(FplayCpuStrings, RepWithZeroCountDoesNothing)
{
    auto c = new_cpu();
    c->reg[kFpSI] = 0x0200;
    c->reg[kFpDI] = 0x0300;
    // The marker differs from the zeroed destination, so even one copied byte would show. A repeat
    // that tested CX after the first pass would copy it and wrap CX to 0xFFFF.
    c->memory[0x0200] = 0x77;
    run_code(c.get(), {0xF3, 0xA4});  // REP MOVSB, CX = 0
    EXPECT_EQ(c->reg[kFpSI], 0x0200);
    EXPECT_EQ(c->reg[kFpDI], 0x0300);
    EXPECT_EQ(c->reg[kFpCX], 0);
    EXPECT_EQ(c->memory[0x0300], 0);
}

TEST(FplayCpuStrings, RepMovsBackwardIsOneInstruction)
{
    auto c = new_cpu();
    // With DF set the pointers start at the last byte and go down. After three bytes from 0x0202,
    // SI stands at 0x01FF, one below the first.
    c->flags |= kFpDF;
    c->reg[kFpCX] = 3;
    c->reg[kFpSI] = 0x0202;
    c->reg[kFpDI] = 0x0302;
    for (int i = 0; i < 3; ++i) c->memory[0x0200 + i] = static_cast<uint8_t>(0x10 + i);
    c->memory[kCodeAt] = 0xF3;
    c->memory[kCodeAt + 1] = 0xA4;
    c->ip = kCodeAt;
    // The budget is a single instruction, so this fails if the prefix or any pass of the repeat is
    // counted separately.
    EXPECT_EQ(fplay_cpu_run(c.get(), 1), kFplayLimit);  // prefix + whole repeat = 1 instruction
    EXPECT_EQ(c->ip, kCodeAt + 2);
    EXPECT_EQ(c->reg[kFpCX], 0);
    EXPECT_EQ(c->reg[kFpSI], 0x01FF);
    EXPECT_EQ(c->reg[kFpDI], 0x02FF);
    EXPECT_EQ(c->memory[0x0300], 0x10);
    EXPECT_EQ(c->memory[0x0302], 0x12);
}

TEST(FplayCpuStrings, RepeCmpsStopsAtFirstDifferenceRepneScasAtMatch)
{
    auto c = new_cpu();
    const char a[] = "ABCDX", b[] = "ABCEX";
    // The strings first differ at index 3. The differing pair is counted too: four compares leave
    // CX at 5 - 4 = 1 and SI at 0x0204, one past the difference.
    std::memcpy(c->memory + 0x0200, a, 5);
    std::memcpy(c->memory + 0x0300, b, 5);
    c->reg[kFpSI] = 0x0200;
    c->reg[kFpDI] = 0x0300;
    c->reg[kFpCX] = 5;
    run_code(c.get(), {0xF3, 0xA6});  // REPE CMPSB
    EXPECT_EQ(c->reg[kFpCX], 1);
    EXPECT_EQ(c->reg[kFpSI], 0x0204);
    EXPECT_FALSE(flag(c.get(), kFpZF));
    EXPECT_TRUE(flag(c.get(), kFpCF));  // 'D' - 'E' borrows

    // 'C' is the third byte, so three compares leave DI at 0x0303 and CX at 2. The pointer ends
    // one past the match.
    c->reg[kFpDI] = 0x0300;
    c->reg[kFpCX] = 5;
    c->reg[kFpAX] = 'C';
    run_code(c.get(), {0xF2, 0xAE});  // REPNE SCASB
    EXPECT_EQ(c->reg[kFpDI], 0x0303);
    EXPECT_EQ(c->reg[kFpCX], 2);
    EXPECT_TRUE(flag(c.get(), kFpZF));
}

TEST(FplayCpuStrings, LodsAndStosWords)
{
    auto c = new_cpu();
    // The bytes are stored low first, so the word loaded is 0x1234. SI and DI move by 2 for the
    // word forms.
    c->memory[0x0200] = 0x34;
    c->memory[0x0201] = 0x12;
    c->reg[kFpSI] = 0x0200;
    c->reg[kFpDI] = 0x0400;
    run_code(c.get(), {0xAD, 0xAB});  // LODSW; STOSW
    EXPECT_EQ(c->reg[kFpAX], 0x1234);
    EXPECT_EQ(c->reg[kFpSI], 0x0202);
    EXPECT_EQ(c->reg[kFpDI], 0x0402);
    EXPECT_EQ(c->memory[0x0400], 0x34);
    EXPECT_EQ(c->memory[0x0401], 0x12);
}

// ---- stack and control -------------------------------------------------------------------------

TEST(FplayCpuStack, PushaPopaRestoresEveryRegister)
{
    auto c = new_cpu();
    const uint16_t values[8] = {0x1111, 0x2222, 0x3333, 0x4444, 0xFF00, 0x6666, 0x7777, 0x8888};
    // The array follows the register numbering AX, CX, DX, BX, SP, BP, SI, DI, so the fifth value
    // is SP. The code in between changes AX, BX and BP, so the check also fails if POPA does
    // nothing.
    std::memcpy(c->reg, values, sizeof values);
    run_code(c.get(), {0x60, 0x31, 0xC0, 0x31, 0xDB, 0x89, 0xC5, 0x61});  // PUSHA; XOR AX,AX;
    for (int i = 0; i < 8; ++i)                                           // XOR BX,BX; MOV BP,AX; POPA
        EXPECT_EQ(c->reg[i], values[i]) << "register " << i;
    EXPECT_EQ(c->memory[0xFF00 - 10], 0x00);  // the pushed SP is the value before PUSHA
    EXPECT_EQ(c->memory[0xFF00 - 9], 0xFF);
}

TEST(FplayCpuStack, PushSpStoresOldValuePopSpLoadsWord)
{
    auto c = new_cpu();
    c->reg[kFpSP] = 0x0800;
    run_code(c.get(), {0x54});  // PUSH SP
    // The stored word is SP as it was before the push, 0x0800 and not 0x07FE.
    EXPECT_EQ(c->memory[0x07FE] | c->memory[0x07FF] << 8, 0x0800);
    // The loaded word must win over the usual increment; adding 2 after the load would leave
    // 0x1236.
    c->memory[0x07FE] = 0x34;
    c->memory[0x07FF] = 0x12;
    run_code(c.get(), {0x5C});  // POP SP
    EXPECT_EQ(c->reg[kFpSP], 0x1234);
}

TEST(FplayCpuStack, CallsAndReturnsNearAndFar)
{
    auto c = new_cpu();
    c->memory[0x0110] = 0xC2;  // RET 4
    c->memory[0x0111] = 0x04;
    c->memory[0x0112] = 0x00;
    c->ip = kCodeAt;
    c->memory[kCodeAt] = 0xE8;  // CALL 0x0110
    // The offset counts from the end of the three-byte CALL: 0x0103 + 0x000D = 0x0110.
    c->memory[kCodeAt + 1] = 0x0D;
    c->memory[kCodeAt + 2] = 0x00;
    uint16_t sp = c->reg[kFpSP];
    ASSERT_EQ(fplay_cpu_run(c.get(), 1), kFplayLimit);
    EXPECT_EQ(c->ip, 0x0110);
    EXPECT_EQ(c->reg[kFpSP], sp - 2);
    ASSERT_EQ(fplay_cpu_run(c.get(), 1), kFplayLimit);
    EXPECT_EQ(c->ip, 0x0103);
    // RET 4 takes the return address off the stack and then drops four more bytes, so SP ends at
    // sp - 2 + 2 + 4.
    EXPECT_EQ(c->reg[kFpSP], sp + 4);

    // FF /3 CALL m16:16 pushes CS then the return address; RETF pops both back.
    auto d = new_cpu();
    d->seg[kFpCS] = 0x0050;
    // The far pointer is stored offset first, then segment. Instructions are fetched at IP alone,
    // so the RETF goes to 0x0300 whatever the new CS is.
    d->memory[0x0200] = 0x00;  // target 0x0300:0x0077
    d->memory[0x0201] = 0x03;
    d->memory[0x0202] = 0x77;
    d->memory[0x0203] = 0x00;
    d->memory[0x0300] = 0xCB;  // RETF
    d->memory[kCodeAt] = 0xFF;
    d->memory[kCodeAt + 1] = 0x1E;  // CALL FAR [0x0200]
    d->memory[kCodeAt + 2] = 0x00;
    d->memory[kCodeAt + 3] = 0x02;
    d->ip = kCodeAt;
    ASSERT_EQ(fplay_cpu_run(d.get(), 1), kFplayLimit);
    EXPECT_EQ(d->ip, 0x0300);
    EXPECT_EQ(d->seg[kFpCS], 0x0077);
    ASSERT_EQ(fplay_cpu_run(d.get(), 1), kFplayLimit);
    // The far CALL through memory is four bytes long: opcode, ModRM and a 16-bit address.
    EXPECT_EQ(d->ip, kCodeAt + 4);
    EXPECT_EQ(d->seg[kFpCS], 0x0050);
}

TEST(FplayCpuStack, LoopsCountDownCx)
{
    auto c = new_cpu();
    c->reg[kFpCX] = 5;
    // LOOP is at 0x0101 and ends at 0x0103, so the offset -3 leads back to the INC. It lowers CX
    // before testing it, so a count of 5 gives five passes.
    run_code(c.get(), {0x40, 0xE2, 0xFD});  // again: INC AX; LOOP again
    EXPECT_EQ(c->reg[kFpAX], 5);
    EXPECT_EQ(c->reg[kFpCX], 0);

    c->reg[kFpCX] = 0;
    c->reg[kFpAX] = 0;
    // With CX at 0 the jump skips the one-byte INC and goes straight to the HLT, so AX stays 0.
    run_code(c.get(), {0xE3, 0x01, 0x40});  // JCXZ over INC AX
    EXPECT_EQ(c->reg[kFpAX], 0);
}

// ---- ports, interrupts, faults -------------------------------------------------------------------

TEST(FplayCpuPorts, OutDxAxSendsOnlyAl)
{
    sound_test::OwnPath sp;
    FplayMachine *m = &sp->machine;
    // Port 0x188 selects a register and 0x18A carries its data, so the chip has to be given the
    // register number before the OUT under test.
    fplay_port_out(sp, 0x188, 0x30);  // register 0x30 selected
    auto c = new_cpu();
    c->path = sp;  // the OUTs reach this path's chip
    c->reg[kFpDX] = 0x018A;
    c->reg[kFpAX] = 0x1234;
    run_code(c.get(), {0xEF});  // OUT DX, AX
    EXPECT_EQ(m->port_writes, 1u);
    // Only the low byte 0x34 may reach the chip. The next two checks make sure that the high byte
    // 0x12 neither changed the extended bank nor moved the selected address.
    EXPECT_EQ(opna_register(sp, 0x30), 0x34);
    EXPECT_EQ(opna_register(sp, 0x130), 0);
    EXPECT_EQ(sp->chip.address(), 0x30);

    c->reg[kFpAX] = 0xFFFF;
    // The forms with an immediate port number are accepted but have no effect on the chip: the
    // read gives 0 and the write is not counted.
    run_code(c.get(), {0xE5, 0x10, 0xE7, 0x8A});  // IN AX, 0x10; OUT 0x8A, AX
    EXPECT_EQ(c->reg[kFpAX], 0);
    EXPECT_EQ(m->port_writes, 1u);
    c->reg[kFpAX] = 0xABCD;
    run_code(c.get(), {0xEC});  // IN AL, DX keeps AH
    EXPECT_EQ(c->reg[kFpAX], 0xAB00);

    // A processor without a path sends its OUTs nowhere.
    c->path = nullptr;
    c->reg[kFpAX] = 0x0055;
    run_code(c.get(), {0xEE});  // OUT DX, AL
    EXPECT_EQ(m->port_writes, 1u);
    EXPECT_EQ(opna_register(sp, 0x30), 0x34);
}

TEST(FplayCpuFaults, HltStopsSilentlyAndNullCpuStops)
{
    // HLT is the normal way to stop, so it prints nothing and leaves fault_value at 0. That lets a
    // caller tell it from an unknown opcode, which returns the same stop value.
    auto c = new_cpu();
    c->memory[kCodeAt] = 0xF4;
    c->ip = kCodeAt;
    testing::internal::CaptureStderr();
    EXPECT_EQ(fplay_step(c.get()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(c->fault_value, 0u);
    EXPECT_EQ(fplay_step(nullptr), 1);
    EXPECT_EQ(fplay_cpu_run(nullptr, 10), kFplayStopped);
}

TEST(FplayCpuFaults, UnknownOpcodeIsLoggedOnceAndAlwaysStops)
{
    auto c = new_cpu();
    // The NOP comes first so that the fault is at 0x0101. This shows that the recorded address is
    // that of the bad opcode and not the start of the run.
    c->memory[kCodeAt] = 0x90;
    c->memory[kCodeAt + 1] = 0x0F;
    c->memory[0x0200] = 0xD8;
    c->ip = kCodeAt;
    testing::internal::CaptureStderr();
    EXPECT_EQ(fplay_cpu_run(c.get(), 100), kFplayStopped);
    // The second unknown opcode also stops the processor, but it adds no log line and the fault
    // fields keep describing the first one.
    c->ip = 0x0200;
    EXPECT_EQ(fplay_cpu_run(c.get(), 100), kFplayStopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fplay: unknown opcode 0F at 0101\n");
    EXPECT_EQ(c->fault_value, 0x0Fu);
    EXPECT_EQ(c->fault_addr, 0x0101);
}

TEST(FplayCpuFaults, EveryUnlistedOpcodeStops)
{
    // Apart from prefixes and HLT, these are the opcodes for which immediate_size in
    // fm_driver_files_test.cpp returns -1, so the driver is held to the same instruction set that
    // is emulated.
    const uint8_t unknown[] = {0x0F, 0x27, 0x2F, 0x37, 0x3F, 0x62, 0x63, 0x64, 0x65, 0x67, 0x69, 0x6B,
                               0x6C, 0x6D, 0x6E, 0x6F, 0x9A, 0x9B, 0xC8, 0xC9, 0xCC, 0xCE, 0xD4, 0xD5,
                               0xD6, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xF1};
    testing::internal::CaptureStderr();
    for (uint8_t op : unknown) {
        // A fresh processor is needed for every opcode, because the fault fields keep the first
        // fault and would otherwise stay at 0x0F.
        auto c = new_cpu();
        c->memory[kCodeAt] = op;
        c->ip = kCodeAt;
        EXPECT_EQ(fplay_step(c.get()), 1) << std::hex << int(op);
        EXPECT_EQ(c->fault_value, op);
    }
    testing::internal::GetCapturedStderr();
}

TEST(FplayCpuFaults, SoftwareInterrupts)
{
    auto c = new_cpu();
    c->reg[kFpAX] = 0x0900;
    testing::internal::CaptureStderr();
    // The call returns AX = 1 with CF set, the way DOS reports an error. Nothing is pushed, no
    // vector is taken and it does not count as a fault.
    run_code(c.get(), {0xCD, 0x21});  // INT 21h: the DOS call fails at once
    EXPECT_EQ(c->reg[kFpAX], 1);
    EXPECT_TRUE(flag(c.get(), kFpCF));
    EXPECT_EQ(c->reg[kFpSP], 0xFFF0);  // no frame
    EXPECT_EQ(c->fault_value, 0u);
    // Other interrupts are passed over and execution goes on: AX was 1 and the INC makes it 2. Of
    // the three, only the first is logged and recorded, at 0x0100.
    run_code(c.get(), {0xCD, 0x10, 0x40, 0xCD, 0x10, 0xCD, 0x33});  // INT 10h; INC AX; ...
    EXPECT_EQ(c->reg[kFpAX], 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "fplay: INT 10 at 0100\n");
    EXPECT_EQ(c->fault_value, 0xCDu);
    EXPECT_EQ(c->fault_addr, 0x0100);
}

TEST(FplayCpuRun, PrefixesAreNotCountedAndReturnToZeroEndsTheRun)
{
    auto c = new_cpu();
    c->memory[0] = 0xF4;
    // 0100: ES: CS: SS: LOCK NOP; 0105: RET
    const uint8_t code[] = {0x26, 0x2E, 0x36, 0xF0, 0x90, 0xC3};
    std::memcpy(c->memory + kCodeAt, code, sizeof code);
    // new_cpu left memory zeroed, so RET pops 0 from there. IP 0 with a HLT at address 0 is the
    // sign that the driver routine has returned to its caller.
    c->reg[kFpSP] = 0xFFFC;  // the word 0 there is the return address
    c->ip = kCodeAt;
    // A budget of 2 covers just the NOP and the RET. Counting any of the four prefixes would end
    // the run as kFplayLimit before the return.
    EXPECT_EQ(fplay_cpu_run(c.get(), 2), kFplayReturned);
    EXPECT_EQ(c->ip, 0);
    // The segment override must end with the instruction it precedes, here the NOP, and not carry
    // over into the next one.
    EXPECT_EQ(c->override_active, 0);

    // Returning to 0 after the HLT there was overwritten is not an end.
    c->memory[0] = 0x90;
    c->memory[1] = 0xF4;
    c->reg[kFpSP] = 0xFFFC;
    // This starts directly at the RET. The run then goes on through the NOP at 0 to the HLT at 1,
    // which leaves IP at 2.
    c->ip = kCodeAt + 5;
    EXPECT_EQ(fplay_cpu_run(c.get(), 10), kFplayStopped);
    EXPECT_EQ(c->ip, 2);
}

TEST(FplayCpuRun, MemoryFullOfPrefixesEndsAsLimit)
{
    auto c = new_cpu();
    // No opcode is ever reached and prefixes are not counted as instructions, so the run needs a
    // bound of its own on prefixes. Without one it would circle through memory forever.
    std::memset(c->memory, 0x2E, sizeof c->memory);
    c->ip = 0x1234;
    EXPECT_EQ(fplay_cpu_run(c.get(), 1000), kFplayLimit);
}

TEST(FplayCpuRun, LimitCountsInstructions)
{
    auto c = new_cpu();
    c->memory[kCodeAt] = 0x40;      // INC AX
    c->memory[kCodeAt + 1] = 0xEB;  // JMP back
    c->memory[kCodeAt + 2] = 0xFD;
    c->ip = kCodeAt;
    // INC and JMP alternate, so 1001 instructions are 501 INCs and 500 JMPs. The run stops after
    // an INC, with IP on the JMP.
    EXPECT_EQ(fplay_cpu_run(c.get(), 1001), kFplayLimit);
    EXPECT_EQ(c->reg[kFpAX], 501);
    EXPECT_EQ(c->ip, kCodeAt + 1);
}

// ---- conformance fixtures --------------------------------------------------------------------------

struct Fixture {
    // One recorded instruction: the state before it, the state after it, and which flags count. A
    // line of a fixture file holds these as fields separated by semicolons.
    std::string id;
    // Both arrays use the order AX, CX, DX, BX, SP, BP, SI, DI, ES, CS, SS, DS, IP, FLAGS. The
    // first twelve match the indexes of reg and seg, so they can be copied straight across.
    uint16_t iregs[14], fregs[14];
    // Pairs of address and value: memory to set before the run, and memory to compare after it.
    std::vector<std::pair<uint16_t, uint8_t>> ibytes, fbytes;
    // The FLAGS bits that are compared; differences in the others are ignored.
    uint16_t mask;
    std::string name;
};

// Empty fields are kept, so "a;;b" gives three strings. The fields are read by position, and a
// dropped empty memory list would shift the ones after it.
std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if (ch == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out.push_back(cur);
    return out;
}

// Expects 14 hexadecimal numbers and returns false if there are fewer or one cannot be read.
bool parse_regs(const std::string &s, uint16_t *out)
{
    std::istringstream in(s);
    for (int i = 0; i < 14; ++i) {
        unsigned v;
        if (!(in >> std::hex >> v)) return false;
        out[i] = static_cast<uint16_t>(v);
    }
    return true;
}

// Each item is an address and a value in hexadecimal with a colon between them. An empty list is
// valid and adds nothing.
bool parse_bytes(const std::string &s, std::vector<std::pair<uint16_t, uint8_t>> *out)
{
    std::istringstream in(s);
    std::string item;
    while (in >> item) {
        unsigned a, v;
        if (std::sscanf(item.c_str(), "%x:%x", &a, &v) != 2) return false;
        out->emplace_back(static_cast<uint16_t>(a), static_cast<uint8_t>(v));
    }
    return true;
}

// The fixture groups, by the suite file name (opcode, and ".reg" for group opcodes).
std::string group_of(const std::string &file)
{
    unsigned op = std::stoul(file.substr(0, 2), nullptr, 16);
    // "F6.4" gives opcode 0xF6 and reg 4, which belongs to MUL IMUL. A name without the suffix
    // gives -1.
    int reg = file.size() > 3 ? file[3] - '0' : -1;
    // The order of the tests matters: each range relies on the earlier lines having taken their
    // opcodes. Moving op < 0xF0 up, for instance, would swallow the string and shift groups.
    if (op < 0x40 && (op & 7) < 6) return "ALU 00-3D";
    if (op < 0x40) return "PUSH/POP seg";
    if (op < 0x50) return "INC/DEC r16";
    if (op < 0x60) return "PUSH/POP r16";
    if (op < 0x70) return "PUSHA POPA PUSH imm";
    if (op < 0x80 || (op >= 0xE0 && op <= 0xE3)) return "Jcc LOOPx JCXZ";
    if (op < 0x84) return "80-83";
    if (op < 0x88 || (op >= 0x90 && op <= 0x97) || op == 0xA8 || op == 0xA9) return "TEST XCHG";
    if (op < 0x90 || (op >= 0xA0 && op <= 0xA3) || (op >= 0xB0 && op <= 0xBF) || (op >= 0xC4 && op <= 0xC7) ||
        op == 0xD7)
        return "MOV LEA seg-moves POP-rm LES LDS XLAT";
    if (op < 0xA0) return "CBW CWD PUSHF POPF SAHF LAHF";
    if (op < 0xB0) return "string ops";
    if (op == 0xC0 || op == 0xC1 || (op >= 0xD0 && op <= 0xD3)) return "shifts/rotates";
    if (op == 0xCD) return "INT";
    if (op >= 0xE4 && op <= 0xEF && op != 0xE8 && op != 0xE9 && op != 0xEA && op != 0xEB) return "IN OUT";
    if (op < 0xF0 && op != 0xD7) return "CALL JMP RET RETF IRET";
    if (op == 0xF6 || op == 0xF7) {
        if (reg >= 6) return "DIV IDIV";
        if (reg >= 4) return "MUL IMUL";
        return "F6/F7 TEST NOT NEG";
    }
    if (op >= 0xFE) return "FE FF";
    return "flag ops";
}

// Builds one line that names only the registers and bytes that differ, for a fixture that has
// already failed.
std::string describe(const Fixture &f, const FplayCpu *c)
{
    static const char *names[14] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI",
                                    "DI", "ES", "CS", "SS", "DS", "IP", "FLAGS"};
    const uint16_t got[14] = {c->reg[0], c->reg[1], c->reg[2], c->reg[3], c->reg[4], c->reg[5], c->reg[6],
                              c->reg[7], c->seg[0], c->seg[1], c->seg[2], c->seg[3], c->ip,     c->flags};
    std::string out = f.id + " (" + f.name + "):";
    char buf[64];
    for (int i = 0; i < 14; ++i) {
        uint16_t want = f.fregs[i], have = got[i];
        if (i == 13) {
            // Both sides are masked, so the printed FLAGS values show only the bits that were
            // compared.
            want &= f.mask;
            have &= f.mask;
        }
        if (want != have) {
            std::snprintf(buf, sizeof buf, " %s=%04X want %04X", names[i], have, want);
            out += buf;
        }
    }
    for (auto [a, v] : f.fbytes) {
        if (c->memory[a] != v) {
            std::snprintf(buf, sizeof buf, " [%04X]=%02X want %02X", a, c->memory[a], v);
            out += buf;
        }
    }
    return out;
}

TEST(FplayCpuConformance, EveryFixturePasses)
{
    const std::string dir = std::string(VEXLAN_FIXTURES_DIR) + "/cpu86";
    std::FILE *probe = std::fopen((dir + "/README.md").c_str(), "rb");
    if (!probe) GTEST_SKIP() << "skipped: reference fixtures not present";
    std::fclose(probe);

    auto c = std::make_unique<FplayCpu>();
    std::map<std::string, std::pair<int, int>> per_group;  // passed, total
    std::vector<std::string> failures;
    int files = 0;
    // A fixture line must fit in this buffer, since gzgets would return a longer one in pieces and
    // each piece would be parsed as a line.
    char line[8192];
    testing::internal::CaptureStderr();  // the INT fixtures log their interrupts
    for (int op = 0; op < 256; ++op) {
        char name[32];
        std::snprintf(name, sizeof name, "/%02X.txt.gz", op);
        gzFile gz = gzopen((dir + name).c_str(), "rb");
        // Opcodes without a file are passed over. The check on files and the fixed total at the
        // end keep that from hiding an absent set.
        if (!gz) continue;
        ++files;
        while (gzgets(gz, line, sizeof line)) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            if (s.empty() || s[0] == '#') continue;
            auto fields = split(s, ';');
            ASSERT_GE(fields.size(), 7u) << s;
            Fixture f;
            f.id = fields[0];
            ASSERT_TRUE(parse_regs(fields[1], f.iregs)) << s;
            ASSERT_TRUE(parse_bytes(fields[2], &f.ibytes)) << s;
            ASSERT_TRUE(parse_regs(fields[3], f.fregs)) << s;
            ASSERT_TRUE(parse_bytes(fields[4], &f.fbytes)) << s;
            f.mask = static_cast<uint16_t>(std::stoul(fields[5], nullptr, 16));
            f.name = fields[6];
            // The name is the last field and may contain semicolons itself, so the pieces split
            // apart are joined again.
            for (size_t i = 7; i < fields.size(); ++i) f.name += ";" + fields[i];

            // One processor serves all fixtures, so it is cleared each time. Memory or fault
            // fields left from the previous one could otherwise change the result.
            std::memset(c.get(), 0, sizeof(FplayCpu));
            for (int i = 0; i < 8; ++i) c->reg[i] = f.iregs[i];
            for (int i = 0; i < 4; ++i) c->seg[i] = f.iregs[8 + i];
            c->ip = f.iregs[12];
            c->flags = f.iregs[13];
            for (auto [a, v] : f.ibytes) c->memory[a] = v;
            // One instruction is run; its prefixes are not counted, so a prefixed fixture still
            // completes.
            int res = fplay_cpu_run(c.get(), 1);

            const uint16_t got[14] = {c->reg[0], c->reg[1], c->reg[2], c->reg[3], c->reg[4],
                                      c->reg[5], c->reg[6], c->reg[7], c->seg[0], c->seg[1],
                                      c->seg[2], c->seg[3], c->ip,     c->flags};
            // Stopping counts as a failure even if the state happens to match, because it means
            // HLT or an opcode the processor does not run.
            bool ok = res != kFplayStopped;
            for (int i = 0; i < 13; ++i) ok = ok && got[i] == f.fregs[i];
            ok = ok && (got[13] & f.mask) == (f.fregs[13] & f.mask);
            // Only the addresses named by the fixture are compared.
            for (auto [a, v] : f.fbytes) ok = ok && c->memory[a] == v;

            // The part of the id before '#' is the suite file name that group_of expects.
            auto &g = per_group[group_of(f.id.substr(0, f.id.find('#')))];
            g.second++;
            if (ok)
                g.first++;
            else if (failures.size() < 40)
                failures.push_back(describe(f, c.get()));
        }
        gzclose(gz);
    }
    testing::internal::GetCapturedStderr();
    ASSERT_GT(files, 0);

    int passed = 0, total = 0;
    std::printf("  %-40s %7s %7s\n", "group", "passed", "tests");
    for (auto &[group, pt] : per_group) {
        std::printf("  %-40s %7d %7d\n", group.c_str(), pt.first, pt.second);
        passed += pt.first;
        total += pt.second;
    }
    std::printf("  %-40s %7d %7d  (%d files)\n", "total", passed, total, files);
    // Up to 40 descriptions are kept and reported without ending the test, so the comparison of
    // the totals still runs.
    for (const auto &f : failures) ADD_FAILURE() << f;
    EXPECT_EQ(passed, total);
    // The fixed total makes the test fail when fixtures are absent, even if all those that were
    // read pass.
    EXPECT_EQ(total, 15460);
}

}  // namespace
