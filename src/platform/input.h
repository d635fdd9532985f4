// Player input, read once per frame: keyboard, one game controller and the held keys.
#pragma once

#include "common/keymap.h"

// Fills the state: keys from the window's events (closing it is QUIT), the keyboard, the first
// game controller (opened on the first poll that finds one, closed when unplugged) and
// VEXLAN_HOLD (read on the first poll only), then the directions.
void input_poll(InputState *state);
// Forgets the controller and the held keys, so the next poll starts afresh (for tests).
void input_reset();
