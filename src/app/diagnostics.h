// Trace lines, milestones, stop conditions and the frame limit of unattended runs.
#pragma once

struct Director;

// The start-up lines, at the end of director_init.
void diagnostics_announce(const Director *d);
// One "trace:" line; name is "boot" or "frame".
void director_trace(const Director *d, const char *name);
// Milestones, stops, frame limit and periodic trace, the last step of director_update.
void diagnostics_update_tail(Director *d);
// A VEXLAN_STOP condition was met during the run.
bool smoke_stop_reached();
// The exit status the smoke-run controls ask for: 3, after the "stop condition not reached"
// line, when VEXLAN_STOP is non-empty and was never met; otherwise 0.
int smoke_exit_status();
// Forgets every milestone (the run's flags otherwise only ever go from false to true).
void diagnostics_reset();
