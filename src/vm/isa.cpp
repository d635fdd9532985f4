// Look-ups on the instruction-set table, and the checks that keep the table consistent.
#include "vm/isa.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

// The row index has to equal the opcode, because the sorted index below stores opcodes and uses
// them directly as subscripts into kVmOps. A null mnemonic is refused too, since the sort and the
// look-up build a string_view from each one.
constexpr bool ops_in_order()
{
    for (int i = 0; i < VM_OP_COUNT; i++)
        if (kVmOps[i].code != i || !kVmOps[i].mnemonic) return false;
    return true;
}
static_assert(ops_in_order(), "one row per opcode, in order");

// The lengths every reader of the bytecode relies on.
static_assert(vm_op_fixed_length(OP_FARJMP) == 5 && vm_op_fixed_length(OP_BIND) == 6);
// The interpreter's last blit operand is a word at p + 11, so the instruction ends at 13 bytes;
// the other form's is at p + 10, giving 12.
static_assert(vm_op_fixed_length(OP_BLIT) == 13 && vm_op_fixed_length(OP_BLITAT) == 12);
// These count the fixed part alone: the condition list starts at p + 4 and the actor block at p +
// 3.
static_assert(vm_op_fixed_length(OP_JFL) == 4 && vm_op_fixed_length(OP_ONEACH) == 3);
static_assert(vm_block_op_length(BLOCK_A_W) == 5 && vm_block_op_length(BLOCK_A_B) == 4);
static_assert(vm_block_op_length(BLOCK_NOP40) == 5 && vm_block_op_length(BLOCK_END) == 1);
static_assert(vm_block_op_length(1) == 1 && vm_block_op_length(44) == 1);

// Each range must start right after the previous one: a row ending at 31 needs a successor
// starting at 32. A gap, an overlap or a reversed range fails, as does a table that stops short of
// 255.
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

// The opcodes in the order of their mnemonics, sorted at compile time: the assembler looks up
// every statement's mnemonic, and a walk through all the rows was a quarter of its time.
constexpr std::array<uint16_t, VM_OP_COUNT> kOpsByMnemonic = [] {
    std::array<uint16_t, VM_OP_COUNT> order{};
    for (int i = 0; i < VM_OP_COUNT; i++) order[i] = static_cast<uint16_t>(i);
    std::sort(order.begin(), order.end(), [](uint16_t a, uint16_t b) {
        return std::string_view(kVmOps[a].mnemonic) < std::string_view(kVmOps[b].mnemonic);
    });
    return order;
}();

// Equal names end up side by side after the sort, so comparing neighbours is enough.
constexpr bool mnemonics_unique()
{
    for (int i = 1; i < VM_OP_COUNT; i++)
        if (std::string_view(kVmOps[kOpsByMnemonic[i - 1]].mnemonic) ==
            std::string_view(kVmOps[kOpsByMnemonic[i]].mnemonic))
            return false;
    return true;
}
static_assert(mnemonics_unique(), "one opcode per mnemonic");

const char *named(const VmNamedValue *rows, size_t n, uint8_t value)
{
    for (size_t i = 0; i < n; i++)
        if (rows[i].value == value) return rows[i].name;
    return nullptr;
}

}  // namespace

const VmOpInfo *vm_op_by_mnemonic(const char *mnemonic)
{
    if (!mnemonic) return nullptr;
    const std::string_view want(mnemonic);
    auto at = std::lower_bound(
        kOpsByMnemonic.begin(), kOpsByMnemonic.end(), want,
        [](uint16_t op, std::string_view m) { return std::string_view(kVmOps[op].mnemonic) < m; });
    // lower_bound gives the first name not less than the wanted one, which may be a different name
    // or the end.
    if (at == kOpsByMnemonic.end() || std::string_view(kVmOps[*at].mnemonic) != want) return nullptr;
    return &kVmOps[*at];
}

// Rows without a mnemonic are skipped; the argument itself must not be null, as strcmp reads it.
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

// Answers nullptr for a code with no row in the table.
const char *vm_cmp_name(uint8_t code)
{
    return named(kVmCmps, sizeof kVmCmps / sizeof kVmCmps[0], code);
}

const char *vm_alu_name(uint8_t type)
{
    return named(kVmAlus, sizeof kVmAlus / sizeof kVmAlus[0], type);
}
