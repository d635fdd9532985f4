// Player input, read once per frame: keyboard, one game controller and the held keys.
#pragma once

#include "common/keymap.h"

struct SysVideo;
typedef struct _SDL_GameController SDL_GameController;

// What the poll keeps from frame to frame, owned by the entry for the run.
struct InputDevice {
    SDL_GameController *pad;  // the open controller, or null
    KeyBits held;             // keys held down for the whole run (VEXLAN_HOLD, read at start)
    SysVideo *video;          // F11 switches its fullscreen; may be null
};

// Fills the state: keys from the window's events (closing it is QUIT), the keyboard, the first
// game controller (opened on the first poll that finds one, closed when unplugged) and the
// held keys, then the directions.
void input_poll(InputDevice *dev, InputState *state);
// Closes the controller and forgets it, so the next poll starts afresh (for tests).
void input_reset(InputDevice *dev);
