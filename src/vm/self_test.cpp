// The VM's self-test: a few-instruction program run through the interpreter, the game's own
// mover routine run through the native emulator, and the aim step, each failure naming its check.
#include "vm/self_test.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vm/native.h"
#include "vm/vm.h"

namespace {

constexpr uint32_t kMinChunk2 = 0x7000;  // the mover lies at 0x6F2E
constexpr uint32_t kMinChunk1 = 40000;
constexpr uint16_t kMoverEntry = 0x6F2E;
constexpr int kResultVar = 0x80;

// delay 1; store word 0x1234 to vars 0x80 (a move); yield
constexpr uint8_t kDelayProgram[] = {0x06, 0x01, 0x00, 0x2C, 0x80, 0x00, 0x34, 0x12, 0x04};

void one_frame(Vm *vm, const VmSelfTestParts *p)
{
    vm->blit_shift = 0;
    p->run_tasks(vm);
}

// The failing check's words into line; its code is returned by the caller.
[[gnu::format(printf, 4, 5)]] int fail(char *line, size_t capacity, int code, const char *format, ...)
{
    if (line && capacity) {
        va_list args;
        va_start(args, format);
        vsnprintf(line, capacity, format, args);
        va_end(args);
    }
    return code;
}

}  // namespace

int vm_self_test(Vm *vm)
{
    return vm_self_test_with(vm, nullptr);
}

void vm_self_test_report(const char *words)
{
    fprintf(stderr, "vm self-test: %s\n", words ? words : "");
}

int vm_self_test_with(Vm *vm, const VmSelfTestParts *p)
{
    char line[VM_SELF_TEST_LINE_CAPACITY];
    int code = vm_self_test_run(vm, p, line, sizeof line);
    if (code != 0) vm_self_test_report(line);
    return code;
}

int vm_self_test_run(Vm *vm, const VmSelfTestParts *p, char *line, size_t capacity)
{
    static const VmSelfTestParts kOwn = {vm_run_tasks, vm_call_native, aim_step};
    if (!p) p = &kOwn;
    if (line && capacity) line[0] = 0;
    if (!vm) return fail(line, capacity, 1, "chunk 2 missing (%u)", 0u);
    if (!vm->chunk[2] || vm->chunk_size[2] < kMinChunk2)
        return fail(line, capacity, 1, "chunk 2 missing (%u)", vm->chunk_size[2]);
    if (vm->chunk_size[1] < kMinChunk1) return fail(line, capacity, 1, "chunk 1 size %u", vm->chunk_size[1]);

    // The delay: a store behind a one-frame delay lands in the second frame, not the first.
    uint8_t *scratch = vm->chunk[VM_SCRATCH_CHUNK];
    if (scratch) {
        memcpy(scratch, kDelayProgram, sizeof kDelayProgram);
        vm->chunk_size[VM_SCRATCH_CHUNK] = sizeof kDelayProgram;
    }
    memset(vm->actors, 0, sizeof vm->actors);
    memset(vm->vars, 0, sizeof vm->vars);
    memset(vm->task_state, 0, sizeof vm->task_state);
    set_actor_word(vm, 0, ACTOR_TYPE, 0x4000);
    set_actor_word(vm, 0, ACTOR_IP, 0);
    vm->task_chunk[0] = VM_SCRATCH_CHUNK;
    one_frame(vm, p);
    if (var_word(vm, kResultVar) != 0) return fail(line, capacity, 2, "delay ran early");
    one_frame(vm, p);
    if (var_word(vm, kResultVar) != 0x1234)
        return fail(line, capacity, 3, "delay value %04X", var_word(vm, kResultVar));

    // The mover: the game's routine adds the 8.8 velocity to the position.
    memset(vm->actors, 0, sizeof vm->actors);
    set_actor_word(vm, 1, ACTOR_TYPE, 0x8020);
    vm->task_chunk[1] = 2;
    set_actor_word(vm, 1, ACTOR_X, 100);
    set_actor_word(vm, 1, ACTOR_Y, 10);
    set_actor_word(vm, 1, ACTOR_VX, 0x0180);
    set_actor_word(vm, 1, ACTOR_VY, 0x0200);
    p->call_native(vm, 1, kMoverEntry);
    int16_t x = static_cast<int16_t>(actor_word(vm, 1, ACTOR_X));
    int16_t y = static_cast<int16_t>(actor_word(vm, 1, ACTOR_Y));
    if (x != 101 || y != 12) return fail(line, capacity, 4, "mover %d,%d", x, y);

    // The aim: from (0, 0) toward (80, 40) a heading of 0 turns by one step.
    memset(actor(vm, 2), 0, ACTOR_BYTES);
    set_actor_word(vm, 2, ACTOR_TYPE, 0x8000);
    set_actor_word(vm, 2, ACTOR_TURN_RATE, 0x0100);
    set_var_word(vm, 0x9A, 80);
    set_var_word(vm, 0x9C, 40);
    uint16_t h = p->aim_step(vm, 2, 80, 40);
    if (h != 0x0000 && h != 0x0100 && h != 0xFF00)
        return fail(line, capacity, 5, "aim stepped by %d to %04X", static_cast<int16_t>(h), h);
    return 0;
}
