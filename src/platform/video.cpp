// The SDL window: start and stop, frame pacing, presentation of the host frame, full screen,
// and the message box in a window.
#include "platform/video.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/audio_sdl2.h"

namespace {

constexpr uint32_t kFrameMs = 16;

}  // namespace

void sys_show_box_window(void *ctx, const char *title, const char *text)
{
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "dummy") == 0) return;
    SDL_Window *window = ctx ? static_cast<SysVideo *>(ctx)->window : nullptr;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, window);
}

uint32_t sys_pace_delay(uint32_t prev, uint32_t now)
{
    if (prev == 0) return 0;
    uint32_t elapsed = now - prev;  // wraps with the tick counter
    return elapsed < kFrameMs ? kFrameMs - elapsed : 0;
}

int sys_init(SysVideo *video, const char *title, int fast)
{
    if (!video) return -1;
    *video = SysVideo{};
    video->fast = fast;
    if (!title) title = "Vexlan";
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return -1;
    }
    // No usable audio back end is no reason to stop: the game runs silently.
    audio_start_subsystem();
    video->window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kFrameWidth,
                                     kFrameHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!video->window) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return -1;
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED;
    if (!fast) flags |= SDL_RENDERER_PRESENTVSYNC;
    video->renderer = SDL_CreateRenderer(video->window, -1, flags);
    if (!video->renderer) video->renderer = SDL_CreateRenderer(video->window, -1, 0);  // e.g. software only
    if (!video->renderer) {
        std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
        return -1;
    }
    SDL_RenderSetLogicalSize(video->renderer, kFrameWidth, kFrameHeight);
    // nearest-neighbour scaling; the hint is read when the texture is created
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // a new texture blends with SDL_BLENDMODE_NONE, so the alpha byte never shows
    video->texture = SDL_CreateTexture(video->renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STREAMING,
                                       kFrameWidth, kFrameHeight);
    if (!video->texture) {
        std::fprintf(stderr, "SDL_CreateTexture: %s\n", SDL_GetError());
        return -1;
    }
    return 0;
}

void sys_shutdown(SysVideo *video)
{
    if (video) {
        if (video->texture) SDL_DestroyTexture(video->texture);
        if (video->renderer) SDL_DestroyRenderer(video->renderer);
        if (video->window) SDL_DestroyWindow(video->window);
        *video = SysVideo{};
    }
    SDL_Quit();
}

void sys_pace(SysVideo *video)
{
    if (!video || video->fast) return;
    uint32_t delay = sys_pace_delay(video->last_pace, SDL_GetTicks());
    if (delay) SDL_Delay(delay);
    video->last_pace = SDL_GetTicks();
}

void sys_present(SysVideo *video, const VideoFrame *frame)
{
    if (!video || !video->texture || !video->renderer || !frame || !frame->pixels) return;
    SDL_UpdateTexture(video->texture, nullptr, frame->pixels, kFramePitch);
    SDL_SetRenderDrawColor(video->renderer, 0, 0, 0, 255);  // the letterbox bars
    SDL_RenderClear(video->renderer);
    SDL_RenderCopy(video->renderer, video->texture, nullptr, nullptr);
    SDL_RenderPresent(video->renderer);
}

void sys_toggle_fullscreen(SysVideo *video)
{
    if (!video || !video->window) return;
    bool full = (SDL_GetWindowFlags(video->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(video->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        std::fprintf(stderr, "SDL_SetWindowFullscreen: %s\n", SDL_GetError());
}
