// Player input, read once per frame: keyboard, one game controller and the held keys.
#pragma once

#include "common/host_events.h"
#include "common/keymap.h"

struct SysVideo;
typedef struct _SDL_GameController SDL_GameController;

// What the poll keeps from frame to frame, owned by the entry for the run.
struct InputDevice {
    SDL_GameController *pad;  // the open controller, or null
    KeyBits held;             // keys held down for the whole run (VEXLAN_HOLD, read at start)
    SysVideo *video;          // F11 and Alt+Enter switch its fullscreen; may be null
    HostEvents host;          // the program's keys and the focus changes of the last poll
};

// Fills the state: keys from the window's events (closing it is QUIT), the keyboard, the first
// game controller (opened on the first poll that finds one, closed when unplugged) and the
// held keys, then the directions. The program's own keys (Pause, P, F1, F9, F12) and the
// window's focus changes go to dev->host, anew each poll, and never into the game keys.
void input_poll(InputDevice *dev, InputState *state);
// Closes the controller and forgets it, so the next poll starts afresh (for tests).
void input_reset(InputDevice *dev);
// Makes a closing terminal (SIGHUP) and SIGQUIT end the run as closing the window does: from
// then on every poll reports a quit, so the run ends the usual way and its recording is
// written. (SDL already does this for SIGINT and SIGTERM.) A signal the program was started
// with ignored (nohup) stays ignored. Call it before anything is written.
void input_catch_signals();
