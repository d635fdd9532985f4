// The error message box: standard error always, and the window when the host shell offers one
// and the run is not unattended.
#include "common/message_box.h"

#include <cstdio>
#include <cstring>

void sys_message_box(const MessageBoxOut *out, const char *title, const char *text)
{
    if (!title) title = "Vexlan";
    if (!text) text = "";
    std::fprintf(stderr, "%s\n%s\n", title, text);
    // unattended runs must not block on a window nobody will close
    if (!out || out->quiet || !out->show) return;
    out->show(out->ctx, title, text);
}

namespace {

// The drawn font has ASCII only: a UTF-8 sequence starting at p becomes one character (the
// titles' em dash a '-', anything else '?'). Returns the sequence's last byte.
const char *fold_utf8(const char *p, char *out)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    if (u[0] < 0x80) {
        *out = *p;
        return p;
    }
    *out = (u[0] == 0xE2 && u[1] == 0x80 && u[2] == 0x94) ? '-' : '?';
    int more = u[0] >= 0xF0 ? 3 : u[0] >= 0xE0 ? 2 : u[0] >= 0xC0 ? 1 : 0;
    while (more-- > 0 && (p[1] & 0xC0) == 0x80) p++;  // never past the terminator
    return p;
}

// Copies text into out (capacity bytes, cut to fit) with each UTF-8 sequence folded.
void fold_text(char *out, size_t capacity, const char *text)
{
    size_t n = 0;
    for (const char *p = text; *p && n + 1 < capacity; p++) p = fold_utf8(p, &out[n++]);
    out[n] = '\0';
}

}  // namespace

void sys_message_box_draw(VideoFrame *frame, const char *title, const char *text)
{
    if (!frame || !frame->pixels) return;
    if (!title) title = "Vexlan";
    if (!text) text = "";
    constexpr int kLeft = 20, kTop = 20, kLine = 10;  // pixels
    constexpr int kLastRow = kFrameHeight - 40;       // text stops above the prompt
    sys_clear(frame, 0x08, 0x08, 0x30);
    char line[kBoxColumns + 1];
    fold_text(line, sizeof line, title);
    sys_draw_text_cased(frame, kLeft, kTop, line, 0xFFFF80FF);
    int y = kTop + 2 * kLine, n = 0;
    bool wrapped = false;  // the last line ended full: its newline starts no empty line
    for (const char *p = text;; p++) {
        bool end = *p == '\0' || *p == '\n';
        if (!end) p = fold_utf8(p, &line[n++]);
        if ((end && !(wrapped && n == 0)) || n == kBoxColumns) {
            line[n] = '\0';
            if (y <= kLastRow) sys_draw_text_cased(frame, kLeft, int16_t(y), line, 0xFFFFFFFF);
            y += kLine;
        }
        if (end || n == kBoxColumns) {
            wrapped = !end;
            n = 0;
        }
        if (*p == '\0') break;
    }
    int width = int(std::strlen(kBoxPrompt)) * 6 - 1;
    sys_draw_text(frame, int16_t((kFrameWidth - width) / 2), kFrameHeight - 20, kBoxPrompt, 0xA0A0A0FF);
}
