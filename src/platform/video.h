// The window: SDL start and stop, frame pacing and presentation of the host frame.
#pragma once
#include <cstdint>

#include "common/frame.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// The host shell's window side, owned by the entry for the run.
struct SysVideo {
    SDL_Window *window;
    SDL_Renderer *renderer;
    SDL_Texture *texture;
    uint32_t last_pace;  // SDL ticks of the previous paced frame, 0 before the first
    int fast;            // VEXLAN_FAST: no vertical sync, no pacing
};

// Starts SDL (video and game controller, then audio on its own, whose failure only costs the
// sound) and opens the resizable window with a renderer (vertical sync unless fast) and a
// streaming texture. Returns 0, or -1 after logging the failed call.
// A null title reads "Vexlan".
int sys_init(SysVideo *video, const char *title, int fast);
// Destroys texture, renderer and window, and quits SDL.
void sys_shutdown(SysVideo *video);
// Keeps frames at least 16 ms apart; nothing when fast.
void sys_pace(SysVideo *video);
// Uploads the frame and shows it, letterboxed with black bars. Nothing without a window or
// without pixels.
void sys_present(SysVideo *video, const VideoFrame *frame);
// Switches between the window and fullscreen at the desktop's resolution; the picture stays
// letterboxed with square pixels. Nothing without a window.
void sys_toggle_fullscreen(SysVideo *video);
// The message box's window side (a SysBoxWindow; ctx is the SysVideo): SDL's error box over
// the window, none under the dummy video driver.
void sys_show_box_window(void *ctx, const char *title, const char *text);

// How long sys_pace waits at `now` after a frame paced at `prev` (0: no frame paced yet), ms.
uint32_t sys_pace_delay(uint32_t prev, uint32_t now);
