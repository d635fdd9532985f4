// Pause, overlay, mute, frame-rate and note rules, and the text drawn over a copy of the game's
// frame.
#include "app/host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <strings.h>

namespace {

constexpr uint32_t kOverText = 0xFFFFFFFF;        // white, as the title's text
constexpr uint32_t kOverBack = 0x000000FF;        // black behind it, so it reads over any picture
constexpr uint32_t kOverDim = 0xA0A0A0FF;         // the overlay's heading line
constexpr int kGlyphAdvance = 6, kGlyphRows = 7;  // sys_draw_text's 5 x 7 font, pixels
constexpr int kOverlayStep = 10;                  // rows from one overlay line to the next
constexpr int kOverlayKeyColumns = 17;            // the keys' column, in characters
constexpr int kNoteY = kFrameHeight - 16;         // the note's text row: its box ends 5 rows above
                                                  // the bottom, far below "PAUSED" in the middle

struct OverlayLine {
    const char *keys, *action;
};

const OverlayLine kOverlayLines[] = {
    {"ARROWS / WASD", "MOVE"},
    {"Z / SPACE", "FIRE"},
    {"X / ENTER", "MODE"},
    {"ESC", "START"},
    {"P / PAUSE", "PAUSE"},
    {"F1", "THIS HELP"},
    {"F5 / F7", "SAVE / LOAD"},
    {"BACKSPACE", "REWIND"},
    {"TAB", "FAST"},
    {"F9", "MUTE"},
    {"F11 / ALT+ENTER", "FULLSCREEN"},
    {"F12", "SCREENSHOT"},
    {"F10", "QUIT"},
};

// A black box 4 pixels wider than the text on every side.
void text_box(VideoFrame *out, int x, int y, int columns, int lines, int step)
{
    sys_draw_rect(out, int16_t(x - 4), int16_t(y - 4), int16_t(columns * kGlyphAdvance - 1 + 8),
                  int16_t((lines - 1) * step + kGlyphRows + 8), kOverBack);
}

// When a note shown at now goes: 0 stands for "no frame counted yet", so it is never the end.
uint32_t note_end(uint32_t now)
{
    uint32_t end = now + kHostNoteMs;  // wraps with the tick counter
    return end ? end : 1;
}

}  // namespace

void host_init(HostState *h, const AppOptions *opts, int dummy_driver)
{
    if (!h) return;
    *h = HostState{};
    bool smoke = opts && (opts->fast || opts->held || opts->stop || opts->frame_limit);
    h->follow_focus = !smoke && !dummy_driver;
    h->volume = app_volume(opts);
}

int host_apply(HostState *h, const HostEvents *events)
{
    if (!h || !events) return 0;
    if (events->pause & 1) h->paused_by_key = !h->paused_by_key;
    if (h->follow_focus && events->focus) h->paused_by_focus = events->focus < 0;
    if (events->overlay & 1) h->overlay = !h->overlay;
    if (events->mute & 1) {
        h->muted = !h->muted;
        host_note(h, h->muted ? kHostNoteMuted : kHostNoteSoundOn, h->now);
    }
    return events->screenshot > 0 ? events->screenshot : 0;
}

int host_paused(const HostState *h)
{
    return h && (h->paused_by_key || h->paused_by_focus);
}

int host_runs_game(const HostState *h, KeyBits keys)
{
    return !host_paused(h) || (keys & kKeyQuit) || (h && !h->game_drawn);
}

void host_game_drawn(HostState *h)
{
    if (h) h->game_drawn = 1;
}

int host_output_volume(const HostState *h)
{
    return !h || h->muted ? 0 : h->volume;
}

void host_count_frame(HostState *h, uint32_t now)
{
    if (!h) return;
    h->now = now;
    if (h->note[0] && h->note_until == 0)
        h->note_until = note_end(now);                         // noted before the first frame
    else if (h->note[0] && int32_t(now - h->note_until) >= 0)  // wraps with the tick counter
        h->note[0] = '\0';
    if (h->fps_since == 0) {
        h->fps_since = now ? now : 1;
        h->fps_frames = 0;
        return;
    }
    h->fps_frames++;
    uint32_t elapsed = now - h->fps_since;  // wraps with the tick counter
    if (elapsed >= 1000) {
        h->fps = int((uint64_t(h->fps_frames) * 1000 + elapsed / 2) / elapsed);
        h->fps_frames = 0;
        h->fps_since = now ? now : 1;
    }
}

void host_note(HostState *h, const char *text, uint32_t now)
{
    if (!h) return;
    h->note[0] = '\0';
    if (!text || !text[0]) return;
    // one character a glyph: control codes and each UTF-8 sequence become one "?"
    char folded[kHostNoteColumns + 1];
    size_t total = 0;  // characters in the text; folded keeps the last kHostNoteColumns of them
    auto *u = reinterpret_cast<const unsigned char *>(text);
    for (size_t i = 0; u[i]; i++) {
        char c = char(u[i]);
        if (u[i] < 0x20 || u[i] >= 0x7F) c = '?';
        if (u[i] >= 0xC0)
            while ((u[i + 1] & 0xC0) == 0x80) i++;  // never past the terminator
        folded[total % kHostNoteColumns] = c;
        total++;
    }
    // the end of a long text tells most (a path's file name): "..." and its last characters
    constexpr size_t kCols = kHostNoteColumns;
    size_t start = total > kCols ? total - (kCols - 3) : 0, kept = 0;
    if (total > kCols) {
        std::memcpy(h->note, "...", 3);
        kept = 3;
    }
    for (size_t i = start; i < total; i++) h->note[kept++] = folded[i % kCols];
    h->note[kept] = '\0';
    h->note_until = now == 0 ? 0 : note_end(now);
}

int host_draws_over(const HostState *h)
{
    return host_paused(h) || (h && (h->overlay || h->note[0]));
}

void host_draw_over(const HostState *h, const VideoFrame *game, VideoFrame *out)
{
    if (!h || !game || !out || !game->pixels || !out->pixels) return;
    std::memcpy(out->pixels, game->pixels, size_t(kFramePitch) * kFrameHeight);
    if (h->overlay) {
        constexpr int kLines = int(sizeof kOverlayLines / sizeof kOverlayLines[0]);
        int columns = 0;
        for (const OverlayLine &line : kOverlayLines)
            columns = std::max(columns, kOverlayKeyColumns + int(std::strlen(line.action)));
        constexpr int kX = 8, kY = 8;
        text_box(out, kX, kY, columns, kLines + 2, kOverlayStep);
        char rate[40];
        std::snprintf(rate, sizeof rate, "%d FPS%s", h->fps, h->muted ? "  MUTED" : "");
        sys_draw_text(out, kX, kY, rate, kOverDim);
        for (int i = 0; i < kLines; i++) {
            int16_t y = int16_t(kY + (i + 2) * kOverlayStep);
            sys_draw_text(out, kX, y, kOverlayLines[i].keys, kOverText);
            sys_draw_text(out, kX + kOverlayKeyColumns * kGlyphAdvance, y, kOverlayLines[i].action,
                          kOverText);
        }
    }
    if (h->note[0]) {
        int columns = int(std::strlen(h->note));
        int x = (kFrameWidth - (columns * kGlyphAdvance - 1)) / 2;
        text_box(out, x, kNoteY, columns, 1, kOverlayStep);
        // a note may be a path, and paths are case-sensitive: its letters keep their case
        sys_draw_text_cased(out, int16_t(x), int16_t(kNoteY), h->note, kOverText);
    }
    if (host_paused(h)) {
        const char *text = "PAUSED";
        int columns = int(std::strlen(text));
        int x = (kFrameWidth - (columns * kGlyphAdvance - 1)) / 2, y = (kFrameHeight - kGlyphRows) / 2;
        text_box(out, x, y, columns, 1, kOverlayStep);
        sys_draw_text(out, int16_t(x), int16_t(y), text, kOverText);
    }
}

int host_window_unseen(const char *driver, const AppOptions *opts)
{
    if (!driver || std::strcmp(driver, "offscreen") != 0) return 0;
    const char *asked = opts ? opts->sdl_driver : nullptr;
    for (const char *p = asked; p && *p;) {
        const char *end = std::strchr(p, ',');
        size_t len = end ? size_t(end - p) : std::strlen(p);
        if (len == 9 && strncasecmp(p, "offscreen", 9) == 0) return 0;
        p = end ? end + 1 : nullptr;
    }
    return 1;
}
