// Free-size planar bitmaps: byte-aligned plane replacement, and the shifted (or masked)
// form that clears the area and ORs the chosen planes back in.
#include <algorithm>
#include <cstring>

#include "gfx/draw.h"
#include "gfx/gfx.h"

namespace {

constexpr int kMaxShiftedWidth = 96;  // bytes per row in the shifted form
constexpr uint8_t kMaskPlane = 0x10;

// Reads up to width bytes at *pos into row; bytes past the end read as 0 and the position
// stays at the end.
void read_row(const uint8_t *src, size_t avail, size_t *pos, uint8_t *row, int width) {
  size_t n = std::min<size_t>(width, avail - *pos);
  memcpy(row, src + *pos, n);
  memset(row + n, 0, width - n);
  *pos += n;
}

inline size_t skip(size_t pos, uint64_t g, size_t avail) {
  return g >= avail - pos ? avail : pos + static_cast<size_t>(g);
}

}  // namespace

void gfx_plot_span(GfxContext *ctx, uint16_t address, const uint8_t *row, int len, int shift,
                   uint8_t mask, int set) {
  if (!ctx || !ctx->pixels || len <= 0) return;
  mask &= 15;
  uint8_t keep = static_cast<uint8_t>(~mask & 15);
  for (int i = 0; i < 8 * len; i++) {
    if (row && !((row[i >> 3] >> (7 - (i & 7))) & 1)) continue;
    int p = shift + i;
    uint16_t e = static_cast<uint16_t>(address + (p >> 3));
    if (e > GFX_PLANE_BYTES - 1) continue;  // dropped, not wrapped
    uint8_t *px = ctx->pixels + (e / 80) * GFX_WIDTH + (e % 80) * 8 + (p & 7);
    *px = set ? (*px | mask) : (*px & keep);
  }
}

void gfx_blit_planar(GfxContext *ctx, const uint8_t *src, size_t avail, uint16_t address,
                     uint16_t width, uint16_t height, uint8_t present, uint8_t draw,
                     uint8_t shift) {
  if (!ctx || !ctx->pixels || !src || width == 0 || height == 0) return;
  uint64_t g = static_cast<uint64_t>(width) * height;  // one plane
  bool both_mask = (present & kMaskPlane) && (draw & kMaskPlane);

  if (shift == 0 && !both_mask) {
    // Byte-aligned: the drawn planes are replaced, the others keep their bits.
    size_t l = (present & kMaskPlane) ? skip(0, g, avail) : 0;
    for (int n = 0; n < 4; n++) {
      uint8_t b = static_cast<uint8_t>(1 << n);
      if (!(present & b)) continue;
      if (!(draw & b)) {
        l = skip(l, g, avail);
        continue;
      }
      uint8_t keep = static_cast<uint8_t>(~b & 15);
      for (uint32_t i = 0; i < height; i++) {
        uint16_t line = static_cast<uint16_t>(address + 80 * i);
        for (uint32_t k = 0; k < width; k++) {
          if (l >= avail) {
            ctx->has_content = 1;
            return;
          }
          uint8_t t = src[l++];
          uint32_t e = (line + k) % GFX_PLANE_BYTES;
          uint8_t *px = ctx->pixels + (e / 80) * GFX_WIDTH + (e % 80) * 8;
          for (int q = 0; q < 8; q++)
            px[q] = ((t >> (7 - q)) & 1) ? (px[q] | b) : (px[q] & keep);
        }
      }
    }
    ctx->has_content = 1;
    return;
  }

  // Shifted or masked: clear the area (wholly, or under the mask), then OR the planes in.
  if (width > kMaxShiftedWidth) return;
  int s = shift & 7;
  size_t l = 0;
  if ((present & kMaskPlane) && !(draw & kMaskPlane)) l = skip(0, g, avail);
  uint8_t row[kMaxShiftedWidth];
  for (uint32_t i = 0; i < height; i++) {
    uint16_t line = static_cast<uint16_t>(address + 80 * i);
    if (both_mask) {
      read_row(src, avail, &l, row, width);
      gfx_plot_span(ctx, line, row, width, s, 15, 0);
    } else {
      gfx_plot_span(ctx, line, nullptr, width, s, 15, 0);
    }
  }
  for (int n = 0; n < 4; n++) {
    uint8_t b = static_cast<uint8_t>(1 << n);
    if ((draw & present & b)) {
      for (uint32_t i = 0; i < height; i++) {
        read_row(src, avail, &l, row, width);
        gfx_plot_span(ctx, static_cast<uint16_t>(address + 80 * i), row, width, s, b, 1);
      }
    } else if (present & b) {
      l = skip(l, g, avail);
    }
  }
  ctx->has_content = 1;
}
