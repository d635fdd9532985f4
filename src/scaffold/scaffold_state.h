// The scaffold shooter's state for snapshots: its foes, shots and level, and the ship.
#pragma once

#include "common/state_io.h"
#include "scaffold/scaffold.h"
#include "scaffold/stages.h"

// Writes the game and the ship.
void scaffold_state_save(const ScaffoldGame *game, const ScaffoldShip *ship, StateOut *out);
// Reads what scaffold_state_save wrote: 0, or -1 for a damaged or impossible state (counts
// beyond the lists, a stage beyond the last, a script position past its script) with both
// records unchanged.
int scaffold_state_load(ScaffoldGame *game, ScaffoldShip *ship, StateIn *in);
