// The picture's place on the screen: window size, fitted and whole-number scaling, 4:3.
#include "common/display.h"

#include "common/frame.h"

namespace {

constexpr int kHeight43 = kFrameWidth * 3 / 4;  // 480: the 4:3 picture's height in lines of 640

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
        // the largest whole n with n x 640 by n x pic_h inside the output
        int n = out_w / kFrameWidth;
        if (out_h / pic_h < n) n = out_h / pic_h;
        if (n >= 1) return centred(out_w, out_h, kFrameWidth * n, pic_h * n);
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
