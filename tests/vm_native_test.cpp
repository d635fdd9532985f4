// The native-routine emulator: the segment model, bounded accesses, the instruction subset
// and its flag rules, the private stack, the budget, the end conditions, the watch counters,
// the rationed messages and the sound interrupt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sound/fplay_machine.h"
#include "sound/opna_bridge.h"
#include "sound/sound.h"
#include "sound_test_support.h"
#include "vm/native.h"
#include "vm_test_support.h"

namespace {

// Because the slot is not 0, the called slot's actor record and the start of the actor table are
// different places, so the DS tests can check one without disturbing the other.
constexpr int kSlot = 3;
constexpr uint16_t kBase = 0x100;  // where routines lie in chunk 2

// A VM whose chunk 2 holds `code` at 0x100 (zeros before it), called for slot 3.
struct NativeRig {
    VmRig rig;
    // Without pad_to the chunk ends exactly at the last byte of the code, which the tests of
    // truncated instructions depend on. A larger pad_to appends zeros, so that an entry far beyond
    // the code still lies inside the chunk.
    explicit NativeRig(const std::vector<uint8_t> &code, size_t pad_to = 0)
        : rig(std::map<int, std::vector<uint8_t>>{{2, layout(code, pad_to)}})
    {
        // A native call fetches its code from the chunk recorded for its slot. Pointing the slot
        // at a number with no loaded chunk makes the call return before it does anything.
        vm()->task_chunk[kSlot] = 2;
        set_actor_word(vm(), kSlot, ACTOR_TYPE, 0x8000);
    }
    // Static because the constructor calls it while the rig member is still being built. The size
    // is the larger of 0x100 plus the code length and pad_to: one byte of code gives 0x101 bytes,
    // with that byte at offset 0x100.
    static std::vector<uint8_t> layout(const std::vector<uint8_t> &code, size_t pad_to)
    {
        std::vector<uint8_t> c(std::max(kBase + code.size(), pad_to), 0);
        std::copy(code.begin(), code.end(), c.begin() + kBase);
        return c;
    }
    Vm *vm() const { return rig.vm; }
    const uint8_t *chunk() const { return vm()->chunk[2]; }
    // Reads word k of the offset table with which the assembled memory routines begin. Entry 2,
    // for example, is the little-endian word at 0x100 + 4 = 0x104, and its value is itself an
    // offset into the chunk.
    uint16_t table(int k) const { return rd16(chunk() + kBase + 2 * k); }
    // The result is the work the call used: one unit for each instruction step plus one for each
    // element moved by a repeated string instruction.
    int call(uint16_t entry = kBase) { return vm_call_native_work(vm(), kSlot, entry); }
    // The index is a byte offset into the variables, not a word number, so neighbouring words are
    // var(0x180) and var(0x182).
    uint16_t var(int k) const { return var_word(vm(), k); }
};

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- segment model --------------------------------------------------------------------

enum MemRoutine {
    // The values are indexes into the table at the head of the native_memory code, so their order
    // has to match the order of that table. Moving one here makes run() enter a different routine.
    kDsActor,
    kDsAsSs,
    kDsA000,
    kSsWork,
    kSsOutside,
    kEsText,
    kEsOther,
    kEsCode,
    kEsSs,
    kCsReadOnly,
    kEdges,
    kBpDefault
};

// The member order matters: before_code is copied out of the chunk that n has already set up. Each
// run() compares the whole chunk with that copy, so any routine that manages to write into its own
// code fails, whatever else its test checks.
struct MemoryTest : ::testing::Test {
    NativeRig n{test_asm("native_memory")};
    std::vector<uint8_t> before_code{n.chunk(), n.chunk() + n.vm()->chunk_size[2]};
    void run(MemRoutine r)
    {
        n.call(n.table(r));
        EXPECT_EQ(std::vector<uint8_t>(n.chunk(), n.chunk() + n.vm()->chunk_size[2]), before_code)
            << "the code chunk is read only";
    }
};

TEST_F(MemoryTest, DsIsTheActorTableUnlessItIsOne)
{
    run(kDsActor);
    EXPECT_EQ(actor_word(n.vm(), kSlot, ACTOR_X), 0x1234);
    // The write through DS must not also appear at offset 34 of the variables. The next routine,
    // with DS set to the value of SS, does write there, and then the actor side has to stay 0.
    EXPECT_EQ(n.var(34), 0);

    set_actor_word(n.vm(), kSlot, ACTOR_X, 0);
    run(kDsAsSs);
    EXPECT_EQ(n.var(34), 0x5678);
    EXPECT_EQ(actor_word(n.vm(), 0, 34), 0);
    EXPECT_EQ(n.vm()->native_ds, 1) << "the segment registers stay in the Vm after the call";

    run(kDsA000);
    EXPECT_EQ(actor_word(n.vm(), kSlot, ACTOR_X), 0x1111) << "DS = 0xA000 still names the actors";
    // Byte 3 * 82 + 34 = 280 of text VRAM stays clear. ES = 0xA000 selects text VRAM, but the same
    // value in DS does not.
    EXPECT_EQ(n.vm()->text_vram[kSlot * 82 + 34], 0);
}

TEST_F(MemoryTest, SsIsVarsWithTheWorkAreaAt0400)
{
    run(kSsWork);
    // The work area is 256 bytes, so through SS it covers 0x400 to 0x4FF. A byte access at 0x4FF
    // still fits, while a word there would need 0x500 and is refused as a whole.
    EXPECT_EQ(n.vm()->native_work[0], 0x5A);
    EXPECT_EQ(n.vm()->native_work[255], 0xA5) << "a byte write at the last byte lands";
    EXPECT_EQ(n.var(0x180), 0) << "a word read at the last byte gives 0";
    EXPECT_EQ(n.vm()->vars[0], 0);

    // The result word is made non-zero first, so the 0 expected below can only come from the
    // routine storing what it read outside the regions.
    n.vm()->vars[0x180] = 0xFF;
    run(kSsOutside);
    EXPECT_EQ(n.var(0x180), 0);
    EXPECT_EQ(n.vm()->native_work[0], 0x5A) << "a write past vars reaches nothing";
    EXPECT_EQ(n.vm()->vars[0x1FF], 0);
}

TEST_F(MemoryTest, EsSelectsTextVramCodeVarsOrNothing)
{
    // A marker in the last byte of text VRAM. The routine's word write there must leave it alone,
    // its word read must give 0, and its byte read must still return 0x77, which ends up at 0x182.
    n.vm()->text_vram[0x3FFF] = 0x77;
    run(kEsText);
    // Words are little-endian: 0x41 lies at offset 0x10 and 0x42 at 0x11.
    EXPECT_EQ(rd16(n.vm()->text_vram + 0x10), 0x4241);
    EXPECT_EQ(n.vm()->text_vram[0x3FFF], 0x77) << "a word write at the last byte is dropped";
    EXPECT_EQ(n.var(0x180), 0);
    EXPECT_EQ(n.vm()->vars[0x182], 0x77);

    // Both writable regions are copied before the routine runs with an ES that names nothing, so a
    // stray write anywhere in them shows up in the comparisons below.
    std::vector<uint8_t> script(n.vm()->script, n.vm()->script + VM_SCRIPT_BYTES);
    std::vector<uint8_t> text(n.vm()->text_vram, n.vm()->text_vram + VM_TEXT_VRAM_BYTES);
    run(kEsOther);
    EXPECT_EQ(n.var(0x180), 0) << "ES = 0x1234 reads 0";
    // The variables lie in the script area right after the actor table, so the routine's own
    // result word changes that area too. Its two bytes are put back to their old values, which
    // leaves a stray write as the one thing that could make the comparison fail.
    n.vm()->vars[0x180] = script[VM_ACTOR_TABLE_BYTES + 0x180];
    n.vm()->vars[0x181] = script[VM_ACTOR_TABLE_BYTES + 0x181];
    EXPECT_EQ(std::vector<uint8_t>(n.vm()->script, n.vm()->script + VM_SCRIPT_BYTES), script);
    EXPECT_EQ(std::vector<uint8_t>(n.vm()->text_vram, n.vm()->text_vram + VM_TEXT_VRAM_BYTES), text);

    run(kEsCode);
    // The word read is the second table entry, at chunk offset 0x102, because a chunk offset is
    // used as it stands with no base added.
    EXPECT_EQ(n.var(0x180), n.table(1)) << "ES = 0 reads the code chunk";

    run(kEsSs);
    EXPECT_EQ(n.var(0x20), 0x4444);
}

TEST_F(MemoryTest, CsReadsTheCodeAndDropsWrites)
{
    // The dropped write is checked inside run(), which compares the whole chunk. The value read
    // back through CS is checked here.
    run(kCsReadOnly);
    EXPECT_EQ(n.var(0x180), n.table(1));
}

TEST_F(MemoryTest, WordsAtTheLastByteOfARegionReadZeroAndAreDropped)
{
    uint8_t *a = n.vm()->actors;
    // Bytes 20990 and 20991 are the last two of the actor table. A word at 20990 fits and reads
    // 0x2211. A word at 20991 would run on into the variables that follow in memory, so it has to
    // read 0 and its write has to be dropped, even though the host memory there exists.
    a[20990] = 0x11;
    a[20991] = 0x22;
    n.vm()->vars[0x1FF] = 0x33;
    run(kEdges);
    EXPECT_EQ(n.var(0x180), 0x2211);
    EXPECT_EQ(n.var(0x182), 0);
    // A byte access at the same last offset is still inside the table, so it returns the marker
    // where the word access gave 0.
    EXPECT_EQ(n.vm()->vars[0x184], 0x22);
    EXPECT_EQ(a[20991], 0x22);
    EXPECT_EQ(n.vm()->vars[0x1FF], 0x33);
    EXPECT_EQ(n.var(0x186), 0) << "a word at the chunk's last byte";
    EXPECT_EQ(n.vm()->vars[0x188], 0x5C);
}

TEST_F(MemoryTest, BpFormsDefaultToSsAndOverridesWin)
{
    run(kBpDefault);
    // An address built on BP goes to the variables through SS when no prefix is given. With an
    // override the same kind of address reaches the actor table, as the next check shows.
    EXPECT_EQ(n.var(0x20), 0x7777);
    EXPECT_EQ(rd16(n.vm()->actors + 0x22), 0x8888);
}

// ---- one instruction between the harness halves ----------------------------------------

struct In {
    // Registers that a case leaves out start at 0. Designated initialisers have to follow this
    // declaration order, so a new field's position affects the cases that name fields around it.
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, es = 0, ds = 0;
    bool cf = false, of = false, df = false;
};
struct Out {
    // run_one fills this struct by position from the captured variables, so the field order must
    // match its initialiser list. The flags are held as 0 or 1, one field each.
    uint16_t ax, bx, cx, dx, si, di, bp;
    int cf, zf, sf, of, pf, df;
};

// Runs op between a prologue that loads the registers from variables and a capture that stores
// them back. Inputs are nine words from 0x1C0 and a flag byte at 0x1D2; results are seven words
// from 0x1E0 and six flag bytes from 0x1F0. The op has to fall through into the capture, because a
// call that ends inside op stores no results. If keep is given, the caller receives the rig and
// must delete it.
Out run_one(const std::vector<uint8_t> &op, const In &in, NativeRig **keep = nullptr)
{
    // The two halves are assembled once and shared by all calls, while the rig is new each time,
    // so no case sees memory or flags left by another.
    static std::vector<uint8_t> pro = test_asm("native_prologue"), cap = test_asm("native_capture");
    auto *n = new NativeRig(cat({pro, op, cap}));
    Vm *vm = n->vm();
    // The order here is the order in which the prologue expects its words, with AX at 0x1C0 and DS
    // at 0x1D0.
    uint16_t words[] = {in.ax, in.bx, in.cx, in.dx, in.si, in.di, in.bp, in.es, in.ds};
    for (int k = 0; k < 9; k++) set_var_word(vm, 0x1C0 + 2 * k, words[k]);
    // Packs CF as 1, OF as 2 and DF as 4, so CF with DF gives 5. ZF, SF and PF cannot be chosen by
    // a case.
    vm->vars[0x1D2] = static_cast<uint8_t>(in.cf | in.of << 1 | in.df << 2);
    n->call();
    const uint8_t *v = vm->vars;
    Out o{rd16(v + 0x1E0), rd16(v + 0x1E2), rd16(v + 0x1E4), rd16(v + 0x1E6), rd16(v + 0x1E8),
          rd16(v + 0x1EA), rd16(v + 0x1EC), v[0x1F0],        v[0x1F1],        v[0x1F2],
          v[0x1F3],        v[0x1F4],        v[0x1F5]};
    if (keep)
        *keep = n;
    else
        delete n;
    return o;
}

// Flags as a string "CZSOP" with '.' for a clear flag, for readable failures.
std::string flags(const Out &o)
{
    std::string s = ".....";
    if (o.cf) s[0] = 'C';
    if (o.zf) s[1] = 'Z';
    if (o.sf) s[2] = 'S';
    if (o.of) s[3] = 'O';
    if (o.pf) s[4] = 'P';
    return s;
}

struct FlagCase {
    const char *name;
    std::vector<uint8_t> op;
    In in;
    uint16_t ax;
    const char *flags;
};

TEST(NativeFlags, ArithmeticAndLogicFollowTheirRules)
{
    // The prologue leaves ZF and PF set, so an instruction that touches no flags shows ".Z..P". PF
    // looks at the low byte alone: 3 - 5 gives 0xFFFE, whose low byte has seven ones, so P is
    // clear. The borrow needs full width: 0 - 0xFFFF - 1 gives 0 with CF set, though 0xFFFF + 1
    // cut to 16 bits would show no borrow. In the F6 /1 case the byte 0x40 is run as INC AX, which
    // turns 5 into 6.
    const FlagCase cases[] = {
        {"add ax,bx overflow", {0x01, 0xD8}, {.ax = 0x7FFF, .bx = 1}, 0x8000, "..SOP"},
        {"add ax,bx carry to zero", {0x01, 0xD8}, {.ax = 0xFFFF, .bx = 1}, 0x0000, "CZ..P"},
        {"add parity from the low byte", {0x01, 0xD8}, {.ax = 0x0100, .bx = 0x0001}, 0x0101, "....."},
        {"adc uses CF", {0x11, 0xD8}, {.ax = 0xFFFF, .bx = 0, .cf = true}, 0x0000, "CZ..P"},
        {"adc without CF", {0x11, 0xD8}, {.ax = 0xFFFF, .bx = 0}, 0xFFFF, "..S.P"},
        {"sub borrow", {0x29, 0xD8}, {.ax = 0, .bx = 1}, 0xFFFF, "C.S.P"},
        {"sub overflow", {0x29, 0xD8}, {.ax = 0x8000, .bx = 1}, 0x7FFF, "...OP"},
        {"sbb uses CF", {0x19, 0xD8}, {.ax = 5, .bx = 5, .cf = true}, 0xFFFF, "C.S.P"},
        {"sbb borrow-in equal", {0x19, 0xD8}, {.ax = 0, .bx = 0xFFFF, .cf = true}, 0x0000, "CZ..P"},
        {"cmp stores nothing", {0x39, 0xD8}, {.ax = 3, .bx = 5}, 3, "C.S.."},
        {"and clears CF and OF",
         {0x21, 0xD8},
         {.ax = 0xF0F0, .bx = 0x0F0F, .cf = true, .of = true},
         0,
         ".Z..P"},
        {"or", {0x09, 0xD8}, {.ax = 0x8000, .bx = 0x0003}, 0x8003, "..S.P"},
        {"xor odd parity", {0x31, 0xD8}, {.ax = 0x0007, .bx = 0}, 0x0007, "....."},
        {"test stores nothing", {0x85, 0xD8}, {.ax = 0x8001, .bx = 0x8000, .cf = true}, 0x8001, "..S.P"},
        {"add al,bl leaves ah", {0x00, 0xD8}, {.ax = 0x127F, .bx = 1}, 0x1280, "..SO."},
        {"add al,imm8", {0x04, 0x01}, {.ax = 0x12FF}, 0x1200, "CZ..P"},
        {"sub ax,imm16", {0x2D, 0x01, 0x00}, {.ax = 0}, 0xFFFF, "C.S.P"},
        {"cmp al,imm8", {0x3C, 0x05}, {.ax = 0x0005}, 0x0005, ".Z..P"},
        {"83 sign-extends", {0x83, 0xC0, 0xFF}, {.ax = 1}, 0x0000, "CZ..P"},
        {"82 is a byte form", {0x82, 0xC0, 0x01}, {.ax = 0x00FF}, 0x0000, "CZ..P"},
        {"inc keeps CF", {0x40}, {.ax = 0xFFFF, .cf = true}, 0x0000, "CZ..P"},
        {"inc overflow keeps CF clear", {0x40}, {.ax = 0x7FFF}, 0x8000, "..SOP"},
        {"dec keeps CF", {0x48}, {.ax = 0x8000, .cf = true}, 0x7FFF, "C..OP"},
        {"neg 0", {0xF7, 0xD8}, {.ax = 0, .cf = true}, 0, ".Z..P"},
        {"neg 1", {0xF7, 0xD8}, {.ax = 1}, 0xFFFF, "C.S.P"},
        {"neg 0x8000", {0xF7, 0xD8}, {.ax = 0x8000}, 0x8000, "C.SOP"},
        {"not keeps flags", {0xF7, 0xD0}, {.ax = 0x00F0, .cf = true}, 0xFF0F, "CZ..P"},
        {"test imm16", {0xF7, 0xC0, 0x00, 0x80}, {.ax = 0x8000}, 0x8000, "..S.P"},
        {"F6 /1 reads no immediate", {0xF6, 0xC8, 0x40}, {.ax = 5}, 6, "....P"},
        {"inc byte via FE", {0xFE, 0xC0}, {.ax = 0x01FF, .cf = true}, 0x0100, "CZ..P"},
        {"cbw keeps flags", {0x98}, {.ax = 0x1280}, 0xFF80, ".Z..P"},
        {"cwd", {0x99}, {.ax = 0x8000, .dx = 0x1234}, 0x8000, ".Z..P"},
    };
    for (const FlagCase &c : cases) {
        // Each case gets its own rig, so the flags it sees come from its own inputs and the
        // prologue.
        Out o = run_one(c.op, c.in);
        EXPECT_EQ(o.ax, c.ax) << c.name;
        EXPECT_EQ(flags(o), c.flags) << c.name;
    }
}

TEST(NativeFlags, ConditionalJumpsFollowThe8086Conditions)
{
    // cmp ax,bx; jcc +2; mov cl,1 -- CL stays 0 when the jump is taken
    struct J {
        // Signed and unsigned conditions are told apart by pairs such as 0xFFFF and 1: as signed
        // numbers that is -1 against 1, so 7C (less) jumps and 7F (greater) does not. The overflow
        // case 0x8000 - 1 gives 0x7FFF, and the parity case 3 - 0 leaves two one bits, which is
        // even.
        uint8_t op;
        uint16_t a, b;
        bool taken;
    } cases[] = {
        {0x72, 3, 5, true},      {0x73, 3, 5, false},      {0x76, 5, 5, true},       {0x77, 5, 3, true},
        {0x77, 5, 5, false},     {0x7C, 0xFFFF, 1, true},  {0x7D, 0xFFFF, 1, false}, {0x7E, 5, 5, true},
        {0x7F, 1, 0xFFFF, true}, {0x7F, 0xFFFF, 1, false}, {0x70, 0x8000, 1, true},  {0x7A, 3, 0, true},
        {0x7B, 3, 0, false},     {0x78, 0, 1, true},       {0x74, 2, 2, true},
    };
    for (const J &j : cases) {
        Out o = run_one({0x39, 0xD8, j.op, 0x02, 0xB1, 0x01}, {.ax = j.a, .bx = j.b});
        // CX starts at 0 and the skipped instruction is the one that sets CL to 1, so CX still
        // being 0 means that the jump was taken.
        EXPECT_EQ(o.cx == 0, j.taken) << std::hex << int(j.op) << " " << j.a << " " << j.b;
    }
}

TEST(NativeFlags, LoopsCountCxDownFirst)
{
    // mov dx,0; again: inc dx; loop again  (E2, E1, E0), JCXZ leaves CX alone
    Out o = run_one({0xBA, 0, 0, 0x42, 0xE2, 0xFD}, {.cx = 3});
    // The displacement 0xFD is -3 from the end of the LOOP, which leads back to the INC. CX runs
    // 3, 2, 1 and the loop falls through when it reaches 0.
    EXPECT_EQ(o.dx, 3);
    EXPECT_EQ(o.cx, 0);
    o = run_one({0xBA, 0, 0, 0x42, 0xE2, 0xFD}, {.cx = 0});
    EXPECT_EQ(o.dx, 0) << "CX = 0 wraps to 65535: 65536 rounds";
    // inc dx; cmp dx,2; loope: stops when ZF = 0 (DX != 2) after the first pass
    o = run_one({0x42, 0x83, 0xFA, 0x02, 0xE1, 0xFA}, {.cx = 5});
    // The first pass makes DX 1, and comparing it with 2 clears ZF. LOOPE still takes one off CX
    // before it tests the flag, so CX ends at 4 and not 5.
    EXPECT_EQ(o.dx, 1);
    EXPECT_EQ(o.cx, 4);
    // inc dx; cmp dx,3; loopne: runs until DX = 3
    o = run_one({0x42, 0x83, 0xFA, 0x03, 0xE0, 0xFA}, {.cx = 10});
    EXPECT_EQ(o.dx, 3);
    // Three rounds are run, and the last one, where ZF ends the loop, also counts: CX goes 10, 9,
    // 8, 7.
    EXPECT_EQ(o.cx, 7);
    // jcxz +2 over mov dl,1
    EXPECT_EQ(run_one({0xE3, 0x02, 0xB2, 0x01}, {.cx = 0}).dx, 0);
    EXPECT_EQ(run_one({0xE3, 0x02, 0xB2, 0x01}, {.cx = 1}).dx, 1);
}

struct ShiftCase {
    const char *name;
    std::vector<uint8_t> op;
    In in;
    uint16_t ax;
    const char *flags;
};

TEST(NativeShifts, CountsStepsAndSetFlagsByTheirOwnRules)
{
    // The emulator masks a count to 5 bits and then steps bit by bit, so 33 acts as 1 but 17 is
    // not reduced to the word's width. SHL by 17 ends with CF clear, because the seventeenth bit
    // out of 0xFFFF is one of the zeros shifted in. SZP are set from the result even for rotates
    // and for a count of 0. Reg 2 and reg 6 leave value and CF alone but still set SZP, so 0x0001
    // clears the Z and P that the prologue had set.
    const ShiftCase cases[] = {
        {"shl 1 keeps OF", {0xD1, 0xE0}, {.ax = 0x8001, .of = true}, 0x0002, "C..O."},
        {"shr by CL = 0 keeps CF, sets SZP",
         {0xD3, 0xE8},
         {.ax = 0x8000, .cx = 0, .cf = true},
         0x8000,
         "C.S.P"},
        {"rol 17 is rol 1 with the last bit out", {0xC1, 0xC0, 17}, {.ax = 0x8001}, 0x0003, "C...P"},
        {"shl 17 empties the word", {0xC1, 0xE0, 17}, {.ax = 0xFFFF}, 0x0000, ".Z..P"},
        {"sar keeps the sign", {0xC1, 0xF8, 3}, {.ax = 0x8000}, 0xF000, "..S.P"},
        {"ror byte leaves AH", {0xD0, 0xC8}, {.ax = 0x5501}, 0x5580, "C.S.."},
        {"rcl (reg 2) keeps the value", {0xD1, 0xD0}, {.ax = 0x0001, .cf = true}, 0x0001, "C...."},
        {"reg 6 keeps the value", {0xD1, 0xF0}, {.ax = 0x0000, .cf = true}, 0x0000, "CZ..P"},
        {"shr byte by 9 (CL)", {0xD2, 0xE8}, {.ax = 0x00FF, .cx = 9}, 0x0000, ".Z..P"},
        {"count is masked to 31", {0xC1, 0xE0, 33}, {.ax = 0x0001}, 0x0002, "....."},
        {"CL masked to 31", {0xD3, 0xE0}, {.ax = 0x0001, .cx = 0x0021}, 0x0002, "....."},
        {"ror word by CL 4", {0xD3, 0xC8}, {.ax = 0x1234, .cx = 4}, 0x4123, "....."},
    };
    for (const ShiftCase &c : cases) {
        Out o = run_one(c.op, c.in);
        EXPECT_EQ(o.ax, c.ax) << c.name;
        EXPECT_EQ(flags(o), c.flags) << c.name;
    }
}

TEST(NativeMulDiv, WidthsSignsAndZeroDivisors)
{
    struct C {
        // A zero divisor raises no trap: AX and DX both become 0, even for the byte forms, which
        // otherwise leave DX alone. A quotient that is too large keeps its low part: 0x0200 / 1 is
        // 0x200, so AL is 0. Signed division rounds towards zero: -7 / 2 is -3 with remainder -1,
        // giving AL = 0xFD and AH = 0xFF. -2^31 / -1 does not fit in 32 signed bits, so its
        // quotient needs care in the host's arithmetic too.
        const char *name;
        std::vector<uint8_t> op;
        In in;
        uint16_t ax, dx;
    } cases[] = {
        {"mul word", {0xF7, 0xE3}, {.ax = 0x1234, .bx = 0x0100}, 0x3400, 0x0012},
        {"mul byte", {0xF6, 0xE3}, {.ax = 0x0510, .bx = 0x0010, .dx = 7}, 0x0100, 7},
        {"imul byte", {0xF6, 0xEB}, {.ax = 0x00FF, .bx = 2}, 0xFFFE, 0},
        {"imul word", {0xF7, 0xEB}, {.ax = 0xFFFF, .bx = 2}, 0xFFFE, 0xFFFF},
        {"div byte", {0xF6, 0xF3}, {.ax = 0x0107, .bx = 2}, 0x0183, 0},
        {"idiv byte truncates", {0xF6, 0xFB}, {.ax = 0xFFF9, .bx = 2}, 0xFFFD, 0},
        {"div byte by 0", {0xF6, 0xF3}, {.ax = 0x1234, .bx = 0, .dx = 0x5678}, 0, 0},
        {"div word by 0", {0xF7, 0xF3}, {.ax = 0x1234, .bx = 0, .dx = 0x5678}, 0, 0},
        {"idiv word by 0", {0xF7, 0xFB}, {.ax = 0x1234, .bx = 0, .dx = 0x5678}, 0, 0},
        {"div word", {0xF7, 0xF3}, {.ax = 0x0001, .bx = 2, .dx = 1}, 0x8000, 1},
        {"idiv word truncates", {0xF7, 0xFB}, {.ax = 0xFFF9, .bx = 2, .dx = 0xFFFF}, 0xFFFD, 0xFFFF},
        {"div byte keeps the low quotient", {0xF6, 0xF3}, {.ax = 0x0200, .bx = 1}, 0x0000, 0},
        {"div word keeps the low quotient", {0xF7, 0xF3}, {.ax = 0x0005, .bx = 1, .dx = 2}, 0x0005, 0},
        {"idiv word -2^31 / -1", {0xF7, 0xFB}, {.ax = 0, .bx = 0xFFFF, .dx = 0x8000}, 0, 0},
        {"idiv byte -32768 / -1", {0xF6, 0xFB}, {.ax = 0x8000, .bx = 0xFF}, 0x0000, 0},
    };
    for (const C &c : cases) {
        Out o = run_one(c.op, c.in);
        EXPECT_EQ(o.ax, c.ax) << c.name;
        EXPECT_EQ(o.dx, c.dx) << c.name;
        // Multiplication and division write no flags here, so the expected string is simply the
        // state the prologue leaves.
        EXPECT_EQ(flags(o), c.in.cf ? "CZ..P" : ".Z..P") << c.name << ": flags unchanged";
    }
}

// ---- string instructions ---------------------------------------------------------------

struct StringTest : ::testing::Test {
    // The rig of the latest run, owned by the fixture, so that a test can look at the memory after
    // the call. The next run() deletes it, so pointers taken from it do not outlive that.
    NativeRig *n = nullptr;
    ~StringTest() override { delete n; }
    // With an empty vars100 the op runs once. Otherwise it runs twice on the same rig: the first
    // call creates the rig, then the data and the inputs are written and the second call gives the
    // result. The data must stay within 16 bytes, since the area from 0x110 is cleared after it is
    // copied in.
    Out run(const std::vector<uint8_t> &op, In in, const char *vars100 = "")
    {
        delete n;
        // Cleared before run_one, so an exception there cannot make the destructor delete the old
        // rig a second time.
        n = nullptr;
        // the data the case reads sits at vars 0x100, laid down by a first call
        Out o = run_one(op, in, &n);
        if (*vars100) {
            memcpy(n->vm()->vars + 0x100, vars100, strlen(vars100));
            Vm *vm = n->vm();
            // The inputs are written again because the prologue loads the registers from these
            // variables on each call, and the op under test may have written to them in the first.
            uint16_t words[] = {in.ax, in.bx, in.cx, in.dx, in.si, in.di, in.bp, in.es, in.ds};
            for (int k = 0; k < 9; k++) set_var_word(vm, 0x1C0 + 2 * k, words[k]);
            vm->vars[0x1D2] = static_cast<uint8_t>(in.cf | in.of << 1 | in.df << 2);
            // Clears the destination area, so the bytes found there were written by the second
            // call.
            memset(vm->vars + 0x110, 0, 0x10);
            n->call();
            const uint8_t *v = vm->vars;
            o = Out{rd16(v + 0x1E0), rd16(v + 0x1E2), rd16(v + 0x1E4), rd16(v + 0x1E6), rd16(v + 0x1E8),
                    rd16(v + 0x1EA), rd16(v + 0x1EC), v[0x1F0],        v[0x1F1],        v[0x1F2],
                    v[0x1F3],        v[0x1F4],        v[0x1F5]};
        }
        return o;
    }
    // The length is passed explicitly, so zero bytes stay in the string and a test can check that
    // nothing was written after the copied part.
    std::string vars(int at, int len) const
    {
        return std::string(reinterpret_cast<const char *>(n->vm()->vars + at), len);
    }
};

TEST_F(StringTest, RepMovsWithCxZeroMovesNothing)
{
    Out o = run({0xF3, 0xA4}, {.cx = 0, .si = 0x100, .di = 0x110, .es = 1, .ds = 1}, "abc");
    EXPECT_EQ(o.si, 0x100);
    EXPECT_EQ(o.di, 0x110);
    EXPECT_EQ(vars(0x110, 3), std::string(3, '\0'));
}

TEST_F(StringTest, RepMovsMovesCxElementsBothWays)
{
    Out o = run({0xF3, 0xA4}, {.cx = 3, .si = 0x100, .di = 0x110, .es = 1, .ds = 1}, "abcd");
    EXPECT_EQ(vars(0x110, 4), std::string("abc\0", 4));
    EXPECT_EQ(o.si, 0x103);
    EXPECT_EQ(o.di, 0x113);
    EXPECT_EQ(o.cx, 0);
    o = run({0xF2, 0xA5}, {.cx = 2, .si = 0x102, .di = 0x112, .es = 1, .ds = 1, .df = true}, "abcd");
    EXPECT_EQ(vars(0x110, 4), "abcd") << "F2 repeats MOVS as F3 does";
    // With DF set, each word moves SI and DI down by 2. The words at 0x102 and 0x100 are copied in
    // that order, and SI ends at 0x102 - 4 = 0xFE, below the last word read.
    EXPECT_EQ(o.si, 0x0FE);
    EXPECT_EQ(o.di, 0x10E);
    EXPECT_EQ(o.df, 1);
    o = run({0xA5}, {.cx = 9, .si = 0x100, .di = 0x110, .es = 1, .ds = 1}, "abcd");
    EXPECT_EQ(vars(0x110, 4), std::string("ab\0\0", 4)) << "one element without a prefix";
    EXPECT_EQ(o.cx, 9);
}

TEST_F(StringTest, RepeCmpsStopsAtTheFirstDifference)
{
    // source DS:SI (vars via DS = 1) against ES:DI (vars via ES = 1)
    Out o = run({0xF3, 0xA6}, {.cx = 10, .si = 0x100, .di = 0x104, .es = 1, .ds = 1}, "abcXabcY");
    // Four elements are compared, the differing one included, so CX goes from 10 to 6 and both
    // pointers end one past the difference. The flags are those of that last comparison.
    EXPECT_EQ(o.cx, 6);
    EXPECT_EQ(o.si, 0x104);
    EXPECT_EQ(o.di, 0x108);
    EXPECT_EQ(o.zf, 0);
    EXPECT_EQ(o.cf, 1) << "'X' < 'Y'";
}

TEST_F(StringTest, RepneScasStopsAtTheMatch)
{
    Out o = run({0xF2, 0xAE}, {.ax = 'c', .cx = 10, .di = 0x100, .es = 1}, "abcd");
    // The match is the third element and is counted as well: CX is 10 - 3 = 7 and DI points just
    // past the 'c'.
    EXPECT_EQ(o.cx, 7);
    EXPECT_EQ(o.di, 0x103);
    EXPECT_EQ(o.zf, 1);
    o = run({0xF3, 0xAE}, {.ax = 'a', .cx = 10, .di = 0x100, .es = 1}, "aab");
    EXPECT_EQ(o.cx, 7) << "REPE SCAS runs while equal";
    EXPECT_EQ(o.zf, 0);
}

TEST_F(StringTest, StosAndLodsUseTheirSegments)
{
    run({0xF3, 0xAB}, {.ax = 0x4142, .cx = 2, .di = 0x10, .es = 0xA000});
    EXPECT_EQ(rd16(n->vm()->text_vram + 0x10), 0x4142);
    EXPECT_EQ(rd16(n->vm()->text_vram + 0x12), 0x4142);
    Out o = run({0x2E, 0xAC}, {.ax = 0xFF00, .si = kBase});
    // LODSB replaces AL and leaves AH, so the 0xFF stays in the upper byte. The prefix replaces DS
    // as the source, and SI is a plain chunk offset.
    EXPECT_EQ(o.ax, 0xFF36) << "CS override: the prologue's first byte";
    EXPECT_EQ(o.si, kBase + 1);
    // With CX = 0 a repeated LODS loads nothing, so AX keeps its value instead of taking the word
    // at SI.
    o = run({0xF3, 0xAD}, {.ax = 0x1234, .cx = 0});
    EXPECT_EQ(o.ax, 0x1234);
    // The 'z' is at 0x100 of the variables and would be read if DS were 1. Any other DS, such as
    // 7, falls back to the actor table.
    o = run({0xAC}, {.si = 0x100, .ds = 7}, "z");
    EXPECT_EQ(o.ax & 0xFF, 0) << "DS = 7 is the actor table, zero here";
}

// ---- stack, prefixes, budget and the end of a call -----------------------------------------

std::vector<uint8_t> mark_and_retf()
{
    // The bytes are mov byte [ss:0x180],1 and retf. The mark is set only if everything before it
    // ran, and SS puts it in the variables whatever DS and ES hold. RETF ends the call without
    // looking at the stack, so it works even after unbalanced pushes.
    return {0x36, 0xC6, 0x06, 0x80, 0x01, 0x01, 0xCB};
}

TEST(NativeStack, HoldsNinetySixWords)
{
    // At 96 the private stack is exactly full and the mark is reached. The 97th push ends the call
    // inside the loop, before the mark.
    for (int pushes : {96, 97}) {
        // mov cx,pushes; again: push ax; loop again; mov byte [ss:0x180],1; retf
        NativeRig n(cat({{0xB9, static_cast<uint8_t>(pushes), 0x00, 0x50, 0xE2, 0xFD}, mark_and_retf()}));
        n.call();
        EXPECT_EQ(n.vm()->vars[0x180], pushes == 96 ? 1 : 0) << pushes;
    }
    NativeRig empty(cat({{0x58}, mark_and_retf()}));
    empty.call();
    EXPECT_EQ(empty.vm()->vars[0x180], 0) << "a pop from the empty stack ends the call";
}

TEST(NativeStack, CallsReturnsAndSegmentPushes)
{
    // 0x100 call sub; 0x103 mark 0x181 = 2; 0x109 ret | 0x10A sub: mark 0x180 = 1; ret
    std::vector<uint8_t> code = {0xE8, 0x07, 0x00, 0x36, 0xC6, 0x06, 0x81, 0x01, 0x02,
                                 0xC3, 0x36, 0xC6, 0x06, 0x80, 0x01, 0x01, 0xC3};
    NativeRig n(code);
    // RET has two roles here: with a return address on the private stack it goes back to the
    // caller, and with the stack empty, as at the second pass of 0x109, it ends the whole call.
    n.call();
    EXPECT_EQ(n.vm()->vars[0x180], 1);
    EXPECT_EQ(n.vm()->vars[0x181], 2) << "the routine's own return goes on after the call";
    code[1] = 0x06;  // lands on the RET at 0x109: it returns to 0x103, then ends
    NativeRig m(code);
    m.call();
    EXPECT_EQ(m.vm()->vars[0x180], 0) << "the displacement counts from the next instruction";
    EXPECT_EQ(m.vm()->vars[0x181], 2);

    // mov sp,0x1234; push sp; pop ax | push cs; pop bx | push ss; pop cx | push es(=0xA000 set by mov)
    Out o = run_one({0xBC, 0x34, 0x12, 0x54, 0x58, 0x0E, 0x5B, 0x16, 0x59, 0x06, 0x5A, 0x1E, 0x5D},
                    {.es = 0xA000, .ds = 7});
    // SP is an ordinary register and not the pointer of the private stack. Loading it with 0x1234
    // therefore upsets no push or pop, and PUSH SP simply pushes that value.
    EXPECT_EQ(o.ax, 0x1234);
    EXPECT_EQ(o.bx, 0);
    EXPECT_EQ(o.cx, 1);
    EXPECT_EQ(o.dx, 0xA000);
    EXPECT_EQ(o.bp, 7);
    // push imm8 sign-extends; pop ds loads native_ds; mov r/m,sreg
    NativeRig *keep = nullptr;
    o = run_one({0x6A, 0xFE, 0x5B, 0x68, 0x05, 0x00, 0x1F, 0x8C, 0xD9, 0x8C, 0xD2, 0x8C, 0xC8}, {.ax = 9},
                &keep);
    // The immediate 0xFE is widened to 0xFFFE before it is pushed.
    EXPECT_EQ(o.bx, 0xFFFE);
    EXPECT_EQ(o.cx, 5);
    EXPECT_EQ(o.dx, 1) << "SS reads as 1";
    EXPECT_EQ(o.ax, 0) << "CS reads as 0";
    // The value loaded by POP DS is kept in the Vm as it was given, which is why the rig is kept
    // here to be read after the call.
    EXPECT_EQ(keep->vm()->native_ds, 5);
    delete keep;
}

TEST(NativeStack, IndirectCallJumpAndPush)
{
    // mov bx,0x10B; call bx; mov [ss:0x180],dx; ret | 0x10B: mov dx,7; ret
    NativeRig c({0xBB, 0x0B, 0x01, 0xFF, 0xD3, 0x36, 0x89, 0x16, 0x80, 0x01, 0xC3, 0xBA, 0x07, 0x00, 0xC3});
    // The target in BX is an absolute chunk offset, not a displacement: five bytes of MOV and
    // CALL, five of the store and the RET put the subroutine at 0x10B. DX survives the return and
    // is what the store writes.
    c.call();
    EXPECT_EQ(c.var(0x180), 7);
    // mov bx,0x106; jmp bx; ret | 0x106: mark; ret
    NativeRig j({0xBB, 0x06, 0x01, 0xFF, 0xE3, 0xC3, 0x36, 0xC6, 0x06, 0x80, 0x01, 0x01, 0xC3});
    j.call();
    EXPECT_EQ(j.vm()->vars[0x180], 1);
    Out o = run_one({0xFF, 0xF3, 0x58}, {.bx = 0x4321});  // push bx (FF /6); pop ax
    EXPECT_EQ(o.ax, 0x4321);
}

TEST(NativePrefixes, SixAreAcceptedASeventhEndsTheCall)
{
    for (int count : {6, 7}) {
        // All but one of the prefixes are LOCK, and the SS override comes last, so the mark lands
        // in the variables if the instruction is run at all. Too many prefixes end the call
        // without counting a fault.
        std::vector<uint8_t> code(count - 1, 0xF0);  // LOCK counts as a prefix
        code.push_back(0x36);                        // SS
        for (uint8_t b : {0xC6, 0x06, 0x80, 0x01, 0x01, 0xC3}) code.push_back(b);
        NativeRig n(code);
        n.call();
        EXPECT_EQ(n.vm()->vars[0x180], count == 6 ? 1 : 0) << count;
        EXPECT_EQ(n.vm()->stat_native_faults, 0u);
    }
    // a later override replaces an earlier one
    NativeRig n({0x36, 0x26, 0xC6, 0x06, 0x80, 0x01, 0x01, 0xC3});
    n.vm()->native_es = 0;
    // The write goes through ES = 0 to the code chunk, where writes are dropped, so no mark
    // appears anywhere.
    n.call();
    EXPECT_EQ(n.vm()->vars[0x180], 0) << "ES (the code chunk) won over SS";
}

TEST(NativeBudget, OneHundredThousandInstructionsPerCall)
{
    // mov cx,0xFFFF; a: loop a; mov cx,N; b: loop b; ret  = 65538 + N instructions with the ret
    for (uint16_t n2 : {34462, 34463}) {
        // With N = 34462 the sum is exactly 100,000 and the RET is the last step allowed. With one
        // more, the RET would be step 100,001, so the call is cut before it and counts a fault.
        // Both calls report the same work.
        NativeRig n({0xB9, 0xFF, 0xFF, 0xE2, 0xFE, 0xB9, static_cast<uint8_t>(n2),
                     static_cast<uint8_t>(n2 >> 8), 0xE2, 0xFE, 0xC3});
        int work = n.call();
        EXPECT_EQ(n.vm()->stat_native_faults, n2 == 34462 ? 0u : 1u) << n2;
        EXPECT_EQ(work, VM_NATIVE_BUDGET) << "each step is a unit of the frame's work";
    }
    NativeRig spin({0xEB, 0xFE});
    testing::internal::CaptureStderr();
    spin.call();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no message for the budget";
    EXPECT_EQ(spin.vm()->stat_native_faults, 1u);
}

TEST(NativeBudget, ARepeatedStringInstructionIsOneStepButItsElementsAreFrameWork)
{
    // mov cx,1000; rep stosb (ES = 0: dropped); ret
    NativeRig n({0xB9, 0xE8, 0x03, 0xF3, 0xAA, 0xC3});
    // The three steps are the MOV, the REP STOSB and the RET. The 1000 elements are charged
    // although ES = 0 makes the writes go nowhere.
    EXPECT_EQ(n.call(), 3 + 1000);
    EXPECT_EQ(n.vm()->stat_native_faults, 0u);
    // 49,999 rounds of "mov cx,4; rep stosb": within the budget as steps, 400,000 elements
    NativeRig m({0xBA, 0x4F, 0xC3,              // mov dx,49999
                 0xB9, 0x04, 0x00, 0xF3, 0xAA,  // a: mov cx,4; rep stosb
                 0x4A, 0x75, 0xF8, 0xC3});      // dec dx; jnz a; ret
    // 100,000 steps: the mov, 24,999 rounds and three steps of the next, so 25,000 REPs
    EXPECT_EQ(m.call(), 100000 + 25000 * 4);
    EXPECT_EQ(m.vm()->stat_native_faults, 1u) << "4 steps a round: 49,999 rounds exceed 100,000";
}

TEST(NativeBudget, RepeatedElementsAreBoundedOnlyByTheFrame)
{
    // five full REPs and a mark: a legitimate call, whole
    const std::vector<uint8_t> rep = {0xB9, 0xFF, 0xFF, 0xF3, 0xAA};  // mov cx,0xFFFF; rep stosb
    NativeRig ok(cat({rep, rep, rep, rep, rep, mark_and_retf()}));
    // The five REPs store 327,675 elements in 12 steps, mark and return included. That is over
    // three times the step budget in elements, and still no fault, because elements are charged to
    // the frame and not to the steps.
    ok.call();
    EXPECT_EQ(ok.vm()->vars[0x180], 1);
    EXPECT_EQ(ok.vm()->stat_native_faults, 0u);

    // a: mov cx,0xFFFF; rep stosb; jmp a -- 33,333 REPs would fit the step budget; the frame's
    // allowance ends the call inside a REP, counted as the budget is and without a message
    NativeRig spin({0xB9, 0xFF, 0xFF, 0xF3, 0xAA, 0xEB, 0xF9});
    testing::internal::CaptureStderr();
    EXPECT_EQ(spin.call(), VM_FRAME_WORK_LIMIT);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(spin.vm()->stat_native_faults, 1u);
    EXPECT_LE(spin.vm()->work_left, 0);

    // inside a scheduler pass with 100 units left: mov ax,1; mov es,ax; mov al,0x55;
    // mov cx,0x1F0; rep stosb (into vars); mark. Five steps, then 95 elements, then the end.
    NativeRig part(
        cat({{0xB8, 0x01, 0x00, 0x8E, 0xC0, 0xB0, 0x55, 0xB9, 0xF0, 0x01, 0xF3, 0xAA}, mark_and_retf()}));
    // With in_pass set, the call spends what is left in work_left. Outside a pass it starts from
    // the full allowance of a frame, as the spinning call above shows.
    part.vm()->in_pass = 1;
    part.vm()->work_left = 100;
    EXPECT_EQ(part.call(), 100);
    // Five steps leave 95 of the 100 units, so elements 0 to 94 are stored and byte 95 is the
    // first one left alone.
    EXPECT_EQ(part.vm()->vars[94], 0x55);
    EXPECT_EQ(part.vm()->vars[95], 0) << "the REP stopped where the frame's work ran out";
    EXPECT_EQ(part.vm()->vars[0x180], 0) << "and the call ended there";
    EXPECT_EQ(part.vm()->stat_native_faults, 1u);
    EXPECT_EQ(part.vm()->work_left, 0);
}

TEST(NativeBudget, LimitsSetOnTheVmReplaceTheConstants)
{
    // A harness that wants short calls lowers the VM's step budget or its frame's allowance;
    // the call then ends at that figure, counted as a fault as at the constants.
    NativeRig spin({0xEB, 0xFE});  // a: jmp a
    // The constant is the starting value of a field in each Vm, so one Vm can be given a lower
    // limit without affecting the others.
    EXPECT_EQ(spin.vm()->native_budget, VM_NATIVE_BUDGET);
    spin.vm()->native_budget = 300;
    EXPECT_EQ(spin.call(), 300);
    EXPECT_EQ(spin.vm()->stat_native_faults, 1u);

    // a: mov cx,0xFFFF; rep stosb; jmp a -- ends inside a REP at the frame's allowance
    NativeRig rep({0xB9, 0xFF, 0xFF, 0xF3, 0xAA, 0xEB, 0xF9});
    rep.vm()->frame_work_limit = 5000;
    // The limit is read when the call begins, so setting it after the Vm was made is enough. It
    // covers steps and elements together: the first REP alone has 65,535 elements, so the call
    // stops inside it.
    EXPECT_EQ(rep.call(), 5000);
    EXPECT_EQ(rep.vm()->stat_native_faults, 1u);
    EXPECT_LE(rep.vm()->work_left, 0);
}

TEST(NativeEnd, EveryEndConditionKeepsWhatWasWritten)
{
    {
        NativeRig n({0xC3});
        // Values other than 0 show that the call itself resets both segment registers at its
        // start, even when the routine is a lone RET that touches nothing else.
        n.vm()->native_ds = 5;
        n.vm()->native_es = 6;
        std::vector<uint8_t> before(n.vm()->script, n.vm()->script + VM_SCRIPT_BYTES);
        n.call();
        EXPECT_EQ(n.vm()->native_ds, 0);
        EXPECT_EQ(n.vm()->native_es, 0);
        EXPECT_EQ(std::vector<uint8_t>(n.vm()->script, n.vm()->script + VM_SCRIPT_BYTES), before);
        EXPECT_EQ(n.vm()->stat_native_faults, 0u);
    }
    struct C {
        const char *name;
        std::vector<uint8_t> code;
        uint8_t mark;
    } cases[] = {
        // mark 0x180 first, then the end, then mark 0x181
        {"retf",
         {0x36, 0xC6, 0x06, 0x80, 0x01, 0x01, 0xCA, 0x00, 0x00, 0x36, 0xC6, 0x06, 0x81, 0x01, 0x01},
         1},
        {"fetch past the end", {0x36, 0xC6, 0x06, 0x80, 0x01, 0x01}, 1},
        {"instruction past the end",
         {0x36, 0xC6, 0x06, 0x80, 0x01, 0x01, 0x36, 0xC7, 0x06, 0x81, 0x01, 0x34},
         1},
        {"ret with an operand",
         {0x36, 0xC6, 0x06, 0x80, 0x01, 0x01, 0xC2, 0x04, 0x00, 0x36, 0xC6, 0x06, 0x81, 0x01, 0x01},
         1},
    };
    for (const C &c : cases) {
        NativeRig n(c.code);
        n.call();
        // The first mark has to stay, since ending a call undoes nothing. The second must be
        // missing, which shows that nothing after the ending instruction was run. None of these
        // ends counts as a fault, running off the end of the chunk included.
        EXPECT_EQ(n.vm()->vars[0x180], c.mark) << c.name;
        EXPECT_EQ(n.vm()->vars[0x181], 0) << c.name;
        EXPECT_EQ(n.vm()->stat_native_faults, 0u) << c.name;
    }
}

// An instruction that ends the chunk runs when all of its bytes are there and ends the call
// unrun when its last byte is missing; the length that decides it is the one the core
// decodes under this machine's rules (ModRM displacements, F6/F7 immediates only for reg 0,
// refused opcodes and RETF ending after their opcode byte).
TEST(NativeEnd, AnInstructionAtTheChunkEndNeedsExactlyItsOwnBytes)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> code;
        // The attempt to fetch past the end is charged one unit like a step, so an instruction
        // that ran gives 2. A refused opcode or RETF ends the call in its own step and gives 1.
        int work;  // the whole instruction: its step, then the failed fetch
        unsigned faults;
    } cases[] = {
        {"MOV r/m16,imm16 at a bare disp16 after SS:", {0x36, 0xC7, 0x06, 0x80, 0x01, 0x34, 0x12}, 2, 0},
        {"ADD r/m16,imm8 with disp16", {0x83, 0x86, 0x10, 0x00, 0x01}, 2, 0},
        {"MOV r16,r/m16 with disp8", {0x8B, 0x40, 0x05}, 2, 0},
        {"TEST r/m16,imm16 (F7 reg 0)", {0xF7, 0xC0, 0x00, 0x80}, 2, 0},
        {"NOT r/m16 (F7 reg 2) has no immediate", {0xF7, 0xD0}, 2, 0},
        {"F6 reg 1 has no immediate here", {0xF6, 0xC8}, 2, 0},
        {"shift by 1 with disp16", {0xD1, 0xA6, 0x10, 0x00}, 2, 0},
        {"MOV AX,moffs16", {0xA1, 0x10, 0x00}, 2, 0},
        {"conditional jump", {0x74, 0x00}, 2, 0},
        {"LEA is unknown here after its opcode byte", {0x8D}, 1, 1},
        {"RETF imm16 ends the call after its opcode byte", {0xCA}, 1, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        {
            NativeRig n(k.code);
            EXPECT_EQ(n.call(), k.work);
            EXPECT_EQ(n.vm()->stat_native_faults, k.faults);
        }
        // A one-byte case is left out, since cutting it would leave no instruction at all.
        if (k.code.size() > 1) {
            NativeRig n(std::vector<uint8_t>(k.code.begin(), k.code.end() - 1));
            // The first case would store to this variable if run. The marker shows that a store
            // with an incomplete immediate writes nothing, not even the byte it does have.
            n.vm()->vars[0x180] = 0x77;
            EXPECT_EQ(n.call(), 1) << "one byte short";
            EXPECT_EQ(n.vm()->stat_native_faults, 0u) << "one byte short";
            EXPECT_EQ(n.vm()->vars[0x180], 0x77) << "one byte short";
        }
    }
}

TEST(NativeEnd, EntryOutsideTheChunkAndMissingChunks)
{
    NativeRig n({0xC3});
    n.vm()->native_ds = 5;
    // The chunk is only 0x101 bytes long, so the first fetch fails. The entry is still counted by
    // the watch counter, which therefore works from the entry offset before any instruction is
    // fetched.
    n.call(0x53A5);
    EXPECT_EQ(n.vm()->native_ds, 0) << "the registers are reset before the fetch fails";
    EXPECT_EQ(n.vm()->stat_native_watch1, 1u);
    for (uint8_t chunk : {40, 255, 20}) {  // 20: in range but never loaded
        n.vm()->native_ds = 5;
        n.vm()->task_chunk[kSlot] = chunk;
        vm_call_native(n.vm(), kSlot, 0x53A5);
        // Without a loaded chunk the call returns before the registers are reset and before the
        // watch counter, so both keep their earlier values.
        EXPECT_EQ(n.vm()->native_ds, 5) << int(chunk);
        EXPECT_EQ(n.vm()->stat_native_watch1, 1u) << int(chunk);
    }
    vm_call_native(nullptr, 0, 0);
}

TEST(NativeWatch, CountsTheTwoEntryLists)
{
    // The padding puts all the entries below inside the chunk. They start among zeros, which run
    // as harmless byte ADDs until the chunk ends, so what is counted is the entry offset and not
    // the code found there.
    NativeRig n({0xC3}, 0x6000);
    struct W {
        uint16_t entry;
        uint32_t w1, w2;
    } cases[] = {{0x53A0, 1, 0}, {0x53AF, 1, 0}, {0x53B1, 1, 0}, {0x53B0, 0, 0},
                 {0x539F, 0, 0}, {0x59CB, 0, 1}, {0x59FF, 0, 1}, {0x5A05, 0, 1},
                 {0x5A0B, 0, 1}, {0x5F7B, 0, 1}, {0x59CC, 0, 0}, {0x5A0A, 0, 0}};
    for (const W &w : cases) {
        // The cases share one Vm and the counters add up, so they are cleared before each call.
        // 0x53B0 lies between two counted entries and must itself count for neither list.
        n.vm()->stat_native_watch1 = n.vm()->stat_native_watch2 = 0;
        n.call(w.entry);
        EXPECT_EQ(n.vm()->stat_native_watch1, w.w1) << std::hex << w.entry;
        EXPECT_EQ(n.vm()->stat_native_watch2, w.w2) << std::hex << w.entry;
    }
}

TEST(NativeMessages, TwelveInAVmsLifeTheFfFormOnlyWhileFewerThanEight)
{
    // entry 0x100: 0F (unknown); 0x101: 2E 0F (unknown after a prefix);
    // 0x103: FF D8 (FF/3); 0x105: FE F8 (FE/7)
    NativeRig n({0x0F, 0x2E, 0x0F, 0xFF, 0xD8, 0xFE, 0xF8});
    testing::internal::CaptureStderr();
    n.call(0x100);
    n.call(0x101);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vm: native 0100 unknown opcode 0F at 0100\n"
                                                      "vm: native 0101 unknown opcode 0F at 0102\n");
    EXPECT_EQ(n.vm()->stat_native_faults, 2u);
    // This records the entry the call was made with, not the address of the bad opcode, which was
    // 0x102.
    EXPECT_EQ(n.vm()->last_bad_native, 0x101);

    for (int k = 0; k < 5; k++) n.call(0x100);  // 7 printed
    testing::internal::CaptureStderr();
    // This is the eighth message, printed because only seven came before it. The next call finds
    // eight already printed and stays silent.
    n.call(0x103);
    n.call(0x105);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vm: native 0103 unhandled FF/3\n")
        << "the FF message only while fewer than 8 were printed";
    EXPECT_EQ(n.vm()->stat_native_faults, 7u) << "FF forms are not faults";
    EXPECT_EQ(n.vm()->last_bad_native, 0x100);

    testing::internal::CaptureStderr();
    for (int k = 0; k < 6; k++) n.call(0x101);
    std::string err = testing::internal::GetCapturedStderr();
    size_t lines = std::count(err.begin(), err.end(), '\n');
    // Eight of the twelve messages are used by now, so four of these six calls still print. All
    // six count as faults, taking the total from 7 to 13.
    EXPECT_EQ(lines, 4u) << err;
    EXPECT_EQ(n.vm()->stat_native_faults, 13u) << "faults keep counting";
    EXPECT_EQ(n.vm()->native_msg_count, 12);

    vm_start_stage(n.vm(), 1);
    // The slot is pointed at chunk 2 again after the stage start, so the silence below comes from
    // the spent ration and not from a call that found no code.
    n.vm()->task_chunk[kSlot] = 2;
    testing::internal::CaptureStderr();
    n.call(0x100);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a stage start does not reset the ration";
    // The entry is still recorded once the messages have run out: it changes from 0x101 to 0x100
    // here.
    EXPECT_EQ(n.vm()->last_bad_native, 0x100);
}

// ---- the sound interrupt --------------------------------------------------------------

sound_test::CountingDevice counting;  // the commands sent, by the turns of its lock

// AH chooses the kind of command, 0 for music and 1 for an effect, and AL carries the number, so
// 0x0005 plays track 5. Bit 4 in the options mutes both; 0xFB has all the other bits set and must
// not mute. An interrupt other than 0x7F is passed over without a command.
TEST(NativeSound, Int7FIssuesMusicOrEffectUnlessMuted)
{
    const SoundHost host = counting.host();
    sound_test::OwnPath sp;
    sound_set_host(sp, &host);
    struct C {
        uint16_t ax;
        uint8_t opts, interrupt;
        int commands;
        const char *log;
    } cases[] = {
        {0x0005, 0, 0x7F, 1, "audio_sdl2: play music track 5\n"},
        {0x0105, 0, 0x7F, 1, ""},
        {0x0005, 4, 0x7F, 0, ""},
        {0x0105, 0xFB, 0x7F, 1, ""},
        {0x0105, 4, 0x7F, 0, ""},
        {0x0005, 0, 0x21, 0, ""},
    };
    for (const C &c : cases) {
        // mov ax,imm; int n; ret
        NativeRig n(
            {0xB8, static_cast<uint8_t>(c.ax), static_cast<uint8_t>(c.ax >> 8), 0xCD, c.interrupt, 0xC3});
        n.vm()->vars[VAR_SOUND_OPTS] = c.opts;
        n.vm()->sound = sp;
        // The device is shared by all cases, so its count is cleared after the rig is set up and
        // just before the call. One turn of its lock then stands for one command.
        counting.locks = 0;
        testing::internal::CaptureStderr();
        n.call();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << std::hex << c.ax;
        EXPECT_EQ(counting.locks, c.commands) << std::hex << c.ax << " opts " << int(c.opts);
    }
}

// ---- native work in the interpreter's frame ---------------------------------------------

TEST(NativeFrameWork, CallsDoNotShortenTheTurn)
{
    // ten calls of a routine of 5001 steps, then a store: all in the first frame
    Bytecode b;
    b.loop(10).native(0x200).loop_end().store_word(0x80, 1).stop();
    b.pad_to(0x200).bytes({0xB9, 0x87, 0x13, 0xE2, 0xFE, 0xC3});  // mov cx,4999; loop $; ret
    VmRig rig(b);
    rig.frames(1);
    // One frame is enough for ten calls of 1 + 4999 + 1 = 5001 steps, 50,010 in all, and the store
    // after them. Native steps are charged to the frame's work and not to the number of bytecode
    // instructions a task may run in its turn.
    EXPECT_EQ(rig.var(0x80), 1);
    EXPECT_EQ(rig.vm->stat_budget_hits, 0u);
    EXPECT_EQ(rig.vm->stat_native_faults, 0u);
}

TEST(NativeFrameWork, ARoutineThatNeverReturnsEndsTheFrame)
{
    // slot 0 calls "jmp $" for ever; slot 1 counts its frames. Each call uses its 100,000
    // steps, twenty of them use the frame's work, and slot 1 never gets a turn.
    Bytecode spin;
    Label top = spin.label(), counter = spin.label();
    // The counting task is started before the spinning loop is entered, so it exists and is
    // waiting when slot 0 uses up the frame.
    spin.spawn_after(counter, 0x0001);
    spin.bind(top).native(0x200).jump(top);
    spin.bind(counter).add_word(0x80, 1).yield().jump(counter);
    spin.pad_to(0x200).bytes({0xEB, 0xFE});
    VmRig r(spin);
    testing::internal::CaptureStderr();
    r.frames(3);
    std::string log = testing::internal::GetCapturedStderr();
    // Twenty calls a frame over three frames make 60 faults, because each call is cut at its own
    // step budget before the frame itself is cut.
    EXPECT_EQ(r.vm->stat_native_faults, 3u * (VM_FRAME_WORK_LIMIT / VM_NATIVE_BUDGET));
    EXPECT_EQ(r.vm->stat_budget_hits, 3u) << "one frame cut a frame";
    EXPECT_EQ(r.var(0x80), 0) << "the tasks after the cut wait";
    EXPECT_NE(log.find("vm: frame work limit reached in slot 0"), std::string::npos) << log;
    // The first and the last occurrence being the same place means that the message appears
    // exactly once, although three frames were cut.
    EXPECT_EQ(log.find("vm: frame work limit"), log.rfind("vm: frame work limit")) << "told once";
}

}  // namespace
