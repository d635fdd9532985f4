// Two-pass assembler for script chunks: the first pass places labels, the second emits
// bytes with every symbol known. Every instruction has a fixed length, so both passes
// agree on every offset.
#include "kit/asm.h"

#include <iconv.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "assets/assets.h"
#include "vm/isa.h"

namespace {

// Symbols are looked up by views of the source text, so a lookup copies nothing; hashed,
// because a source names a symbol in most operands.
struct SymbolHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
using SymbolTable = std::unordered_map<std::string, long, SymbolHash, std::equal_to<>>;

// A file named by .include or .incbin, as the first pass found it; the second pass takes the
// same bytes from here instead of reading the file again.
struct IncludedFile {
    bool read = false;
    FileRefusal why = kFileAccepted;  // why the first place tried refused it
    std::string path;                 // where it was found, or the first place tried
    std::string body;
};

struct Assembler {
    int pass = 1;
    std::vector<uint8_t> out;
    SymbolTable symbols;
    std::string errors;
    int error_count = 0;
    int depth = 0;
    std::string file;
    int line = 0;
    std::vector<std::string> include_dirs;
    // Reused by every statement, so a line of source allocates nothing: the operands, views
    // of the line valid until the next statement.
    std::vector<std::string_view> args;
    // Keyed by the including file's folder and the name as written; a node's body stays put
    // while the sources it includes are read.
    std::unordered_map<std::string, IncludedFile> included;

    void error(const std::string &msg)
    {
        if (pass != 2 && msg.rfind("undefined", 0) == 0) return;
        if (error_count < 50) errors += file + ":" + std::to_string(line) + ": " + msg + "\n";
        error_count++;
    }
};

bool is_space(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trim(std::string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && is_space(s[a])) a++;
    while (b > a && is_space(s[b - 1])) b--;
    return std::string_view(s.data() + a, b - a);
}

bool is_ident_char(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

void set_symbol(Assembler *a, std::string_view name, long value)
{
    auto it = a->symbols.find(name);
    if (it != a->symbols.end())
        it->second = value;
    else
        a->symbols.emplace(std::string(name), value);
}

// Splits operands at commas outside quotes; a character constant such as ',' is one term.
void split_operands(std::string_view s, std::vector<std::string_view> *parts)
{
    parts->clear();
    size_t start = 0;
    // Without quotes every comma splits: the common line, found by memchr rather than a
    // look at every character.
    if (s.find('"') == std::string_view::npos && s.find('\'') == std::string_view::npos) {
        for (size_t comma; (comma = s.find(',', start)) != std::string_view::npos; start = comma + 1)
            parts->push_back(trim(s.substr(start, comma - start)));
        std::string_view last = trim(s.substr(start));
        if (!last.empty() || !parts->empty()) parts->push_back(last);
        return;
    }
    bool quoted = false;
    for (size_t i = 0; i < s.size(); i++) {
        char c = s[i];
        if (c == '"') quoted = !quoted;
        if (c == '\'' && !quoted && i + 2 < s.size() && s[i + 2] == '\'') {
            i += 2;
            continue;
        }
        if (c == ',' && !quoted) {
            parts->push_back(trim(s.substr(start, i - start)));
            start = i + 1;
        }
    }
    std::string_view last = trim(s.substr(start));
    if (!last.empty() || !parts->empty()) parts->push_back(last);
}

int digit_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

enum NumberRead { NUMBER_OK, NUMBER_BAD, NUMBER_TOO_LARGE };

// A number token (letters and digits, the first a digit) read as strtol reads it with base 0:
// 0x hex, a leading 0 octal, else decimal. Bad when a character is left over, as in "0x", "08"
// or "12h"; too large beyond LONG_MAX, which is refused rather than saturated, since a sum
// could bring a saturated value back into range.
NumberRead parse_number(std::string_view token, long *value)
{
    int base = 10;
    size_t i = 0;
    if (token.size() > 1 && token[0] == '0') {
        if ((token[1] == 'x' || token[1] == 'X') && token.size() > 2 && digit_value(token[2]) < 16)
            base = 16, i = 2;
        else
            base = 8;
    }
    long v = 0;
    bool too_large = false;
    for (; i < token.size(); i++) {
        int d = digit_value(token[i]);
        if (d >= base) return NUMBER_BAD;
        if (v > (LONG_MAX - d) / base) too_large = true;
        if (!too_large) v = v * base + d;
    }
    if (too_large) return NUMBER_TOO_LARGE;
    *value = v;
    return NUMBER_OK;
}

// Evaluates terms joined by + and -. Returns false (with an error) on bad syntax or a value
// beyond a long; an undefined symbol reads as 0 in the first pass.
bool eval(Assembler *a, std::string_view text, long *value)
{
    std::string_view s = trim(text);
    if (s.empty()) {
        a->error("missing operand");
        return false;
    }
    long total = 0;
    size_t i = 0;
    int sign = 1;
    bool expect_term = true;
    while (i < s.size()) {
        char c = s[i];
        if (is_space(c)) {
            i++;
            continue;
        }
        if (expect_term) {
            if (c == '-' || c == '+') {
                if (c == '-') sign = -sign;
                i++;
                continue;
            }
            long v = 0;
            if (c == '\'' && i + 2 < s.size() && s[i + 2] == '\'') {
                v = static_cast<unsigned char>(s[i + 1]);
                i += 3;
            } else if (isdigit(static_cast<unsigned char>(c))) {
                size_t j = i;
                while (j < s.size() && isalnum(static_cast<unsigned char>(s[j]))) j++;
                std::string_view token = s.substr(i, j - i);
                NumberRead r = parse_number(token, &v);
                if (r == NUMBER_BAD) {
                    a->error("bad number '" + std::string(token) + "'");
                    return false;
                }
                if (r == NUMBER_TOO_LARGE) {
                    a->error("number '" + std::string(token) + "' is out of range");
                    return false;
                }
                i = j;
            } else if (is_ident_char(c)) {
                size_t j = i;
                while (j < s.size() && is_ident_char(s[j])) j++;
                std::string_view name = s.substr(i, j - i);
                auto it = a->symbols.find(name);
                if (it != a->symbols.end()) {
                    v = it->second;
                } else {
                    bool found = false;
                    for (const VmNamedValue &n : kVmCmps)
                        if (name == n.name) v = n.value, found = true;
                    for (const VmNamedValue &n : kVmAlus)
                        if (name == n.name) v = n.value, found = true;
                    // The first pass reads a later label as 0 without a word.
                    if (!found && a->pass == 2) {
                        a->error("undefined symbol '" + std::string(name) + "'");
                        return false;
                    }
                }
                i = j;
            } else {
                a->error(std::string("unexpected '") + c + "' in expression");
                return false;
            }
            // A sum beyond a long (64 bits) is refused: wrapping or saturating would hand the
            // range checks a value the source never meant. Said in the second pass only, where
            // no later label stands in as 0.
            if (sign < 0 ? __builtin_sub_overflow(total, v, &total)
                         : __builtin_add_overflow(total, v, &total)) {
                if (a->pass == 2) a->error("expression '" + std::string(s) + "' is out of range");
                return false;
            }
            sign = 1;
            expect_term = false;
        } else {
            if (c != '+' && c != '-') {
                a->error(std::string("unexpected '") + c + "' in expression");
                return false;
            }
            sign = c == '-' ? -1 : 1;
            i++;
            expect_term = true;
        }
    }
    if (expect_term) {
        a->error("expression ends with an operator");
        return false;
    }
    *value = total;
    return true;
}

void emit_byte_operand(Assembler *a, std::string_view text)
{
    long v = 0;
    if (eval(a, text, &v) && a->pass == 2 && (v < -128 || v > 255))
        a->error("operand " + std::to_string(v) + " does not fit in a byte");
    a->out.push_back(static_cast<uint8_t>(v));
}

void emit_word_operand(Assembler *a, std::string_view text)
{
    long v = 0;
    if (eval(a, text, &v) && a->pass == 2 && (v < -32768 || v > 65535))
        a->error("operand " + std::to_string(v) + " does not fit in a word");
    a->out.push_back(static_cast<uint8_t>(v));
    a->out.push_back(static_cast<uint8_t>(v >> 8));
}

// Emits the code byte and the operands of an operand list (isa.h) in encoding order;
// ignored bytes are written as 0. An operand list that starts with r takes the code byte
// from the first operand instead.
bool emit_operands(Assembler *a, const char *mnemonic, int code, const char *spec,
                   const std::vector<std::string_view> &args)
{
    VmOperand ops[8];
    int n = vm_operands(spec, ops, 8);
    size_t wanted = 0;
    for (int i = 0; i < n; i++)
        if (ops[i].kind != 'z') wanted++;
    if (args.size() != wanted) {
        a->error(std::string(mnemonic) + " takes " + std::to_string(wanted) + " operand(s), got " +
                 std::to_string(args.size()));
        return false;
    }
    if (n == 0 || ops[0].kind != 'r') a->out.push_back(static_cast<uint8_t>(code));
    size_t k = 0;
    for (int i = 0; i < n; i++) {
        if (ops[i].kind == 'z')
            a->out.push_back(0);
        else if (ops[i].size == 2)
            emit_word_operand(a, args[k++]);
        else
            emit_byte_operand(a, args[k++]);
    }
    return true;
}

bool parse_string(Assembler *a, std::string_view arg, std::string *out)
{
    if (arg.size() < 2 || arg.front() != '"' || arg.back() != '"') {
        a->error("expected a quoted string");
        return false;
    }
    out->clear();
    for (size_t i = 1; i + 1 < arg.size(); i++) {
        if (arg[i] == '\\' && i + 2 < arg.size()) {
            char e = arg[++i];
            *out += e == 'n' ? '\n' : e == '0' ? '\0' : e;
        } else {
            *out += arg[i];
        }
    }
    return true;
}

std::string dir_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool read_text(const std::string &path, std::string *out, FileRefusal *why)
{
    uint8_t *data = nullptr;
    size_t size = 0;
    if (read_whole_file(path.c_str(), kKitSourceFileLimit, &data, &size, why) != 0) return false;
    out->assign(reinterpret_cast<const char *>(data), size);
    free(data);
    return true;
}

void assemble_source(Assembler *a, const std::string &name, std::string_view text, const std::string &dir);

// A relative name is looked for beside the including file, then in the include folders.
const IncludedFile &find_included(Assembler *a, const std::string &dir, const std::string &name)
{
    const bool relative = name.empty() || name[0] != '/';
    std::string key = relative ? dir + "/" + name : name;
    auto it = a->included.find(key);
    if (it != a->included.end()) return it->second;
    IncludedFile f;
    f.path = key;
    f.read = read_text(f.path, &f.body, &f.why);
    if (!f.read && relative)
        for (const std::string &d : a->include_dirs)
            if (read_text(d + "/" + name, &f.body, nullptr)) {
                f.path = d + "/" + name;
                f.read = true;
                break;
            }
    return a->included.emplace(std::move(key), std::move(f)).first->second;
}

// A condition list: jfl/cfl target, k:c:imm, ...
void emit_condition_list(Assembler *a, int code, const std::vector<std::string_view> &args)
{
    if (args.empty()) {
        a->error("condition list needs a target");
        return;
    }
    if (args.size() - 1 > 255) {
        a->error("more than 255 conditions");
        return;
    }
    a->out.push_back(static_cast<uint8_t>(code));
    a->out.push_back(static_cast<uint8_t>(args.size() - 1));
    emit_word_operand(a, args[0]);
    for (size_t i = 1; i < args.size(); i++) {
        // Three parts at the colons; a wrong count is reported, then read as the first
        // three with "0" for any missing, so the list keeps its length.
        std::string_view parts[3] = {"0", "0", "0"};
        size_t count = 0, start = 0;
        std::string_view cond = args[i];
        for (size_t j = 0; j <= cond.size(); j++) {
            if (j < cond.size() && cond[j] != ':') continue;
            if (count < 3) parts[count] = cond.substr(start, j - start);
            count++;
            start = j + 1;
        }
        if (count != 3) a->error("a condition is written k:code:value");
        for (std::string_view p : parts) emit_byte_operand(a, p);
    }
}

void statement(Assembler *a, std::string_view mnemonic_in, std::string_view rest, const std::string &dir)
{
    std::string lower(mnemonic_in);
    for (char &c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    // Compared as a view: lengths first, so most directives are ruled out without memcmp.
    std::string_view mnemonic = lower;
    // Views of this line, kept in the assembler's list: the include branch copies its file
    // name out before another source's statements reuse the list.
    std::vector<std::string_view> &args = a->args;
    split_operands(rest, &args);

    if (mnemonic == "db" || mnemonic == "dw" || mnemonic == ".entries") {
        if (args.empty()) a->error(lower + " needs at least one value");
        for (std::string_view arg : args) {
            if (!arg.empty() && arg.front() == '"') {
                std::string s;
                if (mnemonic != "db")
                    a->error("strings are allowed only in db");
                else if (parse_string(a, arg, &s))
                    a->out.insert(a->out.end(), s.begin(), s.end());
            } else if (mnemonic == "db") {
                emit_byte_operand(a, arg);
            } else {
                emit_word_operand(a, arg);
            }
        }
        return;
    }
    if (mnemonic == ".org") {
        long v = 0;
        if (args.size() != 1)
            a->error(".org takes one offset");
        else if (eval(a, args[0], &v)) {
            if (v < static_cast<long>(a->out.size()))
                a->error(".org " + std::to_string(v) + " lies behind the current offset " +
                         std::to_string(a->out.size()));
            else if (v > 0x10000)
                a->error(".org beyond 64 KiB");
            else
                a->out.resize(static_cast<size_t>(v), 0);
        }
        return;
    }
    if (mnemonic == ".include" || mnemonic == ".incbin") {
        std::string path;
        if (args.size() != 1 || !parse_string(a, args[0], &path)) {
            if (args.size() != 1) a->error(lower + " takes one quoted file name");
            return;
        }
        const IncludedFile &f = find_included(a, dir, path);
        if (!f.read) {
            a->error("cannot read " + f.path + " (" + file_refusal_text(f.why) + ")");
            return;
        }
        if (mnemonic == ".incbin") {
            a->out.insert(a->out.end(), f.body.begin(), f.body.end());
            return;
        }
        if (a->depth >= 16) {
            a->error("includes nested too deeply");
            return;
        }
        std::string saved_file = a->file;
        int saved_line = a->line;
        a->depth++;
        assemble_source(a, f.path, f.body, dir_of(f.path));
        a->depth--;
        a->file = saved_file;
        a->line = saved_line;
        return;
    }
    if (mnemonic == "t.sjis") {
        std::string s;
        std::vector<uint8_t> sjis;
        if (args.size() != 1 || !parse_string(a, args[0], &s)) {
            if (args.size() != 1) a->error("t.sjis takes one quoted string");
            return;
        }
        if (kit_utf8_to_sjis(s, &sjis) != 0)
            a->error("text has a character without a full-width Shift-JIS form");
        a->out.push_back(0xF9);
        a->out.insert(a->out.end(), sjis.begin(), sjis.end());
        a->out.push_back(0xFF);
        return;
    }
    if (mnemonic == "t.glyphs") {
        // Digits and capital letters as the user-defined glyphs 0x7621 + 0..35, a space as
        // two blank cells.
        std::string s;
        if (args.size() != 1 || !parse_string(a, args[0], &s)) {
            if (args.size() != 1) a->error("t.glyphs takes one quoted string");
            return;
        }
        for (char c : s) {
            int code = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? 10 + c - 'A' : -1;
            if (c == ' ') {
                a->out.insert(a->out.end(), {1, 0x20, 0x20});
            } else if (code < 0) {
                a->error(std::string("t.glyphs has no glyph for '") + c + "'");
                return;
            } else {
                a->out.insert(a->out.end(), {0xF8, 0x76, static_cast<uint8_t>(0x21 + code)});
            }
        }
        return;
    }
    if (mnemonic == "t.rep") {
        // n repeats of a two-cell character: n is the code itself, 0 to 0xEF.
        long n = 0;
        if (args.size() == 3 && eval(a, args[0], &n) && a->pass == 2 && (n < 0 || n > 0xEF))
            a->error("t.rep count " + std::to_string(n) + " is not 0 to 239");
    }
    if (const VmOpInfo *op = vm_op_by_mnemonic(lower.c_str())) {
        if (op->tail == VM_TAIL_CONDS)
            emit_condition_list(a, op->code, args);
        else
            emit_operands(a, op->mnemonic, op->code, op->operands, args);
        return;
    }
    if (const VmBlockOpInfo *op = vm_block_op_by_mnemonic(lower.c_str())) {
        emit_operands(a, op->mnemonic, op->code, op->operands, args);
        return;
    }
    if (const VmTextCodeInfo *t = vm_text_code_by_mnemonic(lower.c_str())) {
        emit_operands(a, t->mnemonic, t->first, t->operands, args);
        return;
    }
    a->error("unknown mnemonic '" + std::string(mnemonic_in) + "'");
}

void assemble_source(Assembler *a, const std::string &name, std::string_view text, const std::string &dir)
{
    a->file = name;
    a->line = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view raw = text.substr(pos, nl - pos);
        pos = nl + 1;
        a->line++;
        // Strip the comment, minding quotes (a line without ';' has none to strip).
        bool quoted = false;
        for (size_t i = raw.find(';') == std::string_view::npos ? raw.size() : 0; i < raw.size(); i++) {
            if (raw[i] == '"') quoted = !quoted;
            if (raw[i] == '\'' && !quoted && i + 2 < raw.size() && raw[i + 2] == '\'') {
                i += 2;
                continue;
            }
            if (raw[i] == ';' && !quoted) {
                raw = raw.substr(0, i);
                break;
            }
        }
        std::string_view s = trim(raw);
        // Labels.
        while (true) {
            size_t i = 0;
            while (i < s.size() && is_ident_char(s[i])) i++;
            if (i == 0 || i >= s.size() || s[i] != ':') break;
            std::string_view label = s.substr(0, i);
            if (isdigit(static_cast<unsigned char>(label[0]))) {
                a->error("label '" + std::string(label) + "' starts with a digit");
            } else if (a->pass == 1 && a->symbols.find(label) != a->symbols.end()) {
                a->error("label '" + std::string(label) + "' defined twice");
            } else {
                set_symbol(a, label, static_cast<long>(a->out.size()));
            }
            s = trim(s.substr(i + 1));
        }
        if (s.empty()) continue;
        size_t i = 0;
        while (i < s.size() && !is_space(s[i])) i++;
        std::string_view head = s.substr(0, i);
        std::string_view rest = trim(s.substr(i));
        if (!rest.empty() && rest[0] == '=') {
            long v = 0;
            if (eval(a, rest.substr(1), &v) || a->pass == 1) set_symbol(a, head, v);
            continue;
        }
        if (head.find('=') != std::string_view::npos) {
            size_t eq = s.find('=');
            long v = 0;
            std::string_view name_part = trim(s.substr(0, eq));
            if (eval(a, s.substr(eq + 1), &v) || a->pass == 1) set_symbol(a, name_part, v);
            continue;
        }
        statement(a, head, rest, dir);
        if (a->out.size() > 0x10000) {
            a->error("chunk grows beyond 64 KiB");
            return;
        }
    }
}

}  // namespace

int kit_utf8_to_sjis(const std::string &text, std::vector<uint8_t> *out)
{
    out->clear();
    iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    std::vector<char> buf(text.size() * 4 + 8);
    char *in = const_cast<char *>(text.data());
    size_t in_left = text.size();
    char *o = buf.data();
    size_t o_left = buf.size();
    size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return -1;
    size_t n = buf.size() - o_left;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = static_cast<uint8_t>(buf[i]);
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (!lead || i + 1 >= n) return -1;  // single-byte characters have no full-width cell
        out->push_back(b);
        out->push_back(static_cast<uint8_t>(buf[++i]));
    }
    return 0;
}

int kit_assemble_text(const std::string &name, const std::string &text, const std::string &dir,
                      std::vector<uint8_t> *out, std::string *errors,
                      const std::vector<std::string> &include_dirs)
{
    Assembler a;
    a.include_dirs = include_dirs;
    assemble_source(&a, name, text, dir);
    if (a.error_count == 0) {
        a.pass = 2;
        a.out.clear();
        assemble_source(&a, name, text, dir);
    }
    if (errors) *errors = a.errors;
    if (a.error_count) return -1;
    *out = std::move(a.out);
    return 0;
}

int kit_assemble_file(const std::string &path, std::vector<uint8_t> *out, std::string *errors,
                      const std::vector<std::string> &include_dirs)
{
    std::string text;
    FileRefusal why = kFileAccepted;
    if (!read_text(path, &text, &why)) {
        if (errors) *errors = path + ": cannot read (" + file_refusal_text(why) + ")\n";
        return -1;
    }
    return kit_assemble_text(path, text, dir_of(path), out, errors, include_dirs);
}
