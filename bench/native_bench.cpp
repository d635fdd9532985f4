// Native-routine throughput: instructions per second on a routine of moves, ALU operations,
// a string move and a loop, and the cost of short calls such as the game's movers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "vm/native.h"
#include "vm/vm.h"

namespace {

struct NativeBenchVm {
    Vm *vm = nullptr;
    explicit NativeBenchVm(const std::vector<uint8_t> &code)
    {
        vm_create(&vm, nullptr);
        vm->chunk[2] = static_cast<uint8_t *>(calloc(VM_CHUNK_CAPACITY, 1));
        for (size_t i = 0; i < code.size(); i++) vm->chunk[2][i] = code[i];
        // routines lie inside large chunks, as the game's do
        vm->chunk_size[2] = 0x8000;
        vm->task_chunk[5] = 2;
    }
    ~NativeBenchVm() { vm_destroy(vm); }
};

constexpr int kRounds = 6000;
constexpr int kStepsPerRound = 15;

// mov ax,1; mov es,ax; mov dx,kRounds
// top: mov ax,[si+34]; add ax,[si+38]; mov [si+34],ax; xor bx,ax; and bx,0x0FF0; shl bx,1
//      mov cx,4; push si; mov di,0x100; rep movsw; pop si; inc word [ss:0x180]; cmp ax,bx
//      dec dx; jnz top
// ret
std::vector<uint8_t> busy_routine()
{
    std::vector<uint8_t> c = {0xB8, 0x01, 0x00, 0x8E, 0xC0, 0xBA, kRounds & 0xFF, kRounds >> 8};
    size_t top = c.size();
    c.insert(c.end(), {0x8B, 0x44, 0x22, 0x03, 0x44, 0x26, 0x89, 0x44, 0x22, 0x31, 0xC3, 0x81,
                       0xE3, 0xF0, 0x0F, 0xD1, 0xE3, 0xB9, 0x04, 0x00, 0x56, 0xBF, 0x00, 0x01,
                       0xF3, 0xA5, 0x5E, 0x36, 0xFF, 0x06, 0x80, 0x01, 0x39, 0xD8, 0x4A, 0x75});
    c.push_back(static_cast<uint8_t>(top - (c.size() + 1)));
    c.push_back(0xC3);
    return c;
}

void BM_NativeBusyRoutine(benchmark::State &state)
{
    NativeBenchVm b(busy_routine());
    for (auto _ : state) {
        vm_call_native(b.vm, 5, 0);
        benchmark::ClobberMemory();
    }
    if (b.vm->stat_native_faults != 0) state.SkipWithError("the routine ran out of budget");
    const int64_t steps = 3 + int64_t{kStepsPerRound} * kRounds + 1;
    state.SetItemsProcessed(state.iterations() * steps);
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NativeBusyRoutine);

// An 8.8 mover of ten instructions, called for slot 5 over and over.
void BM_NativeMoverCall(benchmark::State &state)
{
    NativeBenchVm b({0x8B, 0x44, 0x26, 0x00, 0x44, 0x50, 0x88, 0xE0, 0x98, 0x11, 0x44, 0x22, 0x8B,
                     0x44, 0x28, 0x00, 0x44, 0x51, 0x88, 0xE0, 0x98, 0x11, 0x44, 0x24, 0xC3});
    set_actor_word(b.vm, 5, ACTOR_VX, 0x0180);
    set_actor_word(b.vm, 5, ACTOR_VY, 0x0200);
    for (auto _ : state) {
        vm_call_native(b.vm, 5, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeMoverCall);

}  // namespace
