// The host frame every screen is drawn into, and the overlay drawing on it.
#pragma once
#include <cstdint>

// 640 x 400 pixels of 32 bits, row after row; a pixel reads 0xRRGGBBAA as a number
// (SDL_PIXELFORMAT_RGBA8888). The alpha byte is never shown.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 400;
constexpr int kFramePitch = kFrameWidth * 4;  // bytes per row

struct VideoFrame {
    uint32_t *pixels;  // kFrameWidth x kFrameHeight, heap; null while there is no frame
};

// Allocates the zero-filled pixels unless the frame has them. Returns 0, or -1 when out of
// memory.
int sys_frame_alloc(VideoFrame *frame);
void sys_frame_free(VideoFrame *frame);

// Drawing does nothing without pixels; every pixel is clipped to the frame on its own.
void sys_clear(VideoFrame *frame, uint8_t r, uint8_t g, uint8_t b);
// Pixel value 0 draws white (0xFFFFFFFF). Nothing for a width or height of 0 or less.
void sys_draw_rect(VideoFrame *frame, int16_t x, int16_t y, int16_t width, int16_t height, uint32_t pixel);
// 5 x 7 glyphs on a 6-pixel advance; a newline goes back to x and 8 rows down.
// Lower case draws as capitals, codes without a glyph as "?".
void sys_draw_text(VideoFrame *frame, int16_t x, int16_t y, const char *text, uint32_t pixel);
// The same with lower-case letters of their own, for text whose case matters (file paths).
void sys_draw_text_cased(VideoFrame *frame, int16_t x, int16_t y, const char *text, uint32_t pixel);
// The five column bytes (bit 0 the top row) drawn for code c: by sys_draw_text_cased when
// lower_case is 1, by sys_draw_text when it is 0.
const uint8_t *sys_glyph(uint8_t c, int lower_case);
