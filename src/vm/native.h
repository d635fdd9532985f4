// The native-routine emulator: runs the game's own 8086 routines that lie in the
// script chunks, for the interpreter's call-native instruction.
#pragma once

#include <cstdint>

struct Vm;

// Runs the routine at offset `entry` of the chunk of actor slot `slot`.
void vm_call_native(Vm *vm, int slot, uint16_t entry);
