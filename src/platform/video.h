// The window: SDL start and stop, frame pacing and presentation of the host frame.
#pragma once
#include <cstdint>

#include "common/display.h"
#include "common/frame.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct AudioDevice;

// The host shell's window side, owned by the entry for the run.
struct SysVideo {
    SDL_Window *window;
    SDL_Renderer *renderer;
    SDL_Texture *texture;
    uint32_t last_pace;       // SDL ticks of the previous paced frame, 0 before the first
    int fast;                 // VEXLAN_FAST: no vertical sync, no pacing
    DisplaySettings display;  // window size at start, fullscreen start, integer scale, aspect
};

// Starts SDL (video and game controller, then audio on its own, whose failure only costs the
// sound and is kept in audio when given) and opens the resizable window with the program's icon, a renderer (vertical sync
// unless fast) and a streaming texture. Returns 0, or -1 after logging the failed call.
// A null title reads "Vexlan"; null display settings are a 1x window with square pixels.
int sys_init(SysVideo *video, const char *title, int fast, const DisplaySettings *display = nullptr,
             AudioDevice *audio = nullptr);
// Destroys texture, renderer and window, and quits SDL.
void sys_shutdown(SysVideo *video);
// Keeps frames at least 16 ms apart; nothing when fast.
void sys_pace(SysVideo *video);
// Uploads the frame and shows it in the rectangle display_dest_rect gives for the renderer's
// output size, with black bars around. Nothing without a window or without pixels.
void sys_present(SysVideo *video, const VideoFrame *frame);
// Switches between the window and fullscreen at the desktop's resolution; the picture keeps
// its display settings. Nothing without a window.
void sys_toggle_fullscreen(SysVideo *video);
// The message box's window side (a SysBoxWindow; ctx is the SysVideo): SDL's error box over
// the window, or when that cannot be shown the same lines in the window; none under the dummy
// video driver.
void sys_show_box_window(void *ctx, const char *title, const char *text);
// The lines drawn in the window (sys_message_box_draw) until a key, a mouse or controller
// button is pressed or the window is closed (which stays queued to end the game). Nothing
// without a window.
void sys_show_box_in_window(SysVideo *video, const char *title, const char *text);

// The program's icon as the window gets it: a new 64 x 64 surface over the pixels compiled in
// (drawn from data/vexlan-icon.txt at build time), which the caller frees; null when SDL
// cannot make one.
SDL_Surface *sys_window_icon_surface();

// The name of the running video driver ("x11", "dummy" ...), or "" before sys_init.
const char *sys_video_driver();

// SDL's millisecond ticks since start.
uint32_t sys_ticks();

// How long sys_pace waits at `now` after a frame paced at `prev` (0: no frame paced yet), ms.
uint32_t sys_pace_delay(uint32_t prev, uint32_t now);
