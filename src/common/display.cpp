// The picture's place on the screen: window size, fitted and whole-number scaling, 4:3.
#include "common/display.h"

#include "common/frame.h"

namespace {

constexpr int kHeight43 = kFrameWidth * 3 / 4;  // 480: the 4:3 picture's height in lines of 640

// Rows per frame line at whole-number scale n under 4:3: 1.2 n rounded to nearest.
int rows_per_line_43(int n)
{
    return (12 * n + 5) / 10;
}

DisplayRect centred(int out_w, int out_h, int w, int h)
{
    return DisplayRect{(out_w - w) / 2, (out_h - h) / 2, w, h};
}

}  // namespace

int display_picture_height(const DisplaySettings *s)
{
    return s && s->aspect_4_3 ? kHeight43 : kFrameHeight;
}

void display_window_size(const DisplaySettings *s, int *w, int *h)
{
    int scale = s && s->scale > 1 ? s->scale : 1;
    if (w) *w = kFrameWidth * scale;
    if (h) *h = display_picture_height(s) * scale;
}

DisplayRect display_dest_rect(const DisplaySettings *s, int out_w, int out_h)
{
    if (out_w <= 0 || out_h <= 0) return DisplayRect{0, 0, 0, 0};
    const int pic_h = display_picture_height(s);
    if (s && s->integer_scale) {
        int n = out_w / kFrameWidth;
        if (s->aspect_4_3)
            while (n > 0 && kFrameHeight * rows_per_line_43(n) > out_h) n--;
        else if (out_h / kFrameHeight < n)
            n = out_h / kFrameHeight;
        if (n >= 1) {
            int rows = s->aspect_4_3 ? rows_per_line_43(n) : n;
            return centred(out_w, out_h, kFrameWidth * n, kFrameHeight * rows);
        }
    }
    // as large as fits: the width decides when the output is relatively wider than the picture
    long long wide = static_cast<long long>(out_w) * pic_h,
              tall = static_cast<long long>(out_h) * kFrameWidth;
    int w = out_w, h = out_h;
    if (wide > tall)
        w = static_cast<int>(tall / pic_h);
    else
        h = static_cast<int>(wide / kFrameWidth);
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    return centred(out_w, out_h, w, h);
}
