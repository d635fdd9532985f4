// Reading the command line and the environment into the options record, once at start.
#include "app/options.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/entry.h"
#include "app/option_table.h"
#include "common/number.h"

namespace {

const char *process_env(const char *name)
{
    return std::getenv(name);
}

// Null and empty are tested before strcmp, which must not be given a null pointer. So "" and "0"
// are off, while "no" is on like any other text.
int flag_on(const char *v)
{
    return v && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

// Folds "set but empty" into "not set", so a user of the field tests only for null. The pointer is
// handed on, not copied, so the strings a lookup returns must outlive the options record.
const char *non_empty(const char *v)
{
    return v && v[0] != '\0' ? v : nullptr;
}

// A twin's value that cannot be used: the field stays unset, so its fallback is what plays.
void warn_env(AppOptions *o, const char *name, const char *value, const AppOptionRow *row)
{
    // Once the array is full, further warnings are dropped; the variable's value is refused all
    // the same.
    if (o->env_warning_count >= kAppEnvWarningsMax) return;
    char expected[80], used[16];
    app_option_expected(row, expected, sizeof expected);
    app_option_fallback_text(row, used, sizeof used);
    std::snprintf(o->env_warning[o->env_warning_count++], kAppEnvWarningSize, "%s=%.64s: %s; using %s", name,
                  value, expected, used);
}

// One row's twins, each looked up once. A twin counts only where the command line left the
// field unset; a flag's twin counts when on, a value's when not empty.
void read_twins(AppOptions *o, const AppOptionRow *row, const AppOptions &unset, AppEnvLookup lookup)
{
    // Taken once, before the loop writes to the field. Were it asked again for the second twin, a
    // value from the first would look like one from the command line. As it is, when both twins of
    // a flag are on, the second one's value stands.
    const bool cmd_set = row->file ? o->*row->file != unset.*row->file : o->*row->field != unset.*row->field;
    for (int s = 0; s < 2; s++) {
        const char *name = row->twins[s];
        if (!name) continue;
        const char *v = lookup(name);
        // A row with a separate field for its twin is filled even when the command line set the
        // option, so both values survive side by side.
        if (row->own) {
            o->*row->own = non_empty(v);
            continue;
        }
        if (cmd_set) continue;
        // A twin that is off leaves the field unset; it does not choose the opposite value.
        if (row->kind == kAppOptFlag) {
            if (flag_on(v)) o->*row->field = row->values[s];
        } else if (non_empty(v) && app_option_set(row, o, v) != 0) {
            warn_env(o, name, v, row);
        }
    }
}

}  // namespace

int app_option_number(const char *text, int lo, int hi, int *out)
{
    uint64_t n = 0;
    // The parser holds the upper bound and this line the lower one. Both bounds must be zero or
    // more: a lo of -1 would turn into 2^64 - 1, which no n up to hi reaches.
    if (number_parse_decimal(text, uint64_t(hi), &n) != 0 || n < uint64_t(lo)) return -1;
    *out = int(n);
    return 0;
}

unsigned long app_frame_limit(const char *text)
{
    if (!text) return 0;
    constexpr unsigned long kMax = ~0UL;
    unsigned long n = 0;
    // Stops at the first character that is not a digit: "12x" gives 12, and "-5" gives 0.
    for (; *text >= '0' && *text <= '9'; text++) {
        unsigned long digit = static_cast<unsigned long>(*text - '0');
        // Tests n * 10 + digit against the maximum without computing it, since the product itself
        // could wrap. With 64 bits the maximum ends in ...1615: after n = 1844674407370955161 a
        // digit 5 still fits exactly, while a 6 returns the cap at once.
        if (n > (kMax - digit) / 10) return kMax;
        n = n * 10 + digit;
    }
    return n;
}

void app_options_read_env(AppOptions *o, AppEnvLookup lookup)
{
    if (!o) return;
    if (!lookup) lookup = process_env;
    o->assets = non_empty(lookup("VEXLAN_ASSETS"));
    o->fast = flag_on(lookup("VEXLAN_FAST"));
    o->held = input_parse_hold(lookup("VEXLAN_HOLD"));
    const char *trace = lookup("VEXLAN_TRACE");
    o->trace = flag_on(trace);
    o->trace_set = trace != nullptr;
    // Kept as it came, without non_empty: an empty VEXLAN_STOP must stay distinct from an unset
    // one, because app_options_unattended asks only whether the pointer is null.
    o->stop = lookup("VEXLAN_STOP");
    o->frame_limit = app_frame_limit(non_empty(lookup("VEXLAN_FRAMES")));
    o->sustain = flag_on(lookup("VEXLAN_SUSTAIN"));

    // The options' twins, for launchers; the command line has the last word.
    o->env_warning_count = 0;
    // The same default state app_options_parse starts from. Comparing with it tells which fields
    // the command line changed, so the arguments must be scanned before this function runs.
    const AppOptions unset{};
    for (int i = 0; i < kAppOptionCount; i++) read_twins(o, &kAppOptions[i], unset, lookup);
    o->xdg_data_home = non_empty(lookup("XDG_DATA_HOME"));
    o->xdg_data_dirs = non_empty(lookup("XDG_DATA_DIRS"));
    o->xdg_config_home = non_empty(lookup("XDG_CONFIG_HOME"));
    o->xdg_state_home = non_empty(lookup("XDG_STATE_HOME"));
    o->home = non_empty(lookup("HOME"));
    o->pictures = non_empty(lookup("XDG_PICTURES_DIR"));
    o->sdl_driver = non_empty(lookup("SDL_VIDEODRIVER"));
}

void app_options_parse(AppOptions *o, int argc, char **argv, AppEnvLookup lookup)
{
    if (!o) return;
    *o = AppOptions{};
    // The arguments go first because the twins fill only fields still unset. The record was
    // cleared just above, so a firmware_dir stored before this call is lost; a host has to set it
    // afterwards.
    entry_scan_args(argc, argv, o);
    app_options_read_env(o, lookup);
}

int app_fullscreen(const AppOptions *o)
{
    // The row is found through the member pointer, so the fallback stays in the option table alone
    // and is not repeated here. The getters below work the same way.
    return app_option_played(app_option_for_field(&AppOptions::fullscreen), o);
}

int app_scale(const AppOptions *o)
{
    return app_option_played(app_option_for_field(&AppOptions::scale), o);
}

int app_integer_scale(const AppOptions *o)
{
    return app_option_played(app_option_for_field(&AppOptions::integer_scale), o);
}

int app_aspect_4_3(const AppOptions *o)
{
    return app_option_played(app_option_for_field(&AppOptions::aspect_4_3), o);
}

int app_volume(const AppOptions *o)
{
    return app_option_played(app_option_for_field(&AppOptions::volume), o);
}

DisplaySettings app_display_settings(const AppOptions *o)
{
    // The values are positional and all of them ints, so a changed order could pass the compiler
    // unnoticed.
    return DisplaySettings{app_scale(o), app_fullscreen(o), app_integer_scale(o), app_aspect_4_3(o)};
}

void app_print_env_warnings(const AppOptions *o, FILE *to)
{
    if (!o) return;
    for (int i = 0; i < o->env_warning_count && i < kAppEnvWarningsMax; i++)
        std::fprintf(to ? to : stderr, "vexlan: %s\n", o->env_warning[i]);
}

void app_print_options(FILE *to)
{
    if (!to) to = stderr;
    std::fputs("\nOptions:\n", to);
    for (int i = 0; i < kAppOptionCount; i++) {
        const AppOptionRow &row = kAppOptions[i];
        // A row without help text is left out here and in the list of twins below.
        if (!row.help) continue;
        char left[64];
        std::snprintf(left, sizeof left, "%s%s%s%s%s", row.names[0], row.names[1] ? ", " : "",
                      row.names[1] ? row.names[1] : "", row.placeholder ? " " : "",
                      row.placeholder ? row.placeholder : "");
        // The text starts in column 27; its further lines start there too.
        const char *line = row.help;
        for (int first = 1; *line; first = 0) {
            const char *end = std::strchr(line, '\n');
            int len = end ? int(end - line) : int(std::strlen(line));
            // Two spaces, 22 columns and two more spaces make 26, hence column 27. The width is a
            // minimum: a longer left part is printed whole and pushes its text to the right.
            std::fprintf(to, "  %-22s  %.*s\n", first ? left : "", len, line);
            // Steps over the newline if there was one; otherwise line lands on the terminator and
            // the loop ends. A newline at the very end of a help text therefore adds no blank
            // line.
            line += len + (end ? 1 : 0);
        }
    }
    // The twins, words wrapped at 80 columns.
    std::string text = "Each has an environment twin for launchers:";
    const char *last = nullptr;
    for (int i = 0; i < kAppOptionCount; i++)
        for (const char *twin : kAppOptions[i].twins)
            if (kAppOptions[i].help && twin) {
                // Each name is held back until the next is known, so that the final one can take a
                // semicolon: A, B and C become " A, B, C;".
                if (last) text += std::string(" ") + last + ",";
                last = twin;
            }
    if (last) text += std::string(" ") + last + ";";
    text += " the command line wins. A twin's value the program cannot use is reported in one line, and the "
            "default is used.";
    size_t col = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        size_t len = end - at;
        // The 1 is the space before the word. At column 70 a word of 9 letters ends at 80 and
        // stays, while one of 10 starts a new line. A word longer than 80 is not split.
        if (col > 0 && col + 1 + len > 80) {
            std::fputc('\n', to);
            col = 0;
        } else if (col > 0) {
            std::fputc(' ', to);
            col++;
        }
        std::fwrite(text.data() + at, 1, len, to);
        col += len;
        at = end + 1;
    }
    std::fputs("\n"
               "\n"
               "Keys: arrows or WASD move, Z or Space fire, X or Enter mode, Escape start, F10 quit,\n"
               "P or Pause pause, F1 help, F5 save state, F7 load state, Backspace (held) rewind,\n"
               "Tab (held) fast forward, F9 mute, F11 or Alt+Enter fullscreen, F12 screenshot.\n",
               to);
}

int app_options_unattended(const AppOptions *o)
{
    return o && (o->fast || o->stop || o->trace_set);
}
