// The error message box: always on standard error, in a window when someone may be watching.
#pragma once

#include "common/frame.h"

// The window side, offered by the host shell while it runs: shows the box over ctx's window
// and blocks until the user closes it.
using SysBoxWindow = void (*)(void *ctx, const char *title, const char *text);

// Where a message box goes besides standard error.
struct MessageBoxOut {
    SysBoxWindow show;  // null: no window side
    void *ctx;          // handed to show
    int quiet;          // an unattended run: no window, whatever show is
};

// Writes "title\ntext\n" to standard error, then shows the window unless out is null, quiet,
// or without a window side. A null title reads "Vexlan", a null text the empty text.
void sys_message_box(const MessageBoxOut *out, const char *title, const char *text);

// Lines of the box drawn in the window itself, for when the system's box cannot be shown.
constexpr int kBoxColumns = 100;  // characters a line before it wraps: 600 of the 640 pixels
constexpr const char *kBoxPrompt = "PRESS A KEY TO GO ON";
// Draws the box into the frame: the title, the text (wrapped at kBoxColumns, lines beyond the
// frame dropped) and the prompt at the bottom, white on dark blue, with lower-case letters of
// their own (paths are case-sensitive). Null texts as above.
void sys_message_box_draw(VideoFrame *frame, const char *title, const char *text);
