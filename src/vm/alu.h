// Typed arithmetic, inlined into the interpreter's hot path. Operation types are even;
// odd types and types above 32 leave the destination unchanged.
#pragma once

#include "vm/isa.h"
#include "vm/vm.h"

namespace alu_detail {

// Additive types shift their carry or borrow into carry_bits at bit 0.
inline void shift_carry_in(Vm *vm, unsigned c)
{
    // c must be 0 or 1, since it is ORed in unmasked. Earlier outcomes move up one bit and the one
    // in bit 7 is lost.
    vm->vars[VAR_CARRY_BITS] = static_cast<uint8_t>((vm->vars[VAR_CARRY_BITS] << 1) | c);
}
// The carry-using types replace bit 0.
inline void replace_carry(Vm *vm, unsigned c)
{
    // Bits 1 to 7 stay put, so an ADD followed by ADCs on the higher words takes one place in the
    // history however long the chain is.
    vm->vars[VAR_CARRY_BITS] = static_cast<uint8_t>((vm->vars[VAR_CARRY_BITS] & 0xFE) | c);
}

}  // namespace alu_detail

// Returns the result for the caller to store. vm is dereferenced unchecked by the carry types;
// alu16 is the entry that tests for null.
inline uint16_t alu16_op(Vm *vm, uint8_t type, uint16_t dst, uint16_t src)
{
    using namespace alu_detail;
    auto sext8 = [](uint16_t v) { return static_cast<uint16_t>(static_cast<int8_t>(v & 0xFF)); };
    switch (type) {
        case vm_alu::MOV: return src;
        case vm_alu::NEG: return static_cast<uint16_t>(-src);
        case vm_alu::SEXT: return sext8(src);
        case vm_alu::ADD: {
            uint32_t r = uint32_t{dst} + src;
            shift_carry_in(vm, r > 0xFFFF);
            return static_cast<uint16_t>(r);
        }
        case vm_alu::SUB: shift_carry_in(vm, dst < src); return static_cast<uint16_t>(dst - src);
        // Takes the carry left in bit 0 by the step before. 0x0001FFFF + 1: ADD on the low words
        // gives 0 with carry 1, then ADC gives 1 + 0 + 1 = 2 with carry 0.
        case vm_alu::ADC: {
            uint32_t r = uint32_t{dst} + src + (vm->vars[VAR_CARRY_BITS] & 1);
            replace_carry(vm, r > 0xFFFF);
            return static_cast<uint16_t>(r);
        }
        case vm_alu::SBB: {
            // Signed 32-bit, so a borrow shows as a negative value: 0 - 0 - 1 = -1 stores 0xFFFF
            // and sets the bit.
            int32_t r = int32_t{dst} - src - (vm->vars[VAR_CARRY_BITS] & 1);
            replace_carry(vm, r < 0);
            return static_cast<uint16_t>(r);
        }
        case vm_alu::ADDS: {
            // The carry is that of the unsigned sum, even for a negative addend: 5 + 0xFFFF (src
            // 0xFF) = 0x10004 gives 4 with carry 1.
            uint32_t r = uint32_t{dst} + sext8(src);
            shift_carry_in(vm, r > 0xFFFF);
            return static_cast<uint16_t>(r);
        }
        case vm_alu::SUBS: {
            uint16_t v = sext8(src);
            shift_carry_in(vm, dst < v);
            return static_cast<uint16_t>(dst - v);
        }
        case vm_alu::AND: return dst & src;
        case vm_alu::OR: return dst | src;
        case vm_alu::XOR: return dst ^ src;
        // Widened first because two uint16_t values promote to int, where 0xFFFF * 0xFFFF would
        // overflow.
        case vm_alu::MUL: return static_cast<uint16_t>(uint32_t{dst} * src);
        case vm_alu::DIV: return src ? static_cast<uint16_t>(dst / src) : 0;
        case vm_alu::RAND: {
            // Draws twice even for src = 0, so the generator advances in every case.
            uint16_t r1 = rng_next(vm), r2 = rng_next(vm);
            // Joins the low bytes of both draws, the first one on top; a nonzero src limits the
            // result to 0 to src - 1.
            uint16_t v = static_cast<uint16_t>(((r1 & 0xFF) << 8) | (r2 & 0xFF));
            return src ? static_cast<uint16_t>(v % src) : 0;
        }
        // Only the low five bits of src count: 16 to 31 clear the word, while 0x21 shifts by 1.
        case vm_alu::SHL: return (src & 0x10) ? 0 : static_cast<uint16_t>(dst << (src & 15));
        case vm_alu::SAR:
            // Counts of 16 to 31 leave nothing but copies of the sign bit.
            if (src & 0x10) return (dst & 0x8000) ? 0xFFFF : 0;
            return static_cast<uint16_t>(static_cast<int16_t>(dst) >> (src & 15));
        default: return dst;
    }
}

inline uint8_t alu8_op(Vm *vm, uint8_t type, uint8_t dst, uint8_t src)
{
    using namespace alu_detail;
    switch (type) {
        case vm_alu::MOV:
        // At byte width there is nothing to extend, so SEXT equals MOV, and likewise ADDS equals
        // ADD and SUBS equals SUB.
        case vm_alu::SEXT: return src;
        case vm_alu::NEG: return static_cast<uint8_t>(-src);
        case vm_alu::ADD:
        case vm_alu::ADDS: {
            unsigned r = unsigned{dst} + src;
            shift_carry_in(vm, r > 0xFF);
            return static_cast<uint8_t>(r);
        }
        case vm_alu::SUB:
        case vm_alu::SUBS: shift_carry_in(vm, dst < src); return static_cast<uint8_t>(dst - src);
        case vm_alu::ADC: {
            unsigned r = unsigned{dst} + src + (vm->vars[VAR_CARRY_BITS] & 1);
            replace_carry(vm, r > 0xFF);
            return static_cast<uint8_t>(r);
        }
        case vm_alu::SBB: {
            int r = int{dst} - src - (vm->vars[VAR_CARRY_BITS] & 1);
            replace_carry(vm, r < 0);
            return static_cast<uint8_t>(r);
        }
        case vm_alu::AND: return dst & src;
        case vm_alu::OR: return dst | src;
        case vm_alu::XOR: return dst ^ src;
        case vm_alu::MUL: return static_cast<uint8_t>(unsigned{dst} * src);
        case vm_alu::DIV: return src ? static_cast<uint8_t>(dst / src) : 0;
        case vm_alu::RAND: {
            // Drawing twice keeps the generator in step with the 16-bit form.
            rng_next(vm);  // the first draw is not used
            uint16_t r2 = rng_next(vm);
            return src ? static_cast<uint8_t>((r2 & 0xFF) % src) : 0;
        }
        // Counts of 8 to 31 clear the byte; bits 5 to 7 of src are ignored.
        case vm_alu::SHL: return (src & 0x18) ? 0 : static_cast<uint8_t>(dst << (src & 7));
        case vm_alu::SAR:
            if (src & 0x18) return (dst & 0x80) ? 0xFF : 0;
            return static_cast<uint8_t>(static_cast<int8_t>(dst) >> (src & 7));
        default: return dst;
    }
}
