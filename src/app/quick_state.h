// F5 and F7: the player's quick save and load of the whole running state, kept in memory and
// in one file per data set in the user's state folder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/state_io.h"

struct AppOptions;
struct Director;
struct RunInputs;

constexpr size_t kQuickPathCapacity = 4200;
constexpr const char *kQuickNoteSaved = "STATE SAVED";
constexpr const char *kQuickNoteLoaded = "STATE LOADED";

struct QuickState {
    StateOut memory;                 // the last state saved; empty before the first
    char path[kQuickPathCapacity];   // the data set's file; empty when there is no state folder
    const char *locked_by;           // "RECORDING" or "REPLAYING": loading is off; null otherwise
};

// The file is <state folder>/<data checksum, 8 hex digits>.state (paths_state_folder). locked_by
// as above, or null.
void quick_state_init(QuickState *q, const AppOptions *o, uint32_t data_checksum, const char *locked_by);
void quick_state_free(QuickState *q);

// F5: the state into memory, then into the file, written whole or not at all (never over one of
// reads, the files the run reads). Answers the note to show: kQuickNoteSaved, or why not (the
// details go to standard error).
const char *quick_state_save(QuickState *q, const Director *d, const RunInputs *reads, char *note, size_t capacity);
// F7: the state saved last, from memory, else from the file. Answers the note: kQuickNoteLoaded,
// or why not (nothing saved, loading off while recording or replaying, or the snapshot's
// refusal); a refused state changes nothing.
const char *quick_state_load(QuickState *q, Director *d, char *note, size_t capacity);
