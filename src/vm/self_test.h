// The VM's self-test: checks the interpreter, the native-routine emulator and the aim step
// against the user's own SGM1.DAT. For diagnostics; the frame loop never calls it.
#pragma once

#include <cstdint>

struct Vm;

// 0 when every check passes, else the first failing check (one line on stderr):
// 1 data missing or short, 2 the delay ran early, 3 the delayed store went wrong,
// 4 the game's mover routine moved wrongly, 5 the aim step was not one step.
int vm_self_test(Vm *vm);

// The engine parts the checks run, replaceable so that each check's report can be proved
// on its own; vm_self_test uses the VM's own.
struct VmSelfTestParts {
    void (*run_tasks)(Vm *vm);
    void (*call_native)(Vm *vm, int slot, uint16_t entry);
    uint16_t (*aim_step)(const Vm *vm, int slot, int16_t tx, int16_t ty);
};
int vm_self_test_with(Vm *vm, const VmSelfTestParts *parts);
