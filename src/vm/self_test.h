// The VM's self-test: checks the interpreter, the native-routine emulator and the aim step
// against the user's own SGM1.DAT. Run once at start-up, on a VM of its own, for the copy's
// verdict; the frame loop never calls it.
#pragma once

#include <cstddef>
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

// The failing check's words, without the "vm self-test: " lead: "mover 102,12".
constexpr size_t VM_SELF_TEST_LINE_CAPACITY = 64;
// The same checks, printing nothing: the failing check's words go into line (empty when all
// pass; cut to capacity - 1 characters). parts null means the VM's own.
int vm_self_test_run(Vm *vm, const VmSelfTestParts *parts, char *line, size_t capacity);
// The one line a failing check prints on standard error: "vm self-test: WORDS".
void vm_self_test_report(const char *words);
