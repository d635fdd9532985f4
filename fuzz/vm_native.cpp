// Arbitrary 8086 code from an arbitrary entry point over arbitrary actor and vars
// contents: every access is bounded and every call ends within its budget. The budgets are
// the VM's own, set low (kSteps steps, kFrameWork units) so that a routine that loops costs
// little more than one that returns; the game's routines need far fewer steps than these.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_fill.h"
#include "vm/native.h"
#include "vm/vm.h"

namespace {

constexpr int kSteps = 4000;           // steps per call
constexpr int64_t kFrameWork = 16000;  // steps and repeated elements per call

Vm *the_vm()
{
    static Vm *vm = [] {
        Vm *v = nullptr;
        if (vm_create(&v, nullptr) != 0) abort();
        v->chunk[2] = static_cast<uint8_t *>(calloc(VM_CHUNK_CAPACITY, 1));
        v->native_budget = kSteps;
        v->frame_work_limit = kFrameWork;
        return v;
    }();
    return vm;
}

}  // namespace

// Bytes 0-1: entry; byte 2: slot; byte 3: how the rest splits (code length / 64 KiB steps);
// then the code, then actor table, vars and native_work contents, repeated to fill them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5) return 0;
    Vm *vm = the_vm();
    uint16_t entry = static_cast<uint16_t>(data[0] | data[1] << 8);
    int slot = data[2];
    const uint8_t *rest = data + 4;
    size_t rest_size = size - 4;
    size_t code_size = rest_size * (data[3] + 1) / 256;
    if (code_size == 0) code_size = 1;
    // a chunk longer than 64 KiB now and then: every 16-bit offset then lies inside it
    uint32_t chunk_size =
        data[3] == 0xFF ? 0x10000 + static_cast<uint32_t>(code_size) : static_cast<uint32_t>(code_size);
    memset(vm->chunk[2], 0, chunk_size);
    memcpy(vm->chunk[2], rest, code_size);
    vm->chunk_size[2] = chunk_size;

    const uint8_t *fill = rest + code_size;
    size_t fill_size = rest_size - code_size;
    fuzz_fill_repeating(vm->script, sizeof vm->script, fill, fill_size);
    for (size_t i = 0; i < sizeof vm->native_work; i++)
        vm->native_work[i] = fill_size ? fill[(i * 7) % fill_size] : 0;
    memset(vm->text_vram, 0, sizeof vm->text_vram);
    vm->vars[VAR_SOUND_OPTS] |= 0x04;  // no driver here: keep the sound commands quiet
    vm->task_chunk[slot] = 2;

    uint32_t faults = vm->stat_native_faults;
    int work = vm_call_native_work(vm, slot, entry);
    if (vm->stat_native_faults - faults > 1 || work < 0 || work > kFrameWork) abort();
    return 0;
}
