// VM creation, chunk loading, stage start, keys, and the director queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/gfx.h"
#include "vm/queries.h"
#include "vm_test_support.h"

namespace {

// With a null asset set, creation still succeeds and provides the graphics state and a 64-byte
// scratch chunk; only chunk loading fails, with -1. The second half passes null handles: calls
// that return a status give -1, and the others must return without touching the handle.
TEST(VmCreate, WithoutAssetsAndNullHandles)
{
    Vm *vm = nullptr;
    ASSERT_EQ(vm_create(&vm, nullptr), 0);
    ASSERT_NE(vm->gfx, nullptr);
    ASSERT_NE(vm->chunk[VM_SCRATCH_CHUNK], nullptr);
    EXPECT_EQ(vm->chunk_size[VM_SCRATCH_CHUNK], 64u);
    EXPECT_EQ(vm_load_chunk(vm, 2), -1);
    for (int s = 0; s < VM_SLOTS; s++) EXPECT_EQ(actor_word(vm, s, ACTOR_TYPE), 0);
    vm_step(vm);  // nothing runs
    vm_destroy(vm);
    EXPECT_EQ(vm_create(nullptr, nullptr), -1);
    vm_destroy(nullptr);
    vm_step(nullptr);
    vm_start_stage(nullptr, 1);
    vm_feed_keys(nullptr, nullptr);
    vm_set_high_score(nullptr, 5);
    EXPECT_EQ(vm_load_chunk(nullptr, 0), -1);
}

TEST(VmCreate, UnpacksChunksZeroToSix)
{
    std::map<int, std::vector<uint8_t>> chunks;
    // Chunk k holds 100 + k bytes of value k, so the size and any one byte each show which chunk
    // landed in a slot.
    for (int k = 0; k < 9; k++) chunks[k] = std::vector<uint8_t>(100 + k, static_cast<uint8_t>(k));
    VmRig r(chunks, 9);
    for (int k = 0; k <= 6; k++) {
        ASSERT_NE(r.vm->chunk[k], nullptr) << k;
        EXPECT_EQ(r.vm->chunk_size[k], 100u + k);
        EXPECT_EQ(r.vm->chunk[k][50], k);
    }
    // Creation unpacks chunks 0 to 6 only. Chunk 7 is in the set yet stays null, and chunk 8
    // appears only once vm_load_chunk asks for it.
    EXPECT_EQ(r.vm->chunk[7], nullptr);
    EXPECT_EQ(vm_load_chunk(r.vm, 8), 0);
    uint8_t *first = r.vm->chunk[8];
    EXPECT_EQ(vm_load_chunk(r.vm, 8), 0);
    // The repeat call reports success and keeps the same buffer, so a pointer taken after the
    // first load stays usable.
    EXPECT_EQ(r.vm->chunk[8], first) << "a chunk is unpacked once";
    EXPECT_EQ(vm_load_chunk(r.vm, 9), -1);  // beyond chunk_count
    EXPECT_EQ(vm_load_chunk(r.vm, 38), -1);
    EXPECT_EQ(vm_load_chunk(r.vm, 39), -1);  // the scratch chunk is never loaded
    EXPECT_EQ(vm_load_chunk(r.vm, -1), -1);
    EXPECT_EQ(r.vm->chunk_size[VM_SCRATCH_CHUNK], 64u);
}

// Every kind of state is dirtied on one VM, which is then reset onto another set and compared with
// a VM freshly created from that set. The comparison covers memory first and then behaviour, by
// playing both for five frames.
TEST(VmCreate, ResetLeavesWhatCreateLeavesOnTheNewSet)
{
    // A: nine chunks, one loaded late, and state everywhere; B: a game whose main task counts.
    std::map<int, std::vector<uint8_t>> chunks;
    for (int k = 0; k < 9; k++) chunks[k] = std::vector<uint8_t>(100 + k, static_cast<uint8_t>(k + 1));
    VmRig a(chunks, 9);
    Bytecode b;
    Label top = b.label();
    // The loop adds 1 to the word at 0x80 and yields, so the word equals the number of frames run.
    b.bind(top).add_word(0x80, 1).yield().jump(top);
    VmRig reset(b);  // its set is the one to reset onto

    Vm *vm = a.vm;
    // Chunk 8 lies outside the range that creation loads, so the reset has to drop it: the fresh
    // VM has no chunk there.
    ASSERT_EQ(vm_load_chunk(vm, 8), 0);
    vm->chunk[2][5000] = 0xAA;  // bytecode writes past a chunk's data
    vm->chunk[VM_SCRATCH_CHUNK][3] = 0x55;
    vm->vars[0x80] = 9;
    vm->text_vram[100] = 1;
    vm->gfx->pixels[1234] = 7;
    vm->stat_spawns = 3;
    vm->task_budget = 500;
    ASSERT_EQ(vm_reset(vm, &reset.set), 0);

    Vm *want = nullptr;  // what vm_create makes of the same set
    ASSERT_EQ(vm_create(&want, &reset.set), 0);
    // The VM holds the caller's pointer, not a copy of the set, so the set has to outlive its use
    // by the VM.
    EXPECT_EQ(vm->assets, &reset.set);
    EXPECT_EQ(vm->task_budget, 500) << "the harness's limits stay";
    EXPECT_EQ(vm->frame_work_limit, VM_FRAME_WORK_LIMIT);
    for (int k = 0; k < VM_CHUNK_SLOTS; k++) {
        // Requiring both slots to be null or both filled also protects the memcmp below, which
        // checks only one of the two pointers.
        ASSERT_EQ(vm->chunk[k] == nullptr, want->chunk[k] == nullptr) << k;
        EXPECT_EQ(vm->chunk_size[k], want->chunk_size[k]) << k;
        // The whole buffer is compared, not just chunk_size bytes. The 0xAA at offset 5000 and the
        // tail of the old 102-byte chunk 2 lie past the new program's data and would otherwise go
        // unnoticed.
        uint32_t capacity = k == VM_SCRATCH_CHUNK ? VM_SCRATCH_SIZE : VM_CHUNK_CAPACITY;
        if (vm->chunk[k]) {
            EXPECT_EQ(memcmp(vm->chunk[k], want->chunk[k], capacity), 0) << k;
        }
    }
    EXPECT_EQ(memcmp(vm->script, want->script, sizeof vm->script), 0);
    EXPECT_EQ(memcmp(vm->text_vram, want->text_vram, sizeof vm->text_vram), 0);
    EXPECT_EQ(vm->stat_spawns, 0u);
    EXPECT_EQ(memcmp(vm->gfx->pixels, want->gfx->pixels, GFX_PIXELS), 0);

    // and plays the same game
    vm->task_budget = VM_TASK_BUDGET;
    for (Vm *v : {vm, want}) {
        vm_start_stage(v, 1);
        for (int f = 0; f < 5; f++) vm_step(v);
    }
    EXPECT_EQ(var_word(vm, 0x80), 5);
    EXPECT_EQ(memcmp(vm->script, want->script, sizeof vm->script), 0);
    vm_destroy(want);
    EXPECT_EQ(vm_reset(nullptr, nullptr), -1);
    // Resetting to no set is valid and returns 0, unlike a null VM, which gives -1.
    ASSERT_EQ(vm_reset(vm, nullptr), 0);
    EXPECT_EQ(vm->chunk[2], nullptr) << "no set, no chunks";
    EXPECT_NE(vm->chunk[VM_SCRATCH_CHUNK], nullptr);
}

TEST(VmCreate, StopsAtTheChunkCount)
{
    // A chunk count of 2 ends the initial load after chunk 1, before the usual last chunk 6.
    VmRig r({{0, {1}}, {1, {2}}}, 2);
    EXPECT_NE(r.vm->chunk[1], nullptr);
    EXPECT_EQ(r.vm->chunk[2], nullptr);
}

// Stage s runs chunk s + 1 with s held to 1 through 5, so 0 gives chunk 2 and 9 gives chunk 6. The
// value 0x10001 gives chunk 2, not 6, because only its low 16 bits, 1, count.
TEST(VmStage, StageNumberIsClamped)
{
    struct Case {
        int stage;
        uint32_t chunk;
    } cases[] = {{0, 2}, {1, 2}, {3, 4}, {5, 6}, {9, 6}, {0x10001, 2}};
    std::map<int, std::vector<uint8_t>> chunks;
    for (int k = 2; k <= 6; k++) {
        Bytecode b;
        // Each chunk stores its own number, so the variable shows which chunk's code really ran,
        // not just which one was recorded.
        b.store_word(0x80, static_cast<uint16_t>(k)).stop();
        chunks[k] = b.bytes();
    }
    VmRig r(chunks);
    for (const Case &c : cases) {
        vm_start_stage(r.vm, c.stage);
        EXPECT_EQ(r.vm->stage_chunk, c.chunk) << c.stage;
        EXPECT_EQ(r.vm->task_chunk[0], c.chunk) << c.stage;
        r.frames(1);
        EXPECT_EQ(var_word(r.vm, 0x80), c.chunk) << c.stage;
    }
}

TEST(VmStage, ResetsScriptStateAndStartsTheMainTask)
{
    Bytecode b;
    // The program changes a variable and draws a random number, so the checks for a zeroed
    // variable and a reseeded generator start from altered state.
    b.store_word(0x80, 1).var_word_op(0x82, RAND, 100).stop();
    VmRig r(b);
    r.frames(1);
    r.vm->flags[3] = 9;
    r.vm->text_vram[100] = 1;
    r.vm->stat_bad_opcodes = 4;
    r.vm->last_bad_opcode = 0x99;
    r.vm->quit_requested = 1;
    r.vm->task_chunk[7] = 9;
    vm_start_stage(r.vm, 1);
    // Starting a stage runs no bytecode by itself; the program would store 1 here only on the next
    // step.
    EXPECT_EQ(var_word(r.vm, 0x80), 0);
    EXPECT_EQ(r.vm->flags[3], 0);
    EXPECT_EQ(r.vm->text_vram[100], 0);
    EXPECT_EQ(r.vm->stat_bad_opcodes, 0u);
    EXPECT_EQ(r.vm->last_bad_opcode, 0x99) << "kept across stages";
    EXPECT_EQ(r.vm->quit_requested, 0u);
    EXPECT_EQ(r.vm->task_chunk[7], 9) << "task_chunk is not reset";
    EXPECT_EQ(var_word(r.vm, VAR_RNG_STATE), 0x1234);
    EXPECT_EQ(r.vm->rng_sum, 0x1234);
    EXPECT_EQ(var_word(r.vm, VAR_LIVES), 3);
    EXPECT_EQ(var_word(r.vm, VAR_LIVES_SHOWN), 3);
    EXPECT_EQ(var_word(r.vm, VAR_GAME_PRESET_WORD), 0x0400);
    EXPECT_EQ(r.vm->vars[VAR_GAME_PRESET_BYTE1], 1);
    EXPECT_EQ(r.vm->vars[VAR_GAME_PRESET_BYTE2], 1);
    EXPECT_EQ(r.vm->text_attr, 0x5756);
    EXPECT_EQ(r.word(0, ACTOR_TYPE), 0x4000);
    // The chunk opens with a table of little-endian entry offsets. With one entry the table takes
    // two bytes, so the code and the main task's first IP are at 2.
    EXPECT_EQ(r.word(0, ACTOR_IP), 2);
    EXPECT_EQ(r.vm->task_origin[0], 2);
    VmFacts f;
    vm_facts(r.vm, &f);
    EXPECT_EQ(f.lives, 3);
    EXPECT_EQ(f.stage_chunk, 2);
    EXPECT_EQ(f.live_actors, 1);
}

TEST(VmStage, NoStageChunkStartsNoTask)
{
    VmRig r(std::map<int, std::vector<uint8_t>>{{2, {0x42}}});  // too short for an entry word
    vm_start_stage(r.vm, 1);
    EXPECT_EQ(r.word(0, ACTOR_TYPE), 0);
    // The stage chunk is recorded even though slot 0 stays free, so stage_chunk alone does not
    // prove that a task is running.
    EXPECT_EQ(r.vm->stage_chunk, 2u);
}

// The main task sent to a flow entry: chunk 1's entry table gives the IP; an entry past the
// table or a chunk that does not exist changes nothing.
TEST(VmStage, MainTaskSentToAnEntryOfAnotherChunk)
{
    Bytecode b;
    b.stop();
    // chunk 1: entries 0 to 2 at 0x0010, 0x0020, 0x0030
    VmRig r(b, {{1, {0x10, 0x00, 0x20, 0x00, 0x30, 0x00}}});
    ASSERT_EQ(r.vm->stage_chunk, 2u);
    struct Case {
        int chunk, entry, result;
        uint16_t ip;
        uint8_t task_chunk;
        uint32_t stage_chunk;
        // clang-format off
  } cases[] = {
      {1, 2, 0, 0x0030, 1, 1},
      {1, 0, 0, 0x0010, 1, 1},
      {1, 3, -1, 0x0010, 1, 1},           // past the table
      {1, -1, -1, 0x0010, 1, 1},
      {1, 0x7FFFFFFF, -1, 0x0010, 1, 1},  // 2 * entry + 2 must not wrap
      {9, 0, -1, 0x0010, 1, 1},           // no chunk 9
  };
    // clang-format on
    for (const Case &c : cases) {
        // The cases share one VM and depend on their order: each failing case expects the state
        // left by entry 0. Entry 3 needs 2 * 3 + 2 = 8 bytes of a 6-byte table. For 0x7FFFFFFF the
        // same sum is 0x100000000, which in 32 bits would become 0 and pass the check.
        EXPECT_EQ(vm_send_main_task(r.vm, c.chunk, c.entry), c.result) << c.chunk << " " << c.entry;
        EXPECT_EQ(r.word(0, ACTOR_IP), c.ip) << c.chunk << " " << c.entry;
        EXPECT_EQ(r.vm->task_origin[0], c.ip) << c.chunk << " " << c.entry;
        EXPECT_EQ(r.vm->task_chunk[0], c.task_chunk) << c.chunk << " " << c.entry;
        EXPECT_EQ(r.vm->stage_chunk, c.stage_chunk) << c.chunk << " " << c.entry;
    }
    EXPECT_EQ(vm_send_main_task(nullptr, 1, 0), -1);
}

TEST(VmStage, GlyphsFromChunk11)
{
    std::vector<uint8_t> glyphs(32 * 4);
    // Four records of 32 bytes, record i filled with i + 1; glyph 0x21 therefore comes from record
    // 1 and starts with 2.
    for (size_t i = 0; i < glyphs.size(); i++) glyphs[i] = static_cast<uint8_t>(i / 32 + 1);
    Bytecode b;
    b.stop();
    VmRig r(b, {{11, glyphs}});
    // Records 1 to 3 become glyphs 0x7621 to 0x7623; record 0 is not used.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(r.vm->gfx->glyph_defined[0x21 + i], 1) << i;
        EXPECT_EQ(r.vm->gfx->glyph[0x21 + i][0], i + 2) << i;
    }
    EXPECT_EQ(r.vm->gfx->glyph_defined[0x24], 0);
    EXPECT_EQ(r.vm->gfx->glyph_defined[0x20], 0);
}

TEST(VmKeys, MappingAndEdges)
{
    struct Case {
        uint16_t key_bits, game;
    } cases[] = {{0x0001, 0x0001}, {0x0002, 0x0008}, {0x0004, 0x0002}, {0x0008, 0x0004}, {0x0010, 0x0010},
                 {0x0020, 0x0020}, {0x0040, 0x0040}, {0x0080, 0x0080}, {0x0100, 0x2000}, {0x0200, 0x1000},
                 {0x0400, 0x0800}, {0x0800, 0x0400}, {0x8000, 0x8000}, {0x1000, 0},      {0x4000, 0}};
    for (const Case &c : cases) {
        // A fresh VM for each case means no key was held before, so every mapped bit must also
        // show up as newly pressed.
        Vm *vm = nullptr;
        ASSERT_EQ(vm_create(&vm, nullptr), 0);
        vm_feed_keys(vm, &c.key_bits);
        EXPECT_EQ(var_word(vm, VAR_KEYS), c.game) << std::hex << c.key_bits;
        EXPECT_EQ(var_word(vm, VAR_KEYS_NEW), c.game);
        EXPECT_EQ(var_word(vm, VAR_KEYS_NEW2), c.game);
        EXPECT_EQ(vm->keys_now, c.game);
        EXPECT_EQ(vm->quit_requested, c.game == 0x8000 ? 1u : 0u);
        vm_destroy(vm);
    }
}

TEST(VmKeys, HeldKeysAreNewOnlyOnceExceptShift)
{
    Vm *vm = nullptr;
    ASSERT_EQ(vm_create(&vm, nullptr), 0);
    uint16_t up_shift = 0x0001 | 0x0040;
    vm_feed_keys(vm, &up_shift);
    // The step turns the current keys into the previous ones. The next feed of 0x0041 then reports
    // only 0x0040, the shift bit, as new.
    vm_step(vm);
    EXPECT_EQ(var_word(vm, VAR_KEYS_NEW), 0x0041);
    vm_feed_keys(vm, &up_shift);
    EXPECT_EQ(var_word(vm, VAR_KEYS_NEW), 0x0040);
    EXPECT_EQ(var_word(vm, VAR_KEYS), 0x0041);
    vm_step(vm);
    vm_feed_keys(vm, nullptr);
    EXPECT_EQ(var_word(vm, VAR_KEYS), 0);
    // Without a step the previous keys stay: the same edges are seen again.
    vm_feed_keys(vm, &up_shift);
    // No step followed the release, so the previous keys are still 0x0041 and the up bit does not
    // count as a new press.
    EXPECT_EQ(var_word(vm, VAR_KEYS_NEW), 0x0040);
    vm_destroy(vm);
}

TEST(VmQueries, NullVmAndReaders)
{
    VmFacts f;
    // The 0xAB fill shows that vm_facts writes zeros for a null VM instead of leaving the caller's
    // struct as it was.
    memset(&f, 0xAB, sizeof f);
    vm_facts(nullptr, &f);
    EXPECT_EQ(f.lives, 0);
    EXPECT_EQ(f.score, 0u);
    EXPECT_EQ(vm_var_byte(nullptr, 3), 0);
    EXPECT_EQ(vm_var_word(nullptr, 3), 0);
    EXPECT_EQ(vm_quit_requested(nullptr), 0);
    EXPECT_EQ(vm_title_requested(nullptr), 0);
    EXPECT_EQ(vm_task_ip_by_origin(nullptr, 0), 0);
    EXPECT_EQ(vm_count_by_origin(nullptr, 0), 0);
    vm_sustain(nullptr);
    vm_dump_tasks(nullptr);

    Vm *vm = nullptr;
    ASSERT_EQ(vm_create(&vm, nullptr), 0);
    vm->vars[255] = 0x34;
    vm->vars[256] = 0x12;
    // Words are little-endian and may start at 255, taking their high byte from 256. The byte
    // reader instead masks its index, so 0x1FF reads 255.
    EXPECT_EQ(vm_var_word(vm, 255), 0x1234);
    EXPECT_EQ(vm_var_byte(vm, 255), 0x34);
    EXPECT_EQ(vm_var_byte(vm, 0x1FF), 0x34);  // index taken as 0 to 255
    set_var_word(vm, VAR_SCORE, 0x5678);
    // The score spans two words, low word first: 0x0012 above 0x5678 makes 0x00125678.
    set_var_word(vm, VAR_SCORE + 2, 0x0012);
    vm_set_high_score(vm, 0x00ABCDEF);
    set_var_word(vm, VAR_SHIP_X, static_cast<uint16_t>(-5));
    set_var_word(vm, VAR_SCROLL_SPEED, static_cast<uint16_t>(-2));
    set_var_word(vm, VAR_MAP_ROW, 17);
    vm_facts(vm, &f);
    EXPECT_EQ(f.score, 0x00125678u);
    EXPECT_EQ(f.high_score, 0x00ABCDEFu);
    EXPECT_EQ(f.ship_x, -5);
    EXPECT_EQ(f.speed, -2);
    EXPECT_EQ(f.cell, 17);
    vm_destroy(vm);
}

// Live actors of kind 18 with fewer than 20 hit points are raised to 20; others keep theirs. The
// comparison is unsigned, so 0xFFFF counts as 65535 and stays, where a signed reading of -1 would
// be raised.
TEST(VmQueries, SustainKeepsKind18Alive)
{
    Vm *vm = nullptr;
    ASSERT_EQ(vm_create(&vm, nullptr), 0);
    struct Case {
        int slot;
        uint16_t type, kind, hp, expect;
    } cases[] = {{1, 0x8000, 18, 0, 20}, {2, 0x8000, 18, 19, 20}, {3, 0x8000, 18, 25, 25},
                 {4, 0x8000, 17, 0, 0},  {5, 0, 18, 0, 0},        {6, 0x8000, 18, 0xFFFF, 0xFFFF}};
    for (const Case &c : cases) {
        set_actor_word(vm, c.slot, ACTOR_TYPE, c.type);
        set_actor_word(vm, c.slot, ACTOR_KIND, c.kind);
        set_actor_word(vm, c.slot, ACTOR_HP, c.hp);
    }
    vm_sustain(vm);
    for (const Case &c : cases) EXPECT_EQ(actor_word(vm, c.slot, ACTOR_HP), c.expect) << c.slot;
    vm_destroy(vm);
}

TEST(VmQueries, OriginLookupsAndTheTaskDump)
{
    Vm *vm = nullptr;
    ASSERT_EQ(vm_create(&vm, nullptr), 0);
    for (int s : {4, 9, 200}) {
        set_actor_word(vm, s, ACTOR_TYPE, 0x8000);
        vm->task_origin[s] = 0x0123;
        set_actor_word(vm, s, ACTOR_IP, static_cast<uint16_t>(0x0130 + s));
    }
    vm->task_origin[2] = 0x0123;  // a free slot with the origin does not count
    set_actor_word(vm, 4, ACTOR_X, static_cast<uint16_t>(-3));
    set_actor_word(vm, 4, ACTOR_Y, 7);
    set_actor_word(vm, 4, ACTOR_VX, 0xFFFE);
    set_actor_word(vm, 4, ACTOR_HP, 5);
    set_actor_word(vm, 7, ACTOR_TYPE, 0x8001);
    vm->task_origin[7] = 0x0200;
    EXPECT_EQ(vm_count_by_origin(vm, 0x0123), 3);
    // Of several live tasks with one origin the lowest slot answers: slot 4 gives 0x0130 + 4, not
    // slot 9's 0x0139.
    EXPECT_EQ(vm_task_ip_by_origin(vm, 0x0123), 0x0134);
    // A result of 0 can mean either no such task or a task whose IP is 0; vm_count_by_origin can
    // tell them apart.
    EXPECT_EQ(vm_task_ip_by_origin(vm, 0x0200), 0);  // its ip is 0
    EXPECT_EQ(vm_task_ip_by_origin(vm, 0x0999), 0);
    testing::internal::CaptureStderr();
    vm_dump_tasks(vm);
    std::string out = testing::internal::GetCapturedStderr();
    // The dump prints one line per origin, with the count and the fields of its lowest live slot.
    // Positions are signed decimal, while velocities are raw hex words, so -2 shows as FFFE.
    EXPECT_EQ(out, "  origin 0123 n=3 ip=0134 type=8000 xy=-3,7 v=FFFE,0000 hp=5\n"
                   "  origin 0200 n=1 ip=0000 type=8001 xy=0,0 v=0000,0000 hp=0\n");
    vm_destroy(vm);
}

}  // namespace
