// Look-ups on the instruction-set table, and the checks that keep the table consistent.
#include "vm/isa.h"

#include <cstring>

namespace {

constexpr bool ops_in_order()
{
    for (int i = 0; i < VM_OP_COUNT; i++)
        if (kVmOps[i].code != i || !kVmOps[i].mnemonic) return false;
    return true;
}
static_assert(ops_in_order(), "one row per opcode, in order");

// The lengths every reader of the bytecode relies on.
static_assert(vm_op_fixed_length(OP_FARJMP) == 5 && vm_op_fixed_length(OP_BIND) == 6);
static_assert(vm_op_fixed_length(OP_BLIT) == 13 && vm_op_fixed_length(OP_BLITAT) == 12);
static_assert(vm_op_fixed_length(OP_JFL) == 4 && vm_op_fixed_length(OP_ONEACH) == 3);
static_assert(vm_block_op_length(BLOCK_A_W) == 5 && vm_block_op_length(BLOCK_A_B) == 4);
static_assert(vm_block_op_length(BLOCK_NOP40) == 5 && vm_block_op_length(BLOCK_END) == 1);
static_assert(vm_block_op_length(1) == 1 && vm_block_op_length(44) == 1);

constexpr bool text_codes_cover_every_byte()
{
    int next = 0;
    for (const VmTextCodeInfo &t : kVmTextCodes) {
        if (t.first != next || t.last < t.first) return false;
        next = t.last + 1;
    }
    return next == 256;
}
static_assert(text_codes_cover_every_byte());

const char *named(const VmNamedValue *rows, size_t n, uint8_t value)
{
    for (size_t i = 0; i < n; i++)
        if (rows[i].value == value) return rows[i].name;
    return nullptr;
}

}  // namespace

const VmOpInfo *vm_op_by_mnemonic(const char *mnemonic)
{
    for (const VmOpInfo &op : kVmOps)
        if (strcmp(op.mnemonic, mnemonic) == 0) return &op;
    return nullptr;
}

const VmBlockOpInfo *vm_block_op_by_mnemonic(const char *mnemonic)
{
    for (const VmBlockOpInfo &op : kVmBlockOps)
        if (op.mnemonic && strcmp(op.mnemonic, mnemonic) == 0) return &op;
    return nullptr;
}

const VmTextCodeInfo *vm_text_code_by_mnemonic(const char *mnemonic)
{
    for (const VmTextCodeInfo &t : kVmTextCodes)
        if (t.mnemonic && strcmp(t.mnemonic, mnemonic) == 0) return &t;
    return nullptr;
}

const char *vm_cmp_name(uint8_t code)
{
    return named(kVmCmps, sizeof kVmCmps / sizeof kVmCmps[0], code);
}

const char *vm_alu_name(uint8_t type)
{
    return named(kVmAlus, sizeof kVmAlus / sizeof kVmAlus[0], type);
}
