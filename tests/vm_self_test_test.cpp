// The VM self-test against synthetic SGM1.DAT files: each result code reached by a fixture
// that breaks exactly one check, with its message.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "command_run.h"
#include "vm/native.h"
#include "vm/self_test.h"
#include "vm_test_support.h"

namespace {

// Builds chunk sets in memory, runs the VM self-test on them, and compares the result code with
// the text captured from stderr. The first half works directly on a VmRig; swapped-in engine
// functions reach the codes that chunk data alone is not used for. The second half packs the same
// chunks into a container on disk and runs the vexlan-check program on that directory, matching
// its exit status and output. Both halves take their chunks from game(), so the boundary sizes
// 40000 and 0x7000 apply to both. This constant is the offset in chunk 2 where the mover's code is
// placed.
constexpr uint16_t kMover = 0x6F2E;

// Chunk 1 of `chunk1` bytes, chunk 2 of `chunk2` bytes with `mover` at 0x6F2E.
std::map<int, std::vector<uint8_t>> game(size_t chunk1 = 40000, size_t chunk2 = 0x7000,
                                         const char *mover = "native_mover")
{
    std::vector<uint8_t> c1(chunk1, 0x04), c2(chunk2, 0x00);
    std::vector<uint8_t> m = test_asm(mover);
    // The second condition keeps the copy inside chunk 2 when a test asks for a shorter one; bytes
    // past the end are dropped.
    for (size_t i = 0; i < m.size() && kMover + i < c2.size(); i++) c2[kMover + i] = m[i];
    return {{1, c1}, {2, c2}};
}

struct Result {
    int code;
    std::string err;
};
Result self_test(Vm *vm, const VmSelfTestParts *parts = nullptr)
{
    // Capture surrounds a single run, so code and text belong together. Without parts the plain
    // entry point runs, with the engine's own functions.
    testing::internal::CaptureStderr();
    int code = parts ? vm_self_test_with(vm, parts) : vm_self_test(vm);
    return {code, testing::internal::GetCapturedStderr()};
}

TEST(VmSelfTest, PassesOnGoodDataAndPrintsNothing)
{
    VmRig rig(game());
    Result r = self_test(rig.vm);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    // A mover that cannot run leaves the actor at 100,10 (see the unknown opcode test below), so
    // 101,12 shows that the native code really ran.
    EXPECT_EQ(actor_word(rig.vm, 1, ACTOR_X), 101);
    EXPECT_EQ(actor_word(rig.vm, 1, ACTOR_Y), 12);
    // the scratch chunk keeps the test program, also across a stage start
    vm_start_stage(rig.vm, 1);
    EXPECT_EQ(rig.vm->chunk_size[VM_SCRATCH_CHUNK], 9u);
    const uint8_t program[] = {0x06, 0x01, 0x00, 0x2C, 0x80, 0x00, 0x34, 0x12, 0x04};
    EXPECT_EQ(memcmp(rig.vm->chunk[VM_SCRATCH_CHUNK], program, 9), 0);
}

TEST(VmSelfTest, DataChecksReportCodeOne)
{
    // A null VM is accepted and reported as chunk 2 with length 0, which also shows that chunk 2
    // is checked before chunk 1.
    EXPECT_EQ(self_test(nullptr).err, "vm self-test: chunk 2 missing (0)\n");
    EXPECT_EQ(self_test(nullptr).code, 1);

    // 0x6FFF is 28671, one byte below the 0x7000 that passes.
    VmRig short2(game(40000, 0x6FFF));
    Result r = self_test(short2.vm);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "vm self-test: chunk 2 missing (28671)\n");

    VmRig lost(game());
    free(lost.vm->chunk[2]);
    // Clearing the pointer leaves a null buffer with a recorded length of 28672, a length that
    // would pass by itself, so the check has to look at the buffer too.
    lost.vm->chunk[2] = nullptr;  // the buffer is gone, the recorded length stays
    r = self_test(lost.vm);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "vm self-test: chunk 2 missing (28672)\n");

    VmRig short1(game(39999));
    r = self_test(short1.vm);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "vm self-test: chunk 1 size 39999\n");

    VmRig no1(game(0));
    EXPECT_EQ(self_test(no1.vm).err, "vm self-test: chunk 1 size 0\n");
}

TEST(VmSelfTest, AWrongMoverReportsCodeFour)
{
    VmRig rig(game(40000, 0x7000, "native_bad_mover"));
    Result r = self_test(rig.vm);
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "vm self-test: mover 484,522\n");

    std::map<int, std::vector<uint8_t>> g = game();
    // Only the first byte changes, so the chunk sizes still pass and the failure comes from
    // running the code. Two messages are expected, the native error and the self-test's own, hence
    // the searches instead of an exact match.
    g[2][kMover] = 0x0F;  // an unknown opcode where the mover starts
    VmRig broken(g);
    r = self_test(broken.vm);
    EXPECT_EQ(r.code, 4);
    EXPECT_NE(r.err.find("vm self-test: mover 100,10\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vm: native 6F2E unknown opcode 0F at 6F2E\n"), std::string::npos) << r.err;
}

// The checks without printing: the failing check's words come back, cut to the room given.
TEST(VmSelfTest, RunGivesTheWordsAndPrintsNothing)
{
    VmRig short1(game(39999));
    VmRig good(game());
    struct Case {
        const char *name;
        Vm *vm;
        size_t capacity;
        int code;
        const char *words;
    } cases[] = {
        {"short chunk 1", short1.vm, VM_SELF_TEST_LINE_CAPACITY, 1, "chunk 1 size 39999"},
        {"cut to the room", short1.vm, 8, 1, "chunk 1"},
        {"no VM", nullptr, VM_SELF_TEST_LINE_CAPACITY, 1, "chunk 2 missing (0)"},
        {"passes", good.vm, VM_SELF_TEST_LINE_CAPACITY, 0, ""},
    };
    for (const Case &c : cases) {
        char words[VM_SELF_TEST_LINE_CAPACITY];
        // Filled with junk so that the empty string expected on a pass proves that the function
        // wrote a terminator itself.
        memset(words, 'x', sizeof words);
        testing::internal::CaptureStderr();
        int code = vm_self_test_run(c.vm, nullptr, words, c.capacity);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_STREQ(words, c.words) << c.name;
    }
    testing::internal::CaptureStderr();
    // A null buffer with capacity 0 must still give the code, without a write.
    EXPECT_EQ(vm_self_test_run(short1.vm, nullptr, nullptr, 0), 1) << "no room for the words";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Checks 2, 3 and 5 test the engine itself; broken engine parts prove their reports.
void run_twice(Vm *vm)
{
    // Two turns for each call make the delayed store happen one call too soon, which gives code 2.
    vm_run_tasks(vm);
    vm_run_tasks(vm);
}
// Tasks never advance, so the delayed value is still 0000 when it is checked, which gives code 3.
void run_nothing(Vm *) {}
uint16_t aim_two_steps(const Vm *vm, int slot, int16_t tx, int16_t ty)
{
    // Doubles the real step: 256 becomes 512, or 0x0200, the figures in the expected message.
    return static_cast<uint16_t>(aim_step(vm, slot, tx, ty) * 2);
}
uint16_t aim_back(const Vm *, int, int16_t, int16_t)
{
    // As a signed 16-bit value this is -256, one step in the opposite direction.
    return 0xFF00;
}
uint16_t aim_none(const Vm *, int, int16_t, int16_t)
{
    return 0x0000;
}

TEST(VmSelfTest, EngineChecksReportCodesTwoThreeAndFive)
{
    VmRig rig(game());
    // The parts are given in the order task runner, native call, aim; each case replaces one and
    // keeps the real other two, so only the matching check can fail.
    VmSelfTestParts early = {run_twice, vm_call_native, aim_step};
    Result r = self_test(rig.vm, &early);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "vm self-test: delay ran early\n");

    VmSelfTestParts stuck = {run_nothing, vm_call_native, aim_step};
    r = self_test(rig.vm, &stuck);
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "vm self-test: delay value 0000\n");

    VmSelfTestParts wide = {vm_run_tasks, vm_call_native, aim_two_steps};
    r = self_test(rig.vm, &wide);
    EXPECT_EQ(r.code, 5);
    EXPECT_EQ(r.err, "vm self-test: aim stepped by 512 to 0200\n");

    for (auto aim : {aim_back, aim_none}) {
        VmSelfTestParts other = {vm_run_tasks, vm_call_native, aim};
        EXPECT_EQ(self_test(rig.vm, &other).code, 0) << "one step the other way, or none, passes";
    }
}

}  // namespace

namespace {

// vexlan-check on a synthetic data directory: the tool sits beside the test output.
struct CheckRun {
    int status;
    std::string out;
};
CheckRun run_check(const std::string &dir)
{
    std::string tool = std::string(VEXLAN_TEST_OUTPUT_DIR) + "/../vexlan-check";
    // The redirection puts stderr into the captured output, because the self-test's message is
    // expected there along with the report.
    CommandRun c = run_command(tool + " " + dir + " 2>&1");
    return {c.status, c.out};
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    // A fatal assertion needs a function returning void, and it leaves only this helper; the
    // caller carries on.
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::vector<uint8_t> read_file(const std::string &path)
{
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void make_data_dir(const std::string &dir, size_t chunk1)
{
    std::filesystem::create_directories(dir);
    std::vector<std::vector<uint8_t>> packed;
    auto chunks = game(chunk1);
    // Chunks 3 to 6 are stages of one yield each, so that the program plays the copy.
    for (int k = 0; k < 7; k++) {
        std::vector<uint8_t> stage = {0x02, 0x00, 0x04};
        // Chunks 1 and 2 come from game(), 3 to 6 get the stage, and chunk 0 is left with the
        // single byte 0x04.
        std::vector<uint8_t> raw = chunks.count(k) ? chunks[k] : k >= 3 ? stage : std::vector<uint8_t>{0x04};
        // The position in the list is the chunk number, so the loop must push each k in order,
        // without gaps.
        packed.push_back(assets_pack_chunk(raw.data(), raw.size()));
    }
    write_file(dir + "/SGM1.DAT", assets_build_container(packed));
    std::string drv = VEXLAN_TEST_DRIVER_DIR;
    write_file(dir + "/FPLAY.COM", read_file(drv + "/FPLAY.COM"));
    write_file(dir + "/SONG.DAT", read_file(drv + "/SONG.DAT"));
}

TEST(VexlanCheck, ReportsAPlayableCopyAndAFailingSelfTest)
{
    std::string good = std::string(VEXLAN_TEST_OUTPUT_DIR) + "/check-good";
    make_data_dir(good, 40000);
    CheckRun r = run_check(good);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("SGM1.DAT: 7 chunks"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("unpacked 40000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("self-test passed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("fplay: 3 tracks"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("rhythm ROM: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("verdict: the game plays\n"), std::string::npos) << r.out;

    std::string bad = std::string(VEXLAN_TEST_OUTPUT_DIR) + "/check-short";
    make_data_dir(bad, 39999);
    r = run_check(bad);
    // The status is 1 although the verdict says that the game plays: a failed self-test alone is
    // enough for it.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("vm self-test: chunk 1 size 39999"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("verdict: the game plays, but SGM1.DAT fails the self-test: chunk 1 size 39999\n"),
              std::string::npos)
        << r.out;

    std::string none = std::string(VEXLAN_TEST_OUTPUT_DIR) + "/check-empty";
    // The directory is created but nothing is written into it, so the tool finds the path and no
    // SGM1.DAT.
    std::filesystem::create_directories(none);
    r = run_check(none);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("SGM1.DAT               missing"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("verdict: the scaffold shooter plays: SGM1.DAT is missing\n"), std::string::npos)
        << r.out;
}

}  // namespace
