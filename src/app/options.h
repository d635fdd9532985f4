// Everything the program reads from its command line and environment, read once at start and
// handed down from there; nothing reads the environment later.
#pragma once

#include "common/keymap.h"

struct AppOptions {
    // The command line (entry_scan_args).
    const char *data_candidate;  // the first plain argument, possibly empty; null when none
    int help;                    // "--help" or "-h" was met; the scan stopped there
    const char *ym2608_rom;      // the value of the last "--ym2608-rom"; null when none

    // The environment. A flag is on when set to a non-empty value other than exactly "0" (so
    // "00" is on); some controls ask only whether a variable is set.
    const char *assets;          // VEXLAN_ASSETS, null when unset or empty: data directory
    const char *ym2608_rom_env;  // VEXLAN_YM2608_ROM, null when unset or empty: rhythm ROM
    int fast;                    // VEXLAN_FAST on: no vertical sync, no pacing, no box window
    KeyBits held;                // VEXLAN_HOLD parsed: keys held down for the whole run
    int trace;                   // VEXLAN_TRACE on: trace lines
    int trace_set;               // VEXLAN_TRACE set, even to "0": no box window
    const char *stop;            // VEXLAN_STOP, null when unset, possibly empty: stop condition
    unsigned long frame_limit;   // VEXLAN_FRAMES' leading digits, 0 for none: frame limit
    int sustain;                 // VEXLAN_SUSTAIN on: the VM keeps the ship's actors alive
    // Where the user's data folders are (the XDG base-directory variables); null when unset
    // or empty.
    const char *xdg_data_home;  // XDG_DATA_HOME
    const char *xdg_data_dirs;  // XDG_DATA_DIRS
    const char *home;           // HOME
};

// Reads one environment variable: null when unset.
using AppEnvLookup = const char *(*)(const char *name);

// The environment half: fills the variables' fields through lookup (null: the process
// environment) and leaves the command line's fields alone.
void app_options_read_env(AppOptions *o, AppEnvLookup lookup);
// All of it: clears o, scans the arguments, then reads the environment through lookup.
void app_options_parse(AppOptions *o, int argc, char **argv, AppEnvLookup lookup);
// VEXLAN_FRAMES' number: leading decimal digits, none gives 0; beyond the range capped, so
// 2^64 + 1 does not become a limit of 1.
unsigned long app_frame_limit(const char *text);
// 1 when a message box must not open a window: VEXLAN_FAST on, or VEXLAN_STOP or
// VEXLAN_TRACE set to anything.
int app_options_unattended(const AppOptions *o);
