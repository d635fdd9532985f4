// The verdict on a copy of the disk files: SGM1.DAT loaded, its five stage chunks able to start
// a stage, a VM created, and the self-test run on that VM; the words the program and the tool
// say about it.
#include "app/verdict.h"

#include <cstdio>

#include "assets/assets.h"
#include "vm/native.h"
#include "vm/vm.h"

namespace {

// The first of the stage chunks 2 to 6 that cannot start a stage, or 0 when all five can. A
// stage chunk must unpack to at least the word that is its main task's entry, and that entry
// must lie inside it. A file that fails this is not the game's container, or lost its stages:
// a VM on it would draw nothing but the HUD for ever. vm_create has unpacked chunks 0 to 6.
unsigned first_unplayable_stage(const Vm *vm)
{
    for (unsigned c = 2; c <= 6; c++) {
        const uint8_t *chunk = vm->chunk[c];
        uint32_t size = chunk ? vm->chunk_size[c] : 0;
        if (size < 2 || static_cast<uint32_t>(chunk[0] | chunk[1] << 8) >= size) return c;
    }
    return 0;
}

// Why an SGM1.DAT that assets_load refused cannot be read, in the disk-file check's words.
const char *unreadable_status(const DiskFiles *files)
{
    DiskFiles f = *files;
    disk_files_apply_flags(&f, kDiskSgm1Unreadable);
    return disk_file_status(&f, kDiskSgm1);
}

}  // namespace

void verdict_judge(Verdict *out, const AssetSet *set, const DiskFiles *files, unsigned flags, Vm **play)
{
    if (play) *play = nullptr;
    if (!out) return;
    *out = Verdict{};
    out->self_test = -1;
    // A file the disk-file check refuses is named as its row names it, also an empty one that
    // reads as a container of no chunks.
    bool refused = files && files->state[kDiskSgm1] != kDiskFileFound;
    if (!set || !set->loaded || refused) {
        bool missing = files ? files->state[kDiskSgm1] == kDiskFileMissing : true;
        out->kind = missing ? kVerdictNoSgm1 : kVerdictSgm1Unusable;
        out->sgm1_status = missing ? "MISSING" : unreadable_status(files);
        return;
    }
    Vm *vm = nullptr;
    if (vm_create(&vm, set) != 0) {
        out->kind = kVerdictVmFailed;
        return;
    }
    // The stages first: the self-test's mover may write into the chunk it runs from.
    out->stage_chunk = first_unplayable_stage(vm);
    if (flags & kVerdictQuiet) vm->native_msg_count = VM_NATIVE_MESSAGES;
    out->self_test = vm_self_test_run(vm, nullptr, out->check, sizeof out->check);
    vm_destroy(vm);

    if (out->stage_chunk) {
        out->kind = kVerdictNoStage;
        return;
    }
    out->kind = out->self_test == 0 ? kVerdictPlays : kVerdictFailsSelfTest;
    if (play && vm_create(play, set) != 0) {
        *play = nullptr;
        out->kind = kVerdictVmFailed;
    }
}

bool verdict_vm_plays(const Verdict *v)
{
    return v && (v->kind == kVerdictPlays || v->kind == kVerdictFailsSelfTest);
}

void verdict_text(const Verdict *v, char *out, size_t capacity)
{
    if (!out || capacity == 0) return;
    if (!v) {
        out[0] = 0;
        return;
    }
    switch (v->kind) {
        case kVerdictPlays: std::snprintf(out, capacity, "the game plays"); break;
        case kVerdictFailsSelfTest:
            std::snprintf(out, capacity, "the game plays, but SGM1.DAT fails the self-test: %s", v->check);
            break;
        case kVerdictNoSgm1:
            std::snprintf(out, capacity, "the scaffold shooter plays: SGM1.DAT is missing");
            break;
        case kVerdictSgm1Unusable:
            std::snprintf(out, capacity, "the scaffold shooter plays: SGM1.DAT %s",
                          v->sgm1_status ? v->sgm1_status : "unreadable");
            break;
        case kVerdictNoStage:
            std::snprintf(out, capacity,
                          "the scaffold shooter plays: SGM1.DAT has no playable stage in chunk %u",
                          v->stage_chunk);
            break;
        case kVerdictVmFailed:
            std::snprintf(out, capacity, "the scaffold shooter plays: the script VM could not be created");
            break;
        default: std::snprintf(out, capacity, "unknown"); break;
    }
}

void verdict_log(const Verdict *v)
{
    if (!v) return;
    switch (v->kind) {
        case kVerdictNoStage:
            std::fprintf(stderr,
                         "assets: SGM1.DAT has no playable stage in chunk %u, using the scaffold director\n",
                         v->stage_chunk);
            break;
        case kVerdictVmFailed:
            std::fprintf(stderr, "vm: create failed, using the scaffold director\n");
            break;
        case kVerdictFailsSelfTest:
            std::fprintf(stderr,
                         "vexlan: SGM1.DAT fails the self-test: %s; the game may not play as it should\n",
                         v->check);
            break;
        default: break;
    }
}
