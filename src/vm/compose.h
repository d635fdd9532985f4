// The VM's screen as the director sees it: composed at the scroll line with the text screen,
// or, while the VM has drawn nothing yet, one debug box per live actor.
#pragma once

#include <cstdint>

#include "gfx/debug_boxes.h"

struct Vm;

// 1 when the VM has bound or drawn anything (its screen is worth showing), else 0.
int vm_screen_has_content(const Vm *vm);
// gfx_compose of the VM's screen at its scroll line, with its text screen.
void vm_compose(const Vm *vm, uint32_t *out, int pitch, int height);
// Fills up to max boxes, one per live actor in slot order; returns their number.
int vm_debug_boxes(const Vm *vm, DebugBox *boxes, int max);
