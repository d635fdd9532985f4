// A VM on an arbitrary SGM1.DAT plays up to 16 frames with keys taken from the input. Every
// chunk access is bounded and every loop budgeted: no crash, no hang. The frames are short
// (kFrameWork units, not the game's two million), so that an input whose tasks spin costs
// little more than one that stops at once; every instruction, native routine and drawing runs
// as in the game, only fewer of them before a runaway frame ends. One VM serves every input,
// reset onto each (vm_reset), so the time goes to the game rather than the allocator.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "vm/queries.h"
#include "vm/vm.h"

namespace {

// The demo's frames take about 3,600 units each, at most 6,000 in 99 of 100 (measured on our
// demo, its tile refresh charged by the tiles it redraws): most run whole, and a runaway frame
// costs 0.3% of the game's limit.
constexpr int64_t kFrameWork = 6000;

struct Harness {
    AssetSet set;  // the input's SGM1.DAT; the VM borrows it
    Vm *vm;
};

Harness *harness()
{
    static Harness h = [] {
        Harness n{};
        if (vm_create(&n.vm, nullptr) != 0) abort();
        n.vm->frame_work_limit = kFrameWork;  // vm_reset keeps it
        return n;
    }();
    return &h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    // Byte 0: stage; byte 1: frames - 1 (low four bits); the rest is SGM1.DAT, whose tail
    // doubles as keys.
    int stage = data[0] % 7;
    int frames = 1 + (data[1] & 15);
    const uint8_t *image = data + 2;
    size_t image_size = size - 2;

    Harness *h = harness();
    AssetSet &set = h->set;
    set.sgm1 = static_cast<uint8_t *>(malloc(image_size));
    memcpy(set.sgm1, image, image_size);
    set.sgm1_size = image_size;
    set.loaded = 1;
    assets_parse_directory(&set);

    Vm *vm = h->vm;
    if (vm_reset(vm, &set) != 0) abort();
    vm_start_stage(vm, stage);
    for (int f = 0; f < frames; f++) {
        size_t at = (static_cast<size_t>(f) * 2) % image_size;
        uint16_t keys = static_cast<uint16_t>(image[at] | (image[(at + 1) % image_size] << 8));
        keys &= 0x7FFF;  // a quit would only end the run early
        vm_feed_keys(vm, &keys);
        vm_step(vm);
        if (vm_title_requested(vm) && f % 4 == 3) vm_start_stage(vm, stage + 1);
    }
    // The snapshot once, after the last frame: it reads all 256 actor slots, and taken every
    // frame it was a tenth of the target's time.
    VmFacts facts;
    vm_facts(vm, &facts);
    assets_free(&set);  // the VM keeps a pointer to the emptied set until the next reset
    return 0;
}
