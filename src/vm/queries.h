// What the director and the diagnostics read from the VM, without touching its memory.
#pragma once

#include <cstdint>

struct Vm;

struct VmFacts {
    uint16_t stage_chunk;    // 1 to 6
    uint16_t cell;           // vars 0x7C, map row; the HUD's CELL
    int16_t speed;           // vars 0x82, scroll speed; the HUD's SPD
    uint16_t scroll_pos;     // vars 0x74, the scroll position in screen lines, 1 to 400
    int16_t lives;           // vars 0x62; below 1 ends the game
    int16_t ship_x, ship_y;  // vars 0x96 and 0x98, the ship's position in pixels
    uint32_t score;          // vars 0x8E-0x91
    uint32_t high_score;     // vars 0x8A-0x8D
    uint16_t live_actors;    // slots with a nonzero type word
    uint32_t stat_spawns;    // the Vm counters of the same names, since the stage began
    uint32_t stat_budget_hits;
    uint32_t stat_bad_opcodes;
    uint32_t stat_native_faults;
    uint16_t last_bad_ip;  // code position of the last unknown opcode
    uint8_t last_bad_opcode;
    uint16_t last_bad_native;  // entry of the last 8086 routine that faulted
    uint32_t stat_aim_steps;
    uint32_t stat_native_watch1;
    uint32_t stat_native_watch2;
    uint32_t stat_chunk_switches;
    uint16_t last_switch_chunk;  // chunk and entry number of the last farjmp
    uint16_t last_switch_entry;
};

// Fills out from vm; all zero without a VM.
void vm_facts(const Vm *vm, VmFacts *out);
// vars byte index & 0xFF; 0 without a VM.
uint8_t vm_var_byte(const Vm *vm, int index);
// vars word at byte index & 0xFF, little-endian; 0 without a VM.
uint16_t vm_var_word(const Vm *vm, int index);
// 1 once a script or the quit key asked the program to quit, else 0.
int vm_quit_requested(const Vm *vm);
// 1 once a script jumped to the title (chunk 1, entry 0), else 0.
int vm_title_requested(const Vm *vm);
// Raises every live actor of the sustained kind below 20 hit points back to 20.
void vm_sustain(Vm *vm);
// ip of the first live task started at code position origin, or 0.
uint16_t vm_task_ip_by_origin(const Vm *vm, uint16_t origin);
// Number of live tasks started at code position origin.
int vm_count_by_origin(const Vm *vm, uint16_t origin);
// One line per task origin on stderr: count, ip, type, position, velocity, hit points.
void vm_dump_tasks(const Vm *vm);
