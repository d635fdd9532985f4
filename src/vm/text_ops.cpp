// Text instructions: the text-stream printer and the 2-, 5- and 8-digit number printers,
// writing 2-byte character cells and their attribute words into the text screen.
#include <cstring>
#include <initializer_list>

#include "vm/isa.h"
#include "vm/screen_ops.h"
#include "vm/vm.h"

namespace {

constexpr int kAttr = 8192;           // attribute word of the cell at o is at o + 8192
constexpr uint16_t kLastChar = 8188;  // a 4-byte character fits only up to here
constexpr int kMaxCodes = 8000;

// A full-width character: two cells (left low, left high), (right low, right high).
void put_char(Vm *vm, uint16_t pos, uint8_t l0, uint8_t l1, uint8_t r0, uint8_t r1, uint16_t attr)
{
    if (pos > kLastChar) return;
    uint8_t *t = vm->text_vram;
    t[pos] = l0;
    t[pos + 1] = l1;
    t[pos + 2] = r0;
    t[pos + 3] = r1;
    wr16(t + kAttr + pos, attr);
    wr16(t + kAttr + pos + 2, attr);
}

void put_attrs(Vm *vm, uint16_t pos, uint16_t attr)
{
    if (pos > kLastChar) return;
    wr16(vm->text_vram + kAttr + pos, attr);
    wr16(vm->text_vram + kAttr + pos + 2, attr);
}

// JIS row j1 and column j2 as two cells: the row less 0x20 in the low bytes, the right
// cell's with bit 7 flipped on, and the column in the high bytes.
void put_jis(Vm *vm, uint16_t pos, uint8_t j1, uint8_t j2, bool carry_bit)
{
    uint8_t low = static_cast<uint8_t>(j1 - 0x20);
    uint8_t high_right = j2;
    if (carry_bit && low + 0x80 > 255) high_right |= 1;
    put_char(vm, pos, low, j2, static_cast<uint8_t>(low + 0x80), high_right, vm->text_attr);
}

// Shift-JIS to JIS, all in 8-bit arithmetic as the program does it.
void sjis_to_jis(uint8_t s1, uint8_t s2, uint8_t *j1, uint8_t *j2)
{
    uint8_t u = static_cast<uint8_t>(s2 - 0x1F);
    if (u < 0x80) u = static_cast<uint8_t>(s2 <= 0x7F ? s2 - 0x40 : s2 - 0x41);
    uint8_t f = u > 0x5E ? 1 : 0;
    *j1 = static_cast<uint8_t>((2 * s1 + 0x1F + f) & 0x7F);
    *j2 = static_cast<uint8_t>((u - 0x5F) & 0x7F);
}

}  // namespace

int text_print(Vm *vm, int s, uint16_t offset)
{
    unsigned c = vm->task_chunk[s];
    if (c >= VM_CHUNK_SLOTS || !vm->chunk[c]) return 0;
    const uint8_t *code = vm->chunk[c];
    uint32_t size = vm->chunk_size[c];
    uint32_t i = offset;
    if (i >= size) return 0;
    int work = 0;
    uint16_t cursor = vm->text_cursor;
    // Parameters of the code at i must all lie inside the chunk.
    auto have = [&](uint32_t n) { return i + 1 + n <= size; };
    for (int codes = 0; codes < kMaxCodes && i < size; codes++) {
        uint8_t op = code[i];
        work += 1 + (op <= TEXT_REP_LAST ? op : 0) + (op == TEXT_PAINT && i + 1 < size ? code[i + 1] : 0);
        if (op == TEXT_END) break;
        if (op <= TEXT_REP_LAST) {  // t.rep
            if (!have(2)) break;
            uint8_t a = code[i + 1], b = code[i + 2];
            for (int n = 0; n < op; n++, cursor = static_cast<uint16_t>(cursor + 4))
                put_char(vm, cursor, a, 0, b, 0, vm->text_attr);
            i += 3;
        } else if (op <= TEXT_NOP_LAST) {
            i += 1;
        } else if (op == TEXT_JIS) {
            if (!have(2)) break;
            put_jis(vm, cursor, code[i + 1], code[i + 2], true);
            cursor = static_cast<uint16_t>(cursor + 4);
            i += 3;
        } else if (op == TEXT_SJIS) {
            i += 1;
            // Pairs until a first byte 0xFF; a pair cut by the chunk's end ends the text.
            while (i < size && code[i] != 0xFF && i + 1 < size) {
                uint8_t j1, j2;
                sjis_to_jis(code[i], code[i + 1], &j1, &j2);
                put_jis(vm, cursor, j1, j2, false);
                cursor = static_cast<uint16_t>(cursor + 4);
                i += 2;
                work++;
            }
            if (i < size && code[i] == 0xFF)
                i += 1;
            else
                i = size;
        } else if (op == TEXT_AT || op == TEXT_ATG) {
            if (!have(2)) break;
            uint8_t x = code[i + 1], y = code[i + 2];
            if (op == TEXT_ATG) x = vm->vars[x], y = vm->vars[y];
            cursor = vm->text_line = static_cast<uint16_t>(2 * (80 * y + x));
            i += 3;
        } else if (op == TEXT_ATTR) {
            if (!have(1)) break;
            vm->text_attr = static_cast<uint16_t>((vm->text_attr & 0xFF00) | code[i + 1]);
            i += 2;
        } else if (op == TEXT_PAINT) {
            if (!have(1)) break;
            for (int n = 0; n < code[i + 1]; n++, cursor = static_cast<uint16_t>(cursor + 4))
                put_attrs(vm, cursor, vm->text_attr);
            i += 2;
        } else {  // TEXT_NL
            vm->text_line = static_cast<uint16_t>(vm->text_line + 160);
            cursor = vm->text_line;
            i += 1;
        }
    }
    vm->text_cursor = cursor;
    return work;
}

int vm_op_print_text(Vm *vm, int s, uint16_t offset)
{
    return text_print(vm, s, offset);
}

void text_digit(Vm *vm, uint16_t pos, uint8_t *seen, int digit, uint16_t attr)
{
    if (digit != 0 || *seen != 0) {
        uint8_t g = static_cast<uint8_t>(0x21 + digit);  // user-defined glyph 0x7621 + d
        put_char(vm, pos, 0x56, g, 0xD6, g, attr);
        *seen = static_cast<uint8_t>(*seen + 1);
    } else {
        put_char(vm, pos, 0x20, 0x20, 0x20, 0x20, attr);  // leading zero: two blank cells
    }
}

void vm_op_print2(Vm *vm, int s, uint16_t pos, uint8_t k, uint16_t attr)
{
    (void)s;
    int v = vm->vars[k] > 99 ? 99 : vm->vars[k];
    uint8_t seen = 0;
    text_digit(vm, pos, &seen, v / 10, attr);
    seen++;
    text_digit(vm, static_cast<uint16_t>(pos + 4), &seen, v % 10, attr);
}

void vm_op_print5(Vm *vm, int s, uint16_t pos, uint8_t k, uint16_t attr)
{
    (void)s;
    unsigned v = rd16(vm->vars + k);
    uint8_t seen = 0;
    for (unsigned divisor : {10000u, 1000u, 100u, 10u}) {
        text_digit(vm, pos, &seen, static_cast<int>(v / divisor), attr);
        v %= divisor;
        pos = static_cast<uint16_t>(pos + 4);
    }
    seen++;
    text_digit(vm, pos, &seen, static_cast<int>(v), attr);
}

void vm_op_print8(Vm *vm, int s, uint16_t pos, uint8_t khigh, uint8_t klow, uint16_t attr)
{
    (void)s;
    uint32_t v = static_cast<uint32_t>(rd16(vm->vars + khigh)) << 16 | rd16(vm->vars + klow);
    if (v > 99999990) v = 99999990;
    uint8_t seen = 0;
    uint32_t halves[2] = {v / 10000, v % 10000};
    for (int h = 0; h < 2; h++) {
        uint32_t part = halves[h];
        for (unsigned divisor : {1000u, 100u, 10u, 1u}) {
            if (h == 1 && divisor == 1) seen++;  // the last digit always shows
            text_digit(vm, pos, &seen, static_cast<int>(part / divisor), attr);
            part %= divisor;
            pos = static_cast<uint16_t>(pos + 4);
        }
    }
}
