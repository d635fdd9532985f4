// A VM created from an arbitrary SGM1.DAT plays a few hundred frames with keys taken
// from the input. Every chunk access is bounded and every loop budgeted: no crash, no hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "assets/assets.h"
#include "vm/queries.h"
#include "vm/vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    // Byte 0: stage; byte 1: frames / 2; the rest is SGM1.DAT, whose tail doubles as keys.
    int stage = data[0] % 7;
    int frames = 50 + data[1] * 2;
    const uint8_t *image = data + 2;
    size_t image_size = size - 2;

    AssetSet set{};
    set.sgm1 = static_cast<uint8_t *>(malloc(image_size));
    memcpy(set.sgm1, image, image_size);
    set.sgm1_size = image_size;
    set.loaded = 1;
    assets_parse_directory(&set);

    Vm *vm = nullptr;
    if (vm_create(&vm, &set) != 0) {
        assets_free(&set);
        return 0;
    }
    vm_start_stage(vm, stage);
    VmFacts facts;
    for (int f = 0; f < frames; f++) {
        size_t at = (static_cast<size_t>(f) * 2) % image_size;
        uint16_t keys = static_cast<uint16_t>(image[at] | (image[(at + 1) % image_size] << 8));
        keys &= 0x7FFF;  // a quit would only end the run early
        vm_feed_keys(vm, &keys);
        vm_step(vm);
        vm_facts(vm, &facts);
        if (vm_title_requested(vm) && f % 64 == 63) vm_start_stage(vm, stage + 1);
    }
    vm_destroy(vm);
    assets_free(&set);
    return 0;
}
