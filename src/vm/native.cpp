// The native-routine emulator: an 8086 subset that runs the game's own routines inside
// the script chunks, one call at a time, over a segment model mapped onto the VM's memory.
//
// It is the core of cpu86/core.h on a bus of its own (segments resolved to regions of VM
// memory, a private stack apart from all memory) and rules of its own: no auxiliary carry,
// stepwise shifts, MUL without flags, a zero divisor clearing AX and DX, repeated string
// elements drawn from the frame's work, and a call that ends at RETF, at an empty stack and
// at anything outside the subset. The FM driver's processor (sound/fplay_cpu.cpp) is the
// same core on a flat bus with the full rules.
#include "vm/native.h"

#include <array>
#include <cstdio>

#include "cpu86/core.h"
#include "cpu86/length.h"
#include "sound/sound.h"
#include "vm/vm.h"

namespace {

#define NV_INLINE inline __attribute__((always_inline))

// Segment numbers of an effective address: the 8086's (kCpu86ES, kCpu86CS, kCpu86SS,
// kCpu86DS), or none for no override.
constexpr int kNoOverride = -1;

constexpr uint16_t kTextVramSegment = 0xA000;
constexpr uint16_t kWorkStart = 0x0400;  // SS offsets 0x0400-0x04FF reach native_work
constexpr uint8_t kSoundInterrupt = 0x7F;
constexpr uint8_t kSoundMuteBit = 0x04;  // in sound_opts
constexpr int kMaxPrefixes = 6;
constexpr uint32_t kLongestAfterPrefixes = 6;  // opcode, ModRM, disp16, imm16

// Entry addresses of the game's routines that are only tallied, in stat_native_watch1 and
// stat_native_watch2, for the diagnostics; what the routines do is not known here and they
// run like any other.
constexpr uint16_t kWatch1Block = 0x53A0;  // watch 1: the sixteen entries 0x53A0-0x53AF
constexpr uint16_t kWatch1Extra = 0x53B1;  // and this one
constexpr uint16_t kWatch2Entries[] = {0x59CB, 0x59FF, 0x5A05, 0x5A0B, 0x5F7B};

struct NativeCpu {
    Vm *vm;
    uint8_t *code;  // the calling task's chunk: CS, read only
    uint32_t size;
    uint16_t entry;
    uint16_t ip;
    uint16_t reg[8];       // AX CX DX BX SP BP SI DI
    uint16_t flags;        // CF ZF SF OF PF DF of the cpu86 flags word; never AF
    uint8_t repeat_mode;   // 0 none, 1 F3 (REP, REPE), 2 F2 (REPNE)
    int seg_override;      // kNoOverride or a segment number, for the current instruction
    int stack_index;       // VM_NATIVE_STACK_WORDS when empty, counts down on push
    VmWorkCountdown work;  // the call's steps and the frame's work; elements are charged
    bool cut;              // the frame's work ran out inside a repeat: the call ends
    uint16_t stack[VM_NATIVE_STACK_WORDS];
};

// ---- memory -------------------------------------------------------------------------
// Where an access of W bits lands: its first byte, or null when it falls outside its
// region (or, for a write, the region is read-only).
template <int W, bool Write>
NV_INLINE uint8_t *locate(const NativeCpu &c, int seg, uint16_t off)
{
    constexpr uint32_t n = W / 8;
    Vm *vm = c.vm;
    if (seg == kCpu86DS) {  // first: the actor table is where most accesses go
        if (vm->native_ds != 1) return off + n <= VM_ACTOR_TABLE_BYTES ? vm->actors + off : nullptr;
        seg = kCpu86SS;
    } else if (seg == kCpu86ES) {
        uint16_t es = vm->native_es;
        if (es == kTextVramSegment) return off + n <= VM_TEXT_VRAM_BYTES ? vm->text_vram + off : nullptr;
        if (es == 0)
            seg = kCpu86CS;
        else if (es == 1)
            seg = kCpu86SS;
        else
            return nullptr;
    }
    if (seg == kCpu86SS) {
        if ((off >> 8) == (kWorkStart >> 8)) {
            uint32_t k = off - kWorkStart;
            return k + n <= sizeof vm->native_work ? vm->native_work + k : nullptr;
        }
        return off + n <= VM_VARS_BYTES ? vm->vars + off : nullptr;
    }
    if (Write) return nullptr;
    return off + n <= c.size ? c.code + off : nullptr;
}

// The bus: segments resolve to regions of VM memory (reads outside give 0, writes outside
// or to the code are dropped), CS is the chunk and SS the value 1, DS and ES live in the Vm;
// the stack is the record's own 96 words, and running out of it either way ends the call.
struct NativeBus {
    using Cpu = NativeCpu;
    using Seg = int;  // a segment number
    struct Addr {
        int seg;
        uint16_t off;
    };

    // Instruction bytes are fetched unchecked: the whole instruction was found inside the
    // chunk before it runs (fits()).
    static NV_INLINE uint8_t fetch8(NativeCpu &c) { return c.code[c.ip++]; }
    static NV_INLINE uint16_t fetch16(NativeCpu &c)
    {
        uint8_t lo = fetch8(c);
        return static_cast<uint16_t>(lo | fetch8(c) << 8);
    }

    static NV_INLINE Seg data_segment(const NativeCpu &c, int sreg)
    {
        return c.seg_override != kNoOverride ? c.seg_override : sreg;
    }
    static NV_INLINE Seg segment(const NativeCpu &, int sreg) { return sreg; }
    static NV_INLINE void segment_prefix(NativeCpu &c, int sreg) { c.seg_override = sreg; }
    static NV_INLINE Addr address(const NativeCpu &, Seg seg, uint16_t off) { return {seg, off}; }
    static NV_INLINE Addr advance(Addr a, uint16_t n) { return {a.seg, static_cast<uint16_t>(a.off + n)}; }

    template <int W>
    static NV_INLINE uint32_t read(const NativeCpu &c, Addr a)
    {
        const uint8_t *p = locate<W, false>(c, a.seg, a.off);
        if (!p) return 0;
        return W == 8 ? *p : rd16(p);
    }
    template <int W>
    static NV_INLINE void write(NativeCpu &c, Addr a, uint32_t v)
    {
        uint8_t *p = locate<W, true>(c, a.seg, a.off);
        if (!p) return;
        if (W == 8)
            *p = static_cast<uint8_t>(v);
        else
            wr16(p, static_cast<uint16_t>(v));
    }

    static NV_INLINE bool push(NativeCpu &c, uint16_t v)
    {
        if (c.stack_index == 0) return false;
        c.stack[--c.stack_index] = v;
        return true;
    }
    static NV_INLINE bool pop(NativeCpu &c, uint16_t &v)
    {
        if (c.stack_index == VM_NATIVE_STACK_WORDS) return false;
        v = c.stack[c.stack_index++];
        return true;
    }
    // SP is an ordinary register here: RET imm16's operand is not applied.
    static NV_INLINE void release(NativeCpu &, uint16_t) {}

    // ES and DS are the Vm's; CS reads as 0 and SS as 1 and neither can be loaded (POP SS
    // drops its word); reg fields 4-7 of MOV name nothing and read as 0.
    static NV_INLINE uint16_t sreg_get(const NativeCpu &c, int n)
    {
        if (n == kCpu86ES) return c.vm->native_es;
        if (n == kCpu86SS) return 1;
        if (n == kCpu86DS) return c.vm->native_ds;
        return 0;
    }
    static NV_INLINE void sreg_set(NativeCpu &c, int n, uint16_t v)
    {
        if (n == kCpu86ES)
            c.vm->native_es = v;
        else if (n == kCpu86DS)
            c.vm->native_ds = v;
    }

    // The subset has no IN or OUT (NativeRules refuses them): never reached.
    template <int W>
    static NV_INLINE uint32_t port_in(const NativeCpu &, uint16_t)
    {
        return 0;
    }
    static NV_INLINE void port_out(NativeCpu &, uint16_t, uint8_t) {}
    static NV_INLINE void port_out_fixed(NativeCpu &, uint16_t, uint8_t) {}
};

// ---- failures -----------------------------------------------------------------------
void report_unknown_opcode(NativeCpu &c, uint8_t op, uint16_t at)
{
    Vm *vm = c.vm;
    vm->stat_native_faults++;
    vm->last_bad_native = c.entry;
    if (vm->native_msg_count <= VM_NATIVE_MESSAGES - 1) {
        fprintf(stderr, "vm: native %04X unknown opcode %02X at %04X\n", c.entry, op, at);
        vm->native_msg_count++;
    }
}

// The FF message is printed only while fewer than eight native messages were printed.
void unhandled_group(NativeCpu &c, int reg)
{
    Vm *vm = c.vm;
    if (vm->native_msg_count <= 7) {
        fprintf(stderr, "vm: native %04X unhandled FF/%d\n", c.entry, reg);
        vm->native_msg_count++;
    }
}

void sound_request(NativeCpu &c)
{
    if (c.vm->vars[VAR_SOUND_OPTS] & kSoundMuteBit) return;
    unsigned ah = c.reg[kCpu86AX] >> 8, al = c.reg[kCpu86AX] & 0xFF;
    if (ah != 0)
        sound_play_effect(c.vm->sound, al);
    else
        sound_play_music(c.vm->sound, al);
}

// The rules: the 8086 subset the game's routines use, without the auxiliary carry.
struct NativeRules {
    static constexpr bool kAux = false;
    static constexpr Cpu86Shift kShift = Cpu86Shift::kStepwise;
    static constexpr bool kMulFlags = false;
    static constexpr bool kTestInSlot1 = false;
    static constexpr bool kFarReturnEnds = true;
    static constexpr bool kFarIndirect = false;
    static constexpr bool kRepeatAllowance = true;

    // None of the optional opcodes: no PUSHA/POPA, LEA, POP r/m, flag-word moves, far
    // pointers, IRET, XLAT, ports, HLT, CMC, CLI/STI or the operand-size byte.
    static constexpr bool accepts(uint8_t op) { return !cpu86_optional(op); }

    // A zero divisor clears AX and DX (both widths); nothing else happens.
    template <int W>
    static NV_INLINE void divide_by_zero(NativeCpu &c)
    {
        c.reg[kCpu86AX] = 0;
        c.reg[kCpu86DX] = 0;
    }

    // INT 7Fh is the game's sound request; every other interrupt does nothing.
    static NV_INLINE void interrupt(NativeCpu &c, uint8_t n, uint16_t)
    {
        if (n == kSoundInterrupt) sound_request(c);
    }

    static int group_gap(NativeCpu &c, uint8_t, int reg)
    {
        unhandled_group(c, reg);
        return kCpu86End;
    }
    static int unknown_opcode(NativeCpu &c, uint8_t op, uint16_t at)
    {
        report_unknown_opcode(c, op, at);
        return kCpu86End;
    }

    // Every repeated element is a unit of the frame's work: the elements left in the frame,
    // less the step under way. When they run out inside the instruction the call ends, CX
    // telling how many elements were left.
    static NV_INLINE int64_t repeat_allowance(const NativeCpu &c) { return c.work.frame_left() - 1; }
    static NV_INLINE int repeat_charge(NativeCpu &c, int64_t n, bool within)
    {
        if (!within) c.cut = true;
        c.work.charge(n);
        return within ? kCpu86Next : kCpu86End;
    }
};

// Instruction lengths as the core decodes them under these rules.
constexpr Cpu86Lengths kLengths = cpu86_lengths<NativeRules>();

// Whether every byte of the instruction whose opcode lies at q is inside the chunk.
NV_INLINE bool fits(const NativeCpu &c, uint16_t q)
{
    if (c.size > 0xFFFF || q + kLongestAfterPrefixes <= c.size) return true;
    auto at = [&c](uint32_t k) -> uint8_t {
        uint16_t a = static_cast<uint16_t>(k);
        return a < c.size ? c.code[a] : 0;
    };
    uint32_t len = cpu86_length(kLengths, at(q), at(q + 1u));
    for (uint32_t i = 0; i < len; i++)
        if (static_cast<uint16_t>(q + i) >= c.size) return false;
    return true;
}

constexpr std::array<uint8_t, 256> make_prefixes()
{
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; b++)
        t[b] = cpu86_is_prefix(static_cast<uint8_t>(b)) && NativeRules::accepts(static_cast<uint8_t>(b));
    return t;
}
constexpr std::array<uint8_t, 256> kIsPrefix = make_prefixes();  // 26 2E 36 3E F0 F2 F3

// Runs one instruction cycle: prefixes and one instruction. False when the call ends.
NV_INLINE bool step(NativeCpu &c)
{
    c.repeat_mode = 0;
    c.seg_override = kNoOverride;
    uint16_t q = c.ip;
    uint8_t op;
    for (int prefixes = 0;; prefixes++) {
        if (q >= c.size) return false;
        op = c.code[q];
        if (!kIsPrefix[op]) break;
        // The same effects as cpu86_prefix, written out: through the shared helper GCC kept the
        // two prefix fields in registers with conditional write-backs, about 7 more host
        // instructions per step (measured with callgrind on the busy-routine benchmark).
        switch (op) {
            case 0x26: c.seg_override = kCpu86ES; break;
            case 0x2E: c.seg_override = kCpu86CS; break;
            case 0x36: c.seg_override = kCpu86SS; break;
            case 0x3E: c.seg_override = kCpu86DS; break;
            case 0xF3: c.repeat_mode = 1; break;
            case 0xF2: c.repeat_mode = 2; break;
            default: break;  // F0 (LOCK) only counts
        }
        if (prefixes == kMaxPrefixes) return false;  // the seventh in a row
        q++;
    }
    if (!fits(c, q)) return false;
    c.ip = static_cast<uint16_t>(q + 1);
    return cpu86_execute<NativeBus, NativeRules>(c, op, q) == kCpu86Next;
}

}  // namespace

int vm_call_native_work(Vm *vm, int slot, uint16_t entry)
{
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
    for (uint16_t &reg : c.reg) reg = 0;
    c.reg[kCpu86SI] = static_cast<uint16_t>(slot * ACTOR_BYTES);
    c.flags = kCpu86ZF | kCpu86PF;  // CF SF OF DF clear
    c.stack_index = VM_NATIVE_STACK_WORDS;
    const int64_t allowance = vm->work_left > 0 ? vm->work_left : 0;
    c.work.begin(allowance, vm->native_budget);
    c.cut = false;

    if ((entry & 0xFFF0) == kWatch1Block || entry == kWatch1Extra) vm->stat_native_watch1++;
    static_assert(sizeof kWatch2Entries / sizeof kWatch2Entries[0] == 5);
    switch (entry) {  // a switch, not a loop: short calls such as movers feel the difference
        case kWatch2Entries[0]:
        case kWatch2Entries[1]:
        case kWatch2Entries[2]:
        case kWatch2Entries[3]:
        case kWatch2Entries[4]: vm->stat_native_watch2++; break;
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

void vm_call_native(Vm *vm, int slot, uint16_t entry)
{
    vm_call_native_work(vm, slot, entry);
}
