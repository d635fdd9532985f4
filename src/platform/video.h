// The window: SDL start and stop, frame pacing and presentation of the host frame.
#pragma once
#include <cstdint>

#include "common/frame.h"
#include "common/message_box.h"

// Starts SDL (video and game controller, then audio on its own, whose failure only costs the
// sound), opens the resizable window with a renderer and a streaming texture, and allocates
// the frame. Returns 0, or -1 after logging the failed call.
// A null title reads "Vexlan".
int sys_init(const char *title);
// Frees the frame, destroys texture, renderer and window, and quits SDL.
void sys_shutdown();
// Keeps frames at least 16 ms apart; nothing while VEXLAN_FAST is on.
void sys_pace();
// Uploads the frame and shows it, letterboxed with black bars.
void sys_present();
// Switches between the window and fullscreen at the desktop's resolution; the picture stays
// letterboxed with square pixels. Nothing without a window.
void sys_toggle_fullscreen();

// How long sys_pace waits at `now` after a frame paced at `prev` (0: no frame paced yet), ms.
uint32_t sys_pace_delay(uint32_t prev, uint32_t now);
