// The director's and the diagnostics' view of the VM: facts, vars, the sustain control and
// the task dump, all read through the VM's accessors.
#include "vm/queries.h"

#include <cstdio>
#include <cstring>

#include "vm/vm.h"

// Joins two little-endian words, low word first: bytes 78 56 34 12 from off give 0x12345678. The
// high word is widened before the shift, since a 16-bit value of 0x8000 or more would overflow a
// signed int when moved up 16 bits.
static uint32_t var_dword(const Vm *vm, int off)
{
    return var_word(vm, off) | (uint32_t{var_word(vm, off + 2)} << 16);
}

void vm_facts(const Vm *vm, VmFacts *out)
{
    if (!out) return;
    // Cleared before the VM is tested, so a null vm still leaves a defined, all-zero result; the
    // live_actors count below also starts from this zero.
    memset(out, 0, sizeof *out);
    if (!vm) return;
    out->stage_chunk = static_cast<uint16_t>(vm->stage_chunk);
    out->cell = var_word(vm, VAR_MAP_ROW);
    // Vars words are unsigned, so signed facts are cast: 0xFFFF comes out as -1, not 65535.
    out->speed = static_cast<int16_t>(var_word(vm, VAR_SCROLL_SPEED));
    out->scroll_pos = var_word(vm, VAR_SCROLL_POS);
    out->lives = static_cast<int16_t>(var_word(vm, VAR_LIVES));
    out->ship_x = static_cast<int16_t>(var_word(vm, VAR_SHIP_X));
    out->ship_y = static_cast<int16_t>(var_word(vm, VAR_SHIP_Y));
    out->score = var_dword(vm, VAR_SCORE);
    out->high_score = var_dword(vm, VAR_HIGH_SCORE);
    for (int s = 0; s < VM_SLOTS; s++)
        if (actor_word(vm, s, ACTOR_TYPE)) out->live_actors++;
    out->stat_spawns = vm->stat_spawns;
    out->stat_budget_hits = vm->stat_budget_hits;
    out->stat_bad_opcodes = vm->stat_bad_opcodes;
    out->stat_native_faults = vm->stat_native_faults;
    out->last_bad_ip = vm->last_bad_ip;
    out->last_bad_opcode = vm->last_bad_opcode;
    out->last_bad_native = vm->last_bad_native;
    out->stat_aim_steps = vm->stat_aim_steps;
    out->stat_native_watch1 = vm->stat_native_watch1;
    out->stat_native_watch2 = vm->stat_native_watch2;
    out->stat_chunk_switches = vm->stat_chunk_switches;
    out->last_switch_chunk = vm->last_switch_chunk;
    out->last_switch_entry = vm->last_switch_entry;
}

uint8_t vm_var_byte(const Vm *vm, int index)
{
    // The mask wraps the index instead of rejecting it: 256 reads byte 0 and -1 reads byte 255.
    return vm ? vm->vars[index & 0xFF] : 0;
}

// The word at 255 takes vars bytes 255 and 256.
uint16_t vm_var_word(const Vm *vm, int index)
{
    return vm ? var_word(vm, index & 0xFF) : 0;
}

int vm_quit_requested(const Vm *vm)
{
    // The && binds before the ?:, so a null VM answers 0.
    return vm && vm->quit_requested ? 1 : 0;
}

int vm_title_requested(const Vm *vm)
{
    return vm && vm->title_requested ? 1 : 0;
}

// Keeps actors of the sustained kind alive for unattended runs.
void vm_sustain(Vm *vm)
{
    if (!vm) return;
    for (int s = 0; s < VM_SLOTS; s++) {
        // A live actor already at 0 hit points is raised too; 19 becomes 20, while 20 and above
        // stay as they are.
        if (actor_word(vm, s, ACTOR_TYPE) && actor_word(vm, s, ACTOR_KIND) == ACTOR_KIND_SUSTAINED &&
            actor_word(vm, s, ACTOR_HP) <= 19)
            set_actor_word(vm, s, ACTOR_HP, 20);
    }
}

// A result of 0 may also be a matching task whose ip is 0; vm_count_by_origin tells the two apart.
uint16_t vm_task_ip_by_origin(const Vm *vm, uint16_t origin)
{
    if (!vm) return 0;
    for (int s = 0; s < VM_SLOTS; s++)
        if (actor_word(vm, s, ACTOR_TYPE) && vm->task_origin[s] == origin) return actor_word(vm, s, ACTOR_IP);
    return 0;
}

int vm_count_by_origin(const Vm *vm, uint16_t origin)
{
    if (!vm) return 0;
    int n = 0;
    // A slot with a zero type word is skipped whatever its task_origin entry holds.
    for (int s = 0; s < VM_SLOTS; s++)
        if (actor_word(vm, s, ACTOR_TYPE) && vm->task_origin[s] == origin) n++;
    return n;
}

// One line per task origin, at the first live slot that has it.
void vm_dump_tasks(const Vm *vm)
{
    if (!vm) return;
    for (int s = 0; s < VM_SLOTS; s++) {
        if (!actor_word(vm, s, ACTOR_TYPE)) continue;
        uint16_t origin = vm->task_origin[s];
        bool seen = false;
        // Looks back through the earlier live slots for the same origin, which needs no list of
        // origins printed. With origins A, B, A in slots 0 to 2, slot 2 is skipped and A's line
        // shows n=2.
        for (int e = 0; e < s && !seen; e++)
            seen = actor_word(vm, e, ACTOR_TYPE) && vm->task_origin[e] == origin;
        if (seen) continue;
        // Only n covers the whole group; the other values are this first slot's. Velocities print
        // as raw 8.8 words, so 0180 means 1.5 pixels.
        fprintf(stderr, "  origin %04X n=%d ip=%04X type=%04X xy=%d,%d v=%04X,%04X hp=%u\n",
                static_cast<unsigned>(origin), vm_count_by_origin(vm, origin),
                static_cast<unsigned>(actor_word(vm, s, ACTOR_IP)),
                static_cast<unsigned>(actor_word(vm, s, ACTOR_TYPE)),
                static_cast<int>(static_cast<int16_t>(actor_word(vm, s, ACTOR_X))),
                static_cast<int>(static_cast<int16_t>(actor_word(vm, s, ACTOR_Y))),
                static_cast<unsigned>(actor_word(vm, s, ACTOR_VX)),
                static_cast<unsigned>(actor_word(vm, s, ACTOR_VY)),
                static_cast<unsigned>(actor_word(vm, s, ACTOR_HP)));
    }
}
