// The interpreter reads an instruction's operands directly only when the instruction's
// length from the instruction-set table fits inside the chunk and below 0x10000; at either
// edge every read is bounded and positions wrap at 16 bits.
#include <gtest/gtest.h>

#include "vm/isa.h"
#include "vm_test_support.h"

namespace {

constexpr uint8_t V = 0x80;

TEST(VmOperandReads, InstructionsEndingAtTheChunksLastByte)
{
    struct Case {
        const char *what;
        bool cut;  // the last operand byte is missing
        uint16_t expect;
    } cases[] = {{"whole", false, 0x1234}, {"cut by one byte", true, 0}};
    for (const Case &c : cases) {
        Bytecode b;
        b.store_word(V, 0x5555).bytes({OP_GOPW, V, MOV, 0x34});
        if (!c.cut) b.byte(0x12);
        VmRig r(b);
        r.frames(1);
        EXPECT_EQ(r.var(V), c.expect) << c.what;
        EXPECT_EQ(r.vm->task_state[0], TASK_STOPPED) << c.what;
    }
}

// A jump at 0xFFFE of a chunk longer than 64 KiB takes its target's high byte from
// position 0, not from 0x10000.
TEST(VmOperandReads, OperandPositionsWrapAt16Bits)
{
    std::vector<uint8_t> code(0x10010, OP_YIELD);
    code[0] = 0xFE, code[1] = 0xFF;  // entry 0 at 0xFFFE; also the target's high byte
    code[0xFFFE] = OP_JMP;
    code[0xFFFF] = 0x10;   // target low byte
    code[0x10000] = 0x00;  // what a read past 0xFFFF would take as the high byte
    const uint8_t set1[] = {OP_GOPW, V, MOV, 1, 0, OP_STOP}, set2[] = {OP_GOPW, V, MOV, 2, 0, OP_STOP};
    std::copy(std::begin(set1), std::end(set1), code.begin() + 0xFE10);
    std::copy(std::begin(set2), std::end(set2), code.begin() + 0x0010);
    VmRig r({{2, code}});
    vm_start_stage(r.vm, 1);
    r.frames(1);
    EXPECT_EQ(r.var(V), 1);
}

}  // namespace
