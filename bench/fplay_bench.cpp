// Speed of the FM driver's processor: instructions per second on small loops, the way a timer
// tick runs them inside the audio callback.
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>
#include <memory>

#include "sound/fplay_cpu.h"

namespace {

std::unique_ptr<FplayCpu> cpu_with(std::initializer_list<uint8_t> code)
{
    auto c = std::make_unique<FplayCpu>();
    std::memset(c.get(), 0, sizeof(FplayCpu));
    c->flags = 0x0202;
    c->reg[kFpSP] = 0xFFFE;
    uint16_t a = 0x0100;
    for (uint8_t b : code) c->memory[a++] = b;
    c->ip = 0x0100;
    return c;
}

constexpr uint32_t kBatch = 1000000;

// again: ADD AX,BX; INC SI; DEC CX; JNZ again; JMP again: register arithmetic and a
// conditional branch, taken but once every 65,536 rounds.
void BM_FplayTightLoop(benchmark::State &state)
{
    auto c = cpu_with({0x01, 0xD8, 0x46, 0x49, 0x75, 0xFA, 0xEB, 0xF8});
    c->reg[kFpBX] = 3;
    for (auto _ : state) {
        int res = fplay_cpu_run(c.get(), kBatch);
        benchmark::DoNotOptimize(res);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FplayTightLoop);

// again: MOV AL,[SI]; ADD [BX+DI+4],AL; INC SI; INC DI; LOOP again; JMP again: a driver-like
// walk over data with a read-modify-write each round.
void BM_FplayMemoryLoop(benchmark::State &state)
{
    auto c = cpu_with({0x8A, 0x04, 0x00, 0x41, 0x04, 0x46, 0x47, 0xE2, 0xF7, 0xEB, 0xF5});
    c->reg[kFpBX] = 0x4000;
    for (auto _ : state) {
        int res = fplay_cpu_run(c.get(), kBatch);
        benchmark::DoNotOptimize(res);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FplayMemoryLoop);

// again: CALL sub; JMP again; sub: PUSH AX; SHL AX,1; POP AX; RET: the stack traffic of a
// driver's helper calls.
void BM_FplayCallLoop(benchmark::State &state)
{
    auto c = cpu_with({0xE8, 0x02, 0x00, 0xEB, 0xFB, 0x50, 0xD1, 0xE0, 0x58, 0xC3});
    for (auto _ : state) {
        int res = fplay_cpu_run(c.get(), kBatch);
        benchmark::DoNotOptimize(res);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FplayCallLoop);

// The tight loop through the public single step, one call per instruction.
void BM_FplaySingleSteps(benchmark::State &state)
{
    auto c = cpu_with({0x01, 0xD8, 0x46, 0x49, 0x75, 0xFA, 0xEB, 0xF8});
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(fplay_step(c.get()));
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_FplaySingleSteps);

}  // namespace
