// The kit's assembler against the test builder's bytes, its data directives, includes,
// text streams and its refusals with file and line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "kit/asm.h"
#include "vm_test_support.h"

namespace {

// Without an errors pointer the source is expected to assemble, and a refusal fails the test with
// the assembler's own text. With one, the caller judges the outcome itself.
std::vector<uint8_t> assemble(const std::string &text, std::string *errors = nullptr)
{
    std::vector<uint8_t> out;
    std::string err;
    int rc = kit_assemble_text("t.vxs", text, ".", &out, &err);
    if (errors)
        *errors = err;
    else
        EXPECT_EQ(rc, 0) << err;
    // Drops whatever was written before the refusal, so a caller never compares half-finished
    // output.
    if (rc != 0) out.clear();
    return out;
}

// Every instruction, with operands that make each byte position distinct.
TEST(KitAsm, EveryInstructionMatchesTheBuilder)
{
    // Starts without an entry table, to match a source that has no .entries line.
    Bytecode b(0);
    // This chain and the source text below describe the same program in the same order, and the
    // comparison goes by position. An instruction added to one must be added at the same place in
    // the other. The nop3 line is matched here by a raw byte 0x3E and a word, and operands such as
    // 0x1234 have two different bytes so that a swapped word shows.
    b.stop()
        .end()
        .free_others()
        .quit()
        .yield()
        .jump(0x1234)
        .delay(7)
        .wait_key()
        .call(0x2345)
        .ret()
        .loop(3)
        .loop_end()
        .native(0x6F2E)
        .far_jump(3, 1)
        .set_lives_shown(5)
        .lives_shown_from_lives()
        .set_lives(2)
        .flag_op(1, ADD, 2)
        .flag_op_flag(3, SUB, 4)
        .if_flags({{1, EQ, 2}, {3, NE, 4}}, uint16_t(0x4455))
        .call_if_flags({}, uint16_t(0x5566))
        .spawn(uint16_t(0x100), 0x0201)
        .spawn_after(uint16_t(0x101), 2)
        .spawn_highest(uint16_t(0x102), 4)
        .spawn_from(uint16_t(0x103), 8, 9)
        .spawn_from_self(uint16_t(0x104), 16, 17)
        .if_local(34, SGT, 5, uint16_t(0x200))
        .if_local_word(36, SLT, 0xFFFF, uint16_t(0x201))
        .if_local_local(1, UGT, 2, uint16_t(0x202))
        .if_local_word_word(3, ULT, 4, uint16_t(0x203))
        .call_if_local(5, UGE, 6, uint16_t(0x204))
        .call_if_local_word(7, ULE, 0x8000, uint16_t(0x205))
        .on_self()
        .block_end()
        .on_each_class(0x8000)
        .block_end()
        .on_first_class(0x40)
        .block_end()
        .on_each_kind(3)
        .block_end()
        .on_first_kind(4)
        .block_end()
        .if_var(0x62, SGE, 1, uint16_t(0x300))
        .if_var_word(0x8E, SLE, 1000, uint16_t(0x301))
        .if_var_var(1, AND_ZERO, 2, uint16_t(0x302))
        .if_var_word_word(3, AND_NONZERO, 4, uint16_t(0x303))
        .call_if_var(5, EQ, 6, uint16_t(0x304))
        .call_if_var_word(7, NE, 8, uint16_t(0x305))
        .var_op(1, OR, 2)
        .var_word_op(3, XOR, 0xBEEF)
        .var_op_var(4, MUL, 5)
        .var_word_op_var(6, DIV, 7)
        .var_op_local(8, RAND, 9)
        .var_word_op_local(10, SHL, 11)
        .picture(12)
        .bind_image(38, 13)
        .define_glyphs(38, 1, 10, 0x7621)
        .grid_shifted(0x1234, uint16_t(0x400), 3)
        .grid_fixed(34, 36, uint16_t(0x401))
        .grid(80, uint16_t(0x402))
        .grid_at(34, 36, uint16_t(0x403))
        .grid_masked(160, uint16_t(0x404))
        .grid_masked_at(1, 2, uint16_t(0x405))
        .blit(0x10, 2, 8, 16, 40, 0x20, 0x1F0F)
        .blit_at(34, 36, 4, 8, 41, 0x30, 0x0F0F)
        .fill(0x40, 10, 20, 5)
        .fill_at(34, 36, 2, 16, 9)
        .byte(0x3E)
        .word(0xAAAA)
        .set_palette(uint16_t(0x500))
        .fade_target(uint16_t(0x501))
        .fade_step(4)
        .music(1)
        .effect(2)
        .effect_var(3)
        .stop_sound()
        .sound4(5)
        .print_text(uint16_t(0x600))
        .print2(0x10, 0x62, 0x5756)
        .print5(0x20, 0x8E, 0x5756)
        .print8(0x30, 0x90, 0x8E, 0x5756)
        .scroll_step()
        .refresh_tiles()
        .fill_map()
        .draw_actors()
        .on_each_hit(0x0200)
        .block_end()
        .on_first_hit(0x0400)
        .block_end();
    // Jump targets are plain numbers, so no labels are involved. Some forms differ from the
    // builder: jfl and cfl take the target before the conditions, where the builder takes it last,
    // and AND_ZERO and AND_NONZERO are spelled TZ and TNZ. A cfl without conditions matches the
    // empty list.
    const char *src = R"(
    stop
    end
    killothers
    quit
    yield
    jmp 0x1234
    wait 7
    waitkey
    call 0x2345
    ret
    loop 3
    next
    native 0x6F2E
    farjmp 3, 1
    setshown 5
    showlives
    setlives 2
    fop 1, ADD, 2
    fopf 3, SUB, 4
    jfl 0x4455, 1:EQ:2, 3:NE:4
    cfl 0x5566
    spawn 0x100, 0x0201
    spawnafter 0x101, 2
    spawntop 0x102, 4
    spawnfrom 0x103, 8, 9
    spawnself 0x104, 16, 17
    jl 34, SGT, 5, 0x200
    jlw 36, SLT, 0xFFFF, 0x201
    jll 1, UGT, 2, 0x202
    jlwlw 3, ULT, 4, 0x203
    cl 5, UGE, 6, 0x204
    clw 7, ULE, 0x8000, 0x205
    onself
    bend
    oneach 0x8000
    bend
    onfirst 0x40
    bend
    oneachkind 3
    bend
    onfirstkind 4
    bend
    jg 0x62, SGE, 1, 0x300
    jgw 0x8E, SLE, 1000, 0x301
    jgg 1, TZ, 2, 0x302
    jgwgw 3, TNZ, 4, 0x303
    cg 5, EQ, 6, 0x304
    cgw 7, NE, 8, 0x305
    gop 1, OR, 2
    gopw 3, XOR, 0xBEEF
    gopg 4, MUL, 5
    gopwg 6, DIV, 7
    gopl 8, RAND, 9
    gopwl 10, SHL, 11
    picture 12
    bind 38, 13
    glyphs 38, 1, 10, 0x7621
    gridshift 0x1234, 0x400, 3
    gridfixed 34, 36, 0x401
    grid 80, 0x402
    gridat 34, 36, 0x403
    gridmask 160, 0x404
    gridmaskat 1, 2, 0x405
    blit 0x10, 2, 8, 16, 40, 0x20, 0x1F0F
    blitat 34, 36, 4, 8, 41, 0x30, 0x0F0F
    fill 0x40, 10, 20, 5
    fillat 34, 36, 2, 16, 9
    nop3 0xAAAA
    palette 0x500
    fadeto 0x501
    fade 4
    music 1
    sfx 2
    sfxg 3
    silence
    sound4 5
    print 0x600
    num2 0x10, 0x62, 0x5756
    num5 0x20, 0x8E, 0x5756
    num8 0x30, 0x90, 0x8E, 0x5756
    scroll
    tiles
    fillmap
    sprites
    hitall 0x0200
    bend
    hitfirst 0x0400
    bend
  )";
    std::vector<uint8_t> got = assemble(src);
    std::vector<uint8_t> want = b.bytes();
    // Fatal, because the loop below indexes got by the length of want and would run past the end
    // of a shorter result.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) ASSERT_EQ(got[i], want[i]) << "byte " << i;
}

// Covers the operations used inside an actor block. Those the builder can write are compared with
// its output, the others with bytes spelled out in a table.
TEST(KitAsm, ActorBlockOperationsMatchTheBuilder)
{
    Bytecode b(0);
    b.on_self()
        .a_byte(76, MOV, 2)
        .a_word(34, ADD, 0xFFFE)
        .a_word_a(34, ADD, 38)
        .v_word(0x96, MOV, 7)
        .v_word_a(0x96, MOV, 34)
        .block_end();
    std::vector<uint8_t> want = b.bytes();
    // The source writes -2 where the builder has 0xFFFE. Both are the same word, since 65536 - 2
    // is 65534, so negative operands are stored in two's complement.
    std::vector<uint8_t> got =
        assemble("onself\n a.b 76, MOV, 2\n a.w 34, ADD, -2\n a.wa 34, ADD, 38\n v.w 0x96, MOV, 7\n"
                 " v.wa 0x96, MOV, 34\n bend\n");
    EXPECT_EQ(got, want);
    // The operations without a builder form: their opcode and length.
    struct Op {
        const char *src;
        // The bytes follow the order of the source: opcode, first operand, operation, then the
        // rest. The rows show MOV as 0, ADD as 6 and SUB as 8, so "v.b 1, SUB, 2" becomes 12, 1,
        // 8, 2. The a.vel, a.velc, a.angle and a.aim forms take one operand more and are five
        // bytes long.
        std::vector<uint8_t> bytes;
    } ops[] = {
        {"a.ba 1, ADD, 2", {4, 1, 6, 2}},
        {"a.bv 1, ADD, 2", {8, 1, 6, 2}},
        {"a.wv 1, ADD, 2", {10, 1, 6, 2}},
        {"v.b 1, SUB, 2", {12, 1, 8, 2}},
        {"v.ba 1, ADD, 2", {16, 1, 6, 2}},
        {"a.bvi 1, ADD, 2", {24, 1, 6, 2}},
        {"a.wvi 1, ADD, 2", {26, 1, 6, 2}},
        {"a.vel 38, MOV, 46, 50", {30, 38, 0, 46, 50}},
        {"a.velc 40, MOV, 46, 50", {34, 40, 0, 46, 50}},
        {"a.angle 46, MOV, 0x96, 0x98", {38, 46, 0, 0x96, 0x98}},
        {"a.aim 46, MOV, 0x96, 0x98", {42, 46, 0, 0x96, 0x98}},
    };
    // These lines stand outside a block and end without a newline, and both must be accepted.
    for (const Op &op : ops) EXPECT_EQ(assemble(op.src), op.bytes) << op.src;
}

// Names may be used before they are defined: .entries refers to main and tail, which follow it. An
// entry may be a label or a constant.
TEST(KitAsm, LabelsEntriesConstantsAndData)
{
    // The program begins with a table of three entries, which the .entries line with its three
    // operands must reproduce.
    Bytecode b(3);
    Label loop = b.label(), tail = b.label();
    b.entry(0).bind(loop).yield().jump(loop).entry(2).bind(tail).end();
    // Entry 1 is filled in last and holds the plain number 0x0010 instead of a label, as SIXTEEN
    // does in the source.
    b.entry(1, 0x0010);
    std::vector<uint8_t> want = b.bytes();
    std::vector<uint8_t> got = assemble("SIXTEEN = 0x10\n"
                                        "  .entries main, SIXTEEN, tail   ; three entries\n"
                                        "main: yield\n"
                                        "  jmp main\n"
                                        "tail: end\n");
    EXPECT_EQ(got, want);

    // The db line takes five bytes, offsets 0 to 4, with -1 stored as 0xFF. The two words take
    // offsets 5 to 8, which puts after at 9, so "after - 1" is 8 and is stored low byte first as
    // 8, 0.
    EXPECT_EQ(assemble("db 1, 'A', \"hi\", -1\n dw 0x1234, after - 1\nafter:\n"),
              (std::vector<uint8_t>{1, 'A', 'h', 'i', 0xFF, 0x34, 0x12, 8, 0}));
    // One byte is written at offset 0, so .org 4 has to fill offsets 1 to 3 with zeros before the
    // 2 lands at offset 4.
    std::vector<uint8_t> org = assemble("db 1\n.org 4\ndb 2\n");
    EXPECT_EQ(org, (std::vector<uint8_t>{1, 0, 0, 0, 2}));
}

// Numbers read as C reads them: 0x hex, a leading 0 octal, else decimal. A number or a sum
// beyond a long is refused as out of range, never wrapped or saturated, so that no sum can
// bring it back into range.
TEST(KitAsm, NumberForms)
{
    // The limits in the table are those of a 64-bit long, from -9223372036854775808 to
    // 9223372036854775807.
    struct Case {
        const char *word;
        long value;  // the word assembled, when message is null
        // Null means the word must assemble. Otherwise this is a part of the expected error, and
        // value is not looked at.
        const char *message;
    } cases[] = {
        {"0x1F", 0x1F, nullptr},
        {"0X1f", 0x1F, nullptr},
        {"0xFFFF", 0xFFFF, nullptr},
        {"017", 15, nullptr},
        {"0", 0, nullptr},
        {"00", 0, nullptr},
        {"65535", 65535, nullptr},
        {"08", 0, "bad number '08'"},
        {"0x", 0, "bad number '0x'"},
        {"0xg", 0, "bad number '0xg'"},
        {"12h", 0, "bad number '12h'"},
        {"1e3", 0, "bad number '1e3'"},
        {"0x10000", 0, "operand 65536 does not fit in a word"},
        {"9223372036854775807", 0, "operand 9223372036854775807 does not fit in a word"},
        {"9223372036854775808", 0, "number '9223372036854775808' is out of range"},
        {"99999999999999999999", 0, "number '99999999999999999999' is out of range"},
        {"0x10000000000000001", 0, "number '0x10000000000000001' is out of range"},
        {"1777777777777777777777", 0, "number '1777777777777777777777' is out of range"},
        // a saturated number would come back into range here
        {"99999999999999999999-9223372036854775000", 0, "number '99999999999999999999' is out of range"},
        {"0x7FFFFFFFFFFFFFFF-0x7FFFFFFFFFFFFFFE", 1, nullptr},
        {"1+9223372036854775807", 0, "expression '1+9223372036854775807' is out of range"},
        {"9223372036854775807+1-2", 0, "expression '9223372036854775807+1-2' is out of range"},
        {"-9223372036854775807-2", 0, "expression '-9223372036854775807-2' is out of range"},
        {"-9223372036854775807-1", 0, "operand -9223372036854775808 does not fit in a word"},
        {"-9223372036854775807-1+9223372036854775807", 0xFFFF, nullptr},
        {"- -9223372036854775807 - 9223372036854775807", 0, nullptr},
    };
    // Two limits are at work. A number or partial sum outside a long is "out of range", while a
    // valid result that exceeds 16 bits "does not fit in a word". Saturation would hide the first:
    // 99999999999999999999 cut to 9223372036854775807, less 9223372036854775000, leaves 807, which
    // fits.
    for (const Case &c : cases) {
        std::string errors;
        std::vector<uint8_t> got = assemble(std::string("dw ") + c.word + "\n", &errors);
        if (c.message) {
            // Searches for a part of the text, because the message also carries the file and line.
            EXPECT_NE(errors.find(c.message), std::string::npos) << c.word << " gave: " << errors;
        } else {
            EXPECT_EQ(errors, "") << c.word;
            // The expected word is split low byte first. For "017", octal 15, that is 15, 0; the
            // sum that ends at -1 gives 0xFF twice.
            EXPECT_EQ(got, (std::vector<uint8_t>{static_cast<uint8_t>(c.value),
                                                 static_cast<uint8_t>(c.value >> 8)}))
                << c.word;
        }
    }
}

// Sums near the ends of a long that stay inside it are exact, whatever symbol or order brings
// them there; the first pass, where a later label stands in as 0, refuses nothing the second
// pass takes.
TEST(KitAsm, SumsNearTheEndsOfALong)
{
    struct Case {
        // In the first row m is the lowest long, so -m does not exist, yet -1 - m is
        // 9223372036854775807 and fits. The sum must therefore subtract directly and not negate m
        // first.
        const char *src;
        // In the last row two words put later at 4, so x is 4 - 9223372036854775807 - 2, still
        // inside a long, and adding 9223372036854775807 gives 2. With later taken as 0 the same
        // line would fall one below the lowest long, which is why the first pass must not refuse
        // it.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"m = -9223372036854775807 - 1\n dw -1 - m - 9223372036854775807\n", {0, 0}},
        {"m = -9223372036854775807 - 1\n dw m + 9223372036854775807 + 2\n", {1, 0}},
        {"dw 0\n x = later - 9223372036854775807 - 2\n dw x + 9223372036854775807\nlater:\n", {0, 0, 2, 0}},
    };
    for (const Case &c : cases) {
        // No errors pointer is passed, so a refusal in either pass fails the row with its message.
        EXPECT_EQ(assemble(c.src), c.bytes) << c.src;
    }
}

// Each directive is checked through the bytes it adds to one stream, so a wrong length in one
// shifts all that follow it.
TEST(KitAsm, TextStreams)
{
    std::vector<uint8_t> got =
        assemble("t.at 3, 2\n t.attr 0x57\n t.jis 0x76, 0x21\n t.rep 5, 0x56, 0x22\n t.nl\n"
                 " t.atg 0x10, 0x11\n t.paint 2\n t.sjis \"あ\"\n t.glyphs \"A 1\"\n t.end\n");
    // Most items start with a code byte: 0xFA for t.at, 0xFC for t.attr, 0xF8 for t.jis. A t.rep
    // starts with its count instead, here 5, 0x56, 0x22. The t.sjis text is framed by 0xF9 and
    // 0xFF around 0x82, 0xA0. For "A 1", t.glyphs writes A and 1 as 0xF8 cells and the space as a
    // run of one, 1, 0x20, 0x20. The last 0xFF is t.end.
    EXPECT_EQ(got, (std::vector<uint8_t>{0xFA, 3,    2,    0xFC, 0x57, 0xF8, 0x76, 0x21, 5,    0x56, 0x22,
                                         0xFE, 0xFB, 0x10, 0x11, 0xFD, 2,    0xF9, 0x82, 0xA0, 0xFF, 0xF8,
                                         0x76, 0x2B, 1,    0x20, 0x20, 0xF8, 0x76, 0x22, 0xFF}));
    std::vector<uint8_t> sjis;
    // The same letter is accepted by t.glyphs above, which has its own cell for it, but the
    // conversion to Shift-JIS refuses it.
    EXPECT_EQ(kit_utf8_to_sjis("A", &sjis), -1) << "a half-width character has no full-width cell";
}

TEST(KitAsm, ErrorsNameTheFileAndLine)
{
    struct Bad {
        const char *src;
        // The t.rep row marks the highest count as 239. The count stands where other items have
        // their code byte, and 239 lies below the codes 0xF8 to 0xFF. The .org row shows that the
        // offset may not move backwards, and its sum is refused at 1 + 9223372036854775807,
        // although the final - 1 would bring it back.
        const char *message;
    } cases[] = {
        {"yield\n music 256\n", "t.vxs:2: operand 256 does not fit in a byte"},
        {"jmp 0x10000\n", "t.vxs:1: operand 65536 does not fit in a word"},
        {"\n\n jmp nowhere\n", "t.vxs:3: undefined symbol 'nowhere'"},
        {"frob 1\n", "t.vxs:1: unknown mnemonic 'frob'"},
        {"music 1, 2\n", "t.vxs:1: music takes 1 operand(s), got 2"},
        {"a: yield\na: yield\n", "t.vxs:2: label 'a' defined twice"},
        {"db 1, 2\n.org 1\n", "t.vxs:2: .org 1 lies behind the current offset 2"},
        {"jfl 0, 1:2\n", "t.vxs:1: a condition is written k:code:value"},
        {"t.rep 240, 1, 2\n", "t.vxs:1: t.rep count 240 is not 0 to 239"},
        {".include \"missing.vxs\"\n", "t.vxs:1: cannot read ./missing.vxs"},
        {"gop 1, ADD, 2 3\n", "t.vxs:1: unexpected '3' in expression"},
        {"m = -9223372036854775807 - 1\n dw -m\n", "t.vxs:2: expression '-m' is out of range"},
        {"x = 9223372036854775807 + 1\n", "t.vxs:1: expression '9223372036854775807 + 1' is out of range"},
        {".org 1 - -9223372036854775807 - 1\n",
         "t.vxs:1: expression '1 - -9223372036854775807 - 1' is out of range"},
    };
    for (const Bad &c : cases) {
        std::string errors;
        std::vector<uint8_t> out;
        // Calls the assembler directly instead of through the helper, because the return value -1
        // is checked as well as the text.
        EXPECT_EQ(kit_assemble_text("t.vxs", c.src, ".", &out, &errors), -1) << c.src;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.src << " gave: " << errors;
    }
}

TEST(KitAsm, IncludesAndBinariesRelativeToTheFile)
{
    std::string dir = std::string(VEXLAN_TEST_OUTPUT_DIR) + "/kit_asm";
    ASSERT_EQ(system(("mkdir -p '" + dir + "/sub'").c_str()), 0);
    // Opened in binary mode, so the bytes and newlines reach the disk unchanged.
    auto write = [](const std::string &path, const std::string &text) {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    };
    // The jump uses a label that is defined in the included file, so both files share one set of
    // symbols.
    write(dir + "/main.vxs", "jmp inner\n.include \"sub/part.vxs\"\n");
    write(dir + "/sub/part.vxs", "inner: yield\n.incbin \"blob.bin\"\n bad 1\n");
    // Arbitrary bytes, not source text, which .incbin has to copy as they are.
    write(dir + "/sub/blob.bin", std::string("\x90\xC3", 2));
    std::vector<uint8_t> out;
    std::string errors;
    EXPECT_EQ(kit_assemble_file(dir + "/main.vxs", &out, &errors), -1);
    EXPECT_NE(errors.find("sub/part.vxs:3: unknown mnemonic 'bad'"), std::string::npos) << errors;
    // The same file without the bad line, so the second run differs from the refused one in that
    // line alone.
    write(dir + "/sub/part.vxs", "inner: yield\n.incbin \"blob.bin\"\n");
    ASSERT_EQ(kit_assemble_file(dir + "/main.vxs", &out, &errors), 0) << errors;
    // The jump fills offsets 0 to 2 with its opcode 0x05 and the target 3, low byte first. At
    // offset 3 stands the yield, 0x04, followed by the two bytes of the blob. The vector was
    // already passed to the refused run, and nothing from that run may remain in it.
    EXPECT_EQ(out, (std::vector<uint8_t>{0x05, 3, 0, 0x04, 0x90, 0xC3}));
}

// A folder or a FIFO named by .include or .incbin is refused with the reason, and the FIFO
// without waiting for a writer; so is one given as the source file itself.
TEST(KitAsm, FoldersAndFifosAreRefused)
{
    std::string dir = std::string(VEXLAN_TEST_OUTPUT_DIR) + "/kit_asm_special";
    // The folder is removed first because mkfifo fails when the name exists, so a second run of
    // the tests would stop at the next step.
    ASSERT_EQ(system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/folder'").c_str()), 0);
    // No process ever opens this FIFO for writing, so an ordinary blocking open for reading would
    // hang the test instead of failing it.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    // Both directives are tried with both kinds of path, four combinations that must give the same
    // refusal.
    for (const char *directive : {".include", ".incbin"}) {
        for (const char *name : {"folder", "fifo"}) {
            std::string src = std::string(directive) + " \"" + name + "\"\n";
            std::string errors;
            std::vector<uint8_t> out;
            // The folder passed here is the base for the relative name, and it therefore appears
            // in front of the name in the message.
            EXPECT_EQ(kit_assemble_text("t.vxs", src, dir, &out, &errors), -1) << src;
            std::string message = "t.vxs:1: cannot read " + dir + "/" + name + " (not a regular file)";
            EXPECT_NE(errors.find(message), std::string::npos) << src << " gave: " << errors;
        }
    }
    for (const char *name : {"folder", "fifo"}) {
        std::string errors;
        std::vector<uint8_t> out;
        // Here the path is the source itself, so there is no line to blame: the message begins
        // with the path, where the directives above report "t.vxs:1:".
        EXPECT_EQ(kit_assemble_file(dir + "/" + name, &out, &errors), -1) << name;
        EXPECT_NE(errors.find(dir + "/" + name + ": cannot read (not a regular file)"), std::string::npos)
            << errors;
    }
}

}  // namespace
