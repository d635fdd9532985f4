// The actors' debug boxes drawn into the 640 x 400 host frame, as shown while the VM has
// drawn nothing yet.
#pragma once

#include <cstdint>

// One live actor's hit box, as the VM hands it out for drawing while its screen is empty.
struct DebugBox {
    int16_t x, y, width, height;
    uint16_t type;
    int16_t kind;
    uint32_t colour;  // a frame pixel, 0xRRGGBBAA
};

constexpr int kDebugBoxFrameWidth = 640;
constexpr int kDebugBoxFrameHeight = 400;

// Fills each box with its colour, in order (a later box covers an earlier one), clipped to a
// 640 x 400 frame of 0xRRGGBBAA pixels, row k at frame + 640 * k. A width or height below 1
// draws as 1. Pixels outside the boxes are left as they are. Nothing for a null frame or
// boxes.
void gfx_draw_debug_boxes(uint32_t *frame, const DebugBox *boxes, int count);
