// Bytecode throughput: one task looping over variable arithmetic and conditional jumps,
// and a full frame of 256 busy tasks that each use their whole budget.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/assets.h"
#include "assets/packing.h"
#include "vm/vm.h"

namespace {

void put_word(std::vector<uint8_t> &c, uint16_t v) {
  c.push_back(static_cast<uint8_t>(v));
  c.push_back(static_cast<uint8_t>(v >> 8));
}

// The loop body, at `top`:
//   GW[0x80] += 1                 (0x2C, alu16 add)
//   G[0x90]  ^= G[0x91]           (0x2D, alu8 xor)
//   GW[0x82] += LW[0x34]          (0x30, alu16 add from a local word)
//   if GW[0x80] & 0x0000 != 0 -> never (0x26, code 22: falls through)
//   if G[0x90] >= 0 -> top        (0x25, code 12: always jumps)
std::vector<uint8_t> busy_loop(uint16_t top) {
  std::vector<uint8_t> c;
  c.insert(c.end(), {0x2C, 0x80, 6});
  put_word(c, 1);
  c.insert(c.end(), {0x2D, 0x90, 22, 0x91});
  c.insert(c.end(), {0x30, 0x82, 6, 0x34});
  c.insert(c.end(), {0x26, 0x80, 22});
  put_word(c, 0);
  put_word(c, top);
  c.insert(c.end(), {0x25, 0x90, 12, 0});
  put_word(c, top);
  return c;
}

struct BenchVm {
  AssetSet set{};
  Vm *vm = nullptr;
  // Chunk 2: entry word, a spawn loop that fills every slot with the busy loop, then
  // the loop itself.
  explicit BenchVm(bool spawn_all) {
    std::vector<uint8_t> code;
    put_word(code, 2);
    uint16_t loop_at = spawn_all ? 2 + 3 + 5 + 1 : 2;
    if (spawn_all) {
      // 0x0A 255 / 0x16 loop_at 0x0001 / 0x0B : 255 spawns after slot 0, then run the loop.
      code.push_back(0x0A);
      put_word(code, 255);
      code.push_back(0x16);
      put_word(code, loop_at);
      put_word(code, 0x0001);
      code.push_back(0x0B);
    }
    std::vector<uint8_t> body = busy_loop(loop_at);
    code.insert(code.end(), body.begin(), body.end());
    std::vector<std::vector<uint8_t>> packed;
    for (int k = 0; k < 3; k++) {
      const std::vector<uint8_t> &raw = k == 2 ? code : std::vector<uint8_t>{};
      packed.push_back(assets_pack_chunk(raw.data(), raw.size()));
    }
    std::vector<uint8_t> image = assets_build_container(packed);
    set.sgm1 = static_cast<uint8_t *>(malloc(image.size()));
    memcpy(set.sgm1, image.data(), image.size());
    set.sgm1_size = image.size();
    set.loaded = 1;
    assets_parse_directory(&set);
    vm_create(&vm, &set);
    vm_start_stage(vm, 1);
  }
  ~BenchVm() {
    vm_destroy(vm);
    assets_free(&set);
  }
};

// One task, one frame = one turn of 20000 instructions.
void BM_VmArithmeticLoop(benchmark::State &state) {
  BenchVm b(false);
  uint32_t hits0 = b.vm->stat_budget_hits;
  size_t heap0 = mallinfo2().uordblks;
  for (auto _ : state) vm_step(b.vm);
  if (mallinfo2().uordblks != heap0) state.SkipWithError("vm_step changed the heap");
  if (b.vm->stat_budget_hits - hits0 != state.iterations()) state.SkipWithError("turn not cut by the budget");
  state.counters["instr/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * VM_TASK_BUDGET,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VmArithmeticLoop);

// 256 tasks that never yield: the worst case the budgets allow, 5,120,000 instructions.
void BM_VmFrameOf256BusyTasks(benchmark::State &state) {
  BenchVm b(true);
  vm_step(b.vm);  // the first frame spawns the 255 other tasks
  int live = 0;
  for (int s = 0; s < VM_SLOTS; s++) live += actor_word(b.vm, s, ACTOR_TYPE) != 0;
  if (live != VM_SLOTS) state.SkipWithError("not every slot is busy");
  uint32_t hits0 = b.vm->stat_budget_hits;
  size_t heap0 = mallinfo2().uordblks;
  for (auto _ : state) vm_step(b.vm);
  if (mallinfo2().uordblks != heap0) state.SkipWithError("vm_step changed the heap");
  if (b.vm->stat_budget_hits - hits0 != state.iterations() * VM_SLOTS)
    state.SkipWithError("a task yielded");
  state.counters["instr/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * VM_SLOTS * VM_TASK_BUDGET, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VmFrameOf256BusyTasks)->Unit(benchmark::kMillisecond);

}  // namespace
