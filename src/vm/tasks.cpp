// Task slots: freeing, allocation for spawns, starting, and the per-task call stack
// that lives in the task's own actor record.
#include "vm/tasks.h"

#include <cstring>

// Hands out task slots and runs each task's call stack inside its actor record. A slot is free
// exactly when its type word is 0: freeing zeroes the record, and the two searches claim a slot by
// preparing it at once. task_start then gives a claimed slot its code. A push, pop or loop end
// that finds the stack pointer out of range frees the task, so after false the caller must stop
// running that slot.
void task_free(Vm *vm, int s)
{
    if (!vm || s < 0 || s >= VM_SLOTS) return;
    memset(actor(vm, s), 0, ACTOR_BYTES);
    vm->task_state[s] = TASK_RUNNABLE;
    vm->task_origin[s] = 0;
    vm->task_started[s] = 0;  // task_chunk keeps its value
}

void task_prepare(Vm *vm, int s)
{
    uint8_t *rec = actor(vm, s);
    memset(rec + 2, 0, ACTOR_BYTES - 2);
    // The nonzero type takes the slot, so a second search before task_start cannot return it
    // again.
    wr16(rec + ACTOR_TYPE, 0x8000);
    vm->task_origin[s] = 0;
    vm->task_started[s] = 0;
    vm->task_state[s] = TASK_RUNNABLE;
}

int task_alloc(Vm *vm, int first, int count)
{
    if (!vm || first < 0 || count <= 0) return -1;
    for (int s = first; s < VM_SLOTS && s < first + count; s++) {
        if (actor_word(vm, s, ACTOR_TYPE) == 0) {
            task_prepare(vm, s);
            return s;
        }
    }
    return -1;
}

int task_alloc_highest(Vm *vm)
{
    if (!vm) return -1;
    for (int s = VM_SLOTS - 1; s >= 0; s--) {
        if (actor_word(vm, s, ACTOR_TYPE) == 0) {
            task_prepare(vm, s);
            return s;
        }
    }
    return -1;
}

void task_start(Vm *vm, int parent, int s, uint16_t entry, uint16_t bits)
{
    if (!vm || s < 0 || s >= VM_SLOTS) return;
    uint8_t *rec = actor(vm, s);
    // ORing keeps the 0x8000 set by task_prepare, so the slot stays taken even when bits is 0.
    wr16(rec + ACTOR_TYPE, static_cast<uint16_t>(rd16(rec + ACTOR_TYPE) | bits));
    wr16(rec + ACTOR_IP, entry);
    vm->task_chunk[s] = vm->task_chunk[parent & 0xFF];
    vm->task_origin[s] = entry;
    vm->task_state[s] = TASK_RUNNABLE;
    vm->stat_spawns++;
}

// The stack bytes run from local byte 14 to 81; a corrupted sp can point anywhere, so
// reads and writes are bounded by the script block (outside it: 0 / dropped).
static inline size_t stack_at(int s, uint32_t depth)
{
    return size_t{ACTOR_BYTES} * s + ACTOR_STACK + depth;
}

bool task_push(Vm *vm, int s, uint16_t v)
{
    uint8_t *rec = actor(vm, s);
    uint32_t sp = rd16(rec + ACTOR_SP);
    // sp counts the bytes in use, so a push that exactly reaches the limit still succeeds.
    if (sp + 2 > ACTOR_STACK_LIMIT) {
        task_free(vm, s);
        return false;
    }
    wr16b(vm->script, VM_SCRIPT_BYTES, stack_at(s, sp), v);
    wr16(rec + ACTOR_SP, static_cast<uint16_t>(sp + 2));
    return true;
}

bool task_pop(Vm *vm, int s, uint16_t *v)
{
    uint8_t *rec = actor(vm, s);
    uint16_t sp = rd16(rec + ACTOR_SP);
    // On failure *v is left unwritten.
    if (sp < 2) {
        task_free(vm, s);
        return false;
    }
    sp = static_cast<uint16_t>(sp - 2);
    wr16(rec + ACTOR_SP, sp);
    *v = rd16b(vm->script, VM_SCRIPT_BYTES, stack_at(s, sp));
    return true;
}

// The loop start lies below its count. A count of 3 goes 2, 1, 0: two jumps back, then both words
// are dropped.
bool task_loop_end(Vm *vm, int s, uint16_t *ip, bool *again)
{
    uint8_t *rec = actor(vm, s);
    uint16_t sp = rd16(rec + ACTOR_SP);
    if (sp < 4) {
        task_free(vm, s);
        return false;
    }
    size_t count_at = stack_at(s, sp - 2u);
    // A count of 0 wraps to 65535, giving 65536 passes.
    uint16_t count = static_cast<uint16_t>(rd16b(vm->script, VM_SCRIPT_BYTES, count_at) - 1);
    wr16b(vm->script, VM_SCRIPT_BYTES, count_at, count);
    if (count != 0) {
        *ip = rd16b(vm->script, VM_SCRIPT_BYTES, stack_at(s, sp - 4u));
        *again = true;
    } else {
        // *ip stays untouched here.
        wr16(rec + ACTOR_SP, static_cast<uint16_t>(sp - 4));
        *again = false;
    }
    return true;
}
