// The task scheduler and the bytecode interpreter.
//
// Each frame the 256 slots are visited in order; a runnable task executes instructions
// until it yields, waits, ends or uses up its budget of 20000. Every position in a chunk
// is 16-bit, and operands past the end of the chunk read as 0.
#include <array>
#include <cstdio>

#include "gfx/gfx.h"
#include "vm/alu.h"
#include "vm/isa.h"
#include "vm/native.h"
#include "vm/screen_ops.h"
#include "vm/tasks.h"
#include "vm/vm.h"

namespace {

enum class Flow { Continue, Yield };

// compare_code, inlined into the instructions.
inline bool compare(uint8_t c, uint16_t a, uint16_t b)
{
    int16_t sa = static_cast<int16_t>(a), sb = static_cast<int16_t>(b);
    switch (c) {
        case vm_cmp::EQ: return a == b;
        case vm_cmp::NE: return a != b;
        case vm_cmp::UGT: return a > b;
        case vm_cmp::ULT: return a < b;
        case vm_cmp::SGT: return sa > sb;
        case vm_cmp::SLT: return sa < sb;
        case vm_cmp::UGE: return a >= b;
        case vm_cmp::ULE: return a <= b;
        case vm_cmp::SGE: return sa >= sb;
        case vm_cmp::SLE: return sa <= sb;
        case vm_cmp::TZ: return (a & b) == 0;
        case vm_cmp::TNZ: return (a & b) != 0;
        default: return false;
    }
}

// Operands of the instruction at p: bk is the byte at p + k, wk the word at p + k.
// Most instructions lie well inside their chunk and are read directly; near the end of
// the chunk (or of the 16-bit range) every read is bounded.
template <bool Direct>
struct Operands {
    const uint8_t *code;
    uint32_t size;
    uint16_t p;

    uint8_t b(int k) const
    {
        if (Direct) return code[p + k];
        uint16_t at = static_cast<uint16_t>(p + k);
        return at < size ? code[at] : 0;
    }
    uint16_t w(int k) const
    {
        if (Direct) return rd16(code + p + k);
        uint16_t at = static_cast<uint16_t>(p + k), next = static_cast<uint16_t>(at + 1);
        return at < size && next < size ? static_cast<uint16_t>(code[at] | (code[next] << 8)) : 0;
    }
};
// The bytes an instruction's operands occupy from its opcode (its fixed part): when they
// all lie inside the chunk and below 0x10000, its operands are read directly.
constexpr std::array<uint8_t, 256> kFixed = [] {
    std::array<uint8_t, 256> fixed{};
    for (int op = 0; op < 256; op++) fixed[op] = static_cast<uint8_t>(vm_op_fixed_length(op));
    return fixed;
}();
// Where execution continues unless the instruction says otherwise: p + its fixed part.
// The far jump stays at p + 1 when it is not taken; unknown opcodes count 1.
constexpr std::array<uint8_t, 256> kNext = [] {
    std::array<uint8_t, 256> next = kFixed;
    next[OP_FARJMP] = 1;
    return next;
}();

inline uint16_t at(uint16_t p, int k)
{
    return static_cast<uint16_t>(p + k);
}

int skip_block(Vm *vm, int s, uint16_t *pos);

// The running task's turn. Where execution goes next is kept here and written to the
// record when the turn ends; the instructions that can read the record's ip (through a
// local operand, a block or a native routine) first store p + 1 there.
//
// One countdown per instruction serves the turn's 20000 instructions and the frame's work.
struct Turn {
    Vm *vm;
    int s;
    uint8_t *rec;  // the running task's record; its local bytes run on past it
    uint16_t ip;
    const uint8_t *code;  // the task's chunk; changes only with a far jump
    uint32_t size;
    uint32_t direct_end;  // operands before this position are read directly: min(size, 0x10000)
    VmWorkCountdown work;

    void charge(int64_t units) { work.charge(units); }
    // Block runs and native calls take their work from vm->work_left.
    template <typename F>
    void with_frame_work(F f)
    {
        int64_t before = work.frame_left();
        vm->work_left = before;
        f();
        charge(before - vm->work_left);
    }
    void run_block(int target, uint16_t *pos)
    {
        with_frame_work([&] { run_actor_block(vm, s, target, pos); });
    }
    void skip_block(uint16_t *pos) { charge(::skip_block(vm, s, pos)); }
    void show_ip(uint16_t p) { wr16(rec + ACTOR_IP, at(p, 1)); }

    void load_chunk_view()
    {
        unsigned c = vm->task_chunk[s];
        code = c < VM_CHUNK_SLOTS ? vm->chunk[c] : nullptr;
        size = code ? vm->chunk_size[c] : 0;
        direct_end = size < 0x10000 ? size : 0x10000;
    }

    uint8_t L(uint8_t k) const { return rec[k]; }
    uint16_t LW(uint8_t k) const { return rd16(rec + k); }
    uint8_t G(uint8_t k) const { return vm->vars[k]; }
    uint16_t GW(uint8_t k) const { return rd16(vm->vars + k); }
    void set_ip(uint16_t v) { ip = v; }
    void store_ip() { wr16(rec + ACTOR_IP, ip); }
    // Where the turn goes on after a block run, stored at once: a block may clear its own
    // task's type, which ends the turn without the write-back, and a task revived later must
    // resume after the block, not inside its operand bytes.
    void after_block(uint16_t pos)
    {
        set_ip(pos);
        store_ip();
    }

    Flow call(uint16_t target, uint16_t ret)
    {
        if (!task_push(vm, s, ret)) return Flow::Yield;
        set_ip(target);
        return Flow::Continue;
    }
    Flow jump_if(bool cond, uint16_t target)
    {
        if (cond) set_ip(target);
        return Flow::Continue;
    }
    Flow spawn(int slot, uint16_t entry, uint16_t bits)
    {
        charge(VM_SLOTS);  // the search for a free slot
        task_start(vm, s, slot, entry, bits);
        return Flow::Continue;
    }
};

// Runs the block at `block` on every slot that `match` accepts (each run from the block's
// start), then continues after the block.
template <typename Match>
Flow for_each_actor(Turn &t, uint16_t block, Match match)
{
    t.show_ip(static_cast<uint16_t>(block - 3));
    t.charge(VM_SLOTS);
    for (int j = 0; j < VM_SLOTS; j++) {
        if (!match(j)) continue;
        uint16_t pos = block;
        t.run_block(j, &pos);
    }
    uint16_t end = block;
    t.skip_block(&end);
    t.after_block(end);
    return Flow::Continue;
}

// Runs the block on the lowest slot that `match` accepts and continues where the run
// ended; with no match the block is skipped.
template <typename Match>
Flow first_actor(Turn &t, uint16_t block, Match match)
{
    t.show_ip(static_cast<uint16_t>(block - 3));
    uint16_t pos = block;
    for (int j = 0; j < VM_SLOTS; j++) {
        t.charge(1);
        if (!match(j)) continue;
        t.run_block(j, &pos);
        t.after_block(pos);
        return Flow::Continue;
    }
    t.skip_block(&pos);
    t.after_block(pos);
    return Flow::Continue;
}

void report_bad_opcode(Vm *vm, int s, uint8_t op, uint16_t p)
{
    vm->stat_bad_opcodes++;
    vm->last_bad_opcode = op;
    vm->last_bad_ip = p;
    if (!vm->bad_opcode_seen[op]) {
        vm->bad_opcode_seen[op] = 1;
        fprintf(stderr, "vm: unknown opcode %02X at chunk %u ip %04X\n", op,
                static_cast<unsigned>(vm->task_chunk[s]), static_cast<unsigned>(p));
    }
    vm->task_state[s] = TASK_STOPPED;
}

// Bit 0x0100 of type keeps an actor out of the collision scans.
bool collision_candidate(const Vm *vm, int s, int j, uint16_t mask)
{
    uint16_t type = actor_word(vm, j, ACTOR_TYPE);
    return (type & mask) && !(type & 0x0100) && actors_overlap(vm, s, j);
}

Flow far_jump(Turn &t, uint8_t n, uint8_t e)
{
    Vm *vm = t.vm;
    vm->stat_chunk_switches++;
    vm->last_switch_chunk = n;
    vm->last_switch_entry = e;
    // Not taken: ip stays at p + 1, so the next instruction is decoded from this one's own
    // operand bytes (kept as the original program did; the game's data may rely on it).
    if (vm_load_chunk(vm, n) != 0) return Flow::Continue;
    uint32_t size = vm->chunk_size[n];
    if (size < 2 || 2u * e + 1 >= size) return Flow::Continue;
    vm->task_chunk[t.s] = n;
    t.load_chunk_view();
    t.set_ip(rd16(vm->chunk[n] + 2 * e));
    if (n >= 1 && n <= 6) {
        vm->stage_chunk = n;
        if (n == 1 && e == 0) vm->title_requested = 1;
    }
    return Flow::Continue;
}

// Condition list at p + 4: n triples (k, c, imm) tested on flags; all true (or n = 0)
// answers true. *end receives the position after the list.
template <bool Direct>
bool flag_conditions(const Turn &t, const Operands<Direct> &o, uint16_t *end)
{
    uint8_t n = o.b(1);
    bool all = true;
    Operands<false> list{o.code, o.size, o.p};  // the list may be long: bound every read
    for (int i = 0; i < n && all; i++) {
        int k = 4 + 3 * i;
        all = compare(list.b(k + 1), t.vm->flags[list.b(k)], list.b(k + 2));
    }
    *end = at(o.p, 4 + 3 * n);
    return all;
}

template <bool Direct>
inline Flow execute(Turn &t, uint8_t op, const Operands<Direct> &o)
{
    Vm *vm = t.vm;
    const int s = t.s;
    const uint16_t p = o.p;
    switch (op) {
        case OP_STOP:  // stop: the record stays in use but never runs again
            vm->task_state[s] = TASK_STOPPED;
            return Flow::Yield;
        case OP_END: task_free(vm, s); return Flow::Yield;
        case OP_KILLOTHERS:
            for (int j = 0; j < VM_SLOTS; j++)
                if (j != s) task_free(vm, j);
            t.charge(VM_SLOTS);
            return Flow::Continue;
        case OP_QUIT:
            set_var_word(vm, VAR_KEYS, var_word(vm, VAR_KEYS) | 0x8000);
            set_var_word(vm, VAR_KEYS_NEW, var_word(vm, VAR_KEYS_NEW) | 0x8000);
            vm->quit_requested = 1;
            return Flow::Yield;
        case OP_YIELD: return Flow::Yield;
        case OP_JMP: t.set_ip(o.w(1)); return Flow::Continue;
        case OP_WAIT: {
            uint16_t n = o.w(1);
            t.set_ip(at(p, 3));
            if (n < 2) {
                vm->task_state[s] = TASK_RUNNABLE;
            } else {
                wr16(t.rec + ACTOR_DELAY, static_cast<uint16_t>(n - 1));
                vm->task_state[s] = TASK_DELAYING;
            }
            return Flow::Yield;
        }
        case OP_WAITKEY:
            if ((var_word(vm, VAR_KEYS_NEW) & 0x3F) == 0) vm->task_state[s] = TASK_WAITING_KEY;
            return Flow::Yield;
        case OP_CALL: return t.call(o.w(1), at(p, 3));
        case OP_RET: {
            uint16_t ip;
            if (!task_pop(vm, s, &ip)) return Flow::Yield;
            t.set_ip(ip);
            return Flow::Continue;
        }
        case OP_LOOP: {
            uint16_t start = at(p, 3);
            t.set_ip(start);
            if (!task_push(vm, s, start) || !task_push(vm, s, o.w(1))) return Flow::Yield;
            return Flow::Continue;
        }
        case OP_NEXT: {
            uint16_t ip = 0;
            bool again = false;
            if (!task_loop_end(vm, s, &ip, &again)) return Flow::Yield;
            if (again) t.set_ip(ip);
            return Flow::Continue;
        }
        case OP_NATIVE:
            // The routine sees ip = p + 3 in the record and may change it.
            t.set_ip(at(p, 3));
            t.store_ip();
            t.with_frame_work([&] { vm_call_native(vm, s, o.w(1)); });
            if (rd16(t.rec + ACTOR_TYPE) == 0) return Flow::Yield;
            t.ip = rd16(t.rec + ACTOR_IP);
            return Flow::Continue;
        case OP_FARJMP: return far_jump(t, o.b(2), o.b(4));
        case OP_SETSHOWN: set_var_word(vm, VAR_LIVES_SHOWN, o.w(1)); return Flow::Continue;
        case OP_SHOWLIVES: set_var_word(vm, VAR_LIVES_SHOWN, var_word(vm, VAR_LIVES)); return Flow::Continue;
        case OP_SETLIVES:
            set_var_word(vm, VAR_LIVES_SHOWN, o.w(1));
            set_var_word(vm, VAR_LIVES, o.w(1));
            return Flow::Continue;
        case OP_FOP: {
            uint8_t k = o.b(1);
            vm->flags[k] = alu8_op(vm, o.b(2), vm->flags[k], o.b(3));
            return Flow::Continue;
        }
        case OP_FOPF: {
            uint8_t k = o.b(1);
            vm->flags[k] = alu8_op(vm, o.b(2), vm->flags[k], vm->flags[o.b(3)]);
            return Flow::Continue;
        }
        case OP_JFL:
        case OP_CFL: {
            uint16_t end;
            bool all = flag_conditions(t, o, &end);
            t.set_ip(end);
            if (!all) return Flow::Continue;
            if (op == OP_JFL) {
                t.set_ip(o.w(2));
                return Flow::Continue;
            }
            return t.call(o.w(2), end);
        }
        case OP_SPAWN: return t.spawn(task_alloc(vm, 0, VM_SLOTS), o.w(1), o.w(3));
        case OP_SPAWNAFTER: return t.spawn(task_alloc(vm, s, VM_SLOTS - s), o.w(1), o.w(3));
        case OP_SPAWNTOP: return t.spawn(task_alloc_highest(vm), o.w(1), o.w(3));
        case OP_SPAWNFROM:
        case OP_SPAWNSELF: {
            int f = o.w(5) < VM_SLOTS ? o.w(5) : VM_SLOTS;
            if (op == OP_SPAWNSELF && o.w(5) < s) f = s;
            return t.spawn(task_alloc(vm, f, VM_SLOTS - f), o.w(1), o.w(3));
        }
        case OP_JL: t.show_ip(p); return t.jump_if(compare(o.b(2), t.L(o.b(1)), o.b(3)), o.w(4));
        case OP_JLW: t.show_ip(p); return t.jump_if(compare(o.b(2), t.LW(o.b(1)), o.w(3)), o.w(5));
        case OP_JLL: t.show_ip(p); return t.jump_if(compare(o.b(2), t.L(o.b(1)), t.L(o.b(3))), o.w(4));
        case OP_JLWLW: t.show_ip(p); return t.jump_if(compare(o.b(2), t.LW(o.b(1)), t.LW(o.b(3))), o.w(4));
        case OP_CL:
            t.show_ip(p);
            if (compare(o.b(2), t.L(o.b(1)), o.b(3))) return t.call(o.w(4), at(p, 6));
            return Flow::Continue;
        case OP_CLW:
            t.show_ip(p);
            if (compare(o.b(2), t.LW(o.b(1)), o.w(3))) return t.call(o.w(5), at(p, 7));
            return Flow::Continue;
        case OP_ONSELF: {
            t.show_ip(p);
            uint16_t pos = at(p, 1);
            t.run_block(s, &pos);
            t.after_block(pos);
            return Flow::Continue;
        }
        case OP_ONEACH: {
            uint16_t mask = o.w(1);
            return for_each_actor(t, at(p, 3),
                                  [&](int j) { return (actor_word(vm, j, ACTOR_TYPE) & mask) != 0; });
        }
        case OP_ONFIRST: {
            uint16_t mask = o.w(1);
            return first_actor(t, at(p, 3),
                               [&](int j) { return (actor_word(vm, j, ACTOR_TYPE) & mask) != 0; });
        }
        case OP_ONEACHKIND:
        case OP_ONFIRSTKIND: {
            uint16_t kind = o.w(1);
            auto match = [&](int j) {
                return actor_word(vm, j, ACTOR_TYPE) != 0 && actor_word(vm, j, ACTOR_KIND) == kind;
            };
            return op == OP_ONEACHKIND ? for_each_actor(t, at(p, 3), match) : first_actor(t, at(p, 3), match);
        }
        case OP_JG: return t.jump_if(compare(o.b(2), t.G(o.b(1)), o.b(3)), o.w(4));
        case OP_JGW: return t.jump_if(compare(o.b(2), t.GW(o.b(1)), o.w(3)), o.w(5));
        case OP_JGG: return t.jump_if(compare(o.b(2), t.G(o.b(1)), t.G(o.b(3))), o.w(4));
        case OP_JGWGW: return t.jump_if(compare(o.b(2), t.GW(o.b(1)), t.GW(o.b(3))), o.w(4));
        case OP_CG:
            if (compare(o.b(2), t.G(o.b(1)), o.b(3))) return t.call(o.w(4), at(p, 6));
            return Flow::Continue;
        case OP_CGW:
            if (compare(o.b(2), t.GW(o.b(1)), o.w(3))) return t.call(o.w(5), at(p, 7));
            return Flow::Continue;
        case OP_GOP: {
            uint8_t k = o.b(1);
            vm->vars[k] = alu8_op(vm, o.b(2), vm->vars[k], o.b(3));
            return Flow::Continue;
        }
        case OP_GOPW: {
            uint8_t k = o.b(1);
            set_var_word(vm, k, alu16_op(vm, o.b(2), t.GW(k), o.w(3)));
            return Flow::Continue;
        }
        case OP_GOPG: {
            uint8_t k = o.b(1);
            vm->vars[k] = alu8_op(vm, o.b(2), vm->vars[k], t.G(o.b(3)));
            return Flow::Continue;
        }
        case OP_GOPWG: {
            uint8_t k = o.b(1);
            set_var_word(vm, k, alu16_op(vm, o.b(2), t.GW(k), t.GW(o.b(3))));
            return Flow::Continue;
        }
        case OP_GOPL: {
            t.show_ip(p);
            uint8_t k = o.b(1);
            vm->vars[k] = alu8_op(vm, o.b(2), vm->vars[k], t.L(o.b(3)));
            return Flow::Continue;
        }
        case OP_GOPWL: {
            t.show_ip(p);
            uint8_t k = o.b(1);
            set_var_word(vm, k, alu16_op(vm, o.b(2), t.GW(k), t.LW(o.b(3))));
            return Flow::Continue;
        }
        default: break;
    }
    if (op >= VM_OP_COUNT) {
        report_bad_opcode(vm, s, op, p);
        return Flow::Yield;
    }
    // Screen, text and sound instructions, with their drawing and sound as frame work. The
    // pixel-position forms and the collision scans read the task's own record.
    t.show_ip(p);
    if (op >= OP_GRIDSHIFT && op <= OP_GRIDMASKAT) t.charge(vm_grid_work(vm, s, o.w(3)));  // cell grids
    switch (op) {
        case OP_PICTURE:
            vm_op_picture(vm, s, o.w(1));
            t.charge(VM_PICTURE_WORK);
            break;
        case OP_BIND: vm_op_bind_image(vm, s, o.b(1), o.b(2)); break;
        case OP_GLYPHS:
            t.charge(VM_GLYPH_WORK * vm_op_define_glyphs(vm, s, o.b(1), o.b(2), o.b(3), o.w(4)));
            break;
        case OP_GRIDSHIFT: vm_op_grid_shifted(vm, s, o.w(1), o.w(3), o.b(5)); break;
        case OP_GRIDFIXED: vm_op_grid_fixed(vm, s, o.b(1), o.b(2), o.w(3)); break;
        case OP_GRID: vm_op_grid(vm, s, o.w(1), o.w(3)); break;
        case OP_GRIDAT: vm_op_grid_at(vm, s, o.b(1), o.b(2), o.w(3)); break;
        case OP_GRIDMASK: vm_op_grid_masked(vm, s, o.w(1), o.w(3)); break;
        case OP_GRIDMASKAT: vm_op_grid_masked_at(vm, s, o.b(1), o.b(2), o.w(3)); break;
        case OP_BLIT:
            t.charge(vm_op_blit(vm, s, o.w(1), o.b(3), o.w(4), o.w(6), o.b(8), o.w(9), o.w(11)));
            break;
        case OP_BLITAT:
            t.charge(vm_op_blit_at(vm, s, o.b(1), o.b(2), o.w(3), o.w(5), o.b(7), o.w(8), o.w(10)));
            break;
        case OP_FILL:
            vm_op_fill(vm, s, o.w(1), o.b(3), o.w(4), o.b(6));
            t.charge(vm_fill_work(o.b(3), o.w(4)));
            break;
        case OP_FILLAT:
            vm_op_fill_at(vm, s, o.b(1), o.b(2), o.b(3), o.w(4), o.b(6));
            t.charge(vm_fill_work(o.b(3), o.w(4)));
            break;
        case OP_NOP3: break;  // its word operand is ignored
        case OP_PALETTE: vm_op_set_palette(vm, s, o.w(1)); break;
        case OP_FADETO: vm_op_fade_target(vm, s, o.w(1)); break;
        case OP_FADE: vm_op_fade_step(vm, s, o.b(1)); break;
        case OP_MUSIC:
            vm_op_music(vm, s, o.b(1));
            t.charge(VM_SOUND_WORK);
            break;
        case OP_SFX:
            vm_op_effect(vm, s, o.b(1));
            t.charge(VM_SOUND_WORK);
            break;
        case OP_SFXG:
            vm_op_effect_var(vm, s, o.b(1));
            t.charge(VM_SOUND_WORK);
            break;
        case OP_SILENCE:
            vm_op_stop_sound(vm, s);
            t.charge(VM_SOUND_WORK);
            break;
        case OP_SOUND4:
            vm_op_sound4(vm, s, o.b(1));
            t.charge(VM_SOUND_WORK);
            break;
        case OP_PRINT: t.charge(vm_op_print_text(vm, s, o.w(1))); break;
        case OP_NUM2: vm_op_print2(vm, s, o.w(1), o.b(3), o.w(4)); break;
        case OP_NUM5: vm_op_print5(vm, s, o.w(1), o.b(3), o.w(4)); break;
        case OP_NUM8: vm_op_print8(vm, s, o.w(1), o.b(3), o.b(4), o.w(5)); break;
        case OP_SCROLL: vm_op_scroll_step(vm, s); break;
        case OP_TILES: t.charge(vm_op_refresh_tiles(vm, s)); break;
        case OP_FILLMAP:
            vm_op_fill_map(vm, s);
            t.charge(VM_MAP_WORK);
            break;
        case OP_SPRITES:
            t.charge(VM_SPRITES_PASS_WORK + vm_sprites_work(vm));
            vm_op_draw_actors(vm, s);
            break;
        case OP_HITALL: {  // collision scan: the block runs on every hit, each costing the scanner 1 hp
            t.charge(VM_SLOTS);
            uint16_t mask = o.w(1), block = at(p, 3);
            for (int j = 0; j < VM_SLOTS; j++) {
                if (!collision_candidate(vm, s, j, mask)) continue;
                uint16_t pos = block;
                t.run_block(j, &pos);
                wr16(t.rec + ACTOR_HP, static_cast<uint16_t>(rd16(t.rec + ACTOR_HP) - 1));
            }
            t.skip_block(&block);
            t.after_block(block);
            return Flow::Continue;
        }
        case OP_HITFIRST: {
            uint16_t mask = o.w(1);
            uint16_t pos = at(p, 3);
            for (int j = 0; j < VM_SLOTS; j++) {
                t.charge(1);
                if (!collision_candidate(vm, s, j, mask)) continue;
                wr16(t.rec + ACTOR_HP, static_cast<uint16_t>(rd16(t.rec + ACTOR_HP) - 1));
                t.run_block(j, &pos);
                t.after_block(pos);
                return Flow::Continue;
            }
            t.skip_block(&pos);
            t.after_block(pos);
            return Flow::Continue;
        }
        default: break;
    }
    return Flow::Continue;
}

// The frame's work ran out in slot s: no further task runs this frame.
void cut_frame(Vm *vm, int s, uint16_t ip)
{
    vm->stat_budget_hits++;
    if (vm->frame_cut_told) return;
    vm->frame_cut_told = 1;
    fprintf(stderr,
            "vm: frame work limit reached in slot %d (chunk %u ip %04X); the tasks after it wait "
            "for the next frame (further cuts are only counted)\n",
            s, static_cast<unsigned>(vm->task_chunk[s]), static_cast<unsigned>(ip));
}

[[gnu::flatten]] void run_turn(Vm *vm, int s)
{
    uint8_t *rec = vm->script + ACTOR_BYTES * s;
    Turn t{vm, s, rec, rd16(rec + ACTOR_IP), nullptr, 0, 0, {}};
    t.work.begin(vm->work_left, vm->task_budget);  // the pass runs a turn only with work left
    t.load_chunk_view();
    bool out = false;  // the countdown ran out
    uint16_t p = t.ip;
    for (;;) {
        if (rd16(rec + ACTOR_TYPE) == 0) break;  // freed: the record is all zero already
        if (vm->vars[VAR_HALT] || vm->task_state[s] != TASK_RUNNABLE) break;
        p = t.ip;
        const uint8_t *code = t.code;
        uint32_t size = t.size;
        if (p >= size) {  // fetch outside the chunk, or no chunk: the task stops
            t.ip = at(p, 1);
            vm->task_state[s] = TASK_STOPPED;
            break;
        }
        uint8_t op = code[p];
        t.ip = at(p, kNext[op]);
        bool direct = uint32_t{p} + kFixed[op] <= t.direct_end;
        Flow flow = direct ? execute(t, op, Operands<true>{code, size, p})
                           : execute(t, op, Operands<false>{code, size, p});
        if (flow == Flow::Yield) break;
        if (--t.work.budget == 0) {
            out = true;
            break;
        }
    }
    vm->work_left = t.work.frame_left();
    if (vm->work_left <= 0)
        cut_frame(vm, s, p);
    else if (out)
        vm->stat_budget_hits++;
    if (rd16(rec + ACTOR_TYPE) != 0) t.store_ip();
}

}  // namespace

bool compare_code(uint8_t c, uint16_t a, uint16_t b)
{
    return compare(c, a, b);
}

namespace {

// Answers the steps taken, each a unit of the frame's work.
int skip_block(Vm *vm, int s, uint16_t *pos)
{
    uint8_t c = vm->task_chunk[s & 0xFF];
    const uint8_t *code = c < VM_CHUNK_SLOTS ? vm->chunk[c] : nullptr;
    uint32_t size = code ? vm->chunk_size[c] : 0;
    uint16_t p = *pos;
    // A block without an end byte would cycle through the chunk for ever: the skip gives up
    // after 65536 steps and execution goes on where it stopped.
    for (int n = 0; n < 65536; n++) {
        if (p >= size) {
            p = static_cast<uint16_t>(p + 4);  // reads as operation 0
            continue;
        }
        uint8_t b = code[p];
        if (b == BLOCK_END) {
            *pos = static_cast<uint16_t>(p + 1);
            return n + 1;
        }
        p = static_cast<uint16_t>(p + actor_block_op_length(b));
    }
    *pos = p;
    return 65536;
}

}  // namespace

void skip_actor_block(Vm *vm, int s, uint16_t *pos)
{
    if (!vm || !pos) return;
    vm_work_open(vm);
    vm->work_left -= skip_block(vm, s, pos);
}

void vm_run_tasks(Vm *vm)
{
    if (!vm) return;
    vm->work_left = vm->frame_work_limit;
    vm->in_pass = 1;
    for (int s = 0; s < VM_SLOTS && vm->work_left > 0; s++) {
        uint8_t *rec = actor(vm, s);
        if (rd16(rec + ACTOR_TYPE) == 0) continue;
        switch (vm->task_state[s]) {
            case TASK_STOPPED: continue;
            case TASK_DELAYING: {
                uint16_t d = rd16(rec + ACTOR_DELAY);
                if (d == 0) {
                    vm->task_state[s] = TASK_RUNNABLE;
                } else {
                    wr16(rec + ACTOR_DELAY, --d);
                    if (d == 0) vm->task_state[s] = TASK_RUNNABLE;
                }
                continue;
            }
            case TASK_WAITING_KEY:
                if (var_word(vm, VAR_KEYS_NEW) & 0x3F) vm->task_state[s] = TASK_RUNNABLE;
                continue;
            default: break;
        }
        if (!vm->task_started[s]) {
            vm->blit_shift = 2;
            vm->task_started[s] = 1;
        }
        run_turn(vm, s);
    }
    vm->in_pass = 0;

    uint16_t state = var_word(vm, VAR_RNG_STATE);
    set_var_word(vm, VAR_RNG_DELTA, static_cast<uint16_t>(state - var_word(vm, VAR_RNG_PREV)));
    set_var_word(vm, VAR_RNG_PREV, state);
    set_var_word(vm, VAR_SCROLL_SPEED_PREV, var_word(vm, VAR_SCROLL_SPEED));
    if (vm->vars[VAR_PALETTE_DIRTY]) {
        gfx_normalise_palette(vm->gfx);
        vm->vars[VAR_PALETTE_DIRTY] = 0;
    }
    vm->keys_prev = vm->keys_now;
}
