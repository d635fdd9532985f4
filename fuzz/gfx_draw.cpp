// Random image data and arguments through every drawing operation and the composition:
// nothing may be read outside the data, written outside the screen, or left out of 0-15.
// Sizes are decoded within the screen's own (a blit at most 96 bytes wide, the shifted form's
// limit, and 400 lines high): larger ones only repeat the same rows at more cost.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfx/compose.h"
#include "gfx/draw.h"
#include "gfx/gfx.h"

namespace {

struct Reader {
    const uint8_t *p;
    size_t n;
    uint8_t b() { return n ? (n--, *p++) : 0; }
    uint16_t w() { return static_cast<uint16_t>(b() | b() << 8); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static GfxContext *g = gfx_create();
    static std::vector<uint32_t> frame(640 * 400);
    static std::vector<uint8_t> text(16384);
    gfx_reset(g);
    Reader r{data, size < 64 ? size : 64};
    // The rest of the input is the image data of slots 22 and 38, the chunk and the text.
    const uint8_t *img = size > 64 ? data + 64 : nullptr;
    size_t img_size = size > 64 ? size - 64 : 0;
    gfx_set_slot(g, GFX_MAP_SLOT, img, static_cast<uint32_t>(img_size));
    gfx_set_slot(g, GFX_TILE_SLOT, img, static_cast<uint32_t>(img_size));
    gfx_set_slot(g, 3, img, static_cast<uint32_t>(img_size));

    gfx_draw_cell(g, img, img_size, static_cast<int16_t>(r.w()), static_cast<int16_t>(r.w()), r.b() & 15,
                  r.b());
    gfx_load_map_row(g, r.b() % 26, r.w());
    for (auto &row : g->tile_map)
        for (uint16_t &c : row) c = static_cast<uint16_t>(c | r.b() << 8);
    gfx_refresh_tiles(g);
    gfx_draw_tiled(g, img, img_size, img, img_size < 300 ? img_size : 300, r.w(), 1 + r.b() % 8,
                   1 + r.b() % 8, r.b() & 1, static_cast<int8_t>(r.b()));
    uint16_t width = r.b() % 97, height = r.w() % 401;
    gfx_blit_planar(g, img, img_size, r.w(), width, height, r.b(), r.b(), r.b());

    // Actors: records from the input, cells from the same bytes.
    std::vector<uint8_t> actors(4 * 82, 0);
    for (size_t i = 0; i < actors.size() && i < img_size; i++) actors[i] = img[i];
    uint8_t *chunk[40] = {};
    uint32_t chunk_size[40] = {};
    std::vector<uint8_t> code(img, img + img_size);
    chunk[0] = code.empty() ? nullptr : code.data();
    chunk_size[0] = static_cast<uint32_t>(code.size());
    uint8_t task_chunk[4] = {0, 0, 0, r.b()};
    gfx_draw_actors(g, actors.data(), 4, 82, chunk, chunk_size, task_chunk, r.w());

    size_t text_bytes = img_size < text.size() ? img_size : text.size();
    if (text_bytes) memcpy(text.data(), img, text_bytes);
    memset(text.data() + text_bytes, 0, text.size() - text_bytes);
    for (int i = 0; i < 512; i++) g->glyph_defined[i] = 1;
    gfx_compose(g, static_cast<int16_t>(r.w()), text.data(), frame.data(), 640, 400);
    // Every pixel a colour index 0-15: no high nibble anywhere, eight pixels at a time.
    static_assert(GFX_PIXELS % 8 == 0);
    uint64_t high = 0;
    for (int i = 0; i < GFX_PIXELS; i += 8) {
        uint64_t eight;
        memcpy(&eight, g->pixels + i, 8);
        high |= eight;
    }
    if (high & 0xF0F0F0F0F0F0F0F0u) abort();
    return 0;
}
