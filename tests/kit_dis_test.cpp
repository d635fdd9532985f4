// The instruction-set table against the documented lengths, the README's tables against
// the table, and the disassembler: every demo chunk and random bytes assemble back to the
// same bytes, and the cases where code cannot be shown as code are shown as data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "kit/asm.h"
#include "kit/dis.h"
#include "vm/isa.h"

namespace {

// A failed assembly is recorded without ending the test, so the caller still gets whatever was
// written to out and makes its own comparison. The generated source goes into the message because
// it is not saved anywhere else.
std::vector<uint8_t> reassemble(const std::string &source)
{
    std::vector<uint8_t> out;
    std::string errors;
    EXPECT_EQ(kit_assemble_text("dis.vxs", source, ".", &out, &errors), 0) << errors << source;
    return out;
}

// The default options try the opening words as an entry table. Callers whose bytes start directly
// with code pass options that turn this off.
std::string disassemble(const std::vector<uint8_t> &bytes, const KitDisOptions &options = {})
{
    std::string text;
    EXPECT_EQ(kit_disassemble(bytes.data(), bytes.size(), options, &text), 0);
    return text;
}

// Lengths as the instruction set documents them (fixed part; + block or + 3n after it),
// written out by hand as a second opinion on the table: a new instruction adds its length
// here (and its code to the block or condition tails below, if it has one).
TEST(KitIsa, InstructionLengthsAsDocumented)
{
    // clang-format off
  const int fixed[] = {
      1, 1, 1, 1, 1, 3, 3, 1, 3, 1, 3, 1, 3, 5, 3, 1,   // 0x00
      3, 4, 4, 4, 4, 5, 5, 5, 7, 7, 6, 7, 6, 6, 6, 7,   // 0x10
      1, 3, 3, 3, 3, 6, 7, 6, 6, 6, 7, 4, 5, 4, 4, 4,   // 0x20
      4, 3, 6, 6, 6, 5, 5, 5, 5, 5, 13, 12, 7, 7, 3, 3, // 0x30
      3, 2, 2, 2, 2, 1, 2, 3, 6, 6, 7, 1, 1, 1, 1, 3,   // 0x40
      3};
  // This check must be fatal, because the loop below indexes fixed by opcode and would read past
  // its end if the table had grown.
  ASSERT_EQ(std::size(fixed), size_t{VM_OP_COUNT}) << "one length per opcode of the table, 0x00 up";
  for (int op = 0; op < VM_OP_COUNT; op++) {
    EXPECT_EQ(vm_op_fixed_length(static_cast<uint8_t>(op)), fixed[op]) << std::hex << op;
    bool block = (op >= 0x20 && op <= 0x24) || op == 0x4F || op == 0x50;
    EXPECT_EQ(kVmOps[op].tail == VM_TAIL_BLOCK, block) << std::hex << op;
    // The conditions come after the fixed part and are not counted in it. An 0x13 with two
    // conditions takes 4 + 3 * 2 = 10 bytes, which is why the condition list case further down
    // jumps to position 10.
    EXPECT_EQ(kVmOps[op].tail == VM_TAIL_CONDS, op == 0x13 || op == 0x14) << std::hex << op;
  }
    // clang-format on
    for (int op = VM_OP_COUNT; op < 256; op++) EXPECT_EQ(vm_op_fixed_length(static_cast<uint8_t>(op)), 1);
    // Block operations: 4 or 5 bytes for the even codes up to 42, 1 for every other code.
    for (int op = 0; op < 256; op++) {
        int want = 1;
        // Codes 2, 14 and the even ones from 28 to 42 take 5 bytes and the remaining even ones up
        // to 42 take 4. Code 3 is odd and 44 is past the limit, so both keep 1, as does 0xFF,
        // which closes a block.
        if (op % 2 == 0 && op <= 42) want = (op == 2 || op == 14 || op >= 28) ? 5 : 4;
        EXPECT_EQ(vm_block_op_length(static_cast<uint8_t>(op)), want) << op;
    }
}

TEST(KitIsa, NamesAndOperandListsAgree)
{
    for (const VmOpInfo &op : kVmOps) {
        // Comparing addresses and not just names also catches two entries sharing a mnemonic,
        // since the lookup could then return only one of them.
        EXPECT_EQ(vm_op_by_mnemonic(op.mnemonic), &op) << op.mnemonic;
        VmOperand ops[8];
        int n = vm_operands(op.operands, ops, 8);
        // The count must fit the array before the next loop reads it.
        ASSERT_LE(n, 8) << op.mnemonic;
        for (int i = 0; i < n; i++) EXPECT_NE(vm_operand_size(ops[i].kind), 0) << op.mnemonic;
    }
    EXPECT_STREQ(vm_cmp_name(20), "TZ");
    // Numbers between the named comparisons have no name, and the lookup reports that with null.
    EXPECT_EQ(vm_cmp_name(1), nullptr);
    EXPECT_STREQ(vm_alu_name(32), "SAR");
    EXPECT_EQ(vm_alu_name(34), nullptr);
    EXPECT_EQ(vm_block_op_by_mnemonic("bend")->code, 0xFF);
    EXPECT_EQ(vm_text_code_info(0x20)->first, TEXT_REP);
    // This code has an entry but no mnemonic, so the disassembler writes it as a db line inside a
    // text, as the text stream case below shows.
    EXPECT_EQ(vm_text_code_info(0xF3)->mnemonic, nullptr);
}

// tools/README.md carries the tables `vexkit isa` prints.
TEST(KitIsa, ReadmeTablesMatchTheTable)
{
    // Binary mode keeps the line endings as stored, because the section is compared byte for byte.
    std::ifstream in(std::string(VEXLAN_SOURCE_DIR) + "/tools/README.md", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t begin = readme.find(KIT_ISA_BEGIN), end = readme.find(KIT_ISA_END);
    // Both markers must be found before the substr below, whose length is computed from their
    // positions.
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The section runs through the end marker. The newline is added because the generated text
    // ends with one.
    std::string section = readme.substr(begin, end - begin + strlen(KIT_ISA_END)) + "\n";
    std::string want = kit_isa_markdown();
    if (section != want) {
        std::string path = std::string(VEXLAN_TEST_OUTPUT_DIR) + "/isa.md";
        std::ofstream(path, std::ios::binary) << want;
        // The failure does not stop the test, so the update function is still checked on an
        // outdated README.
        ADD_FAILURE() << "tools/README.md's instruction-set section differs from the table; run "
                         "build/vexkit isa --update tools/README.md (generated text in "
                      << path << ")";
    }
    std::string updated;
    ASSERT_EQ(kit_isa_update(readme, &updated), 0);
    // Replacing the section may change the file's length only by the difference between the two
    // sections. Both sides are unsigned and wrap alike when the new section is shorter, so the
    // comparison still holds.
    EXPECT_EQ(updated.size() - readme.size(), want.size() - section.size());
}

TEST(KitDis, EveryDemoChunkAssemblesBackToItsBytes)
{
    std::ifstream in(std::string(VEXLAN_DEMO_DIR) + "/SGM1.DAT", std::ios::binary);
    ASSERT_TRUE(in.good()) << "the demo is built with the tests";
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int count = 0;
    std::vector<uint8_t> chunk;
    // Reading chunk 0 first also delivers the number of chunks, which sizes the loop below.
    ASSERT_EQ(kit_sgm1_chunk(image.data(), image.size(), 0, &chunk, &count), 0);
    ASSERT_GE(count, 12);
    std::vector<std::string> sources(count);
    for (int k = 0; k < count; k++) {
        ASSERT_EQ(kit_sgm1_chunk(image.data(), image.size(), k, &chunk), 0) << k;
        sources[k] = disassemble(chunk);
        std::vector<uint8_t> back = reassemble(sources[k]);
        // The length is checked first, so a lost or added byte is reported as two sizes. The
        // contents are then compared as one truth value, which keeps whole chunks out of the
        // message.
        ASSERT_EQ(back.size(), chunk.size()) << "chunk " << k;
        EXPECT_TRUE(back == chunk) << "chunk " << k;
    }
    // Chunks count from 0, so the index equal to count is the first one that must be refused.
    EXPECT_EQ(kit_sgm1_chunk(image.data(), image.size(), count, &chunk), -1);
    // The code was followed, not passed over as data.
    struct Seen {
        int chunk;
        // The text is searched for anywhere in the chunk's source. Lines that stop at code_ or
        // data_ leave the address open.
        const char *line;
    } seen[] = {
        {1, "  .entries code_0006, code_0019, code_003A\n"},
        {1, "  print text_007D\n"},
        {1, "text_007D:\n  t.at 0x22, 0x0A\n  t.glyphs \"VEXLAN\"\n  t.at 0x1E, 0x0E\n"
            "  t.glyphs \"A KIT DEMO\"\n  t.end\n"},
        {2, "  farjmp 3, 0\n"},
        {2, "  jgw 0xA8, TZ, 3, code_"},
        {2, "  onself\n    a.w 0x22, ADD, 3\n  bend\n"},
        {2, "  hitfirst 4\n    a.w 0x3C, SUB, 1\n  bend\n"},
        {2, "  native data_"},
        {2, "  farjmp 1, 2\n"},
        {1, "  farjmp 1, 0\n"},
        {6, "  farjmp 1, 1\n"},
    };
    for (const Seen &s : seen)
        EXPECT_NE(sources[s.chunk].find(s.line), std::string::npos) << "chunk " << s.chunk << ": " << s.line;
}

TEST(KitDis, BytesThatCannotBeCodeAreData)
{
    // Whatever a mnemonic line could not reproduce has to become db. In the first case 0x05 needs
    // three bytes and two are left, so both are data. In the jump case the target 1 lies inside
    // the jump itself, where no line starts to carry a label, so the number stays.
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        // Part of the expected source, enough to show the decision. The whole text is covered by
        // the round trip below.
        const char *expect;
    } cases[] = {
        {"operand cut by the chunk's end", {0x04, 0x05, 0x34}, "  yield\n  db 0x05, 0x34\n"},
        {"ignored byte not zero", {0x32, 1, 2, 0, 7, 0}, "  db 0x32, 0x01, 0x02, 0x00, 0x07, 0x00\n"},
        {"unknown opcode", {0x04, 0x77, 0x04}, "  yield\n  db 0x77, 0x04\n"},
        {"stop ends the code", {0x00, 0x04}, "  stop\n  db 0x04\n"},
        {"block without its end", {0x20, 0x02, 0x22, 0x06, 0x01}, "  onself\n  db 0x02, 0x22"},
        {"block operation without a mnemonic",
         {0x20, 20, 1, 6, 2, 0xFF, 0x00},
         "  onself\n    db 0x14, 0x01, 0x06, 0x02  ; as 8\n  bend\n  stop\n"},
        {"jump into an instruction keeps its number", {0x05, 0x01, 0x00}, "  jmp 1\n"},
        {"condition list", {0x13, 2, 10, 0, 1, 0, 2, 3, 2, 4, 0x00}, "  jfl code_000A, 1:EQ:2, 3:NE:4\n"},
        {"condition list cut off", {0x13, 2, 10, 0, 1, 0, 2, 3}, "  db 0x13, 0x02, 0x0A"},
        {"far jump ends the code", {0x0D, 0, 3, 0, 1, 0x04}, "  farjmp 3, 1\n  db 0x04\n"},
        {"text stream",
         {0x47, 4, 0, 0x00, 0xFA, 3, 2, 0xF3, 0x05, 0x20, 0x21, 0xF9, 0x82, 0xA0, 0xFF, 0xFF},
         "text_0004:\n  t.at 3, 2\n  db 0xF3\n  t.rep 5, 0x20, 0x21\n  t.sjis \"あ\"\n  t.end\n"},
        {"Shift-JIS pair without a character",
         {0x47, 4, 0, 0x00, 0xF9, 0x85, 0x10, 0xFF, 0xFF},
         "  db 0xF9, 0x85, 0x10, 0xFF\n  t.end\n"},
        {"glyph strings, a lone blank stays a repeat",
         {0x47, 4, 0, 0x00, 0xF8, 0x76, 0x2A, 0x01, 0x20, 0x20, 0xF8, 0x76, 0x21, 0xFE, 0x01, 0x20, 0x20,
          0xFF},
         "  t.glyphs \"9 0\"\n  t.nl\n  t.rep 1, 0x20, 0x20\n  t.end\n"},
        {"text cut off", {0x47, 4, 0, 0x00, 0xFE, 0xF8, 0x76}, "  t.nl\n  db 0xF8, 0x76\n"},
        {"spawn target labelled",
         {0x15, 6, 0, 1, 0, 0x00, 0x01},
         "  spawn code_0006, 1\n  stop\ncode_0006:\n  end\n"},
        {"data position labelled",
         {0x3F, 4, 0, 0x00, 1, 2, 0xFF},
         "  palette data_0004\n  stop\ndata_0004:\n  db 0x01"},
    };
    for (const Case &c : cases) {
        KitDisOptions options;
        // These bytes begin with code at position 0. With the table enabled, the first two bytes
        // could be taken for an entry address.
        options.entry_table = false;
        options.entries = {0};
        std::string text = disassemble(c.bytes, options);
        EXPECT_NE(text.find(c.expect), std::string::npos) << c.what << ":\n" << text;
        EXPECT_EQ(reassemble(text), c.bytes) << c.what << ":\n" << text;
    }
}

TEST(KitDis, EntryTableEndsAtTheLowestEntry)
{
    // Entries 6, 6, 7 then code; the fourth word would point into the table.
    std::vector<uint8_t> bytes = {6, 0, 6, 0, 7, 0, 0x04, 0x01};
    // The first word is 6, so code starts at byte 6 and the table has room for three words. The
    // repeated 6 must stay in the list, or reassembly would give a shorter table.
    std::string text = disassemble(bytes);
    EXPECT_NE(
        text.find("  .entries code_0006, code_0006, code_0007\ncode_0006:\n  yield\ncode_0007:\n  end\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(reassemble(text), bytes);
    // A first word of 0 would put the entry inside the table itself, so no table is recognised.
    std::vector<uint8_t> no_table = {0, 0, 0x04};
    EXPECT_EQ(disassemble(no_table).find(".entries"), std::string::npos);
}

// Random chunks, mostly valid opcodes, with entry tables: whatever the decoding, the source
// gives the bytes back.
TEST(KitDis, RandomBytesAssembleBack)
{
    // The fixed seed gives the same chunks on each run, so a reported round can be repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; round++) {
        size_t size = rng() % 600;
        std::vector<uint8_t> bytes(size);
        // Three bytes in four are drawn from 0 to 0x50, the opcodes in the table; the rest may
        // take any value.
        for (auto &b : bytes) b = static_cast<uint8_t>(rng() % 4 ? rng() % 0x51 : rng());
        if (size >= 4) {
            bytes[0] = 4, bytes[1] = 0;
            // Cutting the value to a byte can only lower it, so this entry stays below size. The
            // first entry, 4, lies right after the two words.
            bytes[2] = static_cast<uint8_t>(rng() % size), bytes[3] = 0;
        }
        KitDisOptions options;
        // The range includes size itself, so an entry just past the last byte is tried too, as is
        // entry 0 of an empty chunk.
        options.entries = {static_cast<uint16_t>(rng() % (size + 1))};
        std::string text = disassemble(bytes, options);
        ASSERT_EQ(reassemble(text), bytes) << "round " << round << ":\n" << text;
    }
    // 0x10001 bytes is one more than 16-bit positions can reach. The call must fail and leave the
    // caller's text alone.
    std::vector<uint8_t> big(0x10001, 0);
    std::string text = "unchanged";
    EXPECT_EQ(kit_disassemble(big.data(), big.size(), {}, &text), -1);
    EXPECT_EQ(text, "unchanged");
}

}  // namespace
