// The option table: rows that hold together, every row reaching its field from the command line
// and from its twin, and the README's and the manual's option lists kept to the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/option_table.h"
#include "app/options.h"

namespace {

// The environment seen by the parser under test, refilled by each parse call. It holds bare
// pointers, not copies of the text, so a value must outlive the parse and any later read of a path
// taken from it.
std::map<std::string, const char *> g_env;

const char *table_env(const char *name)
{
    // A name missing from the map gives null, as getenv does for an unset variable, while an empty
    // string stays a set but empty value.
    auto it = g_env.find(name);
    return it == g_env.end() ? nullptr : it->second;
}

// Runs one command line and one environment through the real parser, starting from a zeroed
// record. The record comes back by value, but the paths in it may still point into keep, so
// compare them before calling parse again.
AppOptions parse(std::vector<std::string> args, std::map<std::string, const char *> env = {})
{
    static std::vector<std::string> keep;  // argv points into it until the next parse
    keep = std::move(args);
    std::vector<char *> argv = {const_cast<char *>("vexlan")};
    // The pointers are taken only once keep has its final contents, since refilling it afterwards
    // would leave them dangling.
    for (std::string &a : keep) argv.push_back(a.data());
    argv.push_back(nullptr);
    g_env = std::move(env);
    AppOptions o{};
    // The closing null is not counted, as with main: a name and its value make four entries with
    // the program's name and the null, and argc is 3.
    app_options_parse(&o, int(argv.size() - 1), argv.data(), table_env);
    return o;
}

// Reads the stored number as it is, through the row's member pointer. File rows have a null field,
// so this is for the other kinds; app_option_played is used where the fallback has to show.
int field_of(const AppOptionRow &row, const AppOptions &o)
{
    return o.*row.field;
}

std::string read_text(const std::string &path)
{
    // A file that cannot be opened reads as an empty string, which is why the callers assert that
    // the text is not empty.
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The range as the documents write it: "1 to 8" or "0-100".
bool names_range(const std::string &text, const AppOptionRow &row)
{
    const std::string lo = std::to_string(row.lo), hi = std::to_string(row.hi);
    return text.find(lo + " to " + hi) != std::string::npos || text.find(lo + "-" + hi) != std::string::npos;
}

}  // namespace

// A row that contradicts itself is caught here, before any player meets it.
TEST(OptionTable, RowsHoldTogether)
{
    // Both sets span the whole table, so a spelling or twin repeated in any row makes insert
    // report false.
    std::set<std::string> names, twins;
    for (int i = 0; i < kAppOptionCount; i++) {
        const AppOptionRow &row = kAppOptions[i];
        // An assertion rather than an expectation, because the label on the next line cannot be
        // built from null.
        ASSERT_NE(row.names[0], nullptr) << "row " << i;
        const std::string label = row.names[0];
        // Comparing the two null tests for inequality demands exactly one of them: both set or
        // both null fails.
        EXPECT_NE((row.field != nullptr), (row.file != nullptr)) << label << ": one field, of its kind";
        EXPECT_EQ(row.file != nullptr, row.kind == kAppOptFile) << label;
        for (const char *n : row.names) {
            if (!n) continue;
            EXPECT_TRUE(names.insert(n).second) << n << " spelt by two rows";
            // Only the help row may have a spelling without the two dashes, such as -h.
            EXPECT_TRUE(std::strncmp(n, "--", 2) == 0 || row.kind == kAppOptHelp) << n;
            // Comparing addresses shows that the lookup lands on this very row, not on another one
            // that answers to the same name.
            EXPECT_EQ(app_option_find(n, nullptr), &row) << n;
        }
        for (const char *t : row.twins) {
            if (!t) continue;
            EXPECT_TRUE(twins.insert(t).second) << t << " twin of two rows";
            EXPECT_EQ(std::strncmp(t, "VEXLAN_", 7), 0) << t;
        }
        if (row.kind == kAppOptNumber) {
            EXPECT_LE(row.lo, row.hi) << label;
            // The fallback is what plays when no value or an unusable one is given, so it has to
            // be a legal value itself.
            EXPECT_TRUE(row.fallback >= row.lo && row.fallback <= row.hi) << label;
            ASSERT_NE(row.help, nullptr) << label;
            // The range may stand in the help line or in the placeholder, so both are searched as
            // one text.
            EXPECT_TRUE(names_range(std::string(row.help) + " " + row.placeholder, row))
                << label << ": --help names its range " << row.lo << " to " << row.hi;
        }
        if (row.kind == kAppOptChoice) {
            bool found = false;
            // Unused choice slots have a null word and are skipped, so their value cannot pass for
            // the fallback.
            for (const AppOptionChoice &c : row.choices) found |= c.word && c.value == row.fallback;
            EXPECT_TRUE(found) << label << ": the fallback is one of its words";
        }
        if (app_option_takes_value(&row) && row.help) {
            EXPECT_NE(row.placeholder, nullptr) << label;
        }
        // With two spellings the flag is a pair of opposites; equal values would make the second
        // spelling pointless.
        if (row.kind == kAppOptFlag && row.names[1]) {
            EXPECT_NE(row.values[0], row.values[1]) << label;
        }
        // Twins pair with spellings by index, and the next test skips an index that has no name,
        // so a second twin alone would go untested.
        if (row.twins[1]) {
            EXPECT_NE(row.names[1], nullptr) << label << ": a twin per spelling";
        }
    }
}

// Every row, from the command line and from its twin: its values reach its field, the ends of a
// range are taken and what lies beyond refused with the row's own words, and the command line
// wins over the twin.
TEST(OptionTable, EveryRowReachesItsField)
{
    for (int i = 0; i < kAppOptionCount; i++) {
        const AppOptionRow &row = kAppOptions[i];
        const std::string name = row.names[0];
        char expected[80];
        // The row's own wording of what it accepts, such as "expected a whole number from 0 to
        // 100", which the refusals below must repeat after the option and its value.
        app_option_expected(&row, expected, sizeof expected);
        if (row.kind == kAppOptFlag) {
            // The index s picks a spelling together with its value and its twin.
            for (int s = 0; s < 2; s++) {
                if (!row.names[s]) continue;
                AppOptions o = parse({row.names[s]});
                EXPECT_STREQ(o.error, "") << row.names[s];
                EXPECT_EQ(field_of(row, o), row.values[s]) << row.names[s];
                if (!row.twins[s]) continue;
                o = parse({}, {{row.twins[s], "1"}});
                EXPECT_EQ(field_of(row, o), row.values[s]) << row.twins[s];
                o = parse({}, {{row.twins[s], "0"}});
                // A twin set to "0" leaves the option unsaid, so the fallback plays, not the
                // opposite spelling's value.
                EXPECT_EQ(app_option_played(&row, &o), row.fallback) << row.twins[s] << "=0 is off";
            }
        } else if (row.kind == kAppOptNumber) {
            for (int v : {row.lo, row.hi}) {
                AppOptions o = parse({name, std::to_string(v)});
                EXPECT_STREQ(o.error, "") << name << " " << v;
                EXPECT_EQ(app_option_played(&row, &o), v) << name << " " << v;
                // The temporary string lives until the end of this statement, which covers the
                // parse; afterwards only numbers are read from the record.
                o = parse({}, {{row.twins[0], std::to_string(v).c_str()}});
                EXPECT_EQ(app_option_played(&row, &o), v) << row.twins[0] << "=" << v;
                EXPECT_EQ(o.env_warning_count, 0) << row.twins[0] << "=" << v;
            }
            // The nearest illegal value: for 0 to 100 it is 101, and the error must read "--volume
            // 101: expected a whole number from 0 to 100".
            const std::string beyond = std::to_string(row.hi + 1);
            AppOptions o = parse({name, beyond});
            EXPECT_EQ(std::string(o.error), name + " " + beyond + ": " + expected);
            EXPECT_EQ(app_option_played(&row, &o), row.fallback) << name << " " << beyond;
            // For a range of 1 to 8 this tries 0; a range starting at 0 is left out, as the value
            // below would be -1.
            if (row.lo > 0) {
                const std::string below = std::to_string(row.lo - 1);
                EXPECT_EQ(std::string(parse({name, below}).error), name + " " + below + ": " + expected);
            }
            // the command line wins: the twin's value is neither taken nor reported
            const std::string lo = std::to_string(row.lo), hi = std::to_string(row.hi);
            // The two sources give opposite ends of the range, so the value played tells which one
            // won.
            o = parse({name, lo}, {{row.twins[0], hi.c_str()}});
            EXPECT_EQ(app_option_played(&row, &o), row.lo) << name;
            o = parse({name, lo}, {{row.twins[0], beyond.c_str()}});
            EXPECT_EQ(o.env_warning_count, 0) << name;
        } else if (row.kind == kAppOptChoice) {
            for (const AppOptionChoice &c : row.choices) {
                AppOptions o = parse({name, c.word});
                EXPECT_EQ(field_of(row, o), c.value) << name << " " << c.word;
                o = parse({}, {{row.twins[0], c.word}});
                EXPECT_EQ(field_of(row, o), c.value) << row.twins[0] << "=" << c.word;
            }
            // This relies on no choice row having "none" among its words; adding such a word means
            // picking another bad value here.
            AppOptions o = parse({name, "none"});
            EXPECT_EQ(std::string(o.error), name + " none: " + expected);
        } else if (row.kind == kAppOptFile) {
            AppOptions o = parse({name, "a.file"});
            EXPECT_STREQ(o.*row.file, "a.file") << name;
            o = parse({}, {{row.twins[0], "b.file"}});
            // A row with an own field keeps the twin's path there, apart from the command line's;
            // otherwise both share one field.
            const char *AppOptions::*twin_field = row.own ? row.own : row.file;
            EXPECT_STREQ(o.*twin_field, "b.file") << row.twins[0];
            o = parse({name, "a.file"}, {{row.twins[0], "b.file"}});
            EXPECT_STREQ(o.*row.file, "a.file") << name << ": the command line wins";
        }
        if (app_option_takes_value(&row)) {
            // An option waiting for its value must not swallow --help as that value.
            AppOptions o = parse({name, "--help"});
            EXPECT_EQ(o.help, 1) << name << " --help";
        }
    }
}

// The README's and the manual's option lists against the table: every option, its twin and
// its range are there, and no option is named there that the table lacks.
TEST(OptionTable, DocumentsListTheTableAndNothingElse)
{
    // The README paragraphs on the program's own command line (the tools have options too).
    const std::string readme = read_text(std::string(VEXLAN_SOURCE_DIR) + "/README.md");
    ASSERT_FALSE(readme.empty());
    std::string readme_part;
    for (const char *head : {"**Display and sound:**", "**Command line:**", "**Recording and replay:**"}) {
        size_t at = readme.find(head);
        ASSERT_NE(at, std::string::npos) << head;
        // Each paragraph runs to the next blank line, or to the end of the file if there is none.
        // The added newline keeps the last word of one from joining the first of the next.
        readme_part += readme.substr(at, readme.find("\n\n", at) - at) + "\n";
    }
    // The manual's OPTIONS section, with roff's "\-" read as "-"; its twins are listed under
    // ENVIRONMENT, so those are looked for in the whole page.
    const std::string man_raw = read_text(std::string(VEXLAN_SOURCE_DIR) + "/data/vexlan.6.in");
    ASSERT_FALSE(man_raw.empty());
    std::string man = std::regex_replace(man_raw, std::regex(R"(\\-)"), "-");
    // The section ends at the next .SH heading; without one, to is npos and the substr below takes
    // the rest of the page.
    size_t from = man.find(".SH OPTIONS"), to = man.find(".SH", from + 1);
    ASSERT_NE(from, std::string::npos);
    const std::string man_options = man.substr(from, to - from);

    // The texts are held by reference, so the strings must outlive docs. Names, ranges and choice
    // words are sought in options, twins in the wider text.
    struct Doc {
        const char *name;
        const std::string &options, &twins;
    };
    const Doc docs[] = {{"README.md", readme_part, readme}, {"vexlan.6", man_options, man}};
    // The first group takes the character before the option, so dashes inside a longer word do not
    // count; the second is the option itself. The closing word boundary keeps -h from matching the
    // start of -help.
    const std::regex option_word(R"((^|[^A-Za-z0-9-])(--[a-z0-9][a-z0-9-]*|-h)\b)");
    for (const Doc &d : docs) {
        for (int i = 0; i < kAppOptionCount; i++) {
            const AppOptionRow &row = kAppOptions[i];
            for (const char *n : row.names) {
                if (!n) continue;
                EXPECT_NE(d.options.find(n), std::string::npos) << d.name << " lacks " << n;
            }
            for (const char *t : row.twins) {
                if (!t) continue;
                EXPECT_NE(d.twins.find(t), std::string::npos) << d.name << " lacks " << t;
            }
            if (row.kind == kAppOptNumber) {
                EXPECT_TRUE(names_range(d.options, row))
                    << d.name << " lacks the range of " << row.names[0] << ", " << row.lo << " to " << row.hi;
            }
            if (row.kind == kAppOptChoice) {
                for (const AppOptionChoice &c : row.choices)
                    EXPECT_NE(d.options.find(c.word), std::string::npos) << d.name << " lacks " << c.word;
            }
        }
        // The opposite direction: every option word found in the text must be known to the table,
        // which catches options left behind after a row is removed or renamed.
        for (std::sregex_iterator it(d.options.begin(), d.options.end(), option_word), end; it != end; ++it) {
            const std::string word = (*it)[2];
            EXPECT_NE(app_option_find(word.c_str(), nullptr), nullptr)
                << d.name << " names " << word << ", which the option table lacks";
        }
    }
}

// --help lists every row that has a help line, with its value's name, and every such row's twins.
TEST(OptionTable, HelpListsEveryListedRowAndItsTwins)
{
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    app_print_options(f);
    // The same stream is written and then read, and the standard requires a reposition between the
    // two.
    std::rewind(f);
    std::string text;
    for (int ch; (ch = std::fgetc(f)) != EOF;) text += char(ch);
    std::fclose(f);
    for (int i = 0; i < kAppOptionCount; i++) {
        const AppOptionRow &row = kAppOptions[i];
        // The newline and two spaces tie the match to the start of a line, so a mention inside
        // another row's help does not count.
        std::string left = std::string("\n  ") + row.names[0];
        if (row.names[1]) left += std::string(", ") + row.names[1];
        if (row.placeholder) left += std::string(" ") + row.placeholder;
        // This works both ways: a row with help must be listed, and a row without help must not
        // be.
        EXPECT_EQ(text.find(left) != std::string::npos, row.help != nullptr) << left;
        for (const char *t : row.twins)
            if (t && row.help) {
                EXPECT_NE(text.find(t), std::string::npos) << t;
            }
    }
}
