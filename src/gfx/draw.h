// Drawing the game's planar images into the colour-index screen: 16 x 16 tiles and the
// tile map with its redraw bits, masked sprite cells with sub-byte shifts, the actors'
// multi-cell sprites, grids of cells, and free-size planar bitmaps.
//
// Image formats (plane rows of 2 bytes for 16-pixel items, bit 7 leftmost):
//   tile          96 bytes: planes 0, 1, 2 at 0, 32, 64 (colours 0-7), opaque
//   sprite cell  128 bytes: mask at 0, planes 0, 1, 2 at 32, 64, 96 (colours 8-15)
//   mono cell     32 bytes: the mask alone, drawn in colour 11
//   grid record  160 bytes: planes at 32, 64, 96 drawn like a tile
//   map row       60 bytes: 30 little-endian map cells (image slot 22)
//   planar bitmap [mask] then the present planes 0..3, each height rows of width bytes
#pragma once

#include <cstddef>
#include <cstdint>

struct GfxContext;

constexpr int GFX_MAP_SLOT = 22;   // tile-map rows
constexpr int GFX_TILE_SLOT = 38;  // tile graphics
constexpr int GFX_MAP_LEFT = 80;   // pixel x of tile-map column 0

void gfx_draw_tile(GfxContext *ctx, const uint8_t *src, int x, int y);
void gfx_load_map_row(GfxContext *ctx, int row, uint16_t map_row);
// Redraws the map cells marked for redrawing and ages their marks; answers the tiles drawn.
int gfx_refresh_tiles(GfxContext *ctx);
void gfx_draw_cell(GfxContext *ctx, const uint8_t *src, size_t avail, int x, int y, int shift, uint8_t mode);
// actors: count records of stride bytes, laid out as in common/actor_record.h;
// chunk/chunk_size: the VM's 40 chunk slots; task_chunk: the chunk of each actor's task.
void gfx_draw_actors(GfxContext *ctx, const uint8_t *actors, int count, int stride, uint8_t *const *chunk,
                     const uint32_t *chunk_size, const uint8_t *task_chunk, uint16_t scroll_line);
void gfx_draw_tiled(GfxContext *ctx, const uint8_t *image, size_t image_size, const uint8_t *cells,
                    size_t cells_len, uint16_t address, int w, int h, int mode, int shift);
void gfx_plot_span(GfxContext *ctx, uint16_t address, const uint8_t *row, int len, int shift, uint8_t mask,
                   int set);
void gfx_blit_planar(GfxContext *ctx, const uint8_t *src, size_t avail, uint16_t address, uint16_t width,
                     uint16_t height, uint8_t present, uint8_t draw, uint8_t shift);
