// Task bookkeeping used by the interpreter (the public operations are in vm/vm.h).
#pragma once

#include "vm/vm.h"

// Prepares slot s as a fresh spawn: words 1 to 40 cleared, type 0x8000, runnable.
void task_prepare(Vm *vm, int s);
// The highest free slot, 255 down to 0, prepared as by task_alloc; -1 when none.
int task_alloc_highest(Vm *vm);
// Call stack in the record: a failed push or pop frees the task and answers false.
bool task_push(Vm *vm, int s, uint16_t v);
bool task_pop(Vm *vm, int s, uint16_t *v);
// Loop end: decrements the count on top of the stack; while it is not 0 *ip becomes the
// loop start below it (*again true), else both words are dropped. False when freed.
bool task_loop_end(Vm *vm, int s, uint16_t *ip, bool *again);
