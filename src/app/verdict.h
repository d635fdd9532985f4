// The one verdict on a copy of the game's disk files, given alike by the program and by
// vexlan-check: whether the script VM plays its SGM1.DAT or the scaffold shooter plays
// instead (and why), and whether the VM passes its self-test against the data.
#pragma once

#include <cstddef>

#include "app/entry.h"
#include "vm/self_test.h"

struct AssetSet;
struct Vm;

enum VerdictKind : int {
    kVerdictPlays,          // the VM plays the game's stages and the self-test passes
    kVerdictFailsSelfTest,  // the VM plays, but the self-test fails on this SGM1.DAT
    kVerdictNoSgm1,         // the scaffold plays: there is no SGM1.DAT
    kVerdictSgm1Unusable,   // the scaffold plays: SGM1.DAT is there but could not be read
    kVerdictNoStage,        // the scaffold plays: a stage chunk cannot start its stage
    kVerdictVmFailed,       // the scaffold plays: the VM could not be created
};

struct Verdict {
    VerdictKind kind;
    const char *sgm1_status;  // kVerdictSgm1Unusable: the disk-file check's words, "unusable (empty)"
    unsigned stage_chunk;     // kVerdictNoStage: the first stage chunk (2 to 6) that cannot start
    int self_test;            // 0 passed, 1 to 5 the failing check, -1 not run (no VM)
    char check[VM_SELF_TEST_LINE_CAPACITY];  // the failing check's words: "mover 102,12"
};

// verdict_judge flags.
constexpr unsigned kVerdictQuiet = 1;  // the engine's own fault lines are held back in the self-test

// Judges the copy: set as assets_load left it, files as disk_files_check found its folder
// (an SGM1.DAT the check refuses is not played; null files: SGM1.DAT counts as missing when
// set is not loaded). The self-test runs on a VM of its
// own, let go of afterwards, since it leaves its program and slots behind. With play not null,
// *play receives a fresh VM for the game when the verdict is that the VM plays, else null; a
// fresh VM that cannot be created turns the verdict into kVerdictVmFailed.
void verdict_judge(Verdict *out, const AssetSet *set, const DiskFiles *files, unsigned flags, Vm **play);
// True for the verdicts under which the VM plays (with or without a passed self-test).
bool verdict_vm_plays(const Verdict *v);
// The verdict in words for vexlan-check's "verdict: " line, at most capacity - 1 characters:
// "the game plays", "the scaffold shooter plays: SGM1.DAT is missing", ...
void verdict_text(const Verdict *v, char *out, size_t capacity);
// The program's line on standard error for a verdict that its loading lines do not already
// tell: no playable stage, no VM, or a failed self-test. Prints nothing for the others.
void verdict_log(const Verdict *v);
