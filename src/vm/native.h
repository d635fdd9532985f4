// The native-routine emulator: runs the game's own 8086 routines that lie in the
// script chunks, for the interpreter's call-native instruction.
#pragma once

#include <cstdint>

struct Vm;

constexpr int VM_NATIVE_BUDGET = 100000;  // steps per call; a repeated string op is one
constexpr int VM_NATIVE_STACK_WORDS = 96;
constexpr int VM_NATIVE_MESSAGES = 12;  // native diagnostics in a VM's life

// Runs the routine at offset `entry` of the chunk of actor slot `slot`.
void vm_call_native(Vm *vm, int slot, uint16_t entry);

// As vm_call_native, answering the frame work the call used: its steps and every element
// of its repeated string instructions. Each unit comes out of the frame's allowance
// (vm->work_left); when that runs out the call ends as when its step budget does.
int vm_call_native_work(Vm *vm, int slot, uint16_t entry);
