// The picture's place on the screen: window sizes, fitted and whole-number scaling, 4:3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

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
        {"4:3 integer at 1920 x 1080", 1, 1, 1920, 1080, {320,  60, 1280,  960}},  // n 2: 2.4 rows a line
        {"4:3 integer at 2560 x 1600", 1, 1, 2560, 1600, {320,  80, 1920, 1440}},  // n 3: 3.6 rows a line
        {"4:3 integer at 3200 x 2400", 1, 1, 3200, 2400, {  0,   0, 3200, 2400}},  // n 5: 6 rows a line
        {"4:3 integer at 1000 x 700",  1, 1, 1000,  700, {180, 110,  640,  480}},  // n 1: 1.2 rows a line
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
// same whole number of columns (and rows, with square pixels), the 4:3 picture is exactly 4:3,
// and the picture fits and sits in the middle.
TEST(Display, IntegerScaleIsWholeFittedAndCentredAtEverySize)
{
    for (int aspect = 0; aspect < 2; aspect++)
        for (int w = 640; w <= 4000; w += 37)
            for (int h = 480; h <= 2500; h += 29) {
                DisplaySettings s{1, 0, 1, aspect};
                DisplayRect r = display_dest_rect(&s, w, h);
                ASSERT_EQ(r.w % kFrameWidth, 0) << w << "x" << h;
                int n = r.w / kFrameWidth;
                ASSERT_GE(n, 1);
                ASSERT_EQ(r.h, n * (aspect ? 480 : kFrameHeight)) << w << "x" << h;
                ASSERT_LE(r.w, w);
                ASSERT_LE(r.h, h);
                ASSERT_EQ(r.x, (w - r.w) / 2);
                ASSERT_EQ(r.y, (h - r.h) / 2);
                // the largest that fits: one step up would not
                int up_h = (n + 1) * (aspect ? 480 : kFrameHeight);
                ASSERT_TRUE(kFrameWidth * (n + 1) > w || up_h > h) << w << "x" << h;
            }
}

// The screens and windows players have, with square pixels and with 4:3: at whole-number
// scale the picture is n x 640 by n x 400, or n x 640 by n x 480 (exactly 4:3: a 16:10
// picture here is the fault of rounding each line to whole rows), centred; and the window a
// --scale opens is filled by the picture the same rule gives.
TEST(Display, WholeNumberScaleAtCommonOutputs)
{
    struct Case {
        const char *name;
        int out_w, out_h;
        DisplayRect square, four_three;  // the picture without and with 4:3
    };
    // clang-format off
    const Case cases[] = {
        {"1920 x 1200 fullscreen", 1920, 1200, {  0,   0, 1920, 1200}, {320, 120, 1280,  960}},
        {"1920 x 1080 fullscreen", 1920, 1080, {320, 140, 1280,  800}, {320,  60, 1280,  960}},
        {"2560 x 1440 fullscreen", 2560, 1440, {320, 120, 1920, 1200}, {320,   0, 1920, 1440}},
        {"1280 x 960 window",      1280,  960, {  0,  80, 1280,  800}, {  0,   0, 1280,  960}},
        {"3840 x 2160 fullscreen", 3840, 2160, {320,  80, 3200, 2000}, {640, 120, 2560, 1920}},
        {"1280 x 800 fullscreen",  1280,  800, {  0,   0, 1280,  800}, {320, 160,  640,  480}},
        {"640 x 480 window",        640,  480, {  0,  40,  640,  400}, {  0,   0,  640,  480}},
        // smaller than the 1x 4:3 picture: fitted, the shape kept
        {"640 x 400 window",        640,  400, {  0,   0,  640,  400}, { 53,   0,  533,  400}},
        {"600 x 380 window",        600,  380, {  0,   2,  600,  375}, { 47,   0,  506,  380}},
    };
    // clang-format on
    auto same = [](DisplayRect a, DisplayRect b) {
        return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
    };
    auto text = [](DisplayRect r) {
        return std::to_string(r.w) + "x" + std::to_string(r.h) + " at " + std::to_string(r.x) + "," +
               std::to_string(r.y);
    };
    for (const Case &c : cases) {
        DisplaySettings square{1, 0, 1, 0}, four_three{1, 0, 1, 1};
        DisplayRect r = display_dest_rect(&square, c.out_w, c.out_h);
        EXPECT_TRUE(same(r, c.square)) << c.name << ": square pixels give " << text(r);
        r = display_dest_rect(&four_three, c.out_w, c.out_h);
        EXPECT_TRUE(same(r, c.four_three)) << c.name << ": 4:3 gives " << text(r);
        if (r.w >= kFrameWidth) {
            EXPECT_EQ(r.w % kFrameWidth, 0) << c.name << ": whole columns";
            EXPECT_EQ(r.w * 3, r.h * 4) << c.name << ": exactly 4:3";
        }
    }
    // the window each --scale opens holds the whole-number picture edge to edge
    for (int aspect = 0; aspect < 2; aspect++)
        for (int scale = 1; scale <= 8; scale++) {
            DisplaySettings s{scale, 0, 1, aspect};
            int w = 0, h = 0;
            display_window_size(&s, &w, &h);
            DisplayRect r = display_dest_rect(&s, w, h);
            EXPECT_TRUE(same(r, DisplayRect{0, 0, w, h}))
                << "--scale " << scale << " aspect " << aspect << ": " << text(r) << " in " << w << "x" << h;
            EXPECT_EQ(w, scale * kFrameWidth);
            EXPECT_EQ(h, scale * (aspect ? 480 : kFrameHeight));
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
