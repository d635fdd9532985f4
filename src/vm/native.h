// The native-routine emulator: runs the game's own 8086 routines that lie in the
// script chunks, for the interpreter's call-native instruction.
#pragma once

#include <cstdint>

struct Vm;

constexpr int VM_NATIVE_BUDGET = 100000;  // instructions per call; a repeated string op is one
constexpr int VM_NATIVE_STACK_WORDS = 96;
// Repeated string elements per call. A repeated instruction is one step of the budget, so
// without this bound one call could run 100000 / 3 REPs of 65535 elements (seconds); when
// it runs out the call ends as with the budget. Four full 64 KiB REPs fit.
constexpr uint32_t VM_NATIVE_STRING_ELEMENTS = 4 * 65536;
constexpr int VM_NATIVE_MESSAGES = 12;    // native diagnostics in a VM's life

// Runs the routine at offset `entry` of the chunk of actor slot `slot`.
void vm_call_native(Vm *vm, int slot, uint16_t entry);

// As vm_call_native, answering the work the call did: its instructions, with every
// element of a repeated string instruction counted, at most VM_TASK_BUDGET. The
// interpreter charges it to the calling task's turn.
int vm_call_native_work(Vm *vm, int slot, uint16_t entry);
