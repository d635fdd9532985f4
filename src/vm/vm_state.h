// The VM's state between frames as bytes, and back: everything the scripts and their screen
// go on from, so that a VM loaded from a saved state runs the same frames as the one saved.
#pragma once

#include "common/state_io.h"

struct Vm;

// Everything the VM goes on from: script memory (actors, vars, flags), native work area and
// segments, text screen and cursor, scheduler tables, random generator, keys, stage and
// requests, statistics and diagnostics, the loaded chunks' bytes, and the graphics: pixels
// (two per byte), tile map, image slots as references to chunk slots, palette and fade,
// glyphs, content flag. Not saved: the assets, the work limits, the sound path, the spare
// buffers. A VM inside a scheduler pass, or with an image slot outside its chunks, cannot be
// saved: out is then marked failed.
void vm_state_save(const Vm *vm, StateOut *out);

// Reads what vm_state_save wrote into vm (made by vm_create on the same asset set): 0, or -1
// for a damaged or impossible state (vm may then be partly written; the caller restores). The
// chunk slots come to match the state's: a slot it lacks gives its buffer to the spares, a
// slot it has takes a spare or a new buffer.
int vm_state_load(Vm *vm, StateIn *in);
