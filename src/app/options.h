// Everything the program reads from its command line and environment, read once at start and
// handed down from there; nothing reads the environment later.
#pragma once

#include <cstdio>

#include "common/display.h"
#include "common/keymap.h"

constexpr int kAppEnvWarningsMax = 3;    // one per twin that can be refused: scale, aspect, volume
constexpr int kAppEnvWarningSize = 200;  // the value is cut to 64 characters in it

struct AppOptions {
    // The command line (entry_scan_args).
    const char *data_candidate;  // the first plain argument, possibly empty; null when none
    int help;                    // "--help" or "-h" was met, also as an option's value; the
                                 // scan stopped there
    const char *ym2608_rom;      // the value of the last "--ym2608-rom"; null when none
    int version;                 // "--version" was met
    // Why the command line was refused ("--scale 9: expected ..."), empty when it was not:
    // the program prints it with the usage and exits with 2.
    char error[160];

    // The player's options: the command line first, then each one's VEXLAN_ twin, then the
    // fallback of its row in the option table (app/option_table.h). The values below are
    // "unset"; a field left so takes the fallback where it is used.
    int fullscreen = -1;      // --fullscreen 1, --window 0, unset -1 (a window)
    int scale = 0;            // --scale N: window N x 640 x 400, 1 to kAppScaleMax; 0 unset (1)
    int integer_scale = -1;   // --integer-scale 1, unset -1 (off)
    int aspect_4_3 = -1;      // --aspect 4:3 1, --aspect 1:1 0, unset -1 (square pixels)
    int volume = -1;          // --volume 0-100 in percent, unset -1 (100)
    const char *record_path;  // --record FILE, null when none
    const char *replay_path;  // --replay FILE, null when none
    const char *pictures;     // XDG_PICTURES_DIR, null when unset or empty: the screenshots' folder
    const char *sdl_driver;   // SDL_VIDEODRIVER, null when unset or empty: the video driver asked for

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
    const char *xdg_data_home;    // XDG_DATA_HOME
    const char *xdg_data_dirs;    // XDG_DATA_DIRS
    const char *xdg_config_home;  // XDG_CONFIG_HOME: where the user's user-dirs.dirs is
    const char *xdg_state_home;   // XDG_STATE_HOME: where quick-saved states go
    const char *home;             // HOME
    // Set by a host, never read from the environment: the folder a front end keeps firmware
    // in, looked for the rhythm ROM where the program looks in its own folder. Null: the
    // program's folder.
    const char *firmware_dir;
    // An option's twin with a value the program cannot use ("VEXLAN_SCALE=9: expected ...;
    // using 1"): a stale variable in a launcher must not stop a game, so the default is used
    // and the program says so in one line each.
    char env_warning[kAppEnvWarningsMax][kAppEnvWarningSize];
    int env_warning_count;
};

constexpr int kAppScaleMax = 8;  // 5120 x 3200, beyond any screen of today

// A value of an option: decimal digits from lo to hi into *out. 0, or -1 with *out untouched.
int app_option_number(const char *text, int lo, int hi, int *out);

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
// The player's options with their defaults filled in: 1 fullscreen, 0 window.
int app_fullscreen(const AppOptions *o);
int app_scale(const AppOptions *o);          // 1 to kAppScaleMax
int app_integer_scale(const AppOptions *o);  // 0 or 1
int app_aspect_4_3(const AppOptions *o);     // 0 or 1
int app_volume(const AppOptions *o);         // 0 to 100
// The window's start: scale, fullscreen, integer scale and aspect from the options.
DisplaySettings app_display_settings(const AppOptions *o);
// Prints each of the twins' warnings as one line "vexlan: ...".
void app_print_env_warnings(const AppOptions *o, FILE *to);
// Prints the options after the usage text (for --help), from the option table.
void app_print_options(FILE *to);
// 1 when a message box must not open a window: VEXLAN_FAST on, or VEXLAN_STOP or
// VEXLAN_TRACE set to anything.
int app_options_unattended(const AppOptions *o);
