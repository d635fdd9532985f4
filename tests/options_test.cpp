// The options record: every VEXLAN_ variable and the command line read once at start, each
// with its own test (flag, set, non-empty, number), and what an unattended run is.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/options.h"

namespace {

// The environment of one case; a name not in it is unset.
std::map<std::string, const char *> g_env;
std::map<std::string, int> g_reads;

const char *table_env(const char *name)
{
    g_reads[name]++;
    auto it = g_env.find(name);
    return it == g_env.end() ? nullptr : it->second;
}

// Parses the arguments after the program's name with env as the environment, into o; returns
// the case's name for failure messages.
std::string parse_case(AppOptions *o, const std::vector<const char *> &args,
                       const std::map<std::string, const char *> &env)
{
    std::vector<char *> argv = {const_cast<char *>("vexlan")};
    for (const char *a : args) argv.push_back(const_cast<char *>(a));
    argv.push_back(nullptr);
    g_env = env;
    app_options_parse(o, int(argv.size() - 1), argv.data(), table_env);
    std::string label;
    for (const char *a : args) label += std::string("[") + a + "]";
    for (const auto &[k, v] : env) label += " " + k + "=" + v;
    return label;
}

AppOptions read_env(std::map<std::string, const char *> env)
{
    g_env = std::move(env);
    g_reads.clear();
    AppOptions o{};
    app_options_read_env(&o, table_env);
    return o;
}

std::string text(const char *s)
{
    return s ? std::string("\"") + s + "\"" : "null";
}

TEST(Options, FlagsAreOnForNonEmptyValuesOtherThanZero)
{
    struct Case {
        const char *value;
        int on;
    };
    const Case cases[] = {
        {nullptr, 0}, {"", 0}, {"0", 0}, {"00", 1}, {"1", 1}, {"yes", 1}, {" ", 1},
    };
    for (const char *name : {"VEXLAN_FAST", "VEXLAN_TRACE", "VEXLAN_SUSTAIN"}) {
        for (const Case &c : cases) {
            std::map<std::string, const char *> env;
            if (c.value) env[name] = c.value;
            AppOptions o = read_env(env);
            int got = std::strcmp(name, "VEXLAN_FAST") == 0    ? o.fast
                      : std::strcmp(name, "VEXLAN_TRACE") == 0 ? o.trace
                                                               : o.sustain;
            EXPECT_EQ(got, c.on) << name << "=" << text(c.value);
            // the others stay off
            EXPECT_EQ(o.fast + o.trace + o.sustain, c.on) << name << "=" << text(c.value);
        }
    }
}

TEST(Options, SetAndNonEmptyTests)
{
    struct Case {
        const char *value;
        bool set, non_empty;
    };
    const Case cases[] = {{nullptr, false, false}, {"", true, false}, {"0", true, true}, {"x", true, true}};
    for (const Case &c : cases) {
        std::map<std::string, const char *> env;
        if (c.value) {
            env["VEXLAN_TRACE"] = c.value;
            env["VEXLAN_STOP"] = c.value;
            env["VEXLAN_ASSETS"] = c.value;
            env["VEXLAN_YM2608_ROM"] = c.value;
        }
        AppOptions o = read_env(env);
        std::string label = text(c.value);
        EXPECT_EQ(o.trace_set != 0, c.set) << label;   // set at all
        EXPECT_EQ(o.stop != nullptr, c.set) << label;  // kept even when empty
        if (c.set) {
            EXPECT_STREQ(o.stop, c.value) << label;
        }
        EXPECT_EQ(o.assets != nullptr, c.non_empty) << label;  // empty counts as unset
        EXPECT_EQ(o.ym2608_rom_env != nullptr, c.non_empty) << label;
        if (c.non_empty) {
            EXPECT_STREQ(o.assets, c.value) << label;
            EXPECT_STREQ(o.ym2608_rom_env, c.value) << label;
        }
    }
}

TEST(Options, FrameLimitIsTheLeadingNumber)
{
    struct Case {
        const char *value;
        unsigned long limit;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"100", 100},
        {"3frames", 3},
        {"0", 0},
        {"many", 0},
        {" 5", 0},
        {"007", 7},
        {"18446744073709551615", ULONG_MAX},
        // beyond the range: capped, not wrapped to a small limit
        {"18446744073709551617", ULONG_MAX},
        {"99999999999999999999999", ULONG_MAX},
    };
    for (const Case &c : cases) {
        std::map<std::string, const char *> env;
        if (c.value) env["VEXLAN_FRAMES"] = c.value;
        EXPECT_EQ(read_env(env).frame_limit, c.limit) << text(c.value);
        EXPECT_EQ(app_frame_limit(c.value), c.limit) << text(c.value);
    }
}

TEST(Options, HeldKeysAreParsedFromTheHoldVariable)
{
    EXPECT_EQ(read_env({}).held, 0);
    EXPECT_EQ(read_env({{"VEXLAN_HOLD", "fire, right"}}).held, kKeyFire | kKeyRight);
    EXPECT_EQ(read_env({{"VEXLAN_HOLD", "up,down"}}).held, kKeyUp | kKeyDown);
    EXPECT_EQ(read_env({{"VEXLAN_HOLD", "spacebar"}}).held, 0);
    EXPECT_EQ(read_env({{"VEXLAN_HOLD", "QUIT"}}).held, kKeyQuit);
}

// The data-folder variables: their values, an empty one as unset.
TEST(Options, DataFolderVariablesEmptyCountsAsUnset)
{
    AppOptions o = read_env({{"XDG_DATA_HOME", "/h/share"}, {"XDG_DATA_DIRS", "/a:/b"}, {"HOME", "/home/u"}});
    EXPECT_STREQ(o.xdg_data_home, "/h/share");
    EXPECT_STREQ(o.xdg_data_dirs, "/a:/b");
    EXPECT_STREQ(o.home, "/home/u");
    o = read_env({{"XDG_DATA_HOME", ""}, {"XDG_DATA_DIRS", ""}, {"HOME", ""}});
    EXPECT_EQ(o.xdg_data_home, nullptr);
    EXPECT_EQ(o.xdg_data_dirs, nullptr);
    EXPECT_EQ(o.home, nullptr);
}

// Each variable is looked up once, when the options are read, and never again.
TEST(Options, EachVariableIsReadOnce)
{
    read_env({{"VEXLAN_TRACE", "1"}, {"VEXLAN_STOP", "title"}});
    const char *names[] = {"VEXLAN_ASSETS",     "VEXLAN_YM2608_ROM", "VEXLAN_FAST",   "VEXLAN_HOLD",
                           "VEXLAN_TRACE",      "VEXLAN_STOP",       "VEXLAN_FRAMES", "VEXLAN_SUSTAIN",
                           "VEXLAN_FULLSCREEN", "VEXLAN_WINDOW",     "VEXLAN_SCALE",  "VEXLAN_INTEGER_SCALE",
                           "VEXLAN_ASPECT",     "VEXLAN_VOLUME",     "VEXLAN_RECORD", "VEXLAN_REPLAY",
                           "XDG_DATA_HOME",     "XDG_DATA_DIRS",     "HOME",          "XDG_PICTURES_DIR",
                           "SDL_VIDEODRIVER",   "XDG_CONFIG_HOME",   "XDG_STATE_HOME"};
    for (const char *n : names) EXPECT_EQ(g_reads[n], 1) << n;
    EXPECT_EQ(g_reads.size(), std::size(names));
}

TEST(Options, ParseTakesTheCommandLineAndTheEnvironment)
{
    g_env = {{"VEXLAN_ASSETS", "env-dir"}, {"VEXLAN_STOP", "over"}};
    std::vector<char *> argv = {const_cast<char *>("vexlan"), const_cast<char *>("data"),
                                const_cast<char *>("--ym2608-rom"), const_cast<char *>("rom.bin"), nullptr};
    AppOptions o{};
    o.fast = 1;  // stale: parse starts from nothing
    app_options_parse(&o, int(argv.size() - 1), argv.data(), table_env);
    EXPECT_STREQ(o.data_candidate, "data");
    EXPECT_STREQ(o.ym2608_rom, "rom.bin");
    EXPECT_EQ(o.help, 0);
    EXPECT_STREQ(o.assets, "env-dir");
    EXPECT_STREQ(o.stop, "over");
    EXPECT_EQ(o.fast, 0);
}

TEST(Options, UnattendedRunsKeepTheBoxWindowAway)
{
    struct Case {
        const char *fast, *stop, *trace;
        int unattended;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 0}, {"1", nullptr, nullptr, 1}, {"0", nullptr, nullptr, 0},
        {"", nullptr, nullptr, 0},      {nullptr, "", nullptr, 1},  {nullptr, "title", nullptr, 1},
        {nullptr, nullptr, "0", 1},     {nullptr, nullptr, "", 1},
    };
    for (const Case &c : cases) {
        std::map<std::string, const char *> env;
        if (c.fast) env["VEXLAN_FAST"] = c.fast;
        if (c.stop) env["VEXLAN_STOP"] = c.stop;
        if (c.trace) env["VEXLAN_TRACE"] = c.trace;
        AppOptions o = read_env(env);
        EXPECT_EQ(app_options_unattended(&o), c.unattended)
            << "FAST=" << text(c.fast) << " STOP=" << text(c.stop) << " TRACE=" << text(c.trace);
    }
    EXPECT_EQ(app_options_unattended(nullptr), 0);
}

}  // namespace

// The player's options' twins: taken when the command line is silent, left unused when
// malformed, and never over what the command line said.
TEST(Options, PlayerOptionTwins)
{
    struct Case {
        std::vector<const char *> args;
        std::map<std::string, const char *> env;
        int fullscreen, scale, integer_scale, aspect, volume;
        const char *record, *replay, *error;
    };
    // clang-format off
    const Case cases[] = {
        {{}, {}, 0, 1, 0, 0, 100, "", "", ""},
        {{}, {{"VEXLAN_FULLSCREEN", "1"}}, 1, 1, 0, 0, 100, "", "", ""},
        {{}, {{"VEXLAN_FULLSCREEN", "0"}}, 0, 1, 0, 0, 100, "", "", ""},
        {{}, {{"VEXLAN_FULLSCREEN", "1"}, {"VEXLAN_WINDOW", "1"}}, 0, 1, 0, 0, 100, "", "", ""},
        {{"--fullscreen"}, {{"VEXLAN_WINDOW", "1"}}, 1, 1, 0, 0, 100, "", "", ""},
        {{}, {{"VEXLAN_SCALE", "2"}, {"VEXLAN_INTEGER_SCALE", "1"}}, 0, 2, 1, 0, 100, "", "", ""},
        {{"--scale", "3"}, {{"VEXLAN_SCALE", "2"}}, 0, 3, 0, 0, 100, "", "", ""},
        // the command line's value stands, so the twin's bad value is not even looked at
        {{"--scale", "3"}, {{"VEXLAN_SCALE", "x"}}, 0, 3, 0, 0, 100, "", "", ""},
        // a twin's bad value is no refusal: the default plays (the warnings have their own test)
        {{}, {{"VEXLAN_SCALE", "x"}}, 0, 1, 0, 0, 100, "", "", ""},
        {{}, {{"VEXLAN_SCALE", ""}}, 0, 1, 0, 0, 100, "", "", ""},  // empty is unset
        {{}, {{"VEXLAN_ASPECT", "4:3"}}, 0, 1, 0, 1, 100, "", "", ""},
        {{"--aspect", "1:1"}, {{"VEXLAN_ASPECT", "4:3"}}, 0, 1, 0, 0, 100, "", "", ""},
        {{}, {{"VEXLAN_ASPECT", "4/3"}}, 0, 1, 0, 0, 100, "", "", ""},
        {{}, {{"VEXLAN_VOLUME", "40"}}, 0, 1, 0, 0, 40, "", "", ""},
        {{"--volume", "0"}, {{"VEXLAN_VOLUME", "40"}}, 0, 1, 0, 0, 0, "", "", ""},
        {{}, {{"VEXLAN_VOLUME", "400"}}, 0, 1, 0, 0, 100, "", "", ""},
        {{}, {{"VEXLAN_RECORD", "a.vxr"}, {"VEXLAN_REPLAY", "b.vxr"}}, 0, 1, 0, 0, 100, "a.vxr", "b.vxr", ""},
        {{"--record", "c.vxr"}, {{"VEXLAN_RECORD", "a.vxr"}}, 0, 1, 0, 0, 100, "c.vxr", "", ""},
        // the command line's refusal is the one reported
        {{"--volume", "x"}, {{"VEXLAN_SCALE", "x"}}, 0, 1, 0, 0, 100, "", "", "--volume x: expected a whole number from 0 to 100"},
    };
    // clang-format on
    for (const Case &c : cases) {
        AppOptions o{};
        const std::string label = parse_case(&o, c.args, c.env);
        EXPECT_EQ(app_fullscreen(&o), c.fullscreen) << label;
        EXPECT_EQ(app_scale(&o), c.scale) << label;
        EXPECT_EQ(app_integer_scale(&o), c.integer_scale) << label;
        EXPECT_EQ(app_aspect_4_3(&o), c.aspect) << label;
        EXPECT_EQ(app_volume(&o), c.volume) << label;
        EXPECT_STREQ(o.record_path ? o.record_path : "", c.record) << label;
        EXPECT_STREQ(o.replay_path ? o.replay_path : "", c.replay) << label;
        EXPECT_STREQ(o.error, c.error) << label;
    }
}

// A twin's value the program cannot use never stops the game: one line per variable names it,
// its value and the value played instead, and nothing is refused. The command line's value
// stands over a twin, so a bad twin behind it is not reported.
TEST(Options, TwinsBadValuesWarnAndPlayTheDefault)
{
    const std::string long_value(100, '7');
    struct Case {
        std::vector<const char *> args;
        std::map<std::string, const char *> env;
        int scale, aspect, volume;  // the values played
        std::vector<std::string> warnings;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {{}, {{"VEXLAN_SCALE", "9"}}, 1, 0, 100, {"VEXLAN_SCALE=9: expected a whole number from 1 to 8; using 1"}},
        {{}, {{"VEXLAN_SCALE", "0"}}, 1, 0, 100, {"VEXLAN_SCALE=0: expected a whole number from 1 to 8; using 1"}},
        {{}, {{"VEXLAN_SCALE", " 2"}}, 1, 0, 100, {"VEXLAN_SCALE= 2: expected a whole number from 1 to 8; using 1"}},
        // 2^64 + 2 would be 2 if the digits wrapped
        {{}, {{"VEXLAN_SCALE", "18446744073709551618"}}, 1, 0, 100,
         {"VEXLAN_SCALE=18446744073709551618: expected a whole number from 1 to 8; using 1"}},
        {{}, {{"VEXLAN_VOLUME", "x"}}, 1, 0, 100, {"VEXLAN_VOLUME=x: expected a whole number from 0 to 100; using 100"}},
        {{}, {{"VEXLAN_VOLUME", "-5"}}, 1, 0, 100, {"VEXLAN_VOLUME=-5: expected a whole number from 0 to 100; using 100"}},
        {{}, {{"VEXLAN_VOLUME", "101"}}, 1, 0, 100, {"VEXLAN_VOLUME=101: expected a whole number from 0 to 100; using 100"}},
        {{}, {{"VEXLAN_ASPECT", "16:9"}}, 1, 0, 100, {"VEXLAN_ASPECT=16:9: expected 4:3 or 1:1; using 1:1"}},
        {{}, {{"VEXLAN_ASPECT", "4:3 "}}, 1, 0, 100, {"VEXLAN_ASPECT=4:3 : expected 4:3 or 1:1; using 1:1"}},
        // all three at once, one line each, in a fixed order
        {{}, {{"VEXLAN_VOLUME", "loud"}, {"VEXLAN_SCALE", "big"}, {"VEXLAN_ASPECT", "wide"}}, 1, 0, 100,
         {"VEXLAN_SCALE=big: expected a whole number from 1 to 8; using 1",
          "VEXLAN_ASPECT=wide: expected 4:3 or 1:1; using 1:1",
          "VEXLAN_VOLUME=loud: expected a whole number from 0 to 100; using 100"}},
        // the good twins still count beside a bad one
        {{}, {{"VEXLAN_SCALE", "3"}, {"VEXLAN_ASPECT", "4:3"}, {"VEXLAN_VOLUME", "1000"}}, 3, 1, 100,
         {"VEXLAN_VOLUME=1000: expected a whole number from 0 to 100; using 100"}},
        // the command line's value stands; only the twin it leaves to the environment is read
        {{"--scale", "2", "--volume", "30"}, {{"VEXLAN_SCALE", "9"}, {"VEXLAN_VOLUME", "x"}, {"VEXLAN_ASPECT", "5:4"}},
         2, 0, 30, {"VEXLAN_ASPECT=5:4: expected 4:3 or 1:1; using 1:1"}},
        // a long value is cut so the line keeps the value used
        {{}, {{"VEXLAN_SCALE", long_value.c_str()}}, 1, 0, 100,
         {"VEXLAN_SCALE=" + long_value.substr(0, 64) + ": expected a whole number from 1 to 8; using 1"}},
        {{}, {{"VEXLAN_SCALE", "8"}, {"VEXLAN_ASPECT", "1:1"}, {"VEXLAN_VOLUME", "0"}}, 8, 0, 0, {}},
    };
    // clang-format on
    for (const Case &c : cases) {
        AppOptions o{};
        const std::string label = parse_case(&o, c.args, c.env);
        EXPECT_STREQ(o.error, "") << label << ": a twin never refuses the run";
        EXPECT_EQ(app_scale(&o), c.scale) << label;
        EXPECT_EQ(app_aspect_4_3(&o), c.aspect) << label;
        EXPECT_EQ(app_volume(&o), c.volume) << label;
        std::vector<std::string> got(o.env_warning, o.env_warning + o.env_warning_count);
        EXPECT_EQ(got, c.warnings) << label;

        FILE *f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        app_print_env_warnings(&o, f);
        std::rewind(f);
        std::string printed;
        for (int ch; (ch = std::fgetc(f)) != EOF;) printed += char(ch);
        std::fclose(f);
        std::string want;
        for (const std::string &w : c.warnings) want += "vexlan: " + w + "\n";
        EXPECT_EQ(printed, want) << label;

        // read again, the warnings are the environment's of now, not added to the old ones
        app_options_read_env(&o, table_env);
        EXPECT_EQ(o.env_warning_count, int(c.warnings.size())) << label;
    }
}
