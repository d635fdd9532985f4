#include "vm/native.h"

#include "vm/vm.h"

// The 8086-subset emulator is not in yet: a call changes nothing and the calling task
// simply continues after the instruction.
void vm_call_native(Vm *vm, int slot, uint16_t entry) {
  (void)vm;
  (void)slot;
  (void)entry;
}
