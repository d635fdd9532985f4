// Disassembly of a script chunk. Code and data share the chunk and cannot be told apart
// by looking at a byte, so code is followed from the entries, text streams from the print
// instructions, and every byte no path reaches is data. Each line gives back exactly the
// bytes it stands for: an instruction whose ignored bytes are not zero, a cut-off
// operand or a string without a Shift-JIS source form is written as db.
#include "kit/dis.h"

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "assets/assets.h"
#include "assets/packing.h"
#include "kit/asm.h"
#include "vm/isa.h"
#include "vm/vm.h"

namespace {

constexpr size_t kMaxChunk = 0x10000;  // the assembler's limit
constexpr int kMaxTextCodes = 8000;    // as the text printer
constexpr int kDataPerLine = 16;

enum ItemKind : uint8_t { ITEM_ENTRIES, ITEM_OP, ITEM_BLOCK, ITEM_TEXT };
enum LabelKind : uint8_t { LABEL_DATA = 1, LABEL_TEXT = 2, LABEL_CODE = 4 };

struct Item {
    ItemKind kind;
    uint32_t len;
};

struct Dis {
    const uint8_t *d;
    uint32_t size;
    std::vector<uint8_t> owned;   // 1 where a decoded item covers the byte
    std::vector<uint8_t> wanted;  // LabelKind bits of the references to a position (size + 1)
    std::map<uint32_t, Item> items;
    std::vector<uint32_t> code_work, text_work;

    uint16_t word(uint32_t at) const { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); }

    bool claim(uint32_t at, uint32_t len, ItemKind kind)
    {
        if (at + len > size) return false;
        for (uint32_t i = at; i < at + len; i++)
            if (owned[i]) return false;
        memset(&owned[at], 1, len);
        items[at] = Item{kind, len};
        return true;
    }

    void refer(uint16_t to, LabelKind kind)
    {
        if (to > size) return;
        wanted[to] |= kind;
        if (kind == LABEL_CODE && to < size) code_work.push_back(to);
        if (kind == LABEL_TEXT && to < size) text_work.push_back(to);
    }
};

bool falls_through(uint8_t op)
{
    // A far jump not taken goes on from its own operand bytes; the chunk's author means
    // it to leave.
    return op != OP_STOP && op != OP_END && op != OP_JMP && op != OP_RET && op != OP_FARJMP;
}

// An actor block from q; answers the position after its end byte, or -1 when it runs
// into the chunk's end or into bytes already decoded.
long decode_block(Dis *s, uint32_t q)
{
    for (;;) {
        if (q >= s->size) return -1;
        uint8_t b = s->d[q];
        uint32_t len = b == BLOCK_END ? 1 : static_cast<uint32_t>(vm_block_op_length(b));
        if (!s->claim(q, len, ITEM_BLOCK)) return -1;
        q += len;
        if (b == BLOCK_END) return q;
    }
}

// One instruction at p. Answers the position of the next one, or -1 when there is no
// instruction here (unknown opcode, cut off, already decoded) or nothing follows it.
long decode_op(Dis *s, uint32_t p)
{
    uint8_t op = s->d[p];
    const VmOpInfo *info = vm_op_info(op);
    if (!info) return -1;
    uint32_t fixed = static_cast<uint32_t>(vm_op_fixed_length(op));
    if (p + fixed > s->size) return -1;
    VmOperand ops[8];
    int n = vm_operands(info->operands, ops, 8);
    for (int i = 0; i < n; i++)
        if (ops[i].kind == 'z' && s->d[p + ops[i].offset] != 0) return -1;
    uint32_t len = fixed;
    if (info->tail == VM_TAIL_CONDS) len += 3u * s->d[p + 1];
    if (!s->claim(p, len, ITEM_OP)) return -1;
    for (int i = 0; i < n; i++) {
        uint16_t v = ops[i].size == 2 ? s->word(p + ops[i].offset) : 0;
        if (ops[i].kind == 't') s->refer(v, LABEL_CODE);
        if (ops[i].kind == 's') s->refer(v, LABEL_TEXT);
        if (ops[i].kind == 'd') s->refer(v, LABEL_DATA);
    }
    long next = p + len;
    if (info->tail == VM_TAIL_BLOCK) next = decode_block(s, p + fixed);
    return next >= 0 && falls_through(op) ? next : -1;
}

void follow_code(Dis *s, uint32_t p)
{
    while (p < s->size) {
        long next = decode_op(s, p);
        if (next < 0) return;
        p = static_cast<uint32_t>(next);
    }
}

// Length of the text code at q, or 0 when it is cut off by the chunk's end.
uint32_t text_code_length(const Dis *s, uint32_t q)
{
    uint8_t c = s->d[q];
    if (c == TEXT_SJIS) {
        uint32_t r = q + 1;
        while (r < s->size && s->d[r] != 0xFF) {
            if (r + 1 >= s->size) return 0;  // a pair cut by the end
            r += 2;
        }
        return r < s->size ? r - q + 1 : 0;
    }
    const VmTextCodeInfo *t = vm_text_code_info(c);
    uint32_t len = 1 + static_cast<uint32_t>(vm_operands_size(t->operands));
    return q + len <= s->size ? len : 0;
}

void follow_text(Dis *s, uint32_t q)
{
    for (int n = 0; n < kMaxTextCodes && q < s->size; n++) {
        uint32_t len = text_code_length(s, q);
        uint8_t c = s->d[q];
        if (len == 0 || !s->claim(q, len, ITEM_TEXT)) return;
        q += len;
        if (c == TEXT_END) return;
    }
}

// The entry table: words from the start while each lies inside the chunk and past the
// table so far; the lowest entry ends the table.
int entry_count(const Dis *s)
{
    uint32_t limit = s->size;
    int n = 0;
    while (2u * n + 2 <= limit) {
        uint16_t w = s->word(2u * n);
        if (w >= s->size || w < 2u * n + 2) break;
        n++;
        if (w < limit) limit = w;
    }
    return n;
}

// ---- writing --------------------------------------------------------------------------

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "0x" and v in capital hex digits, at least `digits` of them.
std::string hex(unsigned v, int digits)
{
    int n = 1;
    while (n < 8 && (v >> (4 * n))) n++;
    if (n < digits) n = digits;
    std::string text = "0x";
    for (int i = n - 1; i >= 0; i--) text += kHexDigits[(v >> (4 * i)) & 15];
    return text;
}
std::string num8(unsigned v)
{
    return v < 10 ? std::to_string(v) : hex(v, 2);
}
std::string num16(unsigned v)
{
    return v < 10 ? std::to_string(v) : hex(v, 4);
}

struct Writer {
    const Dis *s;
    std::string out;

    bool has_label(uint32_t at) const
    {
        return at <= s->size && s->wanted[at] && (at == s->size || !s->owned[at] || s->items.count(at));
    }
    std::string label(uint32_t at) const
    {
        uint8_t w = s->wanted[at];
        const char *prefix = (w & LABEL_CODE) ? "code_" : (w & LABEL_TEXT) ? "text_" : "data_";
        char buf[16];
        snprintf(buf, sizeof buf, "%s%04X", prefix, at);
        return buf;
    }
    std::string position(uint16_t v) const { return has_label(v) ? label(v) : num16(v); }

    std::string operand(const VmOperand &o, uint32_t at) const
    {
        const uint8_t *d = s->d;
        switch (o.kind) {
            case 'c': {
                const char *name = vm_cmp_name(d[at]);
                return name ? name : num8(d[at]);
            }
            case 'a': {
                const char *name = vm_alu_name(d[at]);
                return name ? name : num8(d[at]);
            }
            case 'r':
            case 'b': return num8(d[at]);
            case 'w': return num16(s->word(at));
            default: return position(s->word(at));  // t, s, d
        }
    }

    // "mnemonic a, b, ..." for the operand list `spec` of the code at p.
    std::string operands(const char *mnemonic, const char *spec, uint32_t p) const
    {
        VmOperand ops[8];
        int n = vm_operands(spec, ops, 8);
        std::string line = mnemonic;
        const char *sep = " ";
        for (int i = 0; i < n; i++) {
            if (ops[i].kind == 'z' || ops[i].kind == 'n') continue;
            line += sep;
            line += operand(ops[i], ops[i].kind == 'r' ? p : p + ops[i].offset);
            sep = ", ";
        }
        return line;
    }

    // Written digit by digit: most of a listing is db lines.
    std::string db(uint32_t at, uint32_t len) const
    {
        std::string line = "db ";
        line.reserve(3 + 6 * static_cast<size_t>(len));
        for (uint32_t i = 0; i < len; i++) {
            if (i) line += ", ";
            const uint8_t b = s->d[at + i];
            line += {'0', 'x', kHexDigits[b >> 4], kHexDigits[b & 15]};
        }
        return line;
    }

    void line(int indent, const std::string &text)
    {
        out.append(static_cast<size_t>(indent), ' ');
        out += text;
        out += '\n';
    }

    void op_line(uint32_t p, uint32_t len)
    {
        const VmOpInfo *info = vm_op_info(s->d[p]);
        std::string text = operands(info->mnemonic, info->operands, p);
        if (info->tail == VM_TAIL_CONDS) {
            for (uint32_t at = p + 4; at < p + len; at += 3) {
                const char *name = vm_cmp_name(s->d[at + 1]);
                text += ", " + num8(s->d[at]) + ":" + (name ? name : num8(s->d[at + 1])) + ":" +
                        num8(s->d[at + 2]);
            }
        }
        line(2, text);
    }

    void block_line(uint32_t q, uint32_t len)
    {
        uint8_t b = s->d[q];
        const VmBlockOpInfo *info = vm_block_op_info(b);
        if (b == BLOCK_END)
            line(2, info->mnemonic);
        else if (info && info->mnemonic)
            line(4, operands(info->mnemonic, info->operands, q));
        else
            line(4, db(q, len) + (info ? "  ; " + std::string(info->effect) : ""));
    }

    void text_line(uint32_t q, uint32_t len)
    {
        uint8_t c = s->d[q];
        const VmTextCodeInfo *t = vm_text_code_info(c);
        if (c == TEXT_SJIS) {
            std::string utf8;
            if (sjis_source(q + 1, len - 2, &utf8))
                line(2, "t.sjis \"" + utf8 + "\"");
            else
                line(2, db(q, len));
        } else if (t->mnemonic) {
            line(2, operands(t->mnemonic, t->operands, q));
        } else {
            line(2, db(q, len));
        }
    }

    // The pairs as UTF-8 text that the assembler turns back into the same pairs.
    bool sjis_source(uint32_t at, uint32_t len, std::string *utf8) const
    {
        utf8->clear();
        if (len == 0) return true;
        iconv_t cd = iconv_open("UTF-8", "SHIFT_JIS");
        if (cd == reinterpret_cast<iconv_t>(-1)) return false;
        std::vector<char> in(s->d + at, s->d + at + len), buf(len * 4 + 8);
        char *ip = in.data(), *op = buf.data();
        size_t in_left = len, out_left = buf.size();
        size_t r = iconv(cd, &ip, &in_left, &op, &out_left);
        iconv_close(cd);
        if (r == static_cast<size_t>(-1) || in_left != 0) return false;
        utf8->assign(buf.data(), buf.size() - out_left);
        for (char ch : *utf8)
            if (static_cast<unsigned char>(ch) < 0x80) return false;  // no quotes, no escapes
        std::vector<uint8_t> back;
        return kit_utf8_to_sjis(*utf8, &back) == 0 && back.size() == len &&
               memcmp(back.data(), s->d + at, len) == 0;
    }

    // The character of a t.glyphs string that the text code at q stands for, or 0.
    char glyph(uint32_t q) const
    {
        auto it = s->items.find(q);
        if (it == s->items.end() || it->second.kind != ITEM_TEXT || it->second.len != 3) return 0;
        const uint8_t *d = s->d + q;
        if (d[0] == 1 && d[1] == 0x20 && d[2] == 0x20) return ' ';
        if (d[0] != TEXT_JIS || d[1] != 0x76 || d[2] < 0x21 || d[2] > 0x21 + 35) return 0;
        int code = d[2] - 0x21;
        return static_cast<char>(code < 10 ? '0' + code : 'A' + code - 10);
    }

    // Writes the run of glyph codes from q as one t.glyphs line when it holds a digit or a
    // capital; answers where the run ends, or q when nothing was written.
    uint32_t glyph_run(uint32_t q)
    {
        std::string text;
        uint32_t at = q;
        while (char c = glyph(at)) {
            if (at > q && has_label(at)) break;
            text += c;
            at += 3;
        }
        if (text.find_first_not_of(' ') == std::string::npos) return q;
        line(2, "t.glyphs \"" + text + "\"");
        return at;
    }

    void data_lines(uint32_t at, uint32_t end)
    {
        while (at < end) {
            uint32_t stop = at + 1;
            while (stop < end && stop - at < kDataPerLine && !has_label(stop)) stop++;
            if (has_label(at)) line(0, label(at) + ":");
            line(2, db(at, stop - at));
            at = stop;
        }
    }
};

}  // namespace

int kit_disassemble(const uint8_t *data, size_t size, const KitDisOptions &options, std::string *out)
{
    if (!out || size > kMaxChunk || (size && !data)) return -1;
    Dis s{data,
          static_cast<uint32_t>(size),
          std::vector<uint8_t>(size, 0),
          std::vector<uint8_t>(size + 1, 0),
          {},
          {},
          {}};
    int entries = options.entry_table ? entry_count(&s) : 0;
    if (entries > 0) {
        s.claim(0, 2u * entries, ITEM_ENTRIES);
        for (int e = 0; e < entries; e++) s.refer(s.word(2u * e), LABEL_CODE);
    }
    for (uint16_t e : options.entries) s.refer(e, LABEL_CODE);
    // Code first, then the text streams it prints (text never claims code's bytes).
    while (!s.code_work.empty()) {
        uint32_t p = s.code_work.back();
        s.code_work.pop_back();
        follow_code(&s, p);
    }
    for (uint32_t t : s.text_work) follow_text(&s, t);

    Writer w{&s, {}};
    if (!options.title.empty()) w.line(0, "; " + options.title);
    uint32_t at = 0;
    while (at < s.size) {
        auto it = s.items.find(at);
        if (it == s.items.end()) {
            uint32_t end = at;
            while (end < s.size && !s.owned[end]) end++;
            w.data_lines(at, end);
            at = end;
            continue;
        }
        uint32_t len = it->second.len;
        if (w.has_label(at)) w.line(0, w.label(at) + ":");
        if (it->second.kind == ITEM_TEXT) {
            uint32_t end = w.glyph_run(at);
            if (end > at) {
                at = end;
                continue;
            }
        }
        switch (it->second.kind) {
            case ITEM_ENTRIES: {
                std::string text = ".entries";
                for (uint32_t e = 0; e < len; e += 2) text += (e ? ", " : " ") + w.position(s.word(e));
                w.line(2, text);
                break;
            }
            case ITEM_OP: w.op_line(at, len); break;
            case ITEM_BLOCK: w.block_line(at, len); break;
            case ITEM_TEXT: w.text_line(at, len); break;
        }
        at += len;
    }
    if (w.has_label(s.size)) w.line(0, w.label(s.size) + ":");
    *out = std::move(w.out);
    return 0;
}

int kit_sgm1_chunk(const uint8_t *image, size_t size, int k, std::vector<uint8_t> *out, int *count)
{
    AssetSet set{};
    set.sgm1 = static_cast<uint8_t *>(malloc(size ? size : 1));
    if (!set.sgm1) return -1;
    if (size) memcpy(set.sgm1, image, size);
    set.sgm1_size = size;
    set.loaded = 1;
    assets_parse_directory(&set);
    if (count) *count = set.chunk_count;
    uint32_t packed_len = 0;
    const uint8_t *packed =
        k >= 0 && k < set.chunk_count ? assets_chunk(&set, static_cast<uint16_t>(k), &packed_len) : nullptr;
    int rc = -1;
    if (packed || (k >= 0 && k < set.chunk_count)) {
        out->assign(VM_CHUNK_CAPACITY, 0);
        size_t n = packed ? unpack_chunk(packed, packed_len, out->data(), out->size(), nullptr) : 0;
        out->resize(n);
        rc = 0;
    }
    assets_free(&set);
    return rc;
}

// ---- the reference tables ---------------------------------------------------------------

namespace {

// "k, code, imm8, target" from an operand list; ignored bytes and counts are not written.
std::string operand_names(const char *spec)
{
    VmOperand ops[8];
    int n = vm_operands(spec, ops, 8);
    std::string names;
    for (int i = 0; i < n; i++) {
        if (ops[i].kind == 'z' || ops[i].kind == 'n') continue;
        if (!names.empty()) names += ", ";
        names.append(ops[i].name, static_cast<size_t>(ops[i].name_len));
    }
    return names;
}

// The kind letters after the code byte: "b c b t".
std::string operand_kinds(const char *spec)
{
    VmOperand ops[8];
    int n = vm_operands(spec, ops, 8);
    std::string kinds;
    for (int i = 0; i < n; i++) {
        if (ops[i].kind == 'r' || ops[i].kind == 'q') continue;
        if (!kinds.empty()) kinds += ' ';
        kinds += ops[i].kind;
    }
    return kinds;
}

std::string hex2(unsigned v)
{
    char buf[8];
    snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

std::string code_cell(const char *mnemonic)
{
    return mnemonic ? std::string("`") + mnemonic + "`" : std::string("—");
}

}  // namespace

std::string kit_isa_markdown()
{
    std::string md = std::string(KIT_ISA_BEGIN) + "\n\n";
    md += "Operand kinds (the encoding after the code byte): `b` byte, `w` word (little-endian), "
          "`z` ignored byte (written as 0, no operand in the source), `c` comparison code, `a` "
          "operation type, `t` code position (word), `s` text-stream position (word), `d` data "
          "position (word), `n` count of the condition triples (implied by the source's list). "
          "Comparison codes and operation types may be written by name.\n\n";

    md += "| Comparison code | Value | True when |\n|---|---|---|\n";
    for (const VmNamedValue &c : kVmCmps)
        md += "| `" + std::string(c.name) + "` | " + std::to_string(c.value) + " | " + c.effect + " |\n";
    md += "\nOther codes are always false.\n\n";

    md += "| Operation type | Value | Result |\n|---|---|---|\n";
    for (const VmNamedValue &a : kVmAlus)
        md += "| `" + std::string(a.name) + "` | " + std::to_string(a.value) + " | " + a.effect + " |\n";
    md += "\nOther types leave the destination as it was.\n\n";

    md += "### Instructions\n\n";
    md += "G/GW are `vars` bytes/words, L/LW the task's local bytes/words, F the flags.\n\n";
    md += "| Op | Mnemonic | Operands | Encoding | Length | Effect |\n|---|---|---|---|---|---|\n";
    for (const VmOpInfo &op : kVmOps) {
        std::string names = operand_names(op.operands), kinds = operand_kinds(op.operands);
        std::string length = std::to_string(vm_op_fixed_length(op.code));
        if (op.tail == VM_TAIL_CONDS) {
            names += ", k:code:imm, ...";
            kinds += ", then n × (b c b)";
            length += " + 3n";
        } else if (op.tail == VM_TAIL_BLOCK) {
            kinds += kinds.empty() ? "a block" : ", then a block";
            length += " + block";
        }
        md += "| " + hex2(op.code) + " | " + code_cell(op.mnemonic) + " | " + names + " | " + kinds + " | " +
              length + " | " + op.effect + " |\n";
    }
    if (VM_OP_COUNT < 256) md += "\nCodes " + hex2(VM_OP_COUNT) + " to FF are unknown: the task stops.\n\n";

    md += "### Actor blocks\n\n";
    md += "Written right after the instruction that runs them and closed with `bend`. A is the "
          "target actor, V the globals; X, Y, Z are byte offsets, T an operation type. Codes "
          "without a mnemonic are written with `db`.\n\n";
    md += "| Code | Mnemonic | Operands | Encoding | Length | Effect |\n|---|---|---|---|---|---|\n";
    for (const VmBlockOpInfo &b : kVmBlockOps)
        md += "| " + std::to_string(b.code) + " | " + code_cell(b.mnemonic) + " | " +
              (b.mnemonic ? operand_names(b.operands) : std::string()) + " | " + operand_kinds(b.operands) +
              " | " + std::to_string(vm_block_op_length(b.code)) + " | " + b.effect + " |\n";
    md += "\nEvery other code is one byte long and does nothing.\n\n";

    md += "### Text streams\n\n";
    md += "Placed as data and printed with `print label`.\n\n";
    md += "| Code | Mnemonic | Operands | Length | Effect |\n|---|---|---|---|---|\n";
    for (const VmTextCodeInfo &t : kVmTextCodes) {
        std::string code = hex2(t.first) + (t.last != t.first ? "–" + hex2(t.last) : std::string());
        std::string length = t.first == TEXT_SJIS ? std::string("2 + 2 per character")
                                                  : std::to_string(1 + vm_operands_size(t.operands));
        md += "| " + code + " | " + code_cell(t.mnemonic) + " | " + operand_names(t.operands) + " | " +
              length + " | " + t.effect + " |\n";
    }
    md += "\n" + std::string(KIT_ISA_END) + "\n";
    return md;
}

int kit_isa_update(const std::string &text, std::string *out)
{
    size_t begin = text.find(KIT_ISA_BEGIN);
    size_t end = text.find(KIT_ISA_END);
    if (begin == std::string::npos || end == std::string::npos || end < begin) return -1;
    end += strlen(KIT_ISA_END);
    if (end < text.size() && text[end] == '\n') end++;
    *out = text.substr(0, begin) + kit_isa_markdown() + text.substr(end);
    return 0;
}
