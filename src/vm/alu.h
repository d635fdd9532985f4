// Typed arithmetic, inlined into the interpreter's hot path. Operation types are even;
// odd types and types above 32 leave the destination unchanged.
#pragma once

#include "vm/vm.h"

namespace alu_detail {

// Additive types shift their carry or borrow into carry_bits at bit 0.
inline void shift_carry_in(Vm *vm, unsigned c) {
  vm->vars[VAR_CARRY_BITS] = static_cast<uint8_t>((vm->vars[VAR_CARRY_BITS] << 1) | c);
}
// The carry-using types replace bit 0.
inline void replace_carry(Vm *vm, unsigned c) {
  vm->vars[VAR_CARRY_BITS] = static_cast<uint8_t>((vm->vars[VAR_CARRY_BITS] & 0xFE) | c);
}

}  // namespace alu_detail

inline uint16_t alu16_op(Vm *vm, uint8_t type, uint16_t dst, uint16_t src) {
  using namespace alu_detail;
  auto sext8 = [](uint16_t v) { return static_cast<uint16_t>(static_cast<int8_t>(v & 0xFF)); };
  switch (type) {
    case 0: return src;
    case 2: return static_cast<uint16_t>(-src);
    case 4: return sext8(src);
    case 6: {
      uint32_t r = uint32_t{dst} + src;
      shift_carry_in(vm, r > 0xFFFF);
      return static_cast<uint16_t>(r);
    }
    case 8:
      shift_carry_in(vm, dst < src);
      return static_cast<uint16_t>(dst - src);
    case 10: {
      uint32_t r = uint32_t{dst} + src + (vm->vars[VAR_CARRY_BITS] & 1);
      replace_carry(vm, r > 0xFFFF);
      return static_cast<uint16_t>(r);
    }
    case 12: {
      int32_t r = int32_t{dst} - src - (vm->vars[VAR_CARRY_BITS] & 1);
      replace_carry(vm, r < 0);
      return static_cast<uint16_t>(r);
    }
    case 14: {
      uint32_t r = uint32_t{dst} + sext8(src);
      shift_carry_in(vm, r > 0xFFFF);
      return static_cast<uint16_t>(r);
    }
    case 16: {
      uint16_t v = sext8(src);
      shift_carry_in(vm, dst < v);
      return static_cast<uint16_t>(dst - v);
    }
    case 18: return dst & src;
    case 20: return dst | src;
    case 22: return dst ^ src;
    case 24: return static_cast<uint16_t>(uint32_t{dst} * src);
    case 26: return src ? static_cast<uint16_t>(dst / src) : 0;
    case 28: {
      // Draws twice even for src = 0, so the generator advances in every case.
      uint16_t r1 = rng_next(vm), r2 = rng_next(vm);
      uint16_t v = static_cast<uint16_t>(((r1 & 0xFF) << 8) | (r2 & 0xFF));
      return src ? static_cast<uint16_t>(v % src) : 0;
    }
    case 30: return (src & 0x10) ? 0 : static_cast<uint16_t>(dst << (src & 15));
    case 32:
      if (src & 0x10) return (dst & 0x8000) ? 0xFFFF : 0;
      return static_cast<uint16_t>(static_cast<int16_t>(dst) >> (src & 15));
    default: return dst;
  }
}

inline uint8_t alu8_op(Vm *vm, uint8_t type, uint8_t dst, uint8_t src) {
  using namespace alu_detail;
  switch (type) {
    case 0:
    case 4: return src;
    case 2: return static_cast<uint8_t>(-src);
    case 6:
    case 14: {
      unsigned r = unsigned{dst} + src;
      shift_carry_in(vm, r > 0xFF);
      return static_cast<uint8_t>(r);
    }
    case 8:
    case 16:
      shift_carry_in(vm, dst < src);
      return static_cast<uint8_t>(dst - src);
    case 10: {
      unsigned r = unsigned{dst} + src + (vm->vars[VAR_CARRY_BITS] & 1);
      replace_carry(vm, r > 0xFF);
      return static_cast<uint8_t>(r);
    }
    case 12: {
      int r = int{dst} - src - (vm->vars[VAR_CARRY_BITS] & 1);
      replace_carry(vm, r < 0);
      return static_cast<uint8_t>(r);
    }
    case 18: return dst & src;
    case 20: return dst | src;
    case 22: return dst ^ src;
    case 24: return static_cast<uint8_t>(unsigned{dst} * src);
    case 26: return src ? static_cast<uint8_t>(dst / src) : 0;
    case 28: {
      rng_next(vm);  // the first draw is not used
      uint16_t r2 = rng_next(vm);
      return src ? static_cast<uint8_t>((r2 & 0xFF) % src) : 0;
    }
    case 30: return (src & 0x18) ? 0 : static_cast<uint8_t>(dst << (src & 7));
    case 32:
      if (src & 0x18) return (dst & 0x80) ? 0xFF : 0;
      return static_cast<uint8_t>(static_cast<int8_t>(dst) >> (src & 7));
    default: return dst;
  }
}
