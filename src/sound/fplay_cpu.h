// The processor that runs the FM driver: an 8086 with the few 80186 additions the driver uses
// (PUSHA/POPA, PUSH imm, shifts by imm8), confined to one flat 64 KiB address space.
// It talks to the machine only through fplay_port_out (OUT DX) to its own sound path, its
// fault record and the stop result of a step.
#pragma once
#include <cstdint>

struct SoundPath;

// Register numbers as the 8086 encodes them. Byte registers 0-3 are the low bytes of
// AX, CX, DX, BX (AL, CL, DL, BL), 4-7 their high bytes (AH, CH, DH, BH).
enum FplayReg : int { kFpAX, kFpCX, kFpDX, kFpBX, kFpSP, kFpBP, kFpSI, kFpDI };
enum FplaySeg : int { kFpES, kFpCS, kFpSS, kFpDS };

// FLAGS
//   15-12  11  10  9   8   7   6   5   4   3   2   1   0
//     -    OF  DF  IF  TF  SF  ZF  -   AF  -   PF  1   CF
constexpr uint16_t kFpCF = 0x0001;
constexpr uint16_t kFpPF = 0x0004;
constexpr uint16_t kFpAF = 0x0010;
constexpr uint16_t kFpZF = 0x0040;
constexpr uint16_t kFpSF = 0x0080;
constexpr uint16_t kFpIF = 0x0200;
constexpr uint16_t kFpDF = 0x0400;
constexpr uint16_t kFpOF = 0x0800;

struct FplayCpu {
    uint16_t reg[8];  // AX CX DX BX SP BP SI DI
    uint16_t seg[4];  // ES CS SS DS
    uint16_t flags;
    uint16_t ip;              // instructions are fetched at memory[ip]; CS is not added
    uint8_t memory[65536];    // data at (segment * 16 + offset) mod 65,536
    uint8_t override_active;  // segment override of the current instruction
    uint16_t override_value;  // the segment register's value when the prefix ran
    uint8_t repeat_mode;      // 0 none, 1 REP/REPE (F3), 2 REPNE (F2)
    uint32_t fault_value;     // 0, the first unknown opcode, or 0xCD for the first bad INT
    uint16_t fault_addr;      // where the instruction that set fault_value starts
    // The path whose chip OUT DX reaches; null: OUTs go nowhere. Aligned as the fields above,
    // so the record keeps their 4-byte alignment: on an 8-byte-aligned record GCC fuses the
    // run loop's return test into one wider load that costs every instruction about half a host
    // instruction more (measured).
    SoundPath *path __attribute__((packed, aligned(4)));
};

// Executes the prefix byte or the instruction at IP. Returns 0 to go on, 1 to stop
// (HLT, an unknown opcode, or a null cpu).
int fplay_step(FplayCpu *cpu);

// Results of fplay_cpu_run.
enum FplayRunResult : int {
    kFplayReturned = 0,  // the routine came back to address 0, where the HLT still stands
    kFplayStopped = 1,   // HLT elsewhere or an unknown opcode
    kFplayLimit = 2,     // limit instructions ran without either
};

// Runs instructions from IP: before each one the prefix state is cleared, prefix bytes run as
// steps of their own and do not count. Stops as FplayRunResult says. A run of 65,536 prefix
// bytes in a row can never reach an instruction (memory does not change under prefixes), so it
// ends as kFplayLimit too. Logs nothing itself. `ran`, when given, receives the number of
// instructions executed, the one that stopped the processor included.
int fplay_cpu_run(FplayCpu *cpu, uint32_t limit, uint32_t *ran = nullptr);
