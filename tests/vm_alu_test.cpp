// Typed arithmetic and the random generator.
#include <gtest/gtest.h>

#include "vm_test_support.h"

namespace {

// Gives a test its own VM, created and destroyed with the rig, for calling the arithmetic and
// generator functions directly without running bytecode. Rigs start in the same state, so two of
// them can be compared draw by draw.
struct AluRig {
    Vm *vm = nullptr;
    AluRig()
    {
        EXPECT_EQ(vm_create(&vm, nullptr), 0);
        vm_start_stage(vm, 1);  // no stage chunk: only the script state is set up
    }
    ~AluRig() { vm_destroy(vm); }
    // Bit 0 is the latest carry or borrow; older ones sit in the bits above it.
    uint8_t carry() const { return vm->vars[VAR_CARRY_BITS]; }
};

TEST(VmRng, FirstDrawsFromStageStart)
{
    AluRig r;
    const uint16_t expect[] = {0xF5E1, 0x0486, 0x3A2C, 0x217F, 0xFCA0, 0xD72C};
    EXPECT_EQ(rng_next(r.vm), expect[0]);
    // Sum and carry are read here, before the loop below advances the generator again.
    EXPECT_EQ(r.vm->rng_sum, 0x0820);
    EXPECT_EQ(r.vm->rng_carry, 1u);
    for (int i = 1; i < 6; i++) EXPECT_EQ(rng_next(r.vm), expect[i]) << "draw " << i;
    // The state word holds the value last returned, so it equals the sixth draw.
    EXPECT_EQ(var_word(r.vm, VAR_RNG_STATE), expect[5]);
}

TEST(VmRng, AddValueChangesTheSequence)
{
    AluRig a, b;
    set_var_word(b.vm, VAR_RNG_ADD, 0x0101);
    // The rigs differ only in the add word, and each draw uses its own VM, so argument evaluation
    // order does not matter.
    EXPECT_NE(rng_next(a.vm), rng_next(b.vm));
}

TEST(VmAlu16, Table)
{
    // ADD and SUB shift the carry history left and put the new bit at the bottom: 0x81 without a
    // carry becomes 0x02. ADC and SBB consume bit 0 and replace it in place, so 0xF1 stays 0xF1
    // when the sum carries again. ADDS and SUBS sign-extend the low byte of src first: 0x0010 +
    // 0x00FF adds -1 and gives 0x000F.
    struct Case {
        uint8_t type;
        uint16_t dst, src, expect;
        int carry_in;   // carry_bits before
        int carry_out;  // carry_bits after, -1: unchanged
    } cases[] = {
        {MOV, 1, 0xBEEF, 0xBEEF, 0x55, -1},
        {NEG, 1, 1, 0xFFFF, 0, -1},
        {SEXT, 0, 0x1280, 0xFF80, 0, -1},
        {SEXT, 0, 0x807F, 0x007F, 0, -1},
        {ADD, 0xFFFF, 2, 1, 0x01, 0x03},
        {ADD, 1, 2, 3, 0x81, 0x02},
        {SUB, 1, 2, 0xFFFF, 0, 1},
        {SUB, 5, 2, 3, 0x40, 0x80},
        {ADC, 1, 2, 4, 0x01, 0x00},
        {ADC, 0xFFFF, 0, 0, 0xF1, 0xF1},
        {SBB, 5, 1, 3, 0x01, 0x00},
        {SBB, 0, 0, 0xFFFF, 0x01, 0x01},
        {ADDS, 0x0010, 0x00FF, 0x000F, 0, 1},
        {ADDS, 0x0010, 0x107F, 0x008F, 0, 0},
        {SUBS, 0x0010, 0x00FF, 0x0011, 0, 1},  // 0x10 < 0xFFFF: borrow
        {SUBS, 0x0010, 0x0001, 0x000F, 0, 0},
        {AND, 0xFF00, 0x0FF0, 0x0F00, 0, -1},
        {OR, 0xFF00, 0x0FF0, 0xFFF0, 0, -1},
        {XOR, 0xFF00, 0x0FF0, 0xF0F0, 0, -1},
        {MUL, 0x1234, 0x0100, 0x3400, 0, -1},
        {DIV, 100, 7, 14, 0, -1},
        {DIV, 100, 0, 0, 0, -1},
        {SHL, 1, 4, 16, 0, -1},
        {SHL, 1, 16, 0, 0, -1},
        {SHL, 1, 33, 2, 0, -1},
        {SAR, 0x8000, 4, 0xF800, 0, -1},
        {SAR, 0x8000, 16, 0xFFFF, 0, -1},
        {SAR, 0x4000, 16, 0, 0, -1},
        {3, 7, 9, 7, 0x33, -1},
        {40, 7, 9, 7, 0x33, -1},
        {0xFF, 7, 9, 7, 0x33, -1},
    };
    for (const Case &c : cases) {
        // A new VM for each row keeps one row's carry bits out of the next.
        AluRig r;
        r.vm->vars[VAR_CARRY_BITS] = static_cast<uint8_t>(c.carry_in);
        EXPECT_EQ(alu16(r.vm, c.type, c.dst, c.src), c.expect)
            << "type " << int(c.type) << " " << c.dst << "," << c.src;
        // Nonzero inputs such as 0x55 tell an untouched carry byte from a cleared one.
        EXPECT_EQ(r.carry(), c.carry_out < 0 ? c.carry_in : c.carry_out) << "type " << int(c.type);
    }
}

TEST(VmAlu16, BorrowThenSubtractWithBorrow)
{
    AluRig r;
    EXPECT_EQ(alu16(r.vm, SUB, 1, 2), 0xFFFF);
    EXPECT_EQ(r.carry() & 1, 1);
    // The borrow left by 1 - 2 is taken off here: 5 - 1 - 1 = 3, which needs no borrow and clears
    // bit 0.
    EXPECT_EQ(alu16(r.vm, SBB, 5, 1), 3);
    EXPECT_EQ(r.carry() & 1, 0);
}

TEST(VmAlu8, Table)
{
    // Results wrap at 8 bits, as in 16 * 17 = 272, which leaves 16. The SUBS row shows the history
    // shift: carry bits 1 become 2.
    struct Case {
        uint8_t type, dst, src, expect;
        int carry_in, carry_out;
    } cases[] = {
        {MOV, 1, 0xEE, 0xEE, 0, -1},   {SEXT, 1, 0x80, 0x80, 0, -1},  // a plain move in byte width
        {NEG, 0, 1, 0xFF, 0, -1},      {ADD, 0xFF, 1, 0, 0, 1},      {ADDS, 0xFF, 1, 0, 0, 1},
        {SUB, 0, 1, 0xFF, 0, 1},       {SUBS, 3, 1, 2, 1, 2},        {ADC, 0xFE, 1, 0, 0x01, 0x01},
        {SBB, 1, 1, 0xFF, 0x01, 0x01}, {MUL, 16, 17, 16, 0, -1},     {DIV, 9, 0, 0, 0, -1},
        {SHL, 1, 7, 0x80, 0, -1},      {SHL, 1, 8, 0, 0, -1},        {SAR, 0x80, 8, 0xFF, 0, -1},
        {SAR, 0x80, 1, 0xC0, 0, -1},   {SAR, 0x40, 16, 0, 0, -1},    {5, 9, 9, 9, 0x10, -1},
    };
    for (const Case &c : cases) {
        AluRig r;
        r.vm->vars[VAR_CARRY_BITS] = static_cast<uint8_t>(c.carry_in);
        EXPECT_EQ(alu8(r.vm, c.type, c.dst, c.src), c.expect) << "type " << int(c.type);
        EXPECT_EQ(r.carry(), c.carry_out < 0 ? c.carry_in : c.carry_out) << "type " << int(c.type);
    }
}

TEST(VmAlu, RandomBelowDrawsTwiceEvenForZero)
{
    AluRig a, b, z;
    uint16_t r1 = rng_next(a.vm), r2 = rng_next(a.vm);
    // The first draw supplies the high byte and the second the low byte: 0xF5E1 and 0x0486 give
    // 0xE186 = 57734, and modulo 1000 that is 734.
    uint16_t expect = static_cast<uint16_t>((((r1 & 0xFF) << 8) | (r2 & 0xFF)) % 1000);
    EXPECT_EQ(alu16(b.vm, RAND, 0, 1000), expect);
    EXPECT_EQ(alu16(z.vm, RAND, 5, 0), 0);
    // A zero bound returns 0 but still uses up both draws, so later random values do not depend on
    // the bound.
    EXPECT_EQ(var_word(z.vm, VAR_RNG_STATE), r2);

    AluRig c, d;
    rng_next(c.vm);
    uint16_t s2 = rng_next(c.vm);
    // Byte width also draws twice but uses only the second low byte: 0x86 = 134, modulo 10 is 4.
    EXPECT_EQ(alu8(d.vm, RAND, 0, 10), (s2 & 0xFF) % 10);
    EXPECT_EQ(var_word(d.vm, VAR_RNG_STATE), s2);
}

}  // namespace
