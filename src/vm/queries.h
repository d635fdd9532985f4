// What the director and the diagnostics read from the VM, without touching its memory.
#pragma once

#include <cstdint>

struct Vm;

struct VmFacts {
    uint16_t stage_chunk;  // 1 to 6
    uint16_t cell;         // vars 0x7C, map row; the HUD's CELL
    int16_t speed;         // vars 0x82, scroll speed; the HUD's SPD
    uint16_t scroll_pos;
    int16_t lives;  // vars 0x62; below 1 ends the game
    int16_t ship_x, ship_y;
    uint32_t score;       // vars 0x8E-0x91
    uint32_t high_score;  // vars 0x8A-0x8D
    uint16_t live_actors;
    uint32_t stat_spawns;
    uint32_t stat_budget_hits;
    uint32_t stat_bad_opcodes;
    uint32_t stat_native_faults;
    uint16_t last_bad_ip;
    uint8_t last_bad_opcode;
    uint16_t last_bad_native;
    uint32_t stat_aim_steps;
    uint32_t stat_native_watch1;
    uint32_t stat_native_watch2;
    uint32_t stat_chunk_switches;
    uint16_t last_switch_chunk;
    uint16_t last_switch_entry;
};

void vm_facts(const Vm *vm, VmFacts *out);
uint8_t vm_var_byte(const Vm *vm, int index);
uint16_t vm_var_word(const Vm *vm, int index);
int vm_quit_requested(const Vm *vm);
int vm_title_requested(const Vm *vm);
void vm_sustain(Vm *vm);
uint16_t vm_task_ip_by_origin(const Vm *vm, uint16_t origin);
int vm_count_by_origin(const Vm *vm, uint16_t origin);
void vm_dump_tasks(const Vm *vm);
