// The actors' debug boxes drawn as outlines into the host frame.
#include "gfx/debug_boxes.h"

void gfx_draw_debug_boxes(uint32_t *frame, const DebugBox *boxes, int count)
{
    if (!frame || !boxes) return;
    for (int i = 0; i < count; i++) {
        const DebugBox &b = boxes[i];
        int w = b.width < 1 ? 1 : b.width, h = b.height < 1 ? 1 : b.height;
        // the same pixels as clipping each one, without visiting those off the frame
        int x0 = b.x < 0 ? 0 : b.x, y0 = b.y < 0 ? 0 : b.y;
        int x1 = b.x + w, y1 = b.y + h;
        if (x1 > kDebugBoxFrameWidth) x1 = kDebugBoxFrameWidth;
        if (y1 > kDebugBoxFrameHeight) y1 = kDebugBoxFrameHeight;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) frame[y * kDebugBoxFrameWidth + x] = b.colour;
    }
}
