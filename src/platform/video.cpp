#include "platform/video.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "app/env.h"
#include "platform/audio_sdl2.h"

namespace {

SDL_Window *g_window;
SDL_Renderer *g_renderer;
SDL_Texture *g_texture;
uint32_t g_last_pace;   // SDL ticks of the previous paced frame, 0 before the first

constexpr uint32_t kFrameMs = 16;

void show_box_window(const char *title, const char *text)
{
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "dummy") == 0)
        return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, g_window);
}

}  // namespace

uint32_t sys_pace_delay(uint32_t prev, uint32_t now)
{
    if (prev == 0)
        return 0;
    uint32_t elapsed = now - prev;   // wraps with the tick counter
    return elapsed < kFrameMs ? kFrameMs - elapsed : 0;
}

int sys_init(const char *title)
{
    if (!title)
        title = "Vexlan";
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return -1;
    }
    // No usable audio back end is no reason to stop: the game runs silently.
    audio_start_subsystem();
    g_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kFrameWidth,
                                kFrameHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!g_window) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return -1;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED;
    if (!env_flag_on("VEXLAN_FAST"))
        flags |= SDL_RENDERER_PRESENTVSYNC;
    g_renderer = SDL_CreateRenderer(g_window, -1, flags);
    if (!g_renderer)
        g_renderer = SDL_CreateRenderer(g_window, -1, 0);   // e.g. software only
    if (!g_renderer) {
        std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
        return -1;
    }
    SDL_RenderSetLogicalSize(g_renderer, kFrameWidth, kFrameHeight);
    // nearest-neighbour scaling; the hint is read when the texture is created
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // a new texture blends with SDL_BLENDMODE_NONE, so the alpha byte never shows
    g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_RGBA8888,
                                  SDL_TEXTUREACCESS_STREAMING, kFrameWidth, kFrameHeight);
    if (!g_texture) {
        std::fprintf(stderr, "SDL_CreateTexture: %s\n", SDL_GetError());
        return -1;
    }
    if (sys_frame_alloc() != 0)
        return -1;
    sys_set_message_box_window(show_box_window);
    return 0;
}

void sys_shutdown()
{
    sys_set_message_box_window(nullptr);
    sys_frame_free();
    if (g_texture) {
        SDL_DestroyTexture(g_texture);
        g_texture = nullptr;
    }
    if (g_renderer) {
        SDL_DestroyRenderer(g_renderer);
        g_renderer = nullptr;
    }
    if (g_window) {
        SDL_DestroyWindow(g_window);
        g_window = nullptr;
    }
    g_last_pace = 0;
    SDL_Quit();
}

void sys_pace()
{
    if (env_flag_on("VEXLAN_FAST"))
        return;
    uint32_t delay = sys_pace_delay(g_last_pace, SDL_GetTicks());
    if (delay)
        SDL_Delay(delay);
    g_last_pace = SDL_GetTicks();
}

void sys_present()
{
    uint32_t *frame = sys_frame_pixels();
    if (!g_texture || !g_renderer || !frame)
        return;
    SDL_UpdateTexture(g_texture, nullptr, frame, kFramePitch);
    SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);   // the letterbox bars
    SDL_RenderClear(g_renderer);
    SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
    SDL_RenderPresent(g_renderer);
}

void sys_toggle_fullscreen()
{
    if (!g_window)
        return;
    bool full = (SDL_GetWindowFlags(g_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(g_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        std::fprintf(stderr, "SDL_SetWindowFullscreen: %s\n", SDL_GetError());
}
