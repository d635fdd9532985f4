// The script instruction set in one table: the instructions, the actor-block operations,
// the text-stream codes, the comparison codes and the operation types, each with its
// mnemonic, its length and the kinds of its operands. The interpreter derives its
// instruction lengths from here, the kit's assembler and disassembler their syntax, and
// `vexkit isa` prints the reference tables of tools/README.md from it.
//
// Operands are listed in encoding order as kind letters, each with a name for the reader
// ("b:k c:code b:imm8 t:target"):
//   b byte          w word (little-endian)         z ignored byte, written as 0
//   c comparison code (byte)                       a operation type (byte)
//   t code position (word): a jump, call or spawn target
//   s text-stream position (word)                  d data position in the chunk (word)
//   n count of the condition triples that follow (byte; implied by the list in the source)
//   r the code byte itself as a count (text streams: t.rep)
//   q a Shift-JIS string of pairs ended by 0xFF (text streams: t.sjis)
#pragma once

#include <cstdint>

// The tables below are laid out by hand, one row per code.
// clang-format off

// Comparison codes of the conditional instructions (compare_code). Odd codes and codes
// above 22 are always false.
#define VM_ISA_CMPS(X)                          \
  X(EQ, 0, "A = B")                             \
  X(NE, 2, "A ≠ B")                             \
  X(UGT, 4, "A > B, unsigned")                  \
  X(ULT, 6, "A < B, unsigned")                  \
  X(SGT, 8, "A > B, signed")                    \
  X(SLT, 10, "A < B, signed")                   \
  X(UGE, 12, "A ≥ B, unsigned")                 \
  X(ULE, 14, "A ≤ B, unsigned")                 \
  X(SGE, 16, "A ≥ B, signed")                   \
  X(SLE, 18, "A ≤ B, signed")                   \
  X(TZ, 20, "(A AND B) = 0")                    \
  X(TNZ, 22, "(A AND B) ≠ 0")

// Operation types of alu8 / alu16. Odd types and types above 32 leave the destination.
#define VM_ISA_ALUS(X)                                          \
  X(MOV, 0, "src")                                              \
  X(NEG, 2, "−src")                                             \
  X(SEXT, 4, "src's low byte sign-extended (bytes: src)")       \
  X(ADD, 6, "dst + src, carry shifted in")                      \
  X(SUB, 8, "dst − src, borrow shifted in")                     \
  X(ADC, 10, "dst + src + carry")                               \
  X(SBB, 12, "dst − src − borrow")                              \
  X(ADDS, 14, "dst + sign-extended low byte of src")            \
  X(SUBS, 16, "dst − sign-extended low byte of src")            \
  X(AND, 18, "dst AND src")                                     \
  X(OR, 20, "dst OR src")                                       \
  X(XOR, 22, "dst XOR src")                                     \
  X(MUL, 24, "dst × src")                                       \
  X(DIV, 26, "dst / src, unsigned (0 for src = 0)")             \
  X(RAND, 28, "random number below src")                        \
  X(SHL, 30, "dst << src")                                      \
  X(SAR, 32, "dst >> src, arithmetic")

// The instructions: opcode, enum name, mnemonic, operands, what follows the fixed part
// (NONE, BLOCK an actor block, CONDS n condition triples k, c, imm), effect. In the
// effects G/GW are vars bytes/words, L/LW the task's local bytes/words, F the flags.
#define VM_ISA_OPS(X)                                                                         \
  X(0x00, STOP, "stop", "", NONE, "the task stops for good (yields)")                         \
  X(0x01, END, "end", "", NONE, "frees the running task (yields)")                            \
  X(0x02, KILLOTHERS, "killothers", "", NONE, "frees every other slot")                       \
  X(0x03, QUIT, "quit", "", NONE, "asks the program to quit (yields)")                        \
  X(0x04, YIELD, "yield", "", NONE, "ends the turn")                                          \
  X(0x05, JMP, "jmp", "t:target", NONE, "jump")                                               \
  X(0x06, WAIT, "wait", "w:frames", NONE, "runs again that many frames later (yields)")       \
  X(0x07, WAITKEY, "waitkey", "", NONE, "waits for a newly pressed key (yields)")             \
  X(0x08, CALL, "call", "t:target", NONE, "call")                                             \
  X(0x09, RET, "ret", "", NONE, "return")                                                     \
  X(0x0A, LOOP, "loop", "w:count", NONE, "loop start: pushes the start and the count")        \
  X(0x0B, NEXT, "next", "", NONE, "loop end: counts down, back to the start until 0")         \
  X(0x0C, NATIVE, "native", "d:entry", NONE, "runs the 8086 routine at entry")                \
  X(0x0D, FARJMP, "farjmp", "z b:chunk z b:entry", NONE, "jump to an entry of another chunk")  \
  X(0x0E, SETSHOWN, "setshown", "w:value", NONE, "GW[0x60] = value")                          \
  X(0x0F, SHOWLIVES, "showlives", "", NONE, "GW[0x60] = GW[0x62] (lives)")                    \
  X(0x10, SETLIVES, "setlives", "w:value", NONE, "GW[0x60] = GW[0x62] = value")               \
  X(0x11, FOP, "fop", "b:k a:type b:imm8", NONE, "F[k] = F[k] type imm8")                     \
  X(0x12, FOPF, "fopf", "b:k a:type b:j", NONE, "F[k] = F[k] type F[j]")                      \
  X(0x13, JFL, "jfl", "n t:target", CONDS, "jump when every F[k] code imm holds")             \
  X(0x14, CFL, "cfl", "n t:target", CONDS, "call when every F[k] code imm holds")             \
  X(0x15, SPAWN, "spawn", "t:entry w:bits", NONE, "new task in the first free slot")          \
  X(0x16, SPAWNAFTER, "spawnafter", "t:entry w:bits", NONE,                                   \
    "new task in the first free slot after this one")                                         \
  X(0x17, SPAWNTOP, "spawntop", "t:entry w:bits", NONE, "new task in the highest free slot")  \
  X(0x18, SPAWNFROM, "spawnfrom", "t:entry w:bits w:first", NONE,                             \
    "new task in the first free slot from first")                                             \
  X(0x19, SPAWNSELF, "spawnself", "t:entry w:bits w:first", NONE,                             \
    "as spawnfrom, but never below this slot")                                                \
  X(0x1A, JL, "jl", "b:k c:code b:imm8 t:target", NONE, "jump when L[k] code imm8")           \
  X(0x1B, JLW, "jlw", "b:k c:code w:imm16 t:target", NONE, "jump when LW[k] code imm16")      \
  X(0x1C, JLL, "jll", "b:k c:code b:j t:target", NONE, "jump when L[k] code L[j]")            \
  X(0x1D, JLWLW, "jlwlw", "b:k c:code b:j t:target", NONE, "jump when LW[k] code LW[j]")      \
  X(0x1E, CL, "cl", "b:k c:code b:imm8 t:target", NONE, "call when L[k] code imm8")           \
  X(0x1F, CLW, "clw", "b:k c:code w:imm16 t:target", NONE, "call when LW[k] code imm16")      \
  X(0x20, ONSELF, "onself", "", BLOCK, "runs the block on this task's actor")                 \
  X(0x21, ONEACH, "oneach", "w:mask", BLOCK, "runs the block on every actor of the classes")  \
  X(0x22, ONFIRST, "onfirst", "w:mask", BLOCK, "runs the block on the first such actor")      \
  X(0x23, ONEACHKIND, "oneachkind", "w:kind", BLOCK, "runs the block on every actor of kind") \
  X(0x24, ONFIRSTKIND, "onfirstkind", "w:kind", BLOCK, "runs the block on the first of kind") \
  X(0x25, JG, "jg", "b:k c:code b:imm8 t:target", NONE, "jump when G[k] code imm8")           \
  X(0x26, JGW, "jgw", "b:k c:code w:imm16 t:target", NONE, "jump when GW[k] code imm16")      \
  X(0x27, JGG, "jgg", "b:k c:code b:j t:target", NONE, "jump when G[k] code G[j]")            \
  X(0x28, JGWGW, "jgwgw", "b:k c:code b:j t:target", NONE, "jump when GW[k] code GW[j]")      \
  X(0x29, CG, "cg", "b:k c:code b:imm8 t:target", NONE, "call when G[k] code imm8")           \
  X(0x2A, CGW, "cgw", "b:k c:code w:imm16 t:target", NONE, "call when GW[k] code imm16")      \
  X(0x2B, GOP, "gop", "b:k a:type b:imm8", NONE, "G[k] = G[k] type imm8")                     \
  X(0x2C, GOPW, "gopw", "b:k a:type w:imm16", NONE, "GW[k] = GW[k] type imm16")               \
  X(0x2D, GOPG, "gopg", "b:k a:type b:j", NONE, "G[k] = G[k] type G[j]")                      \
  X(0x2E, GOPWG, "gopwg", "b:k a:type b:j", NONE, "GW[k] = GW[k] type GW[j]")                 \
  X(0x2F, GOPL, "gopl", "b:k a:type b:j", NONE, "G[k] = G[k] type L[j]")                      \
  X(0x30, GOPWL, "gopwl", "b:k a:type b:j", NONE, "GW[k] = GW[k] type LW[j]")                 \
  X(0x31, PICTURE, "picture", "w:chunk", NONE, "full-screen picture (low byte: chunk)")       \
  X(0x32, BIND, "bind", "b:slot b:chunk z z z", NONE, "binds a chunk to an image slot")       \
  X(0x33, GLYPHS, "glyphs", "b:k b:first b:count w:code", NONE,                               \
    "defines glyphs from the image slot G[k]")                                                \
  X(0x34, GRIDSHIFT, "gridshift", "w:address d:grid b:shift", NONE, "cell grid, opaque")      \
  X(0x35, GRIDFIXED, "gridfixed", "b:kx b:ky d:grid", NONE,                                   \
    "cell grid, opaque, at LW[kx], LW[ky] in 1/64 pixel")                                     \
  X(0x36, GRID, "grid", "w:address d:grid", NONE, "cell grid, opaque")                        \
  X(0x37, GRIDAT, "gridat", "b:kx b:ky d:grid", NONE, "cell grid, opaque, at LW[kx], LW[ky]") \
  X(0x38, GRIDMASK, "gridmask", "w:address d:grid", NONE, "cell grid, masked")                \
  X(0x39, GRIDMASKAT, "gridmaskat", "b:kx b:ky d:grid", NONE,                                 \
    "cell grid, masked, at LW[kx], LW[ky]")                                                   \
  X(0x3A, BLIT, "blit", "w:address b:shift w:width w:height b:k w:offset w:planes", NONE,     \
    "planar blit from the image slot G[k]")                                                   \
  X(0x3B, BLITAT, "blitat", "b:kx b:ky w:width w:height b:k w:offset w:planes", NONE,         \
    "planar blit at LW[kx], LW[ky]")                                                          \
  X(0x3C, FILL, "fill", "w:address b:width w:height b:colour", NONE, "fill")                  \
  X(0x3D, FILLAT, "fillat", "b:kx b:ky b:width w:height b:colour", NONE,                      \
    "fill at LW[kx], LW[ky]")                                                                 \
  X(0x3E, NOP3, "nop3", "w:word", NONE, "nothing")                                            \
  X(0x3F, PALETTE, "palette", "d:offset", NONE, "sets the palette from records at offset")    \
  X(0x40, FADETO, "fadeto", "d:offset", NONE, "sets the fade target from records at offset")  \
  X(0x41, FADE, "fade", "b:shift", NONE, "one fade step")                                     \
  X(0x42, MUSIC, "music", "b:track", NONE, "plays a music track")                             \
  X(0x43, SFX, "sfx", "b:effect", NONE, "plays a sound effect")                               \
  X(0x44, SFXG, "sfxg", "b:k", NONE, "plays the sound effect G[k]")                           \
  X(0x45, SILENCE, "silence", "", NONE, "stops the music")                                    \
  X(0x46, SOUND4, "sound4", "b:n", NONE, "sound command 4")                                   \
  X(0x47, PRINT, "print", "s:text", NONE, "prints the text stream at text")                   \
  X(0x48, NUM2, "num2", "w:position b:k w:attribute", NONE, "prints G[k] in 2 digits")        \
  X(0x49, NUM5, "num5", "w:position b:k w:attribute", NONE, "prints GW[k] in 5 digits")       \
  X(0x4A, NUM8, "num8", "w:position b:khigh b:klow w:attribute", NONE,                        \
    "prints GW[khigh]:GW[klow] in 8 digits")                                                  \
  X(0x4B, SCROLL, "scroll", "", NONE, "one scroll step")                                      \
  X(0x4C, TILES, "tiles", "", NONE, "refreshes the tiles")                                    \
  X(0x4D, FILLMAP, "fillmap", "", NONE, "fills the tile map")                                 \
  X(0x4E, SPRITES, "sprites", "", NONE, "draws the actors' sprites")                          \
  X(0x4F, HITALL, "hitall", "w:mask", BLOCK, "runs the block on every actor hit")             \
  X(0x50, HITFIRST, "hitfirst", "w:mask", BLOCK, "runs the block on the first actor hit")

// Actor-block operations, run on a target actor: A[k] / A.w[k] its byte / word at offset
// k, V[k] / V.w[k] the same in vars; X, Y, Z byte offsets, T an operation type. Rows
// without a mnemonic have no form of their own in the assembler. Codes not listed are
// one byte long and do nothing.
#define VM_ISA_BLOCK_OPS(X)                                                                   \
  X(0, A_B, "a.b", "b:X a:T b:imm8", "A[X] = A[X] T imm8")                                    \
  X(2, A_W, "a.w", "b:X a:T w:imm16", "A.w[X] = A.w[X] T imm16")                              \
  X(4, A_BA, "a.ba", "b:X a:T b:Y", "A[X] = A[X] T A[Y]")                                     \
  X(6, A_WA, "a.wa", "b:X a:T b:Y", "A.w[X] = A.w[X] T A.w[Y]")                               \
  X(8, A_BV, "a.bv", "b:X a:T b:Y", "A[X] = A[X] T V[Y]")                                     \
  X(10, A_WV, "a.wv", "b:X a:T b:Y", "A.w[X] = A.w[X] T V.w[Y]")                              \
  X(12, V_B, "v.b", "b:X a:T b:imm8", "V[X] = V[X] T imm8")                                   \
  X(14, V_W, "v.w", "b:X a:T w:imm16", "V.w[X] = V.w[X] T imm16")                             \
  X(16, V_BA, "v.ba", "b:X a:T b:Y", "V[X] = V[X] T A[Y]")                                    \
  X(18, V_WA, "v.wa", "b:X a:T b:Y", "V.w[X] = V.w[X] T A.w[Y]")                              \
  X(20, A_BV_ALT, nullptr, "b:X a:T b:Y", "as 8")                                             \
  X(22, A_WV_ALT, nullptr, "b:X a:T b:Y", "as 10")                                            \
  X(24, A_BVI, "a.bvi", "b:X a:T b:Y", "A[X] = A[X] T V[A[Y]]")                               \
  X(26, A_WVI, "a.wvi", "b:X a:T b:Y", "A.w[X] = A.w[X] T V.w[A[Y]]")                         \
  X(28, NOP28, nullptr, "b b b b", "nothing")                                                 \
  X(30, A_VEL, "a.vel", "b:X a:T b:Y b:Z",                                                    \
    "A.w[X] = A.w[X] T velocity (sine of heading A.w[Y], speed A.w[Z])")                      \
  X(32, NOP32, nullptr, "b b b b", "nothing")                                                 \
  X(34, A_VELC, "a.velc", "b:X a:T b:Y b:Z", "as 30 with the cosine")                    \
  X(36, NOP36, nullptr, "b b b b", "nothing")                                                 \
  X(38, A_ANGLE, "a.angle", "b:X a:T b:Y b:Z",                                                \
    "A.w[X] = A.w[X] T angle to (V.w[Y], V.w[Z])")                                            \
  X(40, NOP40, nullptr, "b b b b", "nothing")                                                 \
  X(42, A_AIM, "a.aim", "b:X a:T b:Y b:Z",                                                    \
    "A.w[X] = A.w[X] T aim step toward (V.w[Y], V.w[Z])")                                     \
  X(255, END, "bend", "", "end of the block")

// Text-stream codes: first and last code of the row, enum name, mnemonic, operands, effect.
#define VM_ISA_TEXT_CODES(X)                                                                   \
  X(0x00, 0xEF, REP, "t.rep", "r:n b:a b:b", "n times the two-cell character a, b")            \
  X(0xF0, 0xF7, NOP, nullptr, "", "nothing")                                                   \
  X(0xF8, 0xF8, JIS, "t.jis", "b:row b:col", "one full-width character by its JIS row, column") \
  X(0xF9, 0xF9, SJIS, "t.sjis", "q:\"text\"", "Shift-JIS pairs up to a first byte 0xFF")       \
  X(0xFA, 0xFA, AT, "t.at", "b:x b:y", "cursor to column x, row y")                            \
  X(0xFB, 0xFB, ATG, "t.atg", "b:kx b:ky", "cursor to column G[kx], row G[ky]")                \
  X(0xFC, 0xFC, ATTR, "t.attr", "b:a", "the attribute's low byte = a")                         \
  X(0xFD, 0xFD, PAINT, "t.paint", "b:n", "sets the attributes of n characters")                \
  X(0xFE, 0xFE, NL, "t.nl", "", "newline")                                                     \
  X(0xFF, 0xFF, END, "t.end", "", "end of the text")

// clang-format on

// ---- enums ------------------------------------------------------------------------------

enum VmOp : uint8_t {
#define VM_ISA_ENUM(code, name, ...) OP_##name = code,
    VM_ISA_OPS(VM_ISA_ENUM)
#undef VM_ISA_ENUM
};
// The highest opcode in the table + 1: kVmOps is indexed by opcode (isa.cpp checks that the
// rows run from 0 without a gap), and the codes from here to 0xFF are unknown opcodes.
constexpr int vm_isa_op_count()
{
    int count = 0;
#define VM_ISA_COUNT(code, ...) count = (code) + 1 > count ? (code) + 1 : count;
    VM_ISA_OPS(VM_ISA_COUNT)
#undef VM_ISA_COUNT
    return count;
}
constexpr int VM_OP_COUNT = vm_isa_op_count();

enum VmBlockOp : uint8_t {
#define VM_ISA_ENUM(code, name, ...) BLOCK_##name = code,
    VM_ISA_BLOCK_OPS(VM_ISA_ENUM)
#undef VM_ISA_ENUM
};

enum VmTextCode : uint8_t {
#define VM_ISA_ENUM(first, last, name, ...) TEXT_##name = first, TEXT_##name##_LAST = last,
    VM_ISA_TEXT_CODES(VM_ISA_ENUM)
#undef VM_ISA_ENUM
};

// Comparison codes and operation types keep their short names inside a namespace, so that
// code can say vm_cmp::EQ and vm_alu::ADD, and a test can bring them in with `using enum`.
namespace vm_cmp {
enum Code : uint8_t {
#define VM_ISA_ENUM(name, code, ...) name = code,
    VM_ISA_CMPS(VM_ISA_ENUM)
#undef VM_ISA_ENUM
};
}  // namespace vm_cmp

namespace vm_alu {
enum Type : uint8_t {
#define VM_ISA_ENUM(name, code, ...) name = code,
    VM_ISA_ALUS(VM_ISA_ENUM)
#undef VM_ISA_ENUM
};
}  // namespace vm_alu

// ---- table records ----------------------------------------------------------------------

enum VmTail : uint8_t { VM_TAIL_NONE, VM_TAIL_BLOCK, VM_TAIL_CONDS };

struct VmOpInfo {
    uint8_t code;
    const char *name;      // the enum name without OP_
    const char *mnemonic;  // null: no instruction has this code
    const char *operands;  // kinds and names, see above
    VmTail tail;
    const char *effect;
};

struct VmBlockOpInfo {
    uint8_t code;
    const char *name;
    const char *mnemonic;  // null: no assembler form (shown as data by the disassembler)
    const char *operands;
    const char *effect;
};

struct VmTextCodeInfo {
    uint8_t first, last;
    const char *name;
    const char *mnemonic;
    const char *operands;
    const char *effect;
};

struct VmNamedValue {
    const char *name;
    uint8_t value;
    const char *effect;
};

inline constexpr VmOpInfo kVmOps[VM_OP_COUNT] = {
#define VM_ISA_ROW(code, name, mnemonic, operands, tail, effect) \
    {code, #name, mnemonic, operands, VM_TAIL_##tail, effect},
    VM_ISA_OPS(VM_ISA_ROW)
#undef VM_ISA_ROW
};

inline constexpr VmBlockOpInfo kVmBlockOps[] = {
#define VM_ISA_ROW(code, name, mnemonic, operands, effect) {code, #name, mnemonic, operands, effect},
    VM_ISA_BLOCK_OPS(VM_ISA_ROW)
#undef VM_ISA_ROW
};

inline constexpr VmTextCodeInfo kVmTextCodes[] = {
#define VM_ISA_ROW(first, last, name, mnemonic, operands, effect) \
    {first, last, #name, mnemonic, operands, effect},
    VM_ISA_TEXT_CODES(VM_ISA_ROW)
#undef VM_ISA_ROW
};

inline constexpr VmNamedValue kVmCmps[] = {
#define VM_ISA_ROW(name, code, effect) {#name, code, effect},
    VM_ISA_CMPS(VM_ISA_ROW)
#undef VM_ISA_ROW
};

inline constexpr VmNamedValue kVmAlus[] = {
#define VM_ISA_ROW(name, code, effect) {#name, code, effect},
    VM_ISA_ALUS(VM_ISA_ROW)
#undef VM_ISA_ROW
};

// ---- operand lists ----------------------------------------------------------------------

struct VmOperand {
    char kind;         // one of the letters above
    const char *name;  // points into the operand list; name_len characters
    int name_len;
    int offset;  // from the opcode byte
    int size;    // bytes in the encoding (0 for r and q)
};

constexpr int vm_operand_size(char kind)
{
    switch (kind) {
        case 'b':
        case 'z':
        case 'c':
        case 'a':
        case 'n': return 1;
        case 'w':
        case 't':
        case 's':
        case 'd': return 2;
        default: return 0;  // r (the code itself) and q (a string that ends itself)
    }
}

// Splits an operand list; fills at most `max` operands and answers how many there are.
constexpr int vm_operands(const char *spec, VmOperand *out, int max)
{
    int n = 0, offset = 1;
    for (const char *p = spec; *p;) {
        if (*p == ' ') {
            p++;
            continue;
        }
        VmOperand o{*p, p + 1, 0, offset, vm_operand_size(*p)};
        p++;
        if (*p == ':') {
            o.name = ++p;
            while (*p && *p != ' ') p++;
            o.name_len = static_cast<int>(p - o.name);
        }
        offset += o.size;
        if (n < max) out[n] = o;
        n++;
    }
    return n;
}

// Bytes of an operand list after the code byte.
constexpr int vm_operands_size(const char *spec)
{
    int size = 0;
    for (const char *p = spec; *p; p++)
        if (p == spec || p[-1] == ' ') size += vm_operand_size(*p);
    return size;
}

// The fixed part of an instruction: the opcode and its operands, without a block or a
// condition list. Unknown opcodes count 1.
constexpr int vm_op_fixed_length(uint8_t op)
{
    return op < VM_OP_COUNT ? 1 + vm_operands_size(kVmOps[op].operands) : 1;
}

constexpr const VmOpInfo *vm_op_info(uint8_t op)
{
    return op < VM_OP_COUNT ? &kVmOps[op] : nullptr;
}

// The listed block operation with this code, or null (a one-byte operation that does
// nothing).
constexpr const VmBlockOpInfo *vm_block_op_info(uint8_t op)
{
    for (const VmBlockOpInfo &b : kVmBlockOps)
        if (b.code == op) return &b;
    return nullptr;
}

// Length of a block operation, also the step by which an unrun block is skipped.
// (A loop rather than vm_block_op_info: GCC's sanitizers make a pointer test no constant.)
constexpr int vm_block_op_length(uint8_t op)
{
    for (const VmBlockOpInfo &b : kVmBlockOps)
        if (b.code == op) return 1 + vm_operands_size(b.operands);
    return 1;
}

constexpr const VmTextCodeInfo *vm_text_code_info(uint8_t code)
{
    for (const VmTextCodeInfo &t : kVmTextCodes)
        if (code >= t.first && code <= t.last) return &t;
    return nullptr;
}

// Looks a mnemonic up in the instructions, the block operations and the text codes; the
// answers are null when it names none of them.
const VmOpInfo *vm_op_by_mnemonic(const char *mnemonic);
const VmBlockOpInfo *vm_block_op_by_mnemonic(const char *mnemonic);
const VmTextCodeInfo *vm_text_code_by_mnemonic(const char *mnemonic);
// A comparison code's or an operation type's name; null for values without one.
const char *vm_cmp_name(uint8_t code);
const char *vm_alu_name(uint8_t type);
