// The debug-box drawer: clipping at every edge, the one-pixel minimum, drawing order, and
// nothing touched outside the boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gfx/debug_boxes.h"

namespace {

constexpr uint32_t kBack = 0x000000FF;

// The members are 16-bit, so the arguments must lie in -32768..32767; the cases below use both
// limits. Members not assigned here stay zero through the empty braces.
DebugBox box(int x, int y, int w, int h, uint32_t colour)
{
    DebugBox b{};
    b.x = static_cast<int16_t>(x);
    b.y = static_cast<int16_t>(y);
    b.width = static_cast<int16_t>(w);
    b.height = static_cast<int16_t>(h);
    b.colour = colour;
    return b;
}

// Pixels of `colour` in the frame, and their bounding rectangle.
struct Found {
    // The rectangle starts inside out, so the first match replaces all four bounds. With no match
    // it stays 640, 400, -1, -1, which is what the off-frame cases expect.
    int count = 0, x0 = 640, y0 = 400, x1 = -1, y1 = -1;
};
Found find(const std::vector<uint32_t> &frame, uint32_t colour)
{
    Found f;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 640; x++)
            if (frame[y * 640 + x] == colour) {
                f.count++;
                f.x0 = std::min(f.x0, x), f.y0 = std::min(f.y0, y);
                f.x1 = std::max(f.x1, x), f.y1 = std::max(f.y1, y);
            }
    return f;
}

TEST(GfxDebugBoxes, ClippedToTheFrameWithAOnePixelMinimum)
{
    // The expected counts come from cutting the box at the frame. For x -3, y -2 and size 6 by 6,
    // columns 0 to 2 and rows 0 to 3 remain, which is 3 * 4 = 12 pixels.
    struct Case {
        const char *what;
        DebugBox b;
        int count, x0, y0, x1, y1;  // expected pixels and their rectangle (inclusive)
    } cases[] = {
        {"inside", box(10, 20, 6, 4, 0xFF0000FF), 24, 10, 20, 15, 23},
        {"over the left and top", box(-3, -2, 6, 6, 0xFF0000FF), 12, 0, 0, 2, 3},
        {"over the right and bottom", box(637, 398, 6, 6, 0xFF0000FF), 6, 637, 398, 639, 399},
        {"zero size is one pixel", box(5, 5, 0, 0, 0xFF0000FF), 1, 5, 5, 5, 5},
        {"negative size is one pixel", box(7, 9, -4, -1, 0xFF0000FF), 1, 7, 9, 7, 9},
        {"wholly off the frame", box(700, 10, 6, 6, 0xFF0000FF), 0, 640, 400, -1, -1},
        {"far off to the left", box(-32768, 10, 100, 6, 0xFF0000FF), 0, 640, 400, -1, -1},
        {"widest box", box(0, 399, 32767, 1, 0xFF0000FF), 640, 0, 399, 639, 399},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> frame(640 * 400, kBack);
        gfx_draw_debug_boxes(frame.data(), &c.b, 1);
        Found f = find(frame, c.b.colour);
        EXPECT_EQ(f.count, c.count) << c.what;
        EXPECT_EQ(f.x0, c.x0) << c.what;
        EXPECT_EQ(f.y0, c.y0) << c.what;
        EXPECT_EQ(f.x1, c.x1) << c.what;
        EXPECT_EQ(f.y1, c.y1) << c.what;
        // Counting the background as well catches stray writes in another colour, which the search
        // for the box colour would miss.
        EXPECT_EQ(find(frame, kBack).count, 640 * 400 - c.count) << c.what;
    }
}

TEST(GfxDebugBoxes, LaterBoxesCoverEarlierOnesAndNullsDrawNothing)
{
    std::vector<uint32_t> frame(640 * 400, kBack);
    // The boxes share the 2 by 2 square at (2,2), so the first keeps 16 - 4 = 12 pixels and the
    // second has all 16.
    DebugBox boxes[] = {box(0, 0, 4, 4, 0x11111111), box(2, 2, 4, 4, 0x22222222)};
    gfx_draw_debug_boxes(frame.data(), boxes, 2);
    EXPECT_EQ(frame[0], 0x11111111u);
    EXPECT_EQ(frame[2 * 640 + 2], 0x22222222u);
    EXPECT_EQ(frame[3 * 640 + 3], 0x22222222u);
    EXPECT_EQ(find(frame, 0x11111111).count, 12);
    EXPECT_EQ(find(frame, 0x22222222).count, 16);
    gfx_draw_debug_boxes(frame.data(), boxes, 1);  // only the first
    EXPECT_EQ(frame[3 * 640 + 3], 0x11111111u);
    // Taken after the last valid draw, so a null frame, null boxes, a zero count or a negative
    // count must leave the whole frame as it is.
    std::vector<uint32_t> before = frame;
    gfx_draw_debug_boxes(nullptr, boxes, 2);
    gfx_draw_debug_boxes(frame.data(), nullptr, 2);
    gfx_draw_debug_boxes(frame.data(), boxes, 0);
    gfx_draw_debug_boxes(frame.data(), boxes, -1);
    EXPECT_EQ(frame, before);
}

}  // namespace
