// Two-pass assembler for script chunks: the first pass places labels, the second emits
// bytes with every symbol known. Every instruction has a fixed length, so both passes
// agree on every offset.
#include "kit/asm.h"

#include <iconv.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Operand formats: b byte, w word, 0 a zero byte without an operand.
struct Op {
  const char *name;
  int code;
  const char *format;
};

// Instructions, 0x00 to 0x50.
constexpr Op kOps[] = {
    {"stop", 0x00, ""},        {"end", 0x01, ""},         {"killothers", 0x02, ""},
    {"quit", 0x03, ""},        {"yield", 0x04, ""},       {"jmp", 0x05, "w"},
    {"wait", 0x06, "w"},       {"waitkey", 0x07, ""},     {"call", 0x08, "w"},
    {"ret", 0x09, ""},         {"loop", 0x0A, "w"},       {"next", 0x0B, ""},
    {"native", 0x0C, "w"},     {"farjmp", 0x0D, "0b0b"},  {"setshown", 0x0E, "w"},
    {"showlives", 0x0F, ""},   {"setlives", 0x10, "w"},   {"fop", 0x11, "bbb"},
    {"fopf", 0x12, "bbb"},     {"spawn", 0x15, "ww"},     {"spawnafter", 0x16, "ww"},
    {"spawntop", 0x17, "ww"},  {"spawnfrom", 0x18, "www"}, {"spawnself", 0x19, "www"},
    {"jl", 0x1A, "bbbw"},      {"jlw", 0x1B, "bbww"},     {"jll", 0x1C, "bbbw"},
    {"jlwlw", 0x1D, "bbbw"},   {"cl", 0x1E, "bbbw"},      {"clw", 0x1F, "bbww"},
    {"onself", 0x20, ""},      {"oneach", 0x21, "w"},     {"onfirst", 0x22, "w"},
    {"oneachkind", 0x23, "w"}, {"onfirstkind", 0x24, "w"}, {"jg", 0x25, "bbbw"},
    {"jgw", 0x26, "bbww"},     {"jgg", 0x27, "bbbw"},     {"jgwgw", 0x28, "bbbw"},
    {"cg", 0x29, "bbbw"},      {"cgw", 0x2A, "bbww"},     {"gop", 0x2B, "bbb"},
    {"gopw", 0x2C, "bbw"},     {"gopg", 0x2D, "bbb"},     {"gopwg", 0x2E, "bbb"},
    {"gopl", 0x2F, "bbb"},     {"gopwl", 0x30, "bbb"},    {"picture", 0x31, "w"},
    {"bind", 0x32, "bb000"},   {"glyphs", 0x33, "bbbw"},  {"gridshift", 0x34, "wwb"},
    {"gridfixed", 0x35, "bbw"}, {"grid", 0x36, "ww"},     {"gridat", 0x37, "bbw"},
    {"gridmask", 0x38, "ww"},  {"gridmaskat", 0x39, "bbw"}, {"blit", 0x3A, "wbwwbww"},
    {"blitat", 0x3B, "bbwwbww"}, {"fill", 0x3C, "wbwb"},  {"fillat", 0x3D, "bbbwb"},
    {"nop3", 0x3E, "w"},       {"palette", 0x3F, "w"},    {"fadeto", 0x40, "w"},
    {"fade", 0x41, "b"},       {"music", 0x42, "b"},      {"sfx", 0x43, "b"},
    {"sfxg", 0x44, "b"},       {"silence", 0x45, ""},     {"sound4", 0x46, "b"},
    {"print", 0x47, "w"},      {"num2", 0x48, "wbw"},     {"num5", 0x49, "wbw"},
    {"num8", 0x4A, "wbbw"},    {"scroll", 0x4B, ""},      {"tiles", 0x4C, ""},
    {"fillmap", 0x4D, ""},     {"sprites", 0x4E, ""},     {"hitall", 0x4F, "w"},
    {"hitfirst", 0x50, "w"},
};

// Actor-block operations (run on a target actor A, with the globals V).
constexpr Op kBlockOps[] = {
    {"a.b", 0, "bbb"},    {"a.w", 2, "bbw"},    {"a.ba", 4, "bbb"},   {"a.wa", 6, "bbb"},
    {"a.bv", 8, "bbb"},   {"a.wv", 10, "bbb"},  {"v.b", 12, "bbb"},   {"v.w", 14, "bbw"},
    {"v.ba", 16, "bbb"},  {"v.wa", 18, "bbb"},  {"a.bvi", 24, "bbb"}, {"a.wvi", 26, "bbb"},
    {"a.vel", 30, "bbbb"}, {"a.velc", 34, "bbbb"}, {"a.angle", 38, "bbbb"},
    {"a.aim", 42, "bbbb"}, {"bend", 0xFF, ""},
};

// Text-stream codes (inside a stream printed by `print`).
constexpr Op kTextOps[] = {
    {"t.rep", -1, "bbb"}, {"t.jis", 0xF8, "bb"}, {"t.at", 0xFA, "bb"}, {"t.atg", 0xFB, "bb"},
    {"t.attr", 0xFC, "b"}, {"t.paint", 0xFD, "b"}, {"t.nl", 0xFE, ""}, {"t.end", 0xFF, ""},
};

struct Named {
  const char *name;
  int value;
};
// Comparison codes and operation types, usable as operands.
constexpr Named kPredefined[] = {
    {"EQ", 0},   {"NE", 2},    {"UGT", 4},   {"ULT", 6},   {"SGT", 8},    {"SLT", 10},
    {"UGE", 12}, {"ULE", 14},  {"SGE", 16},  {"SLE", 18},  {"TZ", 20},    {"TNZ", 22},
    {"MOV", 0},  {"NEG", 2},   {"SEXT", 4},  {"ADD", 6},   {"SUB", 8},    {"ADC", 10},
    {"SBB", 12}, {"ADDS", 14}, {"SUBS", 16}, {"AND", 18},  {"OR", 20},    {"XOR", 22},
    {"MUL", 24}, {"DIV", 26},  {"RAND", 28}, {"SHL", 30},  {"SAR", 32},
};

struct Assembler {
  int pass = 1;
  std::vector<uint8_t> out;
  std::map<std::string, long> symbols;
  std::string errors;
  int error_count = 0;
  int depth = 0;
  std::string file;
  int line = 0;
  std::vector<std::string> include_dirs;

  void error(const std::string &msg) {
    if (pass != 2 && msg.rfind("undefined", 0) == 0) return;
    if (error_count < 50) errors += file + ":" + std::to_string(line) + ": " + msg + "\n";
    error_count++;
  }
};

std::string trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && isspace(static_cast<unsigned char>(s[a]))) a++;
  while (b > a && isspace(static_cast<unsigned char>(s[b - 1]))) b--;
  return s.substr(a, b - a);
}

bool is_ident_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Splits operands at commas outside quotes.
std::vector<std::string> split_operands(const std::string &s) {
  std::vector<std::string> parts;
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (c == '"') quoted = !quoted;
    if (c == '\'' && !quoted && i + 2 < s.size() && s[i + 2] == '\'') {
      cur += s.substr(i, 3);
      i += 2;
      continue;
    }
    if (c == ',' && !quoted) {
      parts.push_back(trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!trim(cur).empty() || !parts.empty()) parts.push_back(trim(cur));
  return parts;
}

// Evaluates terms joined by + and -. Returns false (with an error) on bad syntax; an
// undefined symbol reads as 0 in the first pass.
bool eval(Assembler *a, const std::string &text, long *value) {
  std::string s = trim(text);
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
    if (isspace(static_cast<unsigned char>(c))) {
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
        std::string num = s.substr(i, j - i);
        char *endp = nullptr;
        v = strtol(num.c_str(), &endp, 0);
        if (*endp != '\0') {
          a->error("bad number '" + num + "'");
          return false;
        }
        i = j;
      } else if (is_ident_char(c)) {
        size_t j = i;
        while (j < s.size() && is_ident_char(s[j])) j++;
        std::string name = s.substr(i, j - i);
        auto it = a->symbols.find(name);
        if (it != a->symbols.end()) {
          v = it->second;
        } else {
          bool found = false;
          for (const Named &n : kPredefined)
            if (name == n.name) {
              v = n.value;
              found = true;
            }
          if (!found) {
            a->error("undefined symbol '" + name + "'");
            if (a->pass == 2) return false;
          }
        }
        i = j;
      } else {
        a->error(std::string("unexpected '") + c + "' in expression");
        return false;
      }
      total += sign * v;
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

void emit_byte_operand(Assembler *a, const std::string &text) {
  long v = 0;
  if (eval(a, text, &v) && a->pass == 2 && (v < -128 || v > 255))
    a->error("operand " + std::to_string(v) + " does not fit in a byte");
  a->out.push_back(static_cast<uint8_t>(v));
}

void emit_word_operand(Assembler *a, const std::string &text) {
  long v = 0;
  if (eval(a, text, &v) && a->pass == 2 && (v < -32768 || v > 65535))
    a->error("operand " + std::to_string(v) + " does not fit in a word");
  a->out.push_back(static_cast<uint8_t>(v));
  a->out.push_back(static_cast<uint8_t>(v >> 8));
}

bool emit_format(Assembler *a, const Op &op, const std::vector<std::string> &args) {
  size_t wanted = 0;
  for (const char *f = op.format; *f; f++)
    if (*f != '0') wanted++;
  if (args.size() != wanted) {
    a->error(std::string(op.name) + " takes " + std::to_string(wanted) + " operand(s), got " +
             std::to_string(args.size()));
    return false;
  }
  if (op.code >= 0) a->out.push_back(static_cast<uint8_t>(op.code));
  size_t n = 0;
  for (const char *f = op.format; *f; f++) {
    if (*f == '0') a->out.push_back(0);
    else if (*f == 'b') emit_byte_operand(a, args[n++]);
    else emit_word_operand(a, args[n++]);
  }
  return true;
}

bool parse_string(Assembler *a, const std::string &arg, std::string *out) {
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

std::string dir_of(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool read_text(const std::string &path, std::string *out) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  fclose(f);
  return true;
}

void assemble_source(Assembler *a, const std::string &name, const std::string &text,
                     const std::string &dir);

// A condition list: jfl/cfl target, k:c:imm, ...
void emit_condition_list(Assembler *a, int code, const std::vector<std::string> &args) {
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
    std::vector<std::string> parts;
    std::string cur;
    for (char c : args[i]) {
      if (c == ':') {
        parts.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    parts.push_back(cur);
    if (parts.size() != 3) {
      a->error("a condition is written k:code:value");
      parts.resize(3, "0");
    }
    for (const std::string &p : parts) emit_byte_operand(a, p);
  }
}

void statement(Assembler *a, const std::string &mnemonic_in, const std::string &rest,
               const std::string &dir) {
  std::string mnemonic;
  for (char c : mnemonic_in) mnemonic += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  std::vector<std::string> args = split_operands(rest);

  if (mnemonic == "db" || mnemonic == "dw" || mnemonic == ".entries") {
    if (args.empty()) a->error(mnemonic + " needs at least one value");
    for (const std::string &arg : args) {
      if (!arg.empty() && arg.front() == '"') {
        std::string s;
        if (mnemonic != "db") a->error("strings are allowed only in db");
        else if (parse_string(a, arg, &s)) a->out.insert(a->out.end(), s.begin(), s.end());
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
    if (args.size() != 1) a->error(".org takes one offset");
    else if (eval(a, args[0], &v)) {
      if (v < static_cast<long>(a->out.size()))
        a->error(".org " + std::to_string(v) + " lies behind the current offset " +
                 std::to_string(a->out.size()));
      else if (v > 0x10000) a->error(".org beyond 64 KiB");
      else a->out.resize(static_cast<size_t>(v), 0);
    }
    return;
  }
  if (mnemonic == ".include" || mnemonic == ".incbin") {
    std::string path;
    if (args.size() != 1 || !parse_string(a, args[0], &path)) {
      if (args.size() != 1) a->error(mnemonic + " takes one quoted file name");
      return;
    }
    std::string body;
    if (path.empty() || path[0] != '/') {
      std::string first = dir + "/" + path;
      std::string found = first;
      if (!read_text(first, &body))
        for (const std::string &d : a->include_dirs)
          if (read_text(d + "/" + path, &body)) {
            found = d + "/" + path;
            break;
          }
      path = found;
    }
    if (!read_text(path, &body)) {
      a->error("cannot read " + path);
      return;
    }
    if (mnemonic == ".incbin") {
      a->out.insert(a->out.end(), body.begin(), body.end());
      return;
    }
    if (a->depth >= 16) {
      a->error("includes nested too deeply");
      return;
    }
    std::string saved_file = a->file;
    int saved_line = a->line;
    a->depth++;
    assemble_source(a, path, body, dir_of(path));
    a->depth--;
    a->file = saved_file;
    a->line = saved_line;
    return;
  }
  if (mnemonic == "jfl" || mnemonic == "cfl") {
    emit_condition_list(a, mnemonic == "jfl" ? 0x13 : 0x14, args);
    return;
  }
  if (mnemonic == "t.sjis") {
    std::string s;
    std::vector<uint8_t> sjis;
    if (args.size() != 1 || !parse_string(a, args[0], &s)) {
      if (args.size() != 1) a->error("t.sjis takes one quoted string");
      return;
    }
    if (kit_utf8_to_sjis(s, &sjis) != 0) a->error("text has a character without a full-width Shift-JIS form");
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
  for (const Op &op : kOps)
    if (mnemonic == op.name) {
      emit_format(a, op, args);
      return;
    }
  for (const Op &op : kBlockOps)
    if (mnemonic == op.name) {
      emit_format(a, op, args);
      return;
    }
  for (const Op &op : kTextOps)
    if (mnemonic == op.name) {
      emit_format(a, op, args);
      return;
    }
  a->error("unknown mnemonic '" + mnemonic_in + "'");
}

void assemble_source(Assembler *a, const std::string &name, const std::string &text,
                     const std::string &dir) {
  a->file = name;
  a->line = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string raw = text.substr(pos, nl - pos);
    pos = nl + 1;
    a->line++;
    // Strip the comment, minding quotes.
    bool quoted = false;
    for (size_t i = 0; i < raw.size(); i++) {
      if (raw[i] == '"') quoted = !quoted;
      if (raw[i] == '\'' && !quoted && i + 2 < raw.size() && raw[i + 2] == '\'') {
        i += 2;
        continue;
      }
      if (raw[i] == ';' && !quoted) {
        raw.resize(i);
        break;
      }
    }
    std::string s = trim(raw);
    // Labels.
    while (true) {
      size_t i = 0;
      while (i < s.size() && is_ident_char(s[i])) i++;
      if (i == 0 || i >= s.size() || s[i] != ':') break;
      std::string label = s.substr(0, i);
      if (isdigit(static_cast<unsigned char>(label[0]))) {
        a->error("label '" + label + "' starts with a digit");
      } else if (a->pass == 1 && a->symbols.count(label)) {
        a->error("label '" + label + "' defined twice");
      } else {
        a->symbols[label] = static_cast<long>(a->out.size());
      }
      s = trim(s.substr(i + 1));
    }
    if (s.empty()) continue;
    size_t i = 0;
    while (i < s.size() && !isspace(static_cast<unsigned char>(s[i]))) i++;
    std::string head = s.substr(0, i);
    std::string rest = trim(s.substr(i));
    if (!rest.empty() && rest[0] == '=') {
      long v = 0;
      if (eval(a, rest.substr(1), &v) || a->pass == 1) a->symbols[head] = v;
      continue;
    }
    if (head.find('=') != std::string::npos) {
      size_t eq = s.find('=');
      long v = 0;
      std::string name_part = trim(s.substr(0, eq));
      if (eval(a, s.substr(eq + 1), &v) || a->pass == 1) a->symbols[name_part] = v;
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

int kit_utf8_to_sjis(const std::string &text, std::vector<uint8_t> *out) {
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
                      const std::vector<std::string> &include_dirs) {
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
                      const std::vector<std::string> &include_dirs) {
  std::string text;
  if (!read_text(path, &text)) {
    if (errors) *errors = path + ": cannot read\n";
    return -1;
  }
  return kit_assemble_text(path, text, dir_of(path), out, errors, include_dirs);
}
