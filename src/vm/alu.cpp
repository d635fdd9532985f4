// Typed arithmetic shared by the interpreter and actor blocks, and the game's random
// generator.
#include "vm/alu.h"

// The sequence depends on two vars as well as rng_sum and rng_carry, so continuing it exactly
// needs all four; VAR_RNG_ADD is only read here.
uint16_t rng_next(Vm *vm)
{
    if (!vm) return 0;
    uint16_t r = var_word(vm, VAR_RNG_STATE);
    uint16_t t = vm->rng_sum;
    uint16_t k = var_word(vm, VAR_RNG_ADD);
    uint16_t c = static_cast<uint16_t>(vm->rng_carry & 1);

    uint16_t s = static_cast<uint16_t>(t + r + k);
    uint16_t a = static_cast<uint16_t>((r & 0xFF00) | (s >> 8));
    a = static_cast<uint16_t>((a << 1) | (a >> 15));
    uint16_t b = static_cast<uint16_t>((c << 15) | ((((r & 0xFF) << 8) | (s & 0xFF)) >> 1));
    uint16_t d = static_cast<uint16_t>(b - (r >> 15) - a);
    vm->rng_sum = static_cast<uint16_t>(t + d);
    // Folds d's high byte into its low byte; the overflow becomes bit 15 of b in the next call.
    // For d = 0xFFFE, 0xFE + 0xFF = 0x1FD gives state 0xFFFD and carry 1.
    unsigned fold = (d & 0xFF) + (d >> 8);
    uint16_t state = static_cast<uint16_t>((d & 0xFF00) | (fold & 0xFF));
    vm->rng_carry = fold > 255 ? 1 : 0;
    set_var_word(vm, VAR_RNG_STATE, state);
    return state;
}

// A null vm leaves dst unchanged.
uint16_t alu16(Vm *vm, uint8_t type, uint16_t dst, uint16_t src)
{
    return vm ? alu16_op(vm, type, dst, src) : dst;
}

uint8_t alu8(Vm *vm, uint8_t type, uint8_t dst, uint8_t src)
{
    return vm ? alu8_op(vm, type, dst, src) : dst;
}
