// The program's own controls around the game: pause (by key and by the window's focus), the
// F1 overlay with the keys and the frame rate, mute and volume, the screenshot request, and
// the short notes shown over the picture ("MUTED", a saved screenshot's path).
#pragma once
#include <cstdint>

#include "app/options.h"
#include "common/frame.h"
#include "common/host_events.h"

constexpr int kHostNoteColumns = 100;   // characters of a note: 599 of the frame's 640 pixels
constexpr uint32_t kHostNoteMs = 2000;  // how long a note stays on the screen
constexpr const char *kHostNoteMuted = "MUTED";
constexpr const char *kHostNoteSoundOn = "SOUND ON";
constexpr const char *kHostNoteShotFailed = "SCREENSHOT NOT WRITTEN";  // the reason goes to stderr

struct HostState {
    int follow_focus;     // losing the focus pauses: not in smoke runs, not under the dummy driver
    int game_drawn;       // the director has updated and rendered at least one frame
    int paused_by_key;    // Pause or P
    int paused_by_focus;  // the window lost the focus and has not got it back
    int overlay;          // F1: the keys and the frame rate are shown
    int muted;            // F9
    int volume;           // --volume, 0 to 100 percent
    uint32_t fps_since;   // ms ticks at the start of the frame-rate count, 0 before the first frame
    int fps_frames;       // frames counted since then
    int fps;              // frames per second over the last whole count, 0 before one
    uint32_t now;         // ms ticks of the last counted frame, 0 before the first
    char note[kHostNoteColumns + 1];  // the note as drawn, empty for none
    uint32_t note_until;              // ms ticks at which the note goes; 0 until a frame is counted
};

// Starts with nothing paused and the options' volume. Focus pausing is off in smoke runs
// (VEXLAN_FAST, VEXLAN_HOLD, VEXLAN_STOP, VEXLAN_FRAMES) and when dummy_driver is set.
void host_init(HostState *h, const AppOptions *opts, int dummy_driver);
// Applies one poll's events: each pause press switches the key pause, a focus loss pauses and
// a focus gain resumes what the loss paused (not the key pause), each F1 and F9 switches (F9
// with the note "MUTED" or "SOUND ON" from the last counted frame's time).
// Returns the number of screenshots asked for.
int host_apply(HostState *h, const HostEvents *events);
// 1 while the game stands still: the director does not update and the sound is paused.
int host_paused(const HostState *h);
// 1 when the director updates and renders this frame: not paused, or keys hold QUIT (closing
// the window ends a paused game), or no frame has been drawn yet. A pause asked before the
// first frame (a focus loss as the disk-file box closes) holds the game only once its
// picture is there, not a black window.
int host_runs_game(const HostState *h, KeyBits keys);
// Notes that the director updated and rendered a frame.
void host_game_drawn(HostState *h);
// The output volume after the mix, 0 to 100 percent: 0 while muted.
int host_output_volume(const HostState *h);
// Counts one presented frame at now (ms ticks); the rate is updated about once a second. A
// note whose time is up by now is dropped.
void host_count_frame(HostState *h, uint32_t now);
// Shows text over the picture for kHostNoteMs from now (ms ticks; 0 before any frame starts the
// time at the next counted frame), replacing the note shown. Characters the overlay font lacks
// (a UTF-8 sequence counts as one) draw as "?"; a text too long for the frame keeps its end,
// after "...". A null or empty text removes the note.
void host_note(HostState *h, const char *text, uint32_t now);
// 1 when something is drawn over the game's frame: "PAUSED", the overlay or a note.
int host_draws_over(const HostState *h);
// Copies the game's frame into out and draws "PAUSED", the overlay and the note (at the bottom,
// clear of the other two) over the copy; the game's frame is left as it is. Nothing without
// pixels in either.
void host_draw_over(const HostState *h, const VideoFrame *game, VideoFrame *out);

// 1 when the running video driver shows nothing to anyone: SDL's offscreen driver, picked by
// SDL itself for want of a display, unless SDL_VIDEODRIVER (a comma list) asked for it.
int host_window_unseen(const char *driver, const AppOptions *opts);
