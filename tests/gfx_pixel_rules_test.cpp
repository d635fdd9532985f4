// The drawing operations write eight pixels at a time; here they are held against the
// pixel-by-pixel rules over many random cells, tiles, positions (screen edges included),
// shifts and modes, and the composition against a per-pixel palette lookup.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gfx/compose.h"
#include "gfx/draw.h"
#include "gfx/gfx.h"

namespace {

struct Screen {
  GfxContext *g = gfx_create();
  ~Screen() { gfx_destroy(g); }
};

int bit_at(const uint8_t *plane, int r, int p) { return (plane[2 * r + p / 8] >> (7 - p % 8)) & 1; }

// A masked cell: rows of 16 mask bits placed at positions s..s+15, then written where set.
void reference_cell(std::vector<uint8_t> &px, const uint8_t *src, int x, int y, int shift, uint8_t mode) {
  bool mono = mode == 2;
  int s = shift < 0 ? 0 : shift > 7 ? 7 : shift;
  int width = shift == 0 ? 16 : 24;
  for (int r = 0; r < 16; r++) {
    int line = ((y + r) % 400 + 400) % 400;
    for (int p = 0; p < width; p++) {
      int q = p - s;
      if (q < 0 || q > 15 || !bit_at(src, r, q)) continue;
      int colour = mono ? 11
                        : ((mode & 1) ? 0 : 8) | bit_at(src + 32, r, q) | bit_at(src + 64, r, q) << 1 |
                              bit_at(src + 96, r, q) << 2;
      if (x + p >= 0 && x + p <= 639) px[line * 640 + x + p] = static_cast<uint8_t>(colour);
    }
  }
}

void reference_tile(std::vector<uint8_t> &px, const uint8_t *src, int x, int y) {
  for (int r = 0; r < 16; r++) {
    int line = y + r;
    if (line > 399) line -= 400;
    if (line < 0 || line > 399) continue;
    for (int p = 0; p < 16; p++)
      if (x + p >= 0 && x + p <= 639)
        px[line * 640 + x + p] =
            static_cast<uint8_t>(bit_at(src, r, p) | bit_at(src + 32, r, p) << 1 | bit_at(src + 64, r, p) << 2);
  }
}

std::vector<uint8_t> screen_of(const GfxContext *g) { return std::vector<uint8_t>(g->pixels, g->pixels + 640 * 400); }

// "" when the screen holds `want`, else where and what differs first.
std::string difference(const GfxContext *g, const std::vector<uint8_t> &want) {
  for (int i = 0; i < 640 * 400; i++)
    if (g->pixels[i] != want[i])
      return "pixel (" + std::to_string(i % 640) + ", " + std::to_string(i / 640) + ") is " +
             std::to_string(g->pixels[i]) + ", not " + std::to_string(want[i]);
  return "";
}

TEST(GfxPixelRules, CellsMatchThePixelRule) {
  std::mt19937 rng(2026);
  Screen s;
  std::vector<uint8_t> want = screen_of(s.g);
  const uint8_t modes[] = {0, 1, 2, 3, 5, 0x80};
  for (int n = 0; n < 3000; n++) {
    std::vector<uint8_t> cell(128);
    for (auto &b : cell) b = static_cast<uint8_t>(rng());
    if (n % 4 == 0)
      for (int i = 0; i < 32; i++) cell[i] &= static_cast<uint8_t>(rng());  // sparser masks
    int x = static_cast<int>(rng() % 700) - 30, y = static_cast<int>(rng() % 900) - 450;
    if (n % 5 == 0) x = static_cast<int>(rng() % 2) ? 616 + static_cast<int>(rng() % 24) : -static_cast<int>(rng() % 24);
    int shift = static_cast<int>(rng() % 10) - 1;
    uint8_t mode = modes[rng() % 6];
    gfx_draw_cell(s.g, cell.data(), cell.size(), x, y, shift, mode);
    reference_cell(want, cell.data(), x, y, shift, mode);
    ASSERT_EQ(difference(s.g, want), "") << "cell " << n << " at " << x << ", " << y << " shift " << shift
                                    << " mode " << int(mode);
  }
}

TEST(GfxPixelRules, TilesMatchThePixelRule) {
  std::mt19937 rng(15);
  Screen s;
  std::vector<uint8_t> want = screen_of(s.g);
  for (int n = 0; n < 2000; n++) {
    std::vector<uint8_t> tile(96);
    for (auto &b : tile) b = static_cast<uint8_t>(rng());
    int x = static_cast<int>(rng() % 700) - 30, y = static_cast<int>(rng() % 440) - 20;
    gfx_draw_tile(s.g, tile.data(), x, y);
    reference_tile(want, tile.data(), x, y);
    ASSERT_EQ(difference(s.g, want), "") << "tile " << n << " at " << x << ", " << y;
  }
}

TEST(GfxPixelRules, CompositionLooksUpEveryPixel) {
  std::mt19937 rng(7);
  Screen s;
  for (int i = 0; i < 640 * 400; i++) s.g->pixels[i] = static_cast<uint8_t>(rng());  // high bits too
  for (int i = 0; i < 16; i++)
    for (int k = 0; k < 3; k++) s.g->palette[i][k] = static_cast<int16_t>(static_cast<int>(rng() % 400) - 60);
  std::vector<uint32_t> out(640 * 400);
  for (int scroll : {0, 1, 255, 399}) {
    gfx_compose(s.g, scroll, nullptr, out.data(), 640, 400);
    for (int y = 0; y < 400; y++)
      for (int x = 0; x < 640; x++) {
        int i = s.g->pixels[((y + scroll) % 400) * 640 + x] & 15;
        uint32_t want = 0xFF;
        for (int k = 0; k < 3; k++) {
          int c = s.g->palette[i][k] >> 4;
          c = c < 0 ? 0 : c > 15 ? 15 : c;
          want |= static_cast<uint32_t>(c * 17) << (24 - 8 * k);
        }
        ASSERT_EQ(out[y * 640 + x], want) << x << ", " << y << " scroll " << scroll;
      }
  }
}

}  // namespace
