// The VM's screen for the director: composition at the scroll line with the text screen,
// and the debug boxes shown before the VM has drawn anything.
#include "vm/compose.h"

#include "gfx/compose.h"
#include "gfx/gfx.h"
#include "vm/vm.h"

int vm_screen_has_content(const Vm *vm)
{
    return vm && gfx_has_content(vm->gfx) ? 1 : 0;
}

void vm_compose(const Vm *vm, uint32_t *out, int pitch, int height)
{
    if (!vm) return;
    gfx_compose(vm->gfx, static_cast<int16_t>(var_word(vm, VAR_SCROLL_LINE)), vm->text_vram, out, pitch,
                height);
}

namespace {

// First rule that matches gives the box colour (0xRRGGBBAA).
uint32_t box_colour(uint16_t type, int16_t kind)
{
    if (kind == ACTOR_KIND_SUSTAINED) return 0xFF40C0FF;
    if (type & 0x1000) return 0xFFFF40FF;
    if (type & 0x00C0) return 0xFFFF4040;
    if (type & 0x0200) return 0xFF8080FF;
    if (type & 0x0020) return 0xFF40FF80;
    if (type & 0x0010) return 0xFFFFFF40;
    return 0xFFFFFFFF;
}

}  // namespace

int vm_debug_boxes(const Vm *vm, DebugBox *boxes, int max)
{
    if (!vm || !boxes || max <= 0) return 0;
    int n = 0;
    for (int s = 0; s < VM_SLOTS && n < max; s++) {
        uint16_t type = actor_word(vm, s, ACTOR_TYPE);
        if (type == 0) continue;
        uint16_t x = actor_word(vm, s, ACTOR_X), y = actor_word(vm, s, ACTOR_Y);
        uint16_t left = actor_word(vm, s, ACTOR_BOX_LEFT), right = actor_word(vm, s, ACTOR_BOX_RIGHT);
        uint16_t top = actor_word(vm, s, ACTOR_BOX_TOP), bottom = actor_word(vm, s, ACTOR_BOX_BOTTOM);
        // An actor that has not been placed or given a box yet, unless it was spawned.
        if (x == 0 && y == 0 && left == 0 && right == 0 && !(type & 0x8000)) continue;
        DebugBox &b = boxes[n++];
        b.x = static_cast<int16_t>(x + left);
        b.y = static_cast<int16_t>(y + top);
        b.width = static_cast<int16_t>(right - left);
        b.height = static_cast<int16_t>(bottom - top);
        if (b.width <= 0) {
            b.width = 6;
            b.x = static_cast<int16_t>(x - 3);
        }
        if (b.height <= 0) {
            b.height = 6;
            b.y = static_cast<int16_t>(y - 3);
        }
        b.type = type;
        b.kind = static_cast<int16_t>(actor_word(vm, s, ACTOR_KIND));
        b.colour = box_colour(type, b.kind);
    }
    return n;
}
