// The native-routine emulator: an 8086 subset that runs the game's own routines inside
// the script chunks, one call at a time, over a segment model mapped onto the VM's memory.
//
// Unlike the FM driver's processor (sound/fplay_cpu.cpp) this one has no flat memory, no
// auxiliary carry, a private stack apart from all memory, and its own shift, MUL/DIV and
// end rules; only the ModRM decoding is the same and shared (cpu86/modrm.h).
#include "vm/native.h"

#include <array>
#include <cstdio>

#include "cpu86/modrm.h"
#include "sound/sound.h"
#include "vm/vm.h"

namespace {

#define NV_INLINE inline __attribute__((always_inline))

// Segment numbers of an effective address.
enum : int { kDS = 0, kSS = 1, kCS = 2, kES = 3, kNoOverride = -1 };

constexpr uint16_t kTextVramSegment = 0xA000;
constexpr uint16_t kWorkStart = 0x0400;  // SS offsets 0x0400-0x04FF reach native_work
constexpr uint8_t kSoundInterrupt = 0x7F;
constexpr uint8_t kSoundMuteBit = 0x04;  // in sound_opts
constexpr int kMaxPrefixes = 6;
constexpr uint32_t kLongestAfterPrefixes = 6;  // opcode, ModRM, disp16, imm16

constexpr std::array<uint8_t, 256> make_parity() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; i++) {
    int bits = 0;
    for (int b = 0; b < 8; b++) bits += (i >> b) & 1;
    t[i] = (bits & 1) ? 0 : 1;
  }
  return t;
}
constexpr std::array<uint8_t, 256> kParity = make_parity();

constexpr std::array<uint8_t, 256> make_prefixes() {
  std::array<uint8_t, 256> t{};
  for (int b : {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}) t[b] = 1;
  return t;
}
constexpr std::array<uint8_t, 256> kIsPrefix = make_prefixes();

struct NativeCpu {
  Vm *vm;
  uint8_t *code;  // the calling task's chunk: CS, read only
  uint32_t size;
  uint16_t entry;
  uint16_t ip;
  uint16_t r[8];  // AX CX DX BX SP BP SI DI
  uint8_t cf, zf, sf, of, pf, df;
  int seg_override;  // kNoOverride or a segment number, for the current instruction
  uint8_t rep;       // 0 none, 1 F3 (REP, REPE), 2 F2 (REPNE)
  int stack_index;   // VM_NATIVE_STACK_WORDS when empty, counts down on push
  VmWorkCountdown work;  // the call's steps and the frame's work; elements are charged
  bool cut;          // the frame's work ran out inside a repeat: the call ends
  uint16_t stack[VM_NATIVE_STACK_WORDS];
};

// ---- memory -------------------------------------------------------------------------
// Where an access of W bits lands: its first byte, or null when it falls outside its
// region (or, for a write, the region is read-only).
template <int W, bool Write>
NV_INLINE uint8_t *locate(const NativeCpu &c, int seg, uint16_t off) {
  constexpr uint32_t n = W / 8;
  Vm *vm = c.vm;
  if (seg == kES) {
    uint16_t es = vm->native_es;
    if (es == kTextVramSegment) return off + n <= VM_TEXT_VRAM_BYTES ? vm->text_vram + off : nullptr;
    if (es == 0)
      seg = kCS;
    else if (es == 1)
      seg = kSS;
    else
      return nullptr;
  } else if (seg == kDS) {
    if (vm->native_ds != 1) return off + n <= VM_ACTOR_TABLE_BYTES ? vm->actors + off : nullptr;
    seg = kSS;
  }
  if (seg == kSS) {
    if ((off >> 8) == (kWorkStart >> 8)) {
      uint32_t k = off - kWorkStart;
      return k + n <= sizeof vm->native_work ? vm->native_work + k : nullptr;
    }
    return off + n <= VM_VARS_BYTES ? vm->vars + off : nullptr;
  }
  if (Write) return nullptr;
  return off + n <= c.size ? c.code + off : nullptr;
}

template <int W>
NV_INLINE uint32_t mem_read(const NativeCpu &c, int seg, uint16_t off) {
  const uint8_t *p = locate<W, false>(c, seg, off);
  if (!p) return 0;
  return W == 8 ? *p : rd16(p);
}

template <int W>
NV_INLINE void mem_write(const NativeCpu &c, int seg, uint16_t off, uint32_t v) {
  uint8_t *p = locate<W, true>(c, seg, off);
  if (!p) return;
  if (W == 8)
    *p = static_cast<uint8_t>(v);
  else
    wr16(p, static_cast<uint16_t>(v));
}

// ---- fetch, registers, stack --------------------------------------------------------
// Instruction bytes are fetched unchecked: the whole instruction was found inside the
// chunk before it runs (fits()).
NV_INLINE uint8_t fetch8(NativeCpu &c) { return c.code[c.ip++]; }
NV_INLINE uint16_t fetch16(NativeCpu &c) {
  uint8_t lo = fetch8(c);
  return static_cast<uint16_t>(lo | fetch8(c) << 8);
}

NV_INLINE uint32_t r8(const NativeCpu &c, int n) {
  return n < 4 ? c.r[n] & 0xFF : c.r[n - 4] >> 8;
}
NV_INLINE void set_r8(NativeCpu &c, int n, uint32_t v) {
  if (n < 4)
    c.r[n] = static_cast<uint16_t>((c.r[n] & 0xFF00) | (v & 0xFF));
  else
    c.r[n - 4] = static_cast<uint16_t>((c.r[n - 4] & 0x00FF) | (v & 0xFF) << 8);
}
template <int W> NV_INLINE uint32_t get_reg(const NativeCpu &c, int n) {
  return W == 8 ? r8(c, n) : c.r[n];
}
template <int W> NV_INLINE void set_reg(NativeCpu &c, int n, uint32_t v) {
  if (W == 8)
    set_r8(c, n, v);
  else
    c.r[n] = static_cast<uint16_t>(v);
}

NV_INLINE bool push(NativeCpu &c, uint16_t v) {
  if (c.stack_index == 0) return false;
  c.stack[--c.stack_index] = v;
  return true;
}
NV_INLINE bool pop(NativeCpu &c, uint16_t *v) {
  if (c.stack_index == VM_NATIVE_STACK_WORDS) return false;
  *v = c.stack[c.stack_index++];
  return true;
}

// ---- operands -----------------------------------------------------------------------
struct Operand {
  Cpu86Operand m;
  int seg;
};

NV_INLINE Operand modrm(NativeCpu &c) {
  uint8_t b = fetch8(c);
  Operand o;
  o.m = cpu86_decode_modrm(
      b, c.r, [&c]() __attribute__((always_inline)) { return fetch8(c); },
      [&c]() __attribute__((always_inline)) { return fetch16(c); });
  o.seg = c.seg_override != kNoOverride ? c.seg_override : (o.m.ss_default ? kSS : kDS);
  return o;
}
template <int W> NV_INLINE uint32_t get_rm(const NativeCpu &c, const Operand &o) {
  return o.m.is_reg ? get_reg<W>(c, o.m.rm) : mem_read<W>(c, o.seg, o.m.off);
}
template <int W> NV_INLINE void set_rm(NativeCpu &c, const Operand &o, uint32_t v) {
  if (o.m.is_reg)
    set_reg<W>(c, o.m.rm, v);
  else
    mem_write<W>(c, o.seg, o.m.off, v);
}

// ---- flags (no auxiliary carry) -----------------------------------------------------
template <int W> constexpr uint32_t kMask = W == 8 ? 0xFFu : 0xFFFFu;

template <int W> NV_INLINE void set_szp(NativeCpu &c, uint32_t res) {
  c.zf = res == 0;
  c.sf = (res >> (W - 1)) & 1;
  c.pf = kParity[res & 0xFF];
}
template <int W> NV_INLINE uint32_t flags_add(NativeCpu &c, uint32_t a, uint32_t b, uint32_t carry) {
  uint32_t r = a + b + carry;
  c.cf = r > kMask<W>;
  c.of = (((a ^ r) & (b ^ r)) >> (W - 1)) & 1;
  r &= kMask<W>;
  set_szp<W>(c, r);
  return r;
}
template <int W> NV_INLINE uint32_t flags_sub(NativeCpu &c, uint32_t a, uint32_t b, uint32_t borrow) {
  uint32_t r = (a - b - borrow) & kMask<W>;
  c.cf = a < b + borrow;
  c.of = (((a ^ b) & (a ^ r)) >> (W - 1)) & 1;
  set_szp<W>(c, r);
  return r;
}
template <int W> NV_INLINE uint32_t flags_logic(NativeCpu &c, uint32_t r) {
  c.cf = 0;
  c.of = 0;
  set_szp<W>(c, r);
  return r;
}

// The eight ALU operations in encoding order; CMP (7) answers a but sets the flags.
template <int W> NV_INLINE uint32_t alu(NativeCpu &c, int op, uint32_t a, uint32_t b) {
  switch (op) {
    case 0: return flags_add<W>(c, a, b, 0);
    case 1: return flags_logic<W>(c, a | b);
    case 2: return flags_add<W>(c, a, b, c.cf);
    case 3: return flags_sub<W>(c, a, b, c.cf);
    case 4: return flags_logic<W>(c, a & b);
    case 5: return flags_sub<W>(c, a, b, 0);
    case 6: return flags_logic<W>(c, a ^ b);
    default: flags_sub<W>(c, a, b, 0); return a;
  }
}
template <int W> NV_INLINE uint32_t inc_dec(NativeCpu &c, uint32_t a, bool dec) {
  uint8_t cf = c.cf;
  uint32_t r = dec ? flags_sub<W>(c, a, 1, 0) : flags_add<W>(c, a, 1, 0);
  c.cf = cf;
  return r;
}

// Shift group by reg field: count single-bit steps; reg fields 2, 3 and 6 keep the value.
// ZF, SF and PF always follow the result, CF the last bit out, OF never changes.
template <int W> NV_INLINE uint32_t shift(NativeCpu &c, int op, uint32_t v, unsigned count) {
  constexpr uint32_t top = 1u << (W - 1);
  uint32_t cf = c.cf;
  bool known = op == 0 || op == 1 || op == 4 || op == 5 || op == 7;
  if (known) {
    for (unsigned n = 0; n < count; n++) {
      switch (op) {
        case 0: cf = (v & top) != 0; v = ((v << 1) | cf) & kMask<W>; break;
        case 1: cf = v & 1; v = (v >> 1) | (cf ? top : 0); break;
        case 4: cf = (v & top) != 0; v = (v << 1) & kMask<W>; break;
        case 5: cf = v & 1; v >>= 1; break;
        default: cf = v & 1; v = (v >> 1) | (v & top); break;
      }
    }
    if (count) c.cf = static_cast<uint8_t>(cf);
  }
  set_szp<W>(c, v);
  return v;
}

NV_INLINE bool condition(const NativeCpu &c, int cc) {
  bool x;
  switch (cc >> 1) {
    case 0: x = c.of; break;
    case 1: x = c.cf; break;
    case 2: x = c.zf; break;
    case 3: x = c.cf || c.zf; break;
    case 4: x = c.sf; break;
    case 5: x = c.pf; break;
    case 6: x = c.sf != c.of; break;
    default: x = c.zf || c.sf != c.of; break;
  }
  return (cc & 1) ? !x : x;
}

// ---- instruction length, for instructions near the end of the chunk -----------------
uint32_t instruction_length(const NativeCpu &c, uint16_t q) {
  auto at = [&c](uint32_t k) -> uint8_t {
    uint16_t a = static_cast<uint16_t>(k);
    return a < c.size ? c.code[a] : 0;
  };
  uint8_t op = at(q);
  auto with_modrm = [&](uint32_t imm) { return 2 + cpu86_disp_bytes(at(q + 1u)) + imm; };
  if (op < 0x40) {
    switch (op & 7) {
      case 0: case 1: case 2: case 3: return with_modrm(0);
      case 4: return 2;
      case 5: return 3;
      default: return 1;
    }
  }
  switch (op) {
    case 0x68: return 3;
    case 0x6A: return 2;
    case 0x80: case 0x82: case 0x83: case 0xC0: case 0xC1: case 0xC6: return with_modrm(1);
    case 0x81: case 0xC7: return with_modrm(2);
    case 0x84: case 0x85: case 0x86: case 0x87: case 0x88: case 0x89: case 0x8A: case 0x8B:
    case 0x8C: case 0x8E: case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xFE: case 0xFF:
      return with_modrm(0);
    case 0xF6: return with_modrm(((at(q + 1u) >> 3) & 7) == 0 ? 1 : 0);
    case 0xF7: return with_modrm(((at(q + 1u) >> 3) & 7) == 0 ? 2 : 0);
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xA9: case 0xC2: case 0xCA:
    case 0xE8: case 0xE9: return 3;
    case 0xA8: case 0xCD: case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xEB: return 2;
    default: break;
  }
  if (op >= 0x70 && op <= 0x7F) return 2;
  if (op >= 0xB0 && op <= 0xB7) return 2;
  if (op >= 0xB8 && op <= 0xBF) return 3;
  return 1;
}

// Whether every byte of the instruction whose opcode lies at q is inside the chunk.
NV_INLINE bool fits(const NativeCpu &c, uint16_t q) {
  if (c.size > 0xFFFF || q + kLongestAfterPrefixes <= c.size) return true;
  uint32_t len = instruction_length(c, q);
  for (uint32_t i = 0; i < len; i++)
    if (static_cast<uint16_t>(q + i) >= c.size) return false;
  return true;
}

// ---- failures -----------------------------------------------------------------------
void unknown_opcode(NativeCpu &c, uint8_t op, uint16_t at) {
  Vm *vm = c.vm;
  vm->stat_native_faults++;
  vm->last_bad_native = c.entry;
  if (vm->native_msg_count <= VM_NATIVE_MESSAGES - 1) {
    fprintf(stderr, "vm: native %04X unknown opcode %02X at %04X\n", c.entry, op, at);
    vm->native_msg_count++;
  }
}

// The FF message is printed only while fewer than eight native messages were printed.
void unhandled_group(NativeCpu &c, int reg) {
  Vm *vm = c.vm;
  if (vm->native_msg_count <= 7) {
    fprintf(stderr, "vm: native %04X unhandled FF/%d\n", c.entry, reg);
    vm->native_msg_count++;
  }
}

// ---- instruction groups -------------------------------------------------------------
template <int W> NV_INLINE void group3(NativeCpu &c) {
  Operand o = modrm(c);
  switch (o.m.reg) {
    case 0: {
      uint32_t imm = W == 8 ? fetch8(c) : fetch16(c);
      flags_logic<W>(c, get_rm<W>(c, o) & imm);
      return;
    }
    case 1: return;
    case 2: set_rm<W>(c, o, ~get_rm<W>(c, o) & kMask<W>); return;
    case 3: set_rm<W>(c, o, flags_sub<W>(c, 0, get_rm<W>(c, o), 0)); return;
    case 4:
      if (W == 8) {
        c.r[kCpu86AX] = static_cast<uint16_t>((c.r[kCpu86AX] & 0xFF) * get_rm<8>(c, o));
      } else {
        uint32_t p = uint32_t{c.r[kCpu86AX]} * get_rm<16>(c, o);
        c.r[kCpu86AX] = static_cast<uint16_t>(p);
        c.r[kCpu86DX] = static_cast<uint16_t>(p >> 16);
      }
      return;
    case 5:
      if (W == 8) {
        int32_t p = int32_t{static_cast<int8_t>(c.r[kCpu86AX])} * static_cast<int8_t>(get_rm<8>(c, o));
        c.r[kCpu86AX] = static_cast<uint16_t>(p);
      } else {
        int32_t p = int32_t{static_cast<int16_t>(c.r[kCpu86AX])} *
                    static_cast<int16_t>(get_rm<16>(c, o));
        c.r[kCpu86AX] = static_cast<uint16_t>(p);
        c.r[kCpu86DX] = static_cast<uint16_t>(static_cast<uint32_t>(p) >> 16);
      }
      return;
    default: {
      // A zero divisor clears AX and DX (both widths); nothing else happens.
      uint32_t d = get_rm<W>(c, o);
      if (d == 0) {
        c.r[kCpu86AX] = 0;
        c.r[kCpu86DX] = 0;
        return;
      }
      bool is_signed = o.m.reg == 7;
      if (W == 8) {
        uint16_t ax = c.r[kCpu86AX];
        uint32_t q, rem;
        if (is_signed) {
          int32_t n = static_cast<int16_t>(ax), sd = static_cast<int8_t>(d);
          q = static_cast<uint32_t>(n / sd);
          rem = static_cast<uint32_t>(n % sd);
        } else {
          q = ax / d;
          rem = ax % d;
        }
        c.r[kCpu86AX] = static_cast<uint16_t>((q & 0xFF) | (rem & 0xFF) << 8);
      } else {
        uint32_t dividend = uint32_t{c.r[kCpu86DX]} << 16 | c.r[kCpu86AX];
        uint64_t q, rem;
        if (is_signed) {
          int64_t n = static_cast<int32_t>(dividend), sd = static_cast<int16_t>(d);
          q = static_cast<uint64_t>(n / sd);
          rem = static_cast<uint64_t>(n % sd);
        } else {
          q = dividend / d;
          rem = dividend % d;
        }
        c.r[kCpu86AX] = static_cast<uint16_t>(q);
        c.r[kCpu86DX] = static_cast<uint16_t>(rem);
      }
      return;
    }
  }
}

enum class Str { Movs, Cmps, Stos, Lods, Scas };

template <int W, Str kind> NV_INLINE void string_element(NativeCpu &c, int src, uint16_t step) {
  uint16_t &si = c.r[kCpu86SI], &di = c.r[kCpu86DI];
  switch (kind) {
    case Str::Movs:
      mem_write<W>(c, kES, di, mem_read<W>(c, src, si));
      si = static_cast<uint16_t>(si + step);
      di = static_cast<uint16_t>(di + step);
      break;
    case Str::Cmps: {
      uint32_t a = mem_read<W>(c, src, si), b = mem_read<W>(c, kES, di);
      si = static_cast<uint16_t>(si + step);
      di = static_cast<uint16_t>(di + step);
      flags_sub<W>(c, a, b, 0);
      break;
    }
    case Str::Stos:
      mem_write<W>(c, kES, di, get_reg<W>(c, kCpu86AX));
      di = static_cast<uint16_t>(di + step);
      break;
    case Str::Lods:
      set_reg<W>(c, kCpu86AX, mem_read<W>(c, src, si));
      si = static_cast<uint16_t>(si + step);
      break;
    case Str::Scas: {
      uint32_t b = mem_read<W>(c, kES, di);
      flags_sub<W>(c, get_reg<W>(c, kCpu86AX), b, 0);
      di = static_cast<uint16_t>(di + step);
      break;
    }
  }
}

// The repeated form, kept out of the instruction switch. Every element is a unit of the
// frame's work; false when the frame's allowance ran out inside it (the call then ends,
// CX telling how many elements were left).
template <int W, Str kind> [[gnu::noinline]] bool string_repeat(NativeCpu &c, int src, uint16_t step) {
  constexpr bool compares = kind == Str::Cmps || kind == Str::Scas;
  uint8_t stop_zf = c.rep == 1 ? 0 : 1;
  uint16_t &cx = c.r[kCpu86CX];
  int64_t n = 0, allowed = c.work.frame_left() - 1;  // less this step
  bool within = true;
  while (cx != 0) {
    if (n == allowed) {
      within = false;
      c.cut = true;
      break;
    }
    string_element<W, kind>(c, src, step);
    cx--;
    n++;
    if (compares && c.zf == stop_zf) break;
  }
  c.work.charge(n);
  return within;
}

// Source: override or DS at SI; destination: ES at DI (no override). Under F3 or F2 the
// element repeats while CX is not 0; CMPS and SCAS also stop on ZF = 0 (F3) or 1 (F2).
template <int W, Str kind> NV_INLINE bool string_op(NativeCpu &c) {
  int src = c.seg_override != kNoOverride ? c.seg_override : kDS;
  uint16_t step = static_cast<uint16_t>(c.df ? -(W / 8) : W / 8);
  if (c.rep) return string_repeat<W, kind>(c, src, step);
  string_element<W, kind>(c, src, step);
  return true;
}

template <int W> NV_INLINE void alu_modrm(NativeCpu &c, uint8_t op) {
  Operand o = modrm(c);
  int kind = (op >> 3) & 7;
  if (op & 2) {
    uint32_t r = alu<W>(c, kind, get_reg<W>(c, o.m.reg), get_rm<W>(c, o));
    if (kind != 7) set_reg<W>(c, o.m.reg, r);
  } else {
    uint32_t r = alu<W>(c, kind, get_rm<W>(c, o), get_reg<W>(c, o.m.reg));
    if (kind != 7) set_rm<W>(c, o, r);
  }
}

void sound_request(NativeCpu &c) {
  if (c.vm->vars[VAR_SOUND_OPTS] & kSoundMuteBit) return;
  unsigned ah = c.r[kCpu86AX] >> 8, al = c.r[kCpu86AX] & 0xFF;
  if (ah != 0)
    sound_play_effect(al);
  else
    sound_play_music(al);
}

// Runs one instruction cycle: prefixes and one instruction. False when the call ends.
NV_INLINE bool step(NativeCpu &c) {
  c.seg_override = kNoOverride;
  c.rep = 0;
  uint16_t q = c.ip;
  uint8_t op;
  for (int prefixes = 0;; prefixes++) {
    if (q >= c.size) return false;
    op = c.code[q];
    if (!kIsPrefix[op]) break;
    switch (op) {
      case 0x26: c.seg_override = kES; break;
      case 0x2E: c.seg_override = kCS; break;
      case 0x36: c.seg_override = kSS; break;
      case 0x3E: c.seg_override = kDS; break;
      case 0xF3: c.rep = 1; break;
      case 0xF2: c.rep = 2; break;
      default: break;  // F0 (LOCK) only counts
    }
    if (prefixes == kMaxPrefixes) return false;  // the seventh in a row
    q++;
  }
  if (!fits(c, q)) return false;
  c.ip = static_cast<uint16_t>(q + 1);
  uint16_t *r = c.r;

  switch (op) {
#define NV_ALU(base)                                                      \
  case base + 0: alu_modrm<8>(c, op); return true;                        \
  case base + 1: alu_modrm<16>(c, op); return true;                       \
  case base + 2: alu_modrm<8>(c, op); return true;                        \
  case base + 3: alu_modrm<16>(c, op); return true;                       \
  case base + 4: {                                                        \
    uint32_t v = alu<8>(c, (op >> 3) & 7, r[kCpu86AX] & 0xFF, fetch8(c)); \
    if (((op >> 3) & 7) != 7) set_r8(c, 0, v);                            \
    return true;                                                          \
  }                                                                       \
  case base + 5: {                                                        \
    uint32_t v = alu<16>(c, (op >> 3) & 7, r[kCpu86AX], fetch16(c));      \
    if (((op >> 3) & 7) != 7) r[kCpu86AX] = static_cast<uint16_t>(v);     \
    return true;                                                          \
  }
    NV_ALU(0x00)
    NV_ALU(0x08)
    NV_ALU(0x10)
    NV_ALU(0x18)
    NV_ALU(0x20)
    NV_ALU(0x28)
    NV_ALU(0x30)
    NV_ALU(0x38)
#undef NV_ALU

    case 0x06: return push(c, c.vm->native_es);
    case 0x0E: return push(c, 0);
    case 0x16: return push(c, 1);
    case 0x1E: return push(c, c.vm->native_ds);
    case 0x07: return pop(c, &c.vm->native_es);
    case 0x17: {
      uint16_t v;
      return pop(c, &v);
    }
    case 0x1F: return pop(c, &c.vm->native_ds);

    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
      r[op & 7] = static_cast<uint16_t>(inc_dec<16>(c, r[op & 7], false));
      return true;
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
      r[op & 7] = static_cast<uint16_t>(inc_dec<16>(c, r[op & 7], true));
      return true;
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
      return push(c, r[op & 7]);
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F:
      return pop(c, &r[op & 7]);
    case 0x68: return push(c, fetch16(c));
    case 0x6A: return push(c, static_cast<uint16_t>(static_cast<int8_t>(fetch8(c))));

    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77:
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F: {
      int8_t d = static_cast<int8_t>(fetch8(c));
      if (condition(c, op & 15)) c.ip = static_cast<uint16_t>(q + 2 + d);
      return true;
    }

    case 0x80: case 0x82: {
      Operand o = modrm(c);
      uint32_t v = alu<8>(c, o.m.reg, get_rm<8>(c, o), fetch8(c));
      if (o.m.reg != 7) set_rm<8>(c, o, v);
      return true;
    }
    case 0x81: case 0x83: {
      Operand o = modrm(c);
      uint32_t imm = op == 0x81 ? fetch16(c) : static_cast<uint16_t>(static_cast<int8_t>(fetch8(c)));
      uint32_t v = alu<16>(c, o.m.reg, get_rm<16>(c, o), imm);
      if (o.m.reg != 7) set_rm<16>(c, o, v);
      return true;
    }
    case 0x84: {
      Operand o = modrm(c);
      flags_logic<8>(c, get_rm<8>(c, o) & r8(c, o.m.reg));
      return true;
    }
    case 0x85: {
      Operand o = modrm(c);
      flags_logic<16>(c, get_rm<16>(c, o) & r[o.m.reg]);
      return true;
    }
    case 0x86: {
      Operand o = modrm(c);
      uint32_t t = get_rm<8>(c, o);
      set_rm<8>(c, o, r8(c, o.m.reg));
      set_r8(c, o.m.reg, t);
      return true;
    }
    case 0x87: {
      Operand o = modrm(c);
      uint32_t t = get_rm<16>(c, o);
      set_rm<16>(c, o, r[o.m.reg]);
      r[o.m.reg] = static_cast<uint16_t>(t);
      return true;
    }
    case 0x88: { Operand o = modrm(c); set_rm<8>(c, o, r8(c, o.m.reg)); return true; }
    case 0x89: { Operand o = modrm(c); set_rm<16>(c, o, r[o.m.reg]); return true; }
    case 0x8A: { Operand o = modrm(c); set_r8(c, o.m.reg, get_rm<8>(c, o)); return true; }
    case 0x8B: { Operand o = modrm(c); r[o.m.reg] = static_cast<uint16_t>(get_rm<16>(c, o)); return true; }
    case 0x8C: {
      Operand o = modrm(c);
      uint16_t v = 0;
      if (o.m.reg == 0) v = c.vm->native_es;
      else if (o.m.reg == 2) v = 1;
      else if (o.m.reg == 3) v = c.vm->native_ds;
      set_rm<16>(c, o, v);
      return true;
    }
    case 0x8E: {
      Operand o = modrm(c);
      uint16_t v = static_cast<uint16_t>(get_rm<16>(c, o));
      if (o.m.reg == 0) c.vm->native_es = v;
      else if (o.m.reg == 3) c.vm->native_ds = v;
      return true;
    }

    case 0x90: return true;
    case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97: {
      uint16_t t = r[kCpu86AX];
      r[kCpu86AX] = r[op & 7];
      r[op & 7] = t;
      return true;
    }
    case 0x98: r[kCpu86AX] = static_cast<uint16_t>(static_cast<int8_t>(r[kCpu86AX])); return true;
    case 0x99: r[kCpu86DX] = (r[kCpu86AX] & 0x8000) ? 0xFFFF : 0; return true;

    case 0xA0: case 0xA1: case 0xA2: case 0xA3: {
      uint16_t off = fetch16(c);
      int seg = c.seg_override != kNoOverride ? c.seg_override : kDS;
      if (op == 0xA0) set_r8(c, 0, mem_read<8>(c, seg, off));
      else if (op == 0xA1) r[kCpu86AX] = static_cast<uint16_t>(mem_read<16>(c, seg, off));
      else if (op == 0xA2) mem_write<8>(c, seg, off, r[kCpu86AX] & 0xFF);
      else mem_write<16>(c, seg, off, r[kCpu86AX]);
      return true;
    }
    case 0xA4: return string_op<8, Str::Movs>(c);
    case 0xA5: return string_op<16, Str::Movs>(c);
    case 0xA6: return string_op<8, Str::Cmps>(c);
    case 0xA7: return string_op<16, Str::Cmps>(c);
    case 0xAA: return string_op<8, Str::Stos>(c);
    case 0xAB: return string_op<16, Str::Stos>(c);
    case 0xAC: return string_op<8, Str::Lods>(c);
    case 0xAD: return string_op<16, Str::Lods>(c);
    case 0xAE: return string_op<8, Str::Scas>(c);
    case 0xAF: return string_op<16, Str::Scas>(c);
    case 0xA8: flags_logic<8>(c, r[kCpu86AX] & fetch8(c) & 0xFF); return true;
    case 0xA9: flags_logic<16>(c, r[kCpu86AX] & fetch16(c)); return true;

    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
      set_r8(c, op & 7, fetch8(c));
      return true;
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
      r[op & 7] = fetch16(c);
      return true;

    case 0xC0: { Operand o = modrm(c); unsigned n = fetch8(c) & 31; set_rm<8>(c, o, shift<8>(c, o.m.reg, get_rm<8>(c, o), n)); return true; }
    case 0xC1: { Operand o = modrm(c); unsigned n = fetch8(c) & 31; set_rm<16>(c, o, shift<16>(c, o.m.reg, get_rm<16>(c, o), n)); return true; }
    case 0xD0: { Operand o = modrm(c); set_rm<8>(c, o, shift<8>(c, o.m.reg, get_rm<8>(c, o), 1)); return true; }
    case 0xD1: { Operand o = modrm(c); set_rm<16>(c, o, shift<16>(c, o.m.reg, get_rm<16>(c, o), 1)); return true; }
    case 0xD2: { Operand o = modrm(c); set_rm<8>(c, o, shift<8>(c, o.m.reg, get_rm<8>(c, o), r[kCpu86CX] & 31)); return true; }
    case 0xD3: { Operand o = modrm(c); set_rm<16>(c, o, shift<16>(c, o.m.reg, get_rm<16>(c, o), r[kCpu86CX] & 31)); return true; }

    case 0xC2: case 0xC3: return pop(c, &c.ip);  // C2's operand is not applied
    case 0xC6: { Operand o = modrm(c); set_rm<8>(c, o, fetch8(c)); return true; }
    case 0xC7: { Operand o = modrm(c); set_rm<16>(c, o, fetch16(c)); return true; }
    case 0xCA: case 0xCB: return false;
    case 0xCD:
      if (fetch8(c) == kSoundInterrupt) sound_request(c);
      return true;

    case 0xE0: case 0xE1: case 0xE2: {
      int8_t d = static_cast<int8_t>(fetch8(c));
      uint16_t cx = --r[kCpu86CX];
      bool jump = cx != 0 && (op == 0xE2 || c.zf == (op == 0xE1));
      if (jump) c.ip = static_cast<uint16_t>(q + 2 + d);
      return true;
    }
    case 0xE3: {
      int8_t d = static_cast<int8_t>(fetch8(c));
      if (r[kCpu86CX] == 0) c.ip = static_cast<uint16_t>(q + 2 + d);
      return true;
    }
    case 0xE8: {
      uint16_t d = fetch16(c);
      if (!push(c, c.ip)) return false;
      c.ip = static_cast<uint16_t>(c.ip + d);
      return true;
    }
    case 0xE9: {
      uint16_t d = fetch16(c);
      c.ip = static_cast<uint16_t>(c.ip + d);
      return true;
    }
    case 0xEB: {
      int8_t d = static_cast<int8_t>(fetch8(c));
      c.ip = static_cast<uint16_t>(q + 2 + d);
      return true;
    }

    case 0xF6: group3<8>(c); return true;
    case 0xF7: group3<16>(c); return true;
    case 0xF8: c.cf = 0; return true;
    case 0xF9: c.cf = 1; return true;
    case 0xFC: c.df = 0; return true;
    case 0xFD: c.df = 1; return true;

    case 0xFE: {
      Operand o = modrm(c);
      if (o.m.reg > 1) {
        unhandled_group(c, o.m.reg);
        return false;
      }
      set_rm<8>(c, o, inc_dec<8>(c, get_rm<8>(c, o), o.m.reg == 1));
      return true;
    }
    case 0xFF: {
      Operand o = modrm(c);
      switch (o.m.reg) {
        case 0: case 1: set_rm<16>(c, o, inc_dec<16>(c, get_rm<16>(c, o), o.m.reg == 1)); return true;
        case 2: {
          uint16_t target = static_cast<uint16_t>(get_rm<16>(c, o));
          if (!push(c, c.ip)) return false;
          c.ip = target;
          return true;
        }
        case 4: c.ip = static_cast<uint16_t>(get_rm<16>(c, o)); return true;
        case 6: return push(c, static_cast<uint16_t>(get_rm<16>(c, o)));
        default: unhandled_group(c, o.m.reg); return false;
      }
    }

    default:
      unknown_opcode(c, op, q);
      return false;
  }
}

}  // namespace

int vm_call_native_work(Vm *vm, int slot, uint16_t entry) {
  if (!vm) return 0;
  slot &= 0xFF;
  unsigned k = vm->task_chunk[slot];
  if (k >= VM_CHUNK_SLOTS || !vm->chunk[k]) return 0;
  vm_work_open(vm);

  NativeCpu c;
  c.vm = vm;
  c.code = vm->chunk[k];
  c.size = vm->chunk_size[k];
  c.entry = entry;
  c.ip = entry;
  vm->native_ds = 0;
  vm->native_es = 0;
  for (uint16_t &reg : c.r) reg = 0;
  c.r[kCpu86SI] = static_cast<uint16_t>(slot * ACTOR_BYTES);
  c.cf = 0, c.zf = 1, c.sf = 0, c.of = 0, c.pf = 1, c.df = 0;
  c.stack_index = VM_NATIVE_STACK_WORDS;
  const int64_t allowance = vm->work_left > 0 ? vm->work_left : 0;
  c.work.begin(allowance, VM_NATIVE_BUDGET);
  c.cut = false;

  if ((entry & 0xFFF0) == 0x53A0 || entry == 0x53B1) vm->stat_native_watch1++;
  switch (entry) {
    case 0x59CB: case 0x59FF: case 0x5A05: case 0x5A0B: case 0x5F7B: vm->stat_native_watch2++; break;
    default: break;
  }

  // The call's own budget counts steps, a whole repeated instruction as one; the frame's
  // allowance counts every step and every repeated element. Running out of either ends
  // the call the same way.
  if (c.work.budget == 0) {
    vm->stat_native_faults++;
  } else {
    for (;;) {
      if (!step(c)) {  // the last step counts too
        c.work.budget--;
        if (c.cut) vm->stat_native_faults++;
        break;
      }
      if (--c.work.budget == 0) {
        vm->stat_native_faults++;
        break;
      }
    }
  }
  vm->work_left = c.work.frame_left();
  return static_cast<int>(allowance - vm->work_left);
}

void vm_call_native(Vm *vm, int slot, uint16_t entry) { vm_call_native_work(vm, slot, entry); }
