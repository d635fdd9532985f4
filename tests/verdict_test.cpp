// The verdict on a copy of the disk files: each kind with its words, the VM handed out for
// play, and vexlan-check and the program agreeing on a few hundred damaged copies of the demo.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/director.h"
#include "app/entry.h"
#include "app/verdict.h"
#include "assets/assets.h"
#include "assets/packing.h"
#include "command_run.h"
#include "test_dirs.h"
#include "vm/vm.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr size_t kMover = 0x6F2E;  // the self-test's mover routine in chunk 2

// The demo's chunks unpacked, and a container rebuilt from them.
std::vector<Bytes> demo_chunks()
{
    AssetSet set{};
    std::vector<Bytes> chunks;
    if (assets_load(&set, VEXLAN_DEMO_DIR) != 0) return chunks;
    for (uint16_t k = 0; k < set.chunk_count; k++) {
        uint32_t len = 0;
        const uint8_t *src = assets_chunk(&set, k, &len);
        Bytes out(VM_CHUNK_CAPACITY);
        out.resize(unpack_chunk(src, len, out.data(), out.size(), nullptr));
        chunks.push_back(out);
    }
    assets_free(&set);
    return chunks;
}

Bytes container(const std::vector<Bytes> &chunks)
{
    std::vector<Bytes> packed;
    for (const Bytes &c : chunks) packed.push_back(assets_pack_chunk(c.data(), c.size()));
    return assets_build_container(packed);
}

// A folder holding the demo's driver and song beside the given SGM1.DAT (none when absent).
enum Sgm1Form { kBytes, kAbsent, kFolder };
fs::path copy_folder(const std::string &area, const std::string &name, const Bytes &sgm1,
                     Sgm1Form form = kBytes)
{
    fs::path dir = fresh_test_dir(area, name);
    for (const char *f : {"FPLAY.COM", "SONG.DAT"}) fs::copy_file(fs::path(VEXLAN_DEMO_DIR) / f, dir / f);
    if (form == kBytes) write_bytes(dir / "SGM1.DAT", sgm1);
    if (form == kFolder) fs::create_directories(dir / "SGM1.DAT");
    return dir;
}

struct Judged {
    Verdict verdict;
    Vm *play;          // the VM handed out for play, destroyed by the caller
    std::string said;  // standard error while judging
    std::string text, log;
};

Judged judge(const fs::path &dir, unsigned flags)
{
    Judged j{};
    DiskFiles files;
    disk_files_check(&files, dir.c_str());
    AssetSet set{};
    assets_load(&set, dir.c_str());
    ::testing::internal::CaptureStderr();
    verdict_judge(&j.verdict, &set, &files, flags, &j.play);
    j.said = ::testing::internal::GetCapturedStderr();
    char text[160];
    verdict_text(&j.verdict, text, sizeof text);
    j.text = text;
    ::testing::internal::CaptureStderr();
    verdict_log(&j.verdict);
    j.log = ::testing::internal::GetCapturedStderr();
    vm_destroy(j.play);  // only its presence is looked at here
    assets_free(&set);
    return j;
}

TEST(Verdict, EachKindWithItsWords)
{
    std::vector<Bytes> chunks = demo_chunks();
    ASSERT_GT(chunks.size(), 6u) << "the demo data is built by the build (target vexlan_demo)";
    ASSERT_GE(chunks[2].size(), kMover + 4);
    auto changed = [&](auto change) {
        std::vector<Bytes> c = chunks;
        change(c);
        return container(c);
    };
    const Bytes demo = read_bytes(fs::path(VEXLAN_DEMO_DIR) / "SGM1.DAT");
    const char *kMay = "; the game may not play as it should\n";

    struct Case {
        const char *name;
        Bytes sgm1;
        Sgm1Form form;
        VerdictKind kind;
        int self_test;
        const char *text;
        std::string log;
    };
    const Case cases[] = {
        {"demo", demo, kBytes, kVerdictPlays, 0, "the game plays", ""},
        {"missing", {}, kAbsent, kVerdictNoSgm1, -1, "the scaffold shooter plays: SGM1.DAT is missing", ""},
        {"empty",
         {},
         kBytes,
         kVerdictSgm1Unusable,
         -1,
         "the scaffold shooter plays: SGM1.DAT unusable (empty)",
         ""},
        {"folder",
         {},
         kFolder,
         kVerdictSgm1Unusable,
         -1,
         "the scaffold shooter plays: SGM1.DAT unusable (a folder)",
         ""},
        {"stage_3_empty", changed([](std::vector<Bytes> &c) { c[3].clear(); }), kBytes, kVerdictNoStage, 0,
         "the scaffold shooter plays: SGM1.DAT has no playable stage in chunk 3",
         "assets: SGM1.DAT has no playable stage in chunk 3, using the scaffold director\n"},
        // The main task's entry word points at the chunk's end.
        {"stage_5_entry_outside", changed([](std::vector<Bytes> &c) {
             c[5][0] = static_cast<uint8_t>(c[5].size());
             c[5][1] = static_cast<uint8_t>(c[5].size() >> 8);
         }),
         kBytes, kVerdictNoStage, 0, "the scaffold shooter plays: SGM1.DAT has no playable stage in chunk 5",
         "assets: SGM1.DAT has no playable stage in chunk 5, using the scaffold director\n"},
        // A copy the scaffold plays is that, whatever its self-test says.
        {"stage_6_gone_and_chunk_1_short", changed([](std::vector<Bytes> &c) {
             c.resize(6);
             c[1].resize(100);
         }),
         kBytes, kVerdictNoStage, 1, "the scaffold shooter plays: SGM1.DAT has no playable stage in chunk 6",
         "assets: SGM1.DAT has no playable stage in chunk 6, using the scaffold director\n"},
        {"chunk_1_short", changed([](std::vector<Bytes> &c) { c[1].resize(39999); }), kBytes,
         kVerdictFailsSelfTest, 1, "the game plays, but SGM1.DAT fails the self-test: chunk 1 size 39999",
         std::string("vexlan: SGM1.DAT fails the self-test: chunk 1 size 39999") + kMay},
        // The mover reads the high byte of vy for vx: x moves by 2.
        {"mover_altered", changed([](std::vector<Bytes> &c) { c[2][kMover + 2] = 41; }), kBytes,
         kVerdictFailsSelfTest, 4, "the game plays, but SGM1.DAT fails the self-test: mover 102,12",
         std::string("vexlan: SGM1.DAT fails the self-test: mover 102,12") + kMay},
    };
    for (const Case &c : cases) {
        fs::path dir = copy_folder("verdict_kinds", c.name, c.sgm1, c.form);
        Judged j = judge(dir, kVerdictQuiet);
        EXPECT_EQ(j.verdict.kind, c.kind) << c.name;
        EXPECT_EQ(j.verdict.self_test, c.self_test) << c.name;
        EXPECT_EQ(j.text, c.text) << c.name;
        EXPECT_EQ(j.log, c.log) << c.name;
        EXPECT_EQ(j.play != nullptr, verdict_vm_plays(&j.verdict)) << c.name;
        EXPECT_EQ(verdict_vm_plays(&j.verdict), c.kind == kVerdictPlays || c.kind == kVerdictFailsSelfTest)
            << c.name;
        EXPECT_EQ(j.said, "") << c.name << ": judging prints nothing";
    }

    // No allocation fails on demand here; the words of that verdict.
    Verdict no_vm{};
    no_vm.kind = kVerdictVmFailed;
    char text[160];
    verdict_text(&no_vm, text, sizeof text);
    EXPECT_STREQ(text, "the scaffold shooter plays: the script VM could not be created");
    EXPECT_FALSE(verdict_vm_plays(&no_vm));
    ::testing::internal::CaptureStderr();
    verdict_log(&no_vm);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vm: create failed, using the scaffold director\n");
}

// The program judges quietly: a mover that meets an unknown opcode is the self-test's one
// line, not the native emulator's too. vexlan-check lets the emulator's line through.
TEST(Verdict, QuietJudgingHoldsBackTheEnginesLines)
{
    std::vector<Bytes> chunks = demo_chunks();
    ASSERT_GT(chunks.size(), 6u);
    chunks[2][kMover] = 0x0F;
    fs::path dir = copy_folder("verdict_kinds", "mover_unknown_opcode", container(chunks));
    Judged quiet = judge(dir, kVerdictQuiet);
    EXPECT_EQ(quiet.verdict.kind, kVerdictFailsSelfTest);
    EXPECT_STREQ(quiet.verdict.check, "mover 100,10");
    EXPECT_EQ(quiet.said, "");
    Judged loud = judge(dir, 0);
    EXPECT_EQ(loud.verdict.kind, kVerdictFailsSelfTest);
    EXPECT_EQ(loud.said, "vm: native 6F2E unknown opcode 0F at 6F2E\n");
}

// The self-test leaves its program in the scratch chunk and its slots behind: the VM handed
// out for play is a fresh one, as vm_create left it.
TEST(Verdict, ThePlayVmIsNotTheOneTheSelfTestRanOn)
{
    DiskFiles files;
    disk_files_check(&files, VEXLAN_DEMO_DIR);
    AssetSet set{};
    ASSERT_EQ(assets_load(&set, VEXLAN_DEMO_DIR), 0);
    Verdict v;
    Vm *vm = nullptr;
    verdict_judge(&v, &set, &files, kVerdictQuiet, &vm);
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(v.kind, kVerdictPlays);
    EXPECT_EQ(vm->chunk_size[VM_SCRATCH_CHUNK], VM_SCRATCH_SIZE);
    EXPECT_EQ(vm->chunk[VM_SCRATCH_CHUNK][0], 0);
    for (int s = 0; s < 3; s++) EXPECT_EQ(actor_word(vm, s, ACTOR_TYPE), 0) << "slot " << s;
    EXPECT_EQ(vm->task_chunk[0], 0);
    EXPECT_EQ(vm->native_msg_count, 0);
    vm_destroy(vm);

    // Without a place for a VM nothing is handed out, and the verdict is the same.
    Verdict alone;
    verdict_judge(&alone, &set, &files, kVerdictQuiet, nullptr);
    EXPECT_EQ(alone.kind, kVerdictPlays);
    assets_free(&set);
}

// ---- the damaged copies ----------------------------------------------------------------

struct DamagedCopy {
    std::string name;
    Bytes sgm1;
};

// A directory entry's offset: high word first, each word little-endian.
uint32_t entry_offset(const Bytes &b, size_t k)
{
    return uint32_t(b[4 * k + 1]) << 24 | uint32_t(b[4 * k]) << 16 | uint32_t(b[4 * k + 3]) << 8 |
           b[4 * k + 2];
}
void set_entry_offset(Bytes &b, size_t k, uint32_t v)
{
    b[4 * k] = uint8_t(v >> 16), b[4 * k + 1] = uint8_t(v >> 24), b[4 * k + 2] = uint8_t(v),
          b[4 * k + 3] = uint8_t(v >> 8);
}

// Damaged copies of sgm1, made the same way on every run: truncations, changed directory
// entries, bytes flipped in the chunks' first bytes (the packed stream's first control byte
// and the stage's entry word) and in their bodies, and zeroed runs.
std::vector<DamagedCopy> damaged_copies(const Bytes &sgm1)
{
    AssetSet set{};
    std::vector<uint32_t> start, end;
    set.sgm1 = const_cast<uint8_t *>(sgm1.data());  // parsed in place, never freed
    set.sgm1_size = sgm1.size();
    assets_parse_directory(&set);
    for (unsigned k = 0; k < set.chunk_count; k++) {
        start.push_back(set.chunk_offset[k]);
        end.push_back(set.chunk_offset[k] + set.chunk_length[k]);
    }
    const uint32_t size = static_cast<uint32_t>(sgm1.size());
    std::vector<DamagedCopy> out;
    auto add = [&](std::string name, Bytes b) { out.push_back({std::move(name), std::move(b)}); };
    auto cut = [&](uint32_t at) { return Bytes(sgm1.begin(), sgm1.begin() + std::min(at, size)); };

    for (uint32_t i = 1; i < 32; i++) add("cut_" + std::to_string(i * size / 32), cut(i * size / 32));
    for (size_t k = 0; k < start.size(); k++)
        for (uint32_t j : {1u, 3u})
            add("cut_chunk" + std::to_string(k) + "_" + std::to_string(j), cut(start[k] + j));

    for (size_t k = 0; k < start.size(); k++) {
        const std::string at = "dir" + std::to_string(k) + "_";
        const struct {
            const char *name;
            uint32_t offset;
        } moves[] = {{"plus1", start[k] + 1},
                     {"minus1", start[k] - 1},
                     {"plus256", start[k] + 256},
                     {"file_size", size},
                     {"high", start[k] + 0x10000}};
        for (const auto &m : moves) {
            Bytes b = sgm1;
            set_entry_offset(b, k, m.offset);
            add(at + m.name, b);
        }
        Bytes zero = sgm1;
        std::fill(zero.begin() + long(4 * k), zero.begin() + long(4 * k + 4), 0);
        add(at + "zeroed", zero);
        if (k + 1 < start.size()) {
            Bytes swap = sgm1;
            set_entry_offset(swap, k, entry_offset(sgm1, k + 1));
            set_entry_offset(swap, k + 1, entry_offset(sgm1, k));
            add(at + "swapped", swap);
        }
    }

    for (size_t k = 0; k < start.size(); k++) {
        for (uint32_t j = 0; j < 4 && start[k] + j < size; j++) {
            Bytes b = sgm1;
            b[start[k] + j] ^= 0xFF;
            add("head" + std::to_string(k) + "_" + std::to_string(j), b);
        }
        if (start[k] < size) {
            Bytes b = sgm1;
            b[start[k]] ^= 0x80;  // a literal run becomes a copy token, or the other way
            add("head" + std::to_string(k) + "_top", b);
        }
    }

    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (size_t k = 0; k < start.size(); k++) {
        if (end[k] - start[k] <= 8) continue;
        for (int i = 0; i < 6; i++) {
            Bytes b = sgm1;
            uint32_t at = start[k] + 4 + next() % (end[k] - start[k] - 4);
            b[at] ^= static_cast<uint8_t>(next() | 1);
            add("body" + std::to_string(k) + "_" + std::to_string(i), b);
        }
        Bytes z = sgm1;
        uint32_t mid = (start[k] + end[k]) / 2;
        std::fill(z.begin() + mid, z.begin() + std::min(mid + 16, end[k]), 0);
        add("zeroed" + std::to_string(k), z);
    }
    return out;
}

// What the program did with a copy, from its director: the VM or the scaffold, its lines, and
// whether a game started on the VM puts stage 1's main task in slot 0.
struct ProgramRun {
    bool vm;
    bool stage_started;
    std::string log;
};

Director g_director;

ProgramRun run_program(const fs::path &dir)
{
    AppOptions opts{};
    ::testing::internal::CaptureStderr();
    director_init(&g_director, &opts, nullptr, dir.c_str());
    ProgramRun r{director_vm(&g_director) != nullptr, false, ""};
    if (r.vm) {
        g_director.input.keys = kKeyFire;
        director_update(&g_director);
        Vm *vm = director_vm(&g_director);
        r.stage_started = g_director.state == kStatePlay && actor_word(vm, 0, ACTOR_TYPE) == 0x4000 &&
                          vm->task_chunk[0] == 2;
    }
    r.log = ::testing::internal::GetCapturedStderr();
    return r;
}

// The text after `lead` up to the end of its line, or "" when lead is not there.
std::string after(const std::string &text, const std::string &lead)
{
    size_t at = text.find(lead);
    if (at == std::string::npos) return "";
    at += lead.size();
    return text.substr(at, text.find('\n', at) - at);
}

TEST(Verdict, ToolAndProgramAgreeOnDamagedCopies)
{
    const Bytes demo = read_bytes(fs::path(VEXLAN_DEMO_DIR) / "SGM1.DAT");
    ASSERT_GT(demo.size(), 1000u) << "the demo data is built by the build (target vexlan_demo)";
    std::vector<DamagedCopy> copies = damaged_copies(demo);
    ASSERT_GT(copies.size(), 250u);

    std::map<std::string, int> seen;  // how many copies got each kind of verdict
    for (const DamagedCopy &c : copies) {
        fs::path dir = copy_folder("verdict_copies", c.name, c.sgm1);
        CommandRun tool =
            run_command("'" + build_dir() + "/vexlan-check' '" + dir.string() + "' 2>/dev/null");
        const std::string verdict = after(tool.out, "\nverdict: ");
        ASSERT_NE(verdict, "") << c.name << "\n" << tool.out;
        ProgramRun prog = run_program(dir);

        const bool tool_vm = verdict.rfind("the game plays", 0) == 0;
        const std::string tool_check = after(tool.out, "the game plays, but SGM1.DAT fails the self-test: ");
        const std::string prog_check = after(prog.log, "vexlan: SGM1.DAT fails the self-test: ");
        const std::string tool_stage = after(tool.out, "has no playable stage in chunk ");
        const std::string prog_stage = after(prog.log, "has no playable stage in chunk ");

        EXPECT_EQ(tool_vm, prog.vm) << c.name << ": tool says \"" << verdict << "\"\n" << prog.log;
        EXPECT_EQ(tool_check, prog_check.substr(0, prog_check.find(';'))) << c.name << "\n" << prog.log;
        EXPECT_EQ(tool_stage, prog_stage.substr(0, prog_stage.find(',')))
            << c.name << ": tool says \"" << verdict << "\"\n"
            << prog.log;
        // Exit 0 only for a copy that plays and passes: the driver and song are the demo's.
        EXPECT_EQ(tool.status == 0, verdict == "the game plays") << c.name << "\n" << tool.out;
        EXPECT_EQ(tool.out.find("this copy will play\n") != std::string::npos, tool.status == 0) << c.name;
        if (prog.vm) {
            EXPECT_TRUE(prog.stage_started) << c.name << "\n" << prog.log;
        }

        seen[tool_vm ? (tool_check.empty() ? "plays" : "fails the self-test")
                     : (tool_stage.empty() ? "scaffold, other" : "no playable stage")]++;
    }
    // The copies reach the verdicts that matter.
    for (const char *kind : {"plays", "fails the self-test", "no playable stage"})
        EXPECT_GT(seen[kind], 5) << kind;
    director_free(&g_director);
}

}  // namespace
