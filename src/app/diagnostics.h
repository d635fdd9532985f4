// Trace lines, milestones, stop conditions and the frame limit of unattended runs.
#pragma once
#include <cstdint>

struct Director;

// The milestones of one run: they only ever go from false to true.
struct SmokeState {
    bool stop_reached;       // a VEXLAN_STOP condition was met
    bool stage1_armed;       // the ship has been seen in a stage chunk
    int16_t stage1_start_x;  // the ship's x when the stage1 milestone was armed
    bool stage1_reported;
    bool clear_reported;
    bool over_reported;
};

// The start-up lines, at the end of director_init.
void diagnostics_announce(const Director *d);
// One "trace:" line; name is "boot" or "frame".
void director_trace(const Director *d, const char *name);
// Milestones, stops, frame limit and periodic trace, the last step of director_update.
void diagnostics_update_tail(Director *d);
// A VEXLAN_STOP condition was met during the run.
bool smoke_stop_reached(const Director *d);
// The exit status the smoke-run controls ask for: 3, after the "stop condition not reached"
// line, when VEXLAN_STOP is non-empty and was never met; otherwise 0.
int smoke_exit_status(const Director *d);
