// The program's options, one row each: the command-line scan, the environment read, --help and
// the check of the README's and the manual's option lists all read this table, so an option is
// added with one row (and its field in AppOptions).
#pragma once

#include <cstddef>
#include <cstdio>

#include "app/options.h"

enum AppOptionKind : unsigned char {
    kAppOptHelp,    // the usage; wins wherever it stands, also in the place of a value
    kAppOptFlag,    // no value: the spelling's value goes into the field
    kAppOptNumber,  // a whole number from lo to hi
    kAppOptChoice,  // one of the words of choices
    kAppOptFile,    // a file name: any text but an empty one
};

struct AppOptionChoice {
    const char *word;  // "4:3"
    int value;         // what the field holds for it
};

struct AppOptionRow {
    const char *names[2] = {};  // the spelling and, when there, a second one: a synonym, or a flag's
                                // opposite ("--fullscreen", "--window")
    AppOptionKind kind = kAppOptFlag;
    int values[2] = {};                       // a flag's value for each spelling
    int lo = 0, hi = 0;                       // a number's range
    AppOptionChoice choices[2] = {};          // a choice's words
    int fallback = 0;                         // played when neither the command line nor a twin sets one
    int AppOptions::*field = nullptr;         // where the value goes, for every kind but kAppOptFile
    const char *AppOptions::*file = nullptr;  // where a kAppOptFile's value goes
    const char *twins[2] = {};                // the VEXLAN_ twin of each spelling, null for none; of two
                                              // flag twins both on, the second's value plays
    const char *AppOptions::*own = nullptr;   // a twin kept in a field of its own, whatever the command
                                              // line says (the user of both decides), else null
    bool value_optional = false;              // a missing or empty value is taken as it is, no refusal
    const char *placeholder = nullptr;        // the value's name in --help ("N", "FILE"), null for none
    const char *help = nullptr;               // the --help text, lines split by '\n'; null: not listed
                                              // there (the usage line names it)
};

extern const AppOptionRow kAppOptions[];
extern const int kAppOptionCount;

// The row spelt exactly name (no prefix, no abbreviation), with the spelling's index in
// *spelling when it is not null; null when there is none.
const AppOptionRow *app_option_find(const char *name, int *spelling);
// The row whose field is field, null when none.
const AppOptionRow *app_option_for_field(int AppOptions::*field);
// 1 when the option takes the next argument as its value.
int app_option_takes_value(const AppOptionRow *row);
// Reads text as the row's value into the row's field. 0, or -1 with the field untouched.
int app_option_set(const AppOptionRow *row, AppOptions *o, const char *text);
// What a refused value should have been ("expected a whole number from 1 to 8"), at most
// capacity - 1 characters.
void app_option_expected(const AppOptionRow *row, char *out, size_t capacity);
// The value played when nothing set one, as the user would type it ("1", "1:1").
void app_option_fallback_text(const AppOptionRow *row, char *out, size_t capacity);
// The field's value, or the row's fallback when the field holds none the option can take.
int app_option_played(const AppOptionRow *row, const AppOptions *o);
