// Drawing and composition: a full composition with a busy text layer, a refresh of all
// 750 tiles, 256 actors of 4 x 4 cells, a whole frame of the three, and planar blits
// (full-screen and masked).
// Each checks that it leaves the heap as it found it.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstring>
#include <vector>

#include "gfx/compose.h"
#include "gfx/draw.h"
#include "gfx/gfx.h"

namespace {

struct Scene {
    GfxContext *g = gfx_create();
    std::vector<uint8_t> tiles = std::vector<uint8_t>(512 * 96);
    std::vector<uint8_t> sprites = std::vector<uint8_t>(64 * 128);
    std::vector<uint8_t> text = std::vector<uint8_t>(16384, 0);
    std::vector<uint8_t> actors = std::vector<uint8_t>(256 * 82, 0);
    std::vector<uint8_t> code = std::vector<uint8_t>(4096);
    uint8_t *chunk[40] = {};
    uint32_t chunk_size[40] = {};
    uint8_t task_chunk[256] = {};
    std::vector<uint32_t> frame = std::vector<uint32_t>(640 * 400);

    Scene()
    {
        for (size_t i = 0; i < tiles.size(); i++) tiles[i] = static_cast<uint8_t>(i * 37 + (i >> 5));
        for (size_t i = 0; i < sprites.size(); i++) sprites[i] = static_cast<uint8_t>(i * 91 + 3);
        for (size_t i = 0; i < code.size(); i++) code[i] = static_cast<uint8_t>(i % 64);
        gfx_set_slot(g, GFX_TILE_SLOT, tiles.data(), static_cast<uint32_t>(tiles.size()));
        gfx_set_slot(g, 3, sprites.data(), static_cast<uint32_t>(sprites.size()));
        for (int i = 0; i < 16; i++)
            for (int k = 0; k < 3; k++) g->palette[i][k] = static_cast<int16_t>(16 * ((i * (k + 3)) & 15));
        // Every text cell a defined glyph, alternating halves and colours.
        uint8_t pattern[32];
        for (int j = 0; j < 32; j++) pattern[j] = static_cast<uint8_t>(0x5A ^ j);
        for (int i = 0; i < 64; i++) gfx_define_glyph(g, static_cast<uint16_t>(0x7621 + i), pattern, 32);
        for (int o = 0; o < 25 * 160; o += 2) {
            text[o] = (o & 2) ? 0xD6 : 0x56;
            text[o + 1] = static_cast<uint8_t>(0x21 + (o / 4) % 64);
            text[0x2000 + o] = static_cast<uint8_t>(o << 4);
        }
        chunk[2] = code.data();
        chunk_size[2] = static_cast<uint32_t>(code.size());
        for (int s = 0; s < 256; s++) {  // 4 x 4 cells spread over the screen, pixel-exact
            uint8_t *a = actors.data() + 82 * s;
            auto w = [a](int off, int v) { a[off] = uint8_t(v), a[off + 1] = uint8_t(v >> 8); };
            w(0, 0x8000);
            w(34, 112 + (s * 37) % 420);
            w(36, 40 + (s * 53) % 330);
            w(56, (s * 16) % 4000);
            w(58, 3);
            a[76] = a[77] = 4;
            a[78] = 7;
            task_chunk[s] = 2;
        }
    }
    ~Scene() { gfx_destroy(g); }
    void mark_all()
    {
        for (auto &row : g->tile_map)
            for (int c = 0; c < GFX_MAP_COLS; c++) row[c] = static_cast<uint16_t>(0x8000 | ((c * 7) & 0x1FF));
    }
    void draw_actors() { gfx_draw_actors(g, actors.data(), 256, 82, chunk, chunk_size, task_chunk, 123); }
};

template <typename F>
void checked(benchmark::State &state, F body)
{
    size_t heap0 = mallinfo2().uordblks;
    for (auto _ : state) body();
    if (mallinfo2().uordblks != heap0) state.SkipWithError("the heap changed");
}

void BM_ComposeBusyText(benchmark::State &state)
{
    Scene s;
    checked(state, [&] {
        gfx_compose(s.g, 137, s.text.data(), s.frame.data(), 640, 400);
        benchmark::DoNotOptimize(s.frame.data());
    });
}
BENCHMARK(BM_ComposeBusyText)->Unit(benchmark::kMicrosecond);

void BM_RefreshAllTiles(benchmark::State &state)
{
    Scene s;
    checked(state, [&] {
        s.mark_all();
        gfx_refresh_tiles(s.g);
    });
}
BENCHMARK(BM_RefreshAllTiles)->Unit(benchmark::kMicrosecond);

void BM_DrawActors256Of4x4(benchmark::State &state)
{
    Scene s;
    checked(state, [&] { s.draw_actors(); });
}
BENCHMARK(BM_DrawActors256Of4x4)->Unit(benchmark::kMicrosecond);

// All 750 tiles redrawn, 256 sprites of 4 x 4 cells, and the composition.
void BM_WholeFrame(benchmark::State &state)
{
    Scene s;
    checked(state, [&] {
        s.mark_all();
        gfx_refresh_tiles(s.g);
        s.draw_actors();
        gfx_compose(s.g, 137, s.text.data(), s.frame.data(), 640, 400);
        benchmark::DoNotOptimize(s.frame.data());
    });
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMicrosecond);

// A full-screen picture, 80 bytes by 400 lines with four planes: byte-aligned (planes
// replaced) and shifted by 3 (clear pass, then the planes ORed in). The shifted form takes
// at most 96 bytes a row, so the whole screen fits.
void BM_BlitPlanar(benchmark::State &state)
{
    Scene s;
    std::vector<uint8_t> img(4 * 80 * 400);
    for (size_t i = 0; i < img.size(); i++) img[i] = static_cast<uint8_t>(i * 13 + (i >> 7));
    uint8_t shift = static_cast<uint8_t>(state.range(0));
    checked(state, [&] {
        gfx_blit_planar(s.g, img.data(), img.size(), 0, 80, 400, 0x0F, 0x0F, shift);
        benchmark::DoNotOptimize(s.g->pixels);
    });
}
BENCHMARK(BM_BlitPlanar)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

// The transparent form: mask plane and four planes, 40 bytes by 100 lines, aligned and shifted.
void BM_BlitPlanarMasked(benchmark::State &state)
{
    Scene s;
    std::vector<uint8_t> img(5 * 40 * 100);
    for (size_t i = 0; i < img.size(); i++) img[i] = static_cast<uint8_t>(i * 13);
    uint8_t shift = static_cast<uint8_t>(state.range(0));
    checked(state, [&] {
        gfx_blit_planar(s.g, img.data(), img.size(), 1610, 40, 100, 0x1F, 0x1F, shift);
        benchmark::DoNotOptimize(s.g->pixels);
    });
}
BENCHMARK(BM_BlitPlanarMasked)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
