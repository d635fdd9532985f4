// The program's options, one row each, and what the command line, the environment and --help
// make of a row.
#include "app/option_table.h"

#include <cstring>
#include <iterator>

// clang-format off
constexpr AppOptionRow kAppOptions[] = {
    {.names = {"--help", "-h"}, .kind = kAppOptHelp, .field = &AppOptions::help},
    // Named in the usage line. Kept as it always was: a trailing one is ignored and an empty
    // value taken; its twin is read into a field of its own.
    {.names = {"--ym2608-rom"}, .kind = kAppOptFile, .file = &AppOptions::ym2608_rom,
     .twins = {"VEXLAN_YM2608_ROM"}, .own = &AppOptions::ym2608_rom_env, .value_optional = true,
     .placeholder = "file"},
    {.names = {"--fullscreen", "--window"}, .kind = kAppOptFlag, .values = {1, 0}, .fallback = 0,
     .field = &AppOptions::fullscreen, .twins = {"VEXLAN_FULLSCREEN", "VEXLAN_WINDOW"},
     .help = "start fullscreen or in a window (F11, Alt+Enter switch)"},
    {.names = {"--scale"}, .kind = kAppOptNumber, .lo = 1, .hi = kAppScaleMax, .fallback = 1,
     .field = &AppOptions::scale, .twins = {"VEXLAN_SCALE"}, .placeholder = "N",
     .help = "open the window at N x 640 x 400 (1 to 8)"},
    {.names = {"--integer-scale"}, .kind = kAppOptFlag, .values = {1}, .fallback = 0,
     .field = &AppOptions::integer_scale, .twins = {"VEXLAN_INTEGER_SCALE"},
     .help = "draw every pixel as the same whole number of screen pixels"},
    {.names = {"--aspect"}, .kind = kAppOptChoice, .choices = {{"4:3", 1}, {"1:1", 0}}, .fallback = 0,
     .field = &AppOptions::aspect_4_3, .twins = {"VEXLAN_ASPECT"}, .placeholder = "4:3",
     .help = "show the 400-line picture on a 4:3 screen, as the PC-98 did\n"
             "(1:1, square pixels, is the default)"},
    {.names = {"--volume"}, .kind = kAppOptNumber, .lo = 0, .hi = 100, .fallback = 100,
     .field = &AppOptions::volume, .twins = {"VEXLAN_VOLUME"}, .placeholder = "0-100",
     .help = "output volume in percent"},
    {.names = {"--record"}, .kind = kAppOptFile, .file = &AppOptions::record_path,
     .twins = {"VEXLAN_RECORD"}, .placeholder = "FILE", .help = "write the keys of every frame to FILE"},
    {.names = {"--replay"}, .kind = kAppOptFile, .file = &AppOptions::replay_path,
     .twins = {"VEXLAN_REPLAY"}, .placeholder = "FILE",
     .help = "play the keys in FILE instead of the keyboard"},
    {.names = {"--version"}, .kind = kAppOptFlag, .values = {1}, .field = &AppOptions::version,
     .help = "print the version and exit"},
};
// clang-format on
constexpr int kAppOptionCount = int(std::size(kAppOptions));

namespace {

// Only numbers and choices can be refused in a twin; each refusal needs its line in the record.
constexpr int twins_that_warn()
{
    // Counts rows by their first twin, not twins one by one: --scale, --aspect and --volume give
    // 3. A number or choice row with a second twin would still add 1.
    int n = 0;
    for (const AppOptionRow &row : kAppOptions)
        if ((row.kind == kAppOptNumber || row.kind == kAppOptChoice) && row.twins[0]) n++;
    return n;
}
static_assert(twins_that_warn() <= kAppEnvWarningsMax, "AppOptions::env_warning needs a line per twin");

}  // namespace

// Scans in table order and the first exact match wins, so a spelling must not stand in two rows.
// The index also selects from the row's values: "--window" gives 1, and values[1] is 0. When
// nothing matches, *spelling keeps what it held.
const AppOptionRow *app_option_find(const char *name, int *spelling)
{
    if (!name) return nullptr;
    for (const AppOptionRow &row : kAppOptions)
        for (int s = 0; s < 2; s++)
            if (row.names[s] && std::strcmp(row.names[s], name) == 0) {
                if (spelling) *spelling = s;
                return &row;
            }
    return nullptr;
}

// File rows leave field null, so the test for a set field keeps a null argument from matching the
// first of them.
const AppOptionRow *app_option_for_field(int AppOptions::*field)
{
    for (const AppOptionRow &row : kAppOptions)
        if (row.field && row.field == field) return &row;
    return nullptr;
}

int app_option_takes_value(const AppOptionRow *row)
{
    return row && (row->kind == kAppOptNumber || row->kind == kAppOptChoice || row->kind == kAppOptFile);
}

// Each kind writes through its own member pointer, so a row must fill the one its kind uses: field
// for numbers and choices, file for file names.
int app_option_set(const AppOptionRow *row, AppOptions *o, const char *text)
{
    if (!row || !o || !text) return -1;
    switch (row->kind) {
        // The range check and the write both happen in app_option_number, so the promise of an
        // untouched field on -1 rests on it here.
        case kAppOptNumber: return app_option_number(text, row->lo, row->hi, &(o->*row->field));
        case kAppOptChoice:
            // Words must match exactly: "4:3" stores 1, while "4:30" falls through to -1. The null
            // test covers a row that fills only one choice, as strcmp must not get a null.
            for (const AppOptionChoice &c : row->choices)
                if (c.word && std::strcmp(c.word, text) == 0) {
                    o->*row->field = c.value;
                    return 0;
                }
            return -1;
        case kAppOptFile:
            if (!text[0] && !row->value_optional) return -1;
            // Only the pointer is kept, so the text must outlive the options that hold it.
            o->*row->file = text;
            return 0;
        case kAppOptHelp:
        // A flag's value depends on which spelling was used, and this function is not told that,
        // so flags and help are refused.
        case kAppOptFlag: break;
    }
    return -1;
}

// Kinds without a message leave an empty string. A choice row must fill both words, because both
// go to %s: --aspect gives "expected 4:3 or 1:1".
void app_option_expected(const AppOptionRow *row, char *out, size_t capacity)
{
    if (!out || capacity == 0) return;
    out[0] = '\0';
    if (!row) return;
    if (row->kind == kAppOptNumber)
        std::snprintf(out, capacity, "expected a whole number from %d to %d", row->lo, row->hi);
    else if (row->kind == kAppOptChoice)
        std::snprintf(out, capacity, "expected %s or %s", row->choices[0].word, row->choices[1].word);
}

void app_option_fallback_text(const AppOptionRow *row, char *out, size_t capacity)
{
    if (!out || capacity == 0) return;
    out[0] = '\0';
    if (!row) return;
    if (row->kind == kAppOptChoice) {
        // Turns the fallback back into its word: --aspect falls back to 0, which is "1:1". If no
        // word had that value, the text would stay empty.
        for (const AppOptionChoice &c : row->choices)
            if (c.word && c.value == row->fallback) std::snprintf(out, capacity, "%s", c.word);
        return;
    }
    std::snprintf(out, capacity, "%d", row->fallback);
}

// Stored values are checked again here, so a field may hold an out-of-range mark for "not set".
// File rows have no field and give 0.
int app_option_played(const AppOptionRow *row, const AppOptions *o)
{
    if (!row || !row->field) return 0;
    if (!o) return row->fallback;
    int v = o->*row->field;
    switch (row->kind) {
        // For --volume, -1 or 101 plays as 100, but 0 is in range and stays 0.
        case kAppOptNumber: return v >= row->lo && v <= row->hi ? v : row->fallback;
        case kAppOptChoice:
            for (const AppOptionChoice &c : row->choices)
                if (c.word && c.value == v) return v;
            return row->fallback;
        // Negative means unset and takes the fallback; anything else becomes 0 or 1, so 5 plays as
        // 1.
        case kAppOptFlag: return v < 0 ? row->fallback : v != 0;
        case kAppOptHelp:
        case kAppOptFile: break;
    }
    return v;
}
