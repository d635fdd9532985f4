// How the 640 x 400 frame is laid out on the screen: the display settings the window starts
// with, and the rectangle the picture fills in a window or screen of a given size.
#pragma once

// The display settings from the player's options, handed to the window at start.
struct DisplaySettings {
    int scale;          // the window opens at scale x the picture's size, 1 or more
    int fullscreen;     // 1: start fullscreen at the desktop's resolution
    int integer_scale;  // 1: every frame pixel becomes the same whole number of screen pixels
    int aspect_4_3;     // 1: the 400 lines fill a 4:3 picture (each 1.2 lines tall), 0: square pixels
};

// A rectangle in screen pixels.
struct DisplayRect {
    int x, y, w, h;
};

// The picture's shape before scaling: 640 x 400 with square pixels, 640 x 480 for 4:3.
int display_picture_height(const DisplaySettings *s);
// The window size the settings open with: scale x 640 by scale x the picture's height, the
// same rule as the picture at whole-number scale, so a --scale 2 window is filled at 4:3 too.
void display_window_size(const DisplaySettings *s, int *w, int *h);
// Where the picture goes in an output of out_w x out_h pixels, centred with black bars around.
// Without integer scaling it is as large as fits with its shape kept. With integer scaling it
// is n x 640 by n x the picture's height for the largest whole n that fits: each frame pixel
// is n columns wide, and n rows tall with square pixels; with 4:3 the 400 lines fill n x 480
// rows (1.2 n rows a line on average, each line a whole number of rows only when n is a
// multiple of 5), which keeps the picture exactly 4:3 at every n. An output smaller than the 1x picture gets the
// fitted picture, as no whole number fits. An empty output gives an empty rectangle.
DisplayRect display_dest_rect(const DisplaySettings *s, int out_w, int out_h);
