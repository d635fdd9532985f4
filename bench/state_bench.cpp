// Saving and loading the VM's state on the demo in mid-play (stage 1, 300 frames of FIRE
// held): both must stay well under a millisecond, as a front end may save every frame.
#include <benchmark/benchmark.h>

#include "assets/assets.h"
#include "common/state_io.h"
#include "vm/vm.h"
#include "vm/vm_state.h"

namespace {

// The demo's VM in mid-play, or null (the benchmark then skips).
struct DemoVm {
    AssetSet set{};
    Vm *vm = nullptr;

    DemoVm()
    {
        if (assets_load(&set, VEXLAN_DEMO_DIR) != 0 || vm_create(&vm, &set) != 0) return;
        vm_start_stage(vm, 1);
        const uint16_t fire = 0x0010;
        for (int f = 0; f < 300; f++) {
            vm_feed_keys(vm, &fire);
            vm_step(vm);
        }
    }
    ~DemoVm()
    {
        vm_destroy(vm);
        assets_free(&set);
    }
    DemoVm(const DemoVm &) = delete;
    DemoVm &operator=(const DemoVm &) = delete;
};

void BM_VmStateSave(benchmark::State &state)
{
    DemoVm demo;
    if (!demo.vm) {
        state.SkipWithError("the demo data did not load");
        return;
    }
    StateOut out{};
    for (auto _ : state) {
        state_out_rewind(&out);
        vm_state_save(demo.vm, &out);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["bytes"] = double(out.size);
    if (out.failed) state.SkipWithError("the save failed");
    state_out_free(&out);
}
BENCHMARK(BM_VmStateSave)->Unit(benchmark::kMicrosecond);

void BM_VmStateLoad(benchmark::State &state)
{
    DemoVm demo;
    if (!demo.vm) {
        state.SkipWithError("the demo data did not load");
        return;
    }
    StateOut out{};
    vm_state_save(demo.vm, &out);
    int failed = out.failed;
    for (auto _ : state) {
        StateIn in = state_in(out.data, out.size);
        failed |= vm_state_load(demo.vm, &in) != 0 || state_section_done(&in) != 0;
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(out.size);
    if (failed) state.SkipWithError("the load failed");
    state_out_free(&out);
}
BENCHMARK(BM_VmStateLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
