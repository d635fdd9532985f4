// The picture's place on the screen: window sizes, fitted and whole-number scaling, 4:3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "common/display.h"
#include "common/frame.h"

namespace {

TEST(Display, DestinationRectangleForEachSetting)
{
    struct Case {
        const char *name;
        int integer_scale, aspect_4_3;
        int out_w, out_h;
        DisplayRect want;
    };
    // clang-format off
    const Case cases[] = {
        {"1x window",                  0, 0,  640,  400, {  0,   0,  640,  400}},
        {"wider: bars at the sides",   0, 0, 1000,  400, {180,   0,  640,  400}},
        {"taller: bars above, below",  0, 0, 1280, 1000, {  0, 100, 1280,  800}},
        {"fitted at 1000 x 700",       0, 0, 1000,  700, {  0,  37, 1000,  625}},
        {"fitted below 1x",            0, 0,  639,  399, {  0,   0,  638,  399}},
        {"integer at 1000 x 700",      1, 0, 1000,  700, {180, 150,  640,  400}},
        {"integer at 1280 x 800",      1, 0, 1280,  800, {  0,   0, 1280,  800}},
        {"integer at 1920 x 1080",     1, 0, 1920, 1080, {320, 140, 1280,  800}},
        {"integer at 3840 x 2160",     1, 0, 3840, 2160, {320,  80, 3200, 2000}},
        {"integer below 1x is fitted", 1, 0,  639,  399, {  0,   0,  638,  399}},
        {"4:3 window",                 0, 1,  640,  480, {  0,   0,  640,  480}},
        {"4:3 fitted at 1920 x 1080",  0, 1, 1920, 1080, {240,   0, 1440, 1080}},
        {"4:3 fitted at 1000 x 700",   0, 1, 1000,  700, { 33,   0,  933,  700}},
        {"4:3 integer at 1920 x 1080", 1, 1, 1920, 1080, {320, 140, 1280,  800}},  // n 2: 2 rows a line
        {"4:3 integer at 2560 x 1600", 1, 1, 2560, 1600, {320,   0, 1920, 1600}},  // n 3: 4 rows a line
        {"4:3 integer at 3200 x 2400", 1, 1, 3200, 2400, {  0,   0, 3200, 2400}},  // n 5: 6 rows, exact 4:3
        {"4:3 integer at 1000 x 700",  1, 1, 1000,  700, {180, 150,  640,  400}},  // n 1: 1 row a line
        {"empty output",               1, 0,    0,  400, {  0,   0,    0,    0}},
        {"negative output",            0, 1,  640,   -1, {  0,   0,    0,    0}},
        {"one pixel",                  0, 0,    1,    1, {  0,   0,    1,    1}},
    };
    // clang-format on
    for (const Case &c : cases) {
        DisplaySettings s{1, 0, c.integer_scale, c.aspect_4_3};
        DisplayRect r = display_dest_rect(&s, c.out_w, c.out_h);
        EXPECT_EQ(r.x, c.want.x) << c.name;
        EXPECT_EQ(r.y, c.want.y) << c.name;
        EXPECT_EQ(r.w, c.want.w) << c.name;
        EXPECT_EQ(r.h, c.want.h) << c.name;
    }
}

// Over a sweep of window and screen sizes: whole-number scaling gives every frame pixel the
// same whole number of columns and rows, the picture fits and sits in the middle.
TEST(Display, IntegerScaleIsWholeFittedAndCentredAtEverySize)
{
    for (int aspect = 0; aspect < 2; aspect++)
        for (int w = 640; w <= 4000; w += 37)
            for (int h = 400; h <= 2500; h += 29) {
                DisplaySettings s{1, 0, 1, aspect};
                DisplayRect r = display_dest_rect(&s, w, h);
                ASSERT_EQ(r.w % kFrameWidth, 0) << w << "x" << h;
                ASSERT_EQ(r.h % kFrameHeight, 0) << w << "x" << h;
                int n = r.w / kFrameWidth, rows = r.h / kFrameHeight;
                ASSERT_GE(n, 1);
                ASSERT_EQ(rows, aspect ? (12 * n + 5) / 10 : n) << w << "x" << h;
                ASSERT_LE(r.w, w);
                ASSERT_LE(r.h, h);
                ASSERT_EQ(r.x, (w - r.w) / 2);
                ASSERT_EQ(r.y, (h - r.h) / 2);
                // the largest that fits: one step up would not
                int up_rows = aspect ? (12 * (n + 1) + 5) / 10 : n + 1;
                ASSERT_TRUE(kFrameWidth * (n + 1) > w || kFrameHeight * up_rows > h) << w << "x" << h;
            }
}

TEST(Display, FittedPictureKeepsItsShape)
{
    for (int aspect = 0; aspect < 2; aspect++)
        for (int w = 100; w <= 4000; w += 53)
            for (int h = 100; h <= 2500; h += 41) {
                DisplaySettings s{1, 0, 0, aspect};
                DisplayRect r = display_dest_rect(&s, w, h);
                int pic_h = display_picture_height(&s);
                ASSERT_TRUE(r.w == w || r.h == h) << "does not touch two sides at " << w << "x" << h;
                ASSERT_LE(r.w, w);
                ASSERT_LE(r.h, h);
                // within one pixel of the picture's shape
                ASSERT_LE(std::abs(r.w * pic_h - r.h * kFrameWidth), std::max(pic_h, kFrameWidth))
                    << w << "x" << h;
                ASSERT_EQ(r.x, (w - r.w) / 2);
                ASSERT_EQ(r.y, (h - r.h) / 2);
            }
}

TEST(Display, WindowOpensAtTheScaleOfThePicture)
{
    struct Case {
        int scale, aspect_4_3, w, h;
    };
    const Case cases[] = {{1, 0, 640, 400}, {2, 0, 1280, 800},  {8, 0, 5120, 3200},
                          {1, 1, 640, 480}, {3, 1, 1920, 1440}, {0, 0, 640, 400}};
    for (const Case &c : cases) {
        DisplaySettings s{c.scale, 0, 0, c.aspect_4_3};
        int w = 0, h = 0;
        display_window_size(&s, &w, &h);
        EXPECT_EQ(w, c.w) << "scale " << c.scale << " aspect " << c.aspect_4_3;
        EXPECT_EQ(h, c.h) << "scale " << c.scale << " aspect " << c.aspect_4_3;
    }
    int w = 0, h = 0;
    display_window_size(nullptr, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
}

}  // namespace
