// The title screen on a real window of an X server: what reaches the screen is the director's
// frame with the title text on it. Runs itself again under xvfb-run.
#include "x11_rerun.h"
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/director.h"
#include "app/options.h"
#include "platform/video.h"

namespace {

Director g_director;

TEST(XWindowTitle, TitleTextReachesTheScreen)
{
    if (!x11_rerun_is_child()) {
        if (!x11_rerun_available()) GTEST_SKIP() << "skipped: xvfb-run not installed";
        x11_rerun("XWindowTitle.*", "1024x768x24", "SDL_AUDIODRIVER=dummy VEXLAN_FAST=1");
        return;
    }
    AppOptions opts{};
    app_options_parse(&opts, 0, nullptr, nullptr);  // as the program reads them
    SysVideo video{};
    ASSERT_EQ(sys_init(&video, "Vexlan", opts.fast), 0);
    MessageBoxOut box{sys_show_box_window, &video, app_options_unattended(&opts)};
    director_init(&g_director, &opts, &box, "/nonexistent/vexlan-data");
    director_update(&g_director);
    director_render(&g_director);
    sys_present(&video, &g_director.video);

    SDL_Window *window = nullptr;
    for (Uint32 id = 0; id < 16 && !window; id++) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    SDL_Renderer *renderer = SDL_GetRenderer(window);
    ASSERT_NE(renderer, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    ASSERT_EQ(w, kFrameWidth);
    ASSERT_EQ(h, kFrameHeight);
    std::vector<uint32_t> px(size_t(w) * h);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    SDL_RenderSetViewport(renderer, nullptr);
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, px.data(), w * 4), 0)
        << SDL_GetError();

    // "VEXLAN" at (200, 140): white glyph pixels on the dark blue background, and nothing
    // but background around it
    int white = 0, other = 0;
    for (int y = 140; y < 147; y++)
        for (int x = 200; x < 236; x++) {
            uint32_t rgb = px[size_t(y) * w + x] >> 8;
            if (rgb == 0xFFFFFF)
                white++;
            else if (rgb != 0x080818)
                other++;
        }
    EXPECT_GT(white, 60);
    EXPECT_EQ(other, 0);
    // the whole window is the frame
    int differing = 0;
    for (int i = 0; i < w * h; i++) differing += (px[size_t(i)] >> 8) != (g_director.video.pixels[i] >> 8);
    EXPECT_EQ(differing, 0);
    sys_shutdown(&video);
}

}  // namespace
