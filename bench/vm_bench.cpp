// Bytecode throughput: one task looping over variable arithmetic and conditional jumps,
// a full frame of 256 busy tasks, and the worst frames malformed data can ask for.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/assets.h"
#include "assets/packing.h"
#include "vm/vm.h"

namespace {

void put_word(std::vector<uint8_t> &c, uint16_t v)
{
    c.push_back(static_cast<uint8_t>(v));
    c.push_back(static_cast<uint8_t>(v >> 8));
}

// The loop body, at `top`:
//   GW[0x80] += 1                 (0x2C, alu16 add)
//   G[0x90]  ^= G[0x91]           (0x2D, alu8 xor)
//   GW[0x82] += LW[0x34]          (0x30, alu16 add from a local word)
//   if GW[0x80] & 0x0000 != 0 -> never (0x26, code 22: falls through)
//   if G[0x90] >= 0 -> top        (0x25, code 12: always jumps)
std::vector<uint8_t> busy_loop(uint16_t top)
{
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

// A VM on an SGM1.DAT of the given raw chunks, at stage 1.
struct BenchVm {
    AssetSet set{};
    Vm *vm = nullptr;
    explicit BenchVm(const std::vector<std::vector<uint8_t>> &chunks)
    {
        std::vector<std::vector<uint8_t>> packed;
        for (const auto &raw : chunks) packed.push_back(assets_pack_chunk(raw.data(), raw.size()));
        std::vector<uint8_t> image = assets_build_container(packed);
        set.sgm1 = static_cast<uint8_t *>(malloc(image.size()));
        memcpy(set.sgm1, image.data(), image.size());
        set.sgm1_size = image.size();
        set.loaded = 1;
        assets_parse_directory(&set);
        vm_create(&vm, &set);
        vm_start_stage(vm, 1);
    }
    // Chunk 2: entry word, a spawn loop that fills every slot with the busy loop, then
    // the loop itself.
    explicit BenchVm(bool spawn_all) : BenchVm(busy_chunks(spawn_all)) {}
    static std::vector<std::vector<uint8_t>> busy_chunks(bool spawn_all)
    {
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
        return {{}, {}, code};
    }
    ~BenchVm()
    {
        vm_destroy(vm);
        assets_free(&set);
    }
};

// One task, one frame = one turn of 20000 instructions.
void BM_VmArithmeticLoop(benchmark::State &state)
{
    BenchVm b(false);
    uint32_t hits0 = b.vm->stat_budget_hits;
    size_t heap0 = mallinfo2().uordblks;
    for (auto _ : state) vm_step(b.vm);
    if (mallinfo2().uordblks != heap0) state.SkipWithError("vm_step changed the heap");
    if (b.vm->stat_budget_hits - hits0 != state.iterations())
        state.SkipWithError("turn not cut by the budget");
    state.counters["instr/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * VM_TASK_BUDGET,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VmArithmeticLoop);

// 256 tasks that never yield: the frame's work limit cuts the pass after 2,000,000
// instructions (one hundred whole turns).
void BM_VmFrameOf256BusyTasks(benchmark::State &state)
{
    BenchVm b(true);
    vm_step(b.vm);  // the first frame spawns the 255 other tasks
    int live = 0;
    for (int s = 0; s < VM_SLOTS; s++) live += actor_word(b.vm, s, ACTOR_TYPE) != 0;
    if (live != VM_SLOTS) state.SkipWithError("not every slot is busy");
    size_t heap0 = mallinfo2().uordblks;
    bool cut = true;
    for (auto _ : state) {
        vm_step(b.vm);
        cut = cut && b.vm->work_left <= 0;
    }
    if (mallinfo2().uordblks != heap0) state.SkipWithError("vm_step changed the heap");
    if (!cut) state.SkipWithError("a frame was not cut by the work limit");
    state.counters["instr/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * VM_FRAME_WORK_LIMIT, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VmFrameOf256BusyTasks)->Unit(benchmark::kMillisecond);

// The background as the game scrolls it: 84 one-line scroll steps, each followed by a tile
// refresh, in one turn a frame, over a map of 60 rows of distinct tiles. A map row is loaded
// every 16 steps, and each refresh redraws the rows loaded in the last two.
std::vector<uint8_t> scrolling_program()
{
    std::vector<uint8_t> c;
    put_word(c, 2);
    c.insert(c.end(), {0x32, 22, 3, 0, 0, 0});  // image slot 22 (map rows) = chunk 3
    c.insert(c.end(), {0x32, 38, 4, 0, 0, 0});  // image slot 38 (tiles) = chunk 4
    c.insert(c.end(), {0x2C, 0x7E, 0});         // map_rows = 60
    put_word(c, 60);
    c.insert(c.end(), {0x2C, 0x74, 0});  // scroll_pos = 400
    put_word(c, 400);
    c.push_back(0x4D);                   // the tile map filled once
    c.insert(c.end(), {0x2C, 0x82, 0});  // scroll_speed = 1
    put_word(c, 1);
    uint16_t top = static_cast<uint16_t>(c.size());
    c.push_back(0x0A);  // 84 times: scroll step, refresh
    put_word(c, 84);
    c.insert(c.end(), {0x4B, 0x4C, 0x0B, 0x04, 0x05});  // then yield, and again next frame
    put_word(c, top);
    return c;
}

void BM_VmScrollAndRefreshTurn(benchmark::State &state)
{
    std::vector<std::vector<uint8_t>> chunks(5);
    chunks[2] = scrolling_program();
    for (int i = 0; i < 60 * 30; i++) put_word(chunks[3], static_cast<uint16_t>(i % 300));
    chunks[4].resize(300 * 96);
    for (size_t i = 0; i < chunks[4].size(); i++) chunks[4][i] = static_cast<uint8_t>(i * 37 + (i >> 5));
    BenchVm b(chunks);
    vm_step(b.vm);
    for (auto _ : state) vm_step(b.vm);
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 84, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VmScrollAndRefreshTurn)->Unit(benchmark::kMicrosecond);

// The worst frames bad data can ask for: 256 tasks that each never yield and repeat one
// heavy instruction. Each frame must end at the work limit within a few milliseconds.
enum WorstKind {
    kScanEndlessBlocks,  // 0x21 over 256 actors with a block of 300 no-ops and no end byte
    kNativeRepLoops,     // a native routine that repeats REP STOSW of 65,535 words for ever
    kCollisionScans,     // 0x4F over 256 actors, none overlapping
    kFirstHitBlocks,     // 0x50 over 256 overlapping actors, a 255-operation block
    kTallFills,          // 0x3C of 255 bytes x 65,535 lines
    kTallShiftedBlits,   // 0x3A shifted, 96 bytes x 65,535 lines
    kCleanRefreshes,     // 0x4C over a bound tile slot with nothing marked: the map pass only
    kEmptySprites,       // 0x4E with no sprite to draw: the actor table's passes only
};

std::vector<uint8_t> worst_program(WorstKind kind)
{
    std::vector<uint8_t> c;
    put_word(c, 2);
    if (kind == kCleanRefreshes) c.insert(c.end(), {0x32, 38, 3, 0, 0, 0});  // tiles = chunk 3
    // 255 spawns after slot 0, all into `body` (patched below), class 0x0001
    c.push_back(0x0A);
    put_word(c, 255);
    c.push_back(0x16);
    size_t spawn_at = c.size();
    put_word(c, 0);
    put_word(c, 0x0001);
    c.push_back(0x0B);
    uint16_t body = static_cast<uint16_t>(c.size());
    c[spawn_at] = static_cast<uint8_t>(body);
    c[spawn_at + 1] = static_cast<uint8_t>(body >> 8);
    constexpr uint16_t kRoutine = 0x1000;
    switch (kind) {
        case kScanEndlessBlocks:
            c.push_back(0x21);
            put_word(c, 0xC001);
            c.insert(c.end(), 300, 44);
            c.push_back(0xFF);
            break;
        case kNativeRepLoops:
            c.push_back(0x0C);
            put_word(c, kRoutine);
            break;
        case kCollisionScans:
        case kFirstHitBlocks:
            c.push_back(kind == kCollisionScans ? 0x4F : 0x50);
            put_word(c, 0xC001);
            if (kind == kFirstHitBlocks) c.insert(c.end(), 255, 44);  // ends inside its 256
            c.push_back(0xFF);
            break;
        case kTallFills: c.insert(c.end(), {0x3C, 0x00, 0x00, 255, 0xFF, 0xFF, 5}); break;
        case kTallShiftedBlits:
            c.insert(c.end(), {0x32, 0x10, 3, 0, 0, 0});  // image slot 16 = chunk 3
            c.insert(c.end(), {0x3A, 0x00, 0x00, 3, 96, 0, 0xFF, 0xFF, 0x10, 0, 0, 0x0F, 0x0F});
            break;
        case kCleanRefreshes: c.push_back(0x4C); break;
        case kEmptySprites: c.push_back(0x4E); break;
    }
    c.push_back(0x05);
    put_word(c, body);
    // a: xor di,di; mov cx,0xFFFF; rep stosw; jmp a (ES = 0: the code chunk, writes dropped)
    c.resize(kRoutine, 0);
    c.insert(c.end(), {0x31, 0xFF, 0xB9, 0xFF, 0xFF, 0xF3, 0xAB, 0xEB, 0xF7});
    return c;
}

void BM_VmWorstMalformedFrame(benchmark::State &state)
{
    auto kind = static_cast<WorstKind>(state.range(0));
    std::vector<std::vector<uint8_t>> chunks(4);
    chunks[2] = worst_program(kind);
    chunks[3].assign(20000, 0xA5);  // planar data for the blits
    BenchVm b(chunks);
    Vm *vm = b.vm;
    // Every actor overlaps every other for the first-hit scans.
    for (int s = 0; s < VM_SLOTS; s++) {
        set_actor_word(vm, s, ACTOR_Y, 100);
        set_actor_word(vm, s, ACTOR_BOX_LEFT, static_cast<uint16_t>(-8));
        set_actor_word(vm, s, ACTOR_BOX_RIGHT, 8);
        set_actor_word(vm, s, ACTOR_BOX_TOP, static_cast<uint16_t>(-8));
        set_actor_word(vm, s, ACTOR_BOX_BOTTOM, 8);
    }
    if (kind == kCollisionScans)
        for (int s = 0; s < VM_SLOTS; s++) set_actor_word(vm, s, ACTOR_X, static_cast<uint16_t>(100 * s));
    vm_step(vm);  // spawns the others
    uint32_t hits0 = vm->stat_budget_hits;
    for (auto _ : state) vm_step(vm);
    if (vm->stat_budget_hits - hits0 < state.iterations()) state.SkipWithError("a frame was not cut");
}
BENCHMARK(BM_VmWorstMalformedFrame)
    ->ArgName("kind")
    ->DenseRange(kScanEndlessBlocks, kEmptySprites)
    ->Unit(benchmark::kMillisecond);

}  // namespace
