// The SDL window: start and stop, its icon, frame pacing, presentation of the host frame,
// full screen, and the message box in a window.
#include "platform/video.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "common/message_box.h"
#include "platform/audio_sdl2.h"
#include "window_icon_pixels.h"  // generated from data/vexlan-icon.txt by scripts/make-icon

namespace {

constexpr uint32_t kFrameMs = 16;

}  // namespace

void sys_show_box_window(void *ctx, const char *title, const char *text)
{
    const char *driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "dummy") == 0) return;
    auto *video = static_cast<SysVideo *>(ctx);
    SDL_Window *window = video ? video->window : nullptr;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, window) == 0) return;
    // no box (no X core fonts, for one): the same lines in the game's window instead
    sys_show_box_in_window(video, title, text);
}

void sys_show_box_in_window(SysVideo *video, const char *title, const char *text)
{
    if (!video || !video->window) return;
    VideoFrame frame{};
    if (sys_frame_alloc(&frame) != 0) return;
    sys_message_box_draw(&frame, title, text);
    sys_present(video, &frame);
    SDL_Event event;
    for (;;) {
        if (!SDL_WaitEventTimeout(&event, 250)) {
            sys_present(video, &frame);  // keeps the lines up through resizes and exposes
            continue;
        }
        if (event.type == SDL_QUIT) {
            SDL_PushEvent(&event);  // closing the window still ends the game afterwards
            break;
        }
        if ((event.type == SDL_KEYDOWN && !event.key.repeat) || event.type == SDL_MOUSEBUTTONDOWN ||
            event.type == SDL_CONTROLLERBUTTONDOWN)
            break;
        if (event.type == SDL_WINDOWEVENT) sys_present(video, &frame);
    }
    sys_frame_free(&frame);
}

SDL_Surface *sys_window_icon_surface()
{
    // SDL only reads the pixels (SDL_SetWindowIcon converts them into a surface of its own)
    void *pixels = const_cast<uint8_t *>(kWindowIconPixels);
    return SDL_CreateRGBSurfaceWithFormatFrom(pixels, kWindowIconSize, kWindowIconSize, 32,
                                              kWindowIconSize * 4,
                                              SDL_PIXELFORMAT_RGBA32);  // R, G, B, A bytes in memory
}

const char *sys_video_driver()
{
    const char *driver = SDL_GetCurrentVideoDriver();
    return driver ? driver : "";
}

uint32_t sys_ticks()
{
    return SDL_GetTicks();
}

uint32_t sys_pace_delay(uint32_t prev, uint32_t now)
{
    if (prev == 0) return 0;
    uint32_t elapsed = now - prev;  // wraps with the tick counter
    return elapsed < kFrameMs ? kFrameMs - elapsed : 0;
}

int sys_init(SysVideo *video, const char *title, int fast, const DisplaySettings *display, AudioDevice *audio)
{
    if (!video) return -1;
    *video = SysVideo{};
    video->fast = fast;
    video->display = display ? *display : DisplaySettings{1, 0, 0, 0};
    if (!title) title = "Vexlan";
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return -1;
    }
    // No usable audio back end is no reason to stop: the game runs silently.
    audio_start_subsystem(audio);
    int width = 0, height = 0;
    display_window_size(&video->display, &width, &height);
    Uint32 window_flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (video->display.fullscreen) window_flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    video->window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, window_flags);
    if (!video->window) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return -1;
    }
    // the task bar and the window switcher show it; without it the window is only less easy
    // to find, so a failure costs nothing more
    if (SDL_Surface *icon = sys_window_icon_surface()) {
        SDL_SetWindowIcon(video->window, icon);
        SDL_FreeSurface(icon);
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED;
    if (!fast) flags |= SDL_RENDERER_PRESENTVSYNC;
    video->renderer = SDL_CreateRenderer(video->window, -1, flags);
    if (!video->renderer) video->renderer = SDL_CreateRenderer(video->window, -1, 0);  // e.g. software only
    if (!video->renderer) {
        std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
        return -1;
    }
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
    // The rectangle is in output pixels: no logical size or scale of the renderer's own may
    // stretch it again (whatever set one).
    SDL_RenderSetLogicalSize(video->renderer, 0, 0);
    SDL_RenderSetScale(video->renderer, 1.0f, 1.0f);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(video->renderer, &out_w, &out_h);
    DisplayRect r = display_dest_rect(&video->display, out_w, out_h);
    SDL_Rect dest{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(video->renderer, 0, 0, 0, 255);  // the bars
    SDL_RenderClear(video->renderer);
    SDL_RenderCopy(video->renderer, video->texture, nullptr, &dest);
    SDL_RenderPresent(video->renderer);
}

void sys_toggle_fullscreen(SysVideo *video)
{
    if (!video || !video->window) return;
    bool full = (SDL_GetWindowFlags(video->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(video->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        std::fprintf(stderr, "SDL_SetWindowFullscreen: %s\n", SDL_GetError());
}
