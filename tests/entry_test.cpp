// The command line, the data-directory search and the disk-file check.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/options.h"
#include "common/message_box.h"
#include "test_dirs.h"

namespace fs = std::filesystem;

namespace {

// A file with one byte in it: an empty one is not a usable disk file.
void touch(const fs::path &p)
{
    // The whole chain of parent folders is made first, so a test can name a deep path such as
    // prog/VEXLAN/SGM1.DAT without preparing it. Folders that exist already are no error, and "wb"
    // cuts an existing file back to the one byte.
    fs::create_directories(p.parent_path());
    FILE *f = std::fopen(p.c_str(), "wb");
    // A failed ASSERT returns from this helper only: the failure is recorded, but the test that
    // called touch runs on without the file.
    ASSERT_NE(f, nullptr) << p;
    std::fputc('x', f);
    std::fclose(f);
}

// Gives each test an empty folder of its own. GoogleTest builds a new fixture object per test, so
// files made by one test are not seen by the next, and the derived fixtures below can build their
// trees under root_ without cleaning up.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/vexlan_entry_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override
    {
        // With an error_code remove_all reports a failure instead of throwing, so a leftover file
        // does not turn a passed test into a failed one. After a failed SetUp root_ is still empty
        // and there is nothing to remove.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

// The scan of args after the program name, from a fresh record; *label names the arguments.
AppOptions scan(const std::vector<const char *> &args, std::string *label)
{
    // The const_casts are there only because argv has the type main gets, char **. The strings are
    // literals, so the scan must not write to them; they also outlive this function, so pointers
    // to them in the returned record stay valid.
    std::vector<char *> argv = {const_cast<char *>("vexlan")};
    for (const char *a : args) {
        argv.push_back(const_cast<char *>(a));
        *label += std::string("[") + a + "]";
    }
    // The null that ends argv is stored but not counted, as for main: with {"--scale", "3"} the
    // vector holds four entries and the count passed on is 3.
    argv.push_back(nullptr);
    AppOptions out{};
    entry_scan_args(int(argv.size() - 1), argv.data(), &out);
    return out;
}

// Covers the plain argument, help and the ROM option in different orders. The first plain argument
// becomes the candidate, a repeated ROM option keeps its last value, and exact help words end the
// scan even where a value is expected.
TEST(ScanArgs, ArgumentsInOrder)
{
    // One command line and what the scan should leave in the record. A null candidate differs from
    // an empty one here, because an empty first argument still takes the place; for rom, "" stands
    // for none.
    struct Case {
        std::vector<const char *> args;
        const char *candidate;  // null: none
        int help;
        const char *rom;
    };
    const Case cases[] = {
        {{}, nullptr, 0, ""},
        {{"data"}, "data", 0, ""},
        {{"data", "--help"}, "data", 1, ""},
        {{"-h"}, nullptr, 1, ""},
        {{"-hx"}, "-hx", 0, ""},             // only exactly "-h" asks for help
        {{"--h"}, nullptr, 0, ""},           // an unknown "--" option is refused, not a folder
        {{"--ym2608-rom"}, nullptr, 0, ""},  // trailing, ignored
        {{"--ym2608-rom", "rom.bin", "data"}, "data", 0, "rom.bin"},
        {{"data", "--ym2608-rom", "rom.bin"}, "data", 0, "rom.bin"},
        {{"--ym2608-rom", "r1", "--ym2608-rom", "r2"}, nullptr, 0, "r2"},
        {{"--ym2608-rom", "--x"}, nullptr, 0, "--x"},              // the value is consumed whatever it is
        {{"--ym2608-rom", "--help"}, nullptr, 1, ""},              // but help is help even there
        {{"--help", "--ym2608-rom", "late.bin"}, nullptr, 1, ""},  // the scan stops at help
        {{"first", "second"}, "first", 0, ""},
        {{"", "second"}, "", 0, ""},  // an empty first candidate is not replaced
    };
    for (const Case &c : cases) {
        std::vector<char *> argv = {const_cast<char *>("vexlan")};
        for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        AppOptions out{};
        // Stale values go in before the scan, so a field that the arguments do not mention passes
        // only if entry_scan_args itself resets it. The empty command line shows this best:
        // candidate null, help 0, no ROM.
        out.data_candidate = "stale";
        out.help = 7;
        out.ym2608_rom = "stale";
        entry_scan_args(int(argv.size() - 1), argv.data(), &out);
        std::string label;
        for (const char *a : c.args) label += std::string("[") + a + "]";
        // EXPECT_STREQ tells null from "", but the null case is checked as a pointer so that {"",
        // "second"} must give an empty string and not a missing candidate.
        if (c.candidate)
            EXPECT_STREQ(out.data_candidate, c.candidate) << label;
        else
            EXPECT_EQ(out.data_candidate, nullptr) << label;
        EXPECT_EQ(out.help, c.help) << label;
        EXPECT_STREQ(out.ym2608_rom ? out.ym2608_rom : "", c.rom) << label;
    }
}

// The player's options: values taken, bad values and unknown "--" arguments refused with the
// argument named, and help still winning over a refusal before it.
TEST(ScanArgs, PlayerOptions)
{
    // The expected record, with "not given" spelled by field: -1 for fullscreen, integer_scale,
    // aspect and volume, where 0 is a real setting (--window, --aspect 1:1 and --volume 0 all give
    // 0), but 0 for scale, whose range starts at 1. A refused value leaves its field at "not
    // given"; for example --scale 9 fills error and keeps scale at 0.
    struct Case {
        std::vector<const char *> args;
        const char *error;  // "" when accepted
        int fullscreen, scale, integer_scale, aspect, volume;
        const char *record, *replay, *candidate;
        int version, help;
    };
    // clang-format off
    const Case cases[] = {
        {{}, "", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--fullscreen", "--window"}, "", 0, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--window", "--fullscreen"}, "", 1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--scale", "3", "data"}, "", -1, 3, -1, -1, -1, nullptr, nullptr, "data", 0, 0},
        {{"--scale", "8"}, "", -1, 8, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--scale", "9"}, "--scale 9: expected a whole number from 1 to 8", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--scale", "0"}, "--scale 0: expected a whole number from 1 to 8", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--scale", "+2"}, "--scale +2: expected a whole number from 1 to 8", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--scale"}, "--scale: needs a value", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--integer-scale"}, "", -1, 0, 1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--aspect", "4:3"}, "", -1, 0, -1, 1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--aspect", "1:1"}, "", -1, 0, -1, 0, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--aspect", "16:9"}, "--aspect 16:9: expected 4:3 or 1:1", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--volume", "0"}, "", -1, 0, -1, -1, 0, nullptr, nullptr, nullptr, 0, 0},
        {{"--volume", "100"}, "", -1, 0, -1, -1, 100, nullptr, nullptr, nullptr, 0, 0},
        {{"--volume", "101"}, "--volume 101: expected a whole number from 0 to 100", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--volume", "-1"}, "--volume -1: expected a whole number from 0 to 100", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        // a value is taken whatever it looks like, so a file may be called "--x"
        {{"--record", "--x", "--replay", "in.vxr"}, "", -1, 0, -1, -1, -1, "--x", "in.vxr", nullptr, 0, 0},
        {{"--record", ""}, "--record: needs a value", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--version"}, "", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 1, 0},
        {{"--versio", "data"}, "--versio: unknown option", -1, 0, -1, -1, -1, nullptr, nullptr, "data", 0, 0},
        // the first refusal is the one reported
        {{"--bogus", "--scale", "x"}, "--bogus: unknown option", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--bogus", "--help"}, "--bogus: unknown option", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 1},
        // one dash is not an option: "-x" stays a folder name as before
        {{"-x"}, "", -1, 0, -1, -1, -1, nullptr, nullptr, "-x", 0, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        std::vector<char *> argv = {const_cast<char *>("vexlan")};
        for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        AppOptions out{};
        // The scan must clear these even when no argument touches them: the empty command line
        // expects scale 0, no record path and an empty error.
        out.scale = 5;  // stale values are cleared
        out.record_path = "stale";
        // error is an array inside the record and not a pointer, so the old text is written into
        // it; a scan that only sets it on a refusal would leave "stale" behind.
        std::snprintf(out.error, sizeof out.error, "stale");
        entry_scan_args(int(argv.size() - 1), argv.data(), &out);
        std::string label;
        for (const char *a : c.args) label += std::string("[") + a + "]";
        EXPECT_STREQ(out.error, c.error) << label;
        EXPECT_EQ(out.fullscreen, c.fullscreen) << label;
        EXPECT_EQ(out.scale, c.scale) << label;
        EXPECT_EQ(out.integer_scale, c.integer_scale) << label;
        EXPECT_EQ(out.aspect_4_3, c.aspect) << label;
        EXPECT_EQ(out.volume, c.volume) << label;
        // Null is turned into "(none)" and not into "", so that --record with an empty value is
        // seen to leave the path null and not pointing at an empty string.
        EXPECT_STREQ(out.record_path ? out.record_path : "(none)", c.record ? c.record : "(none)") << label;
        EXPECT_STREQ(out.replay_path ? out.replay_path : "(none)", c.replay ? c.replay : "(none)") << label;
        EXPECT_STREQ(out.data_candidate ? out.data_candidate : "(none)", c.candidate ? c.candidate : "(none)")
            << label;
        EXPECT_EQ(out.version, c.version) << label;
        EXPECT_EQ(out.help, c.help) << label;
    }
}

// "--help" and "-h" ask for the usage wherever they stand, also where an option expects its
// value: the scan stops there, so nothing after it is taken and no option keeps "--help" as a
// file name or a number. Only those two exact words count.
TEST(ScanArgs, HelpWinsWhereverItStands)
{
    // Expected result when help stands in different places. Options before help keep their effect,
    // as in {"--record", "out.vxr", "--help"}, which gives both the path and help 1, and a refusal
    // before help keeps its message.
    struct Case {
        std::vector<const char *> args;
        int help;
        const char *record;  // "" when none
        const char *error;   // what the scan refused before it stopped ("" for nothing)
    };
    // clang-format off
    const Case cases[] = {
        {{"--scale", "--help"}, 1, "", ""},
        {{"--aspect", "-h"}, 1, "", ""},
        {{"--volume", "--help"}, 1, "", ""},
        {{"--record", "--help"}, 1, "", ""},
        {{"--replay", "-h"}, 1, "", ""},
        {{"--ym2608-rom", "-h"}, 1, "", ""},
        {{"--record", "out.vxr", "--help"}, 1, "out.vxr", ""},
        {{"--scale", "", "--help"}, 1, "", "--scale: needs a value"},
        {{"--scale", "9", "-h"}, 1, "", "--scale 9: expected a whole number from 1 to 8"},
        {{"--fullscreen", "--help"}, 1, "", ""},
        // the scan stops at help: a bad value after it is never looked at
        {{"data", "-h", "--scale", "0"}, 1, "", ""},
        {{"-h", "--record", "late.vxr"}, 1, "", ""},
        // near misses are values like any other
        {{"--record", "--helpx"}, 0, "--helpx", ""},
        {{"--record", "-hx"}, 0, "-hx", ""},
        {{"--record", "-H"}, 0, "-H", ""},
        {{"--record", "--HELP"}, 0, "--HELP", ""},
        {{"--record", "--x"}, 0, "--x", ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        std::vector<char *> argv = {const_cast<char *>("vexlan")};
        for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        AppOptions out{};
        entry_scan_args(int(argv.size() - 1), argv.data(), &out);
        std::string label;
        for (const char *a : c.args) label += std::string("[") + a + "]";
        EXPECT_EQ(out.help, c.help) << label;
        // Null and "" count as the same here, since the question is only whether an option took
        // the help word as its file name. The near misses show the other side: "-H" is a value and
        // does become the path.
        EXPECT_STREQ(out.record_path ? out.record_path : "", c.record) << label;
        // No row has a valid scale, so 0 must remain throughout: --scale 9 is refused, --scale
        // --help gets no value, and --scale 0 after -h is not reached.
        EXPECT_EQ(out.scale, 0) << label;
        EXPECT_STREQ(out.ym2608_rom ? out.ym2608_rom : "", "") << label;
        EXPECT_STREQ(out.error, c.error) << label;
    }
}

// Options are matched by their whole name: a word that only starts like one, or differs from
// one after its first characters, is refused as unknown and sets nothing, so a new "--speed"
// can never be read as "--scale". Its value then stands alone, as a plain argument.
TEST(ScanArgs, NamesMatchWholeNeverByTheirStart)
{
    // A misspelled option, the refusal it must give, and the plain argument left over. As the scan
    // does not know that an unknown option wanted a value, {"--scal", "2"} leaves "2" as the data
    // candidate.
    struct Case {
        std::vector<const char *> args;
        const char *error;
        const char *candidate;  // "" when none
    };
    // clang-format off
    const Case cases[] = {
        {{"--speed", "2"}, "--speed: unknown option", "2"},
        {{"--scalex", "2"}, "--scalex: unknown option", "2"},
        {{"--scal", "2"}, "--scal: unknown option", "2"},
        {{"--vol", "5"}, "--vol: unknown option", "5"},
        {{"--volumes", "5"}, "--volumes: unknown option", "5"},
        {{"--aspect-ratio", "4:3"}, "--aspect-ratio: unknown option", "4:3"},
        {{"--as", "4:3"}, "--as: unknown option", "4:3"},
        {{"--rec", "out.vxr"}, "--rec: unknown option", "out.vxr"},
        {{"--replays", "in.vxr"}, "--replays: unknown option", "in.vxr"},
        {{"--ym2608"}, "--ym2608: unknown option", ""},
        {{"--windowed"}, "--windowed: unknown option", ""},
        {{"--full"}, "--full: unknown option", ""},
        {{"--integer"}, "--integer: unknown option", ""},
        {{"--Scale", "2"}, "--Scale: unknown option", "2"},
        {{"--helpme"}, "--helpme: unknown option", ""},
        {{"--scale=2"}, "--scale=2: unknown option", ""},
    };
    // clang-format on
    for (const Case &c : cases) {
        std::string label;
        const AppOptions out = scan(c.args, &label);
        EXPECT_STREQ(out.error, c.error) << label;
        EXPECT_STREQ(out.data_candidate ? out.data_candidate : "", c.candidate) << label;
        EXPECT_EQ(out.help, 0) << label;
        // The remaining checks look for a setting that changed behind the refusal. If "--scal"
        // were taken as --scale, the scale would read 2 here instead of 0, and "--windowed" taken
        // as --window would give fullscreen 0 instead of -1.
        EXPECT_EQ(out.fullscreen, -1) << label;
        EXPECT_EQ(out.scale, 0) << label;
        EXPECT_EQ(out.integer_scale, -1) << label;
        EXPECT_EQ(out.aspect_4_3, -1) << label;
        EXPECT_EQ(out.volume, -1) << label;
        EXPECT_EQ(out.record_path, nullptr) << label;
        EXPECT_EQ(out.replay_path, nullptr) << label;
        EXPECT_EQ(out.ym2608_rom, nullptr) << label;
    }
}

// Pins the usage text byte for byte, line breaks included, so a change of wording in
// entry_print_usage has to be made here too.
TEST(ScanArgs, UsageTextIsExact)
{
    // The text is printed to an unnamed temporary file, which goes away on fclose, because
    // entry_print_usage writes to a FILE and not to a buffer.
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    entry_print_usage(f);
    // A stream opened for both needs a repositioning between writing and reading; this one also
    // goes back to the start, without which the read would find nothing.
    std::rewind(f);
    char buf[1024] = {};
    // At most 1023 characters are read. A usage text that grows past this would compare as cut, so
    // the buffer has to grow with it.
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "usage: vexlan [data-directory] [--ym2608-rom file]\n"
                                   "\n"
                                   "Put SGM1.DAT, FPLAY.COM, and SONG.DAT from your own\n"
                                   "Vexlan disk into your data folder, ~/.local/share/vexlan\n"
                                   "($XDG_DATA_HOME/vexlan when that is set). VXRANK.DAT and\n"
                                   "ym2608_adpcm_rom.bin are optional. SGC.COM, READJS.COM,\n"
                                   "and VEXLAN.BAT are not read.\n");
}

// Runs the search without the user's and shared data folders: the candidate, the VEXLAN_ASSETS
// value and the program's folder are passed in directly, so the process environment plays no part.
// The working directory still does, through the relative assets/raw/VEXLAN.
class DataDir : public TempDir {
protected:
    std::string search(const char *candidate, const char *env, const char *program_dir)
    {
        char out[kDataDirCapacity];
        // Filled with a letter and not with zeros, so the search must write its own terminator;
        // otherwise the returned string would carry x characters after the path.
        std::memset(out, 'x', sizeof out);
        entry_search_data_directory(candidate, env, program_dir, out, sizeof out);
        return out;
    }
};

// Files are added from the last place searched to the first, so each new one must win over those
// already there: assets/raw/VEXLAN, then the VEXLAN folder beside the program, then the program's
// own folder.
TEST_F(DataDir, SearchOrderFirstMatchWins)
{
    const fs::path prog = root_ / "prog";
    const fs::path cwd = root_ / "cwd";
    fs::create_directories(prog);
    fs::create_directories(cwd);
    // The working directory belongs to the whole process and decides what assets/raw/VEXLAN means,
    // so it is saved here and put back at the end, before TearDown removes the folder.
    const fs::path old_cwd = fs::current_path();
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    const std::string P = prog.string();

    // nothing anywhere
    EXPECT_EQ(search("given", "env", P.c_str()), "given");
    // An empty or null candidate falls through to the next rule. The folder "env" does not exist,
    // which shows that a name given by the player or by VEXLAN_ASSETS is taken without a probe.
    EXPECT_EQ(search("", "env", P.c_str()), "env");
    EXPECT_EQ(search(nullptr, "env", P.c_str()), "env");
    EXPECT_EQ(search("", "", P.c_str()), P) << "SGM1.DAT nowhere: the program's directory";
    // Without a program folder there is none to fall back on, so the relative path is the answer
    // although no file is there.
    EXPECT_EQ(search(nullptr, nullptr, nullptr), "assets/raw/VEXLAN") << "no program directory: no probe";

    touch(cwd / "assets/raw/VEXLAN/SGM1.DAT");
    EXPECT_EQ(search(nullptr, nullptr, P.c_str()), "assets/raw/VEXLAN");
    touch(prog / "VEXLAN/SGM1.DAT");
    EXPECT_EQ(search(nullptr, nullptr, P.c_str()), P + "/VEXLAN");
    touch(prog / "SGM1.DAT");
    EXPECT_EQ(search(nullptr, nullptr, P.c_str()), P);
    EXPECT_EQ(search(nullptr, "env", P.c_str()), "env") << "VEXLAN_ASSETS comes before any probe";
    EXPECT_EQ(search("given", "env", P.c_str()), "given");

    // only the other files beside the program do not count
    fs::remove(prog / "SGM1.DAT");
    // SGM1.DAT alone decides a probe. With it removed and the two other required files put beside
    // the program, the search passes that folder and stops at its VEXLAN subfolder.
    touch(prog / "FPLAY.COM");
    touch(prog / "SONG.DAT");
    EXPECT_EQ(search(nullptr, nullptr, P.c_str()), P + "/VEXLAN");

    ASSERT_EQ(chdir(old_cwd.c_str()), 0);
}

// A path that is too long for the result is cut and still terminated: of 2000 characters the first
// 1023 remain, whether they come from the candidate, VEXLAN_ASSETS or the program's folder as
// fallback.
TEST_F(DataDir, LongPathsAreCutAt1023Characters)
{
    const std::string long_dir(2000, 'd');
    std::string got = search(long_dir.c_str(), nullptr, nullptr);
    EXPECT_EQ(got, long_dir.substr(0, 1023));
    got = search(nullptr, long_dir.c_str(), nullptr);
    EXPECT_EQ(got.size(), 1023u);
    // a program directory too long to probe: every probe answers "absent"
    got = search(nullptr, nullptr, long_dir.c_str());
    EXPECT_EQ(got, long_dir.substr(0, 1023));
}

TEST_F(DataDir, ProgramSubfolderThatDoesNotFitIsNotUsedCut)
{
    // A program directory of 1020 characters fits; its VEXLAN subfolder (1027) does not. It
    // holds SGM1.DAT, but a cut name would be some other folder: the search goes on without it.
    fs::path prog = root_;
    while (prog.string().size() + 1 + 200 < 1020) prog /= std::string(200, 'p');
    // The path is built from names of 200 characters, since one file name may not be as long as
    // the whole path, and this last one fills the gap less its slash. A root_ of 24 characters
    // grows to 225, 426, 627 and 828; the last name then gets 1020 - 828 - 1 = 191 characters.
    prog /= std::string(1020 - prog.string().size() - 1, 'q');
    ASSERT_EQ(prog.string().size(), 1020u);
    // The file really exists in the subfolder, so passing it by can only come from the length. Cut
    // at 1023 characters the subfolder's name would end in "/VE".
    touch(prog / "VEXLAN" / "SGM1.DAT");
    const fs::path old_cwd = fs::current_path();
    ASSERT_EQ(chdir(root_.c_str()), 0);  // no assets/raw/VEXLAN here
    std::string got = search(nullptr, nullptr, prog.c_str());
    ASSERT_EQ(chdir(old_cwd.c_str()), 0);
    // With no other hit the program's folder is named by the fallback, whole, as its 1020
    // characters fit.
    EXPECT_EQ(got, prog.string());

    // one that fits is still found
    fs::path shorter = root_ / "short";
    touch(shorter / "VEXLAN" / "SGM1.DAT");
    EXPECT_EQ(search(nullptr, nullptr, shorter.c_str()), (shorter / "VEXLAN").string());
}

// Checks the layer above the search: which fields of the record feed it, that the result goes into
// the caller's buffer, and that the choice is logged as one line on stderr.
TEST_F(DataDir, ResolveUsesTheOptionsStoresAndLogs)
{
    // The space in the name checks that the folder is stored and logged as it stands, unquoted and
    // uncut. The folder is not created, as a folder named by VEXLAN_ASSETS is not probed.
    const std::string env_dir = (root_ / "from env").string();
    AppOptions o{};
    o.assets = env_dir.c_str();
    char dir[kDataDirCapacity];
    testing::internal::CaptureStderr();
    const char *got = entry_resolve_data_directory(&o, dir, sizeof dir);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vexlan: data directory: " + env_dir + "\n");
    // Compares addresses, not text: the function returns the buffer it was given, so the result
    // lives as long as dir does.
    EXPECT_EQ(got, dir);
    EXPECT_EQ(std::string(dir), env_dir);

    // assets is still set from above, so this also shows that the candidate goes before it.
    o.data_candidate = "cmdline";
    testing::internal::CaptureStderr();
    entry_resolve_data_directory(&o, dir, sizeof dir);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vexlan: data directory: cmdline\n");
    EXPECT_STREQ(dir, "cmdline");

    // an empty candidate and no VEXLAN_ASSETS: the search goes on beside the program (here,
    // the test program)
    o.data_candidate = "";
    o.assets = nullptr;
    testing::internal::CaptureStderr();
    entry_resolve_data_directory(&o, dir, sizeof dir);
    // The text is dropped, but the call is needed: it ends the capture, and GoogleTest allows only
    // one capture of a stream at a time.
    testing::internal::GetCapturedStderr();
    // The folder depends on where the test program lies, so only two wrong answers are excluded:
    // an empty name, and the "cmdline" that the earlier call left in the buffer.
    EXPECT_NE(std::string(dir), "");
    EXPECT_NE(std::string(dir), "cmdline");
}

// The probes answer 0 for a null or empty folder and for one that does not exist, so a caller need
// not check the folder first. dir_has_sgm1 agrees with dir_has_file asked for SGM1.DAT.
TEST_F(DataDir, FileProbes)
{
    touch(root_ / "SGM1.DAT");
    const std::string d = root_.string();
    EXPECT_EQ(dir_has_file(d.c_str(), "SGM1.DAT"), 1);
    EXPECT_EQ(dir_has_sgm1(d.c_str()), 1);
    EXPECT_EQ(dir_has_file(d.c_str(), "SONG.DAT"), 0);
    EXPECT_EQ(dir_has_file(d.c_str(), "sgm1.dat"), 0) << "names are matched exactly";
    EXPECT_EQ(dir_has_file("", "SGM1.DAT"), 0);
    EXPECT_EQ(dir_has_file(nullptr, "SGM1.DAT"), 0);
    EXPECT_EQ(dir_has_sgm1(""), 0);
    EXPECT_EQ(dir_has_sgm1((root_ / "nowhere").c_str()), 0);
}

// The search's probe is the readers' check: a folder or a FIFO named SGM1.DAT is no hit, and a
// FIFO does not make the probe wait for a writer.
TEST_F(DataDir, ProbeTakesOnlyARegularFile)
{
    const fs::path folder = root_ / "folder", fifo = root_ / "fifo", good = root_ / "good";
    // Makes a folder called SGM1.DAT, so a probe that only asked whether the name exists would
    // wrongly count it.
    fs::create_directories(folder / "SGM1.DAT");
    fs::create_directories(fifo);
    // A plain open of a FIFO for reading waits until someone opens it for writing. Nobody does
    // here, so a probe that opened it that way would hang the test and not just fail it.
    ASSERT_EQ(mkfifo((fifo / "SGM1.DAT").c_str(), 0600), 0);
    touch(good / "SGM1.DAT");
    EXPECT_EQ(dir_has_sgm1(folder.c_str()), 0);
    EXPECT_EQ(dir_has_sgm1(fifo.c_str()), 0);
    EXPECT_EQ(dir_has_sgm1(good.c_str()), 1);
    // beside the program: a folder there does not stop the search at the program's folder
    fs::create_directories(folder / "VEXLAN");
    // The folder named SGM1.DAT is still beside the program. The search must treat it as absent
    // and go on to the VEXLAN subfolder, which holds a regular file.
    touch(folder / "VEXLAN" / "SGM1.DAT");
    EXPECT_EQ(search(nullptr, nullptr, folder.c_str()), (folder / "VEXLAN").string());
}

TEST_F(DataDir, ProbePathsOver1199CharactersCountAsAbsent)
{
    // a real directory whose path plus "/F" is exactly 1199 characters
    fs::path dir = root_;
    while (dir.string().size() + 1 + 200 < 1199 - 2) dir /= std::string(200, 'p');
    // The last name is sized so that folder, slash and one letter make 1199 characters; 2 stands
    // for "/F" and 1 for the slash before the name itself. With a root_ of 24 characters the loop
    // stops at 1029, rest is 1197 - 1029 - 1 = 167, and the folder has 1197 characters.
    size_t rest = 1199 - 2 - dir.string().size() - 1;
    dir /= std::string(rest, 'q');
    ASSERT_EQ(dir.string().size() + 2, 1199u);
    touch(dir / "F");
    // Both files exist, so the different answers below come from the length alone: 1197 + 2 = 1199
    // is probed, 1197 + 3 = 1200 counts as absent.
    touch(dir / "FF");
    EXPECT_EQ(dir_has_file(dir.c_str(), "F"), 1);
    EXPECT_EQ(dir_has_file(dir.c_str(), "FF"), 0) << "1200 characters do not fit the probe";
}

// Stands in for the window: how often one was asked for, and the title and text of the last
// request. Tests that call the check more than once either reset it or reckon with the running
// count.
struct WindowLog {
    int windows;
    std::string title, text;
};
// Has the shape MessageBoxOut calls for; ctx brings back the fixture's log_. The two strings are
// copied, so the test can look at them after the call has returned without relying on the caller's
// buffer.
void count_window(void *ctx, const char *title, const char *text)
{
    auto *log = static_cast<WindowLog *>(ctx);
    log->windows++;
    log->title = title;
    log->text = text;
}

// Runs the disk-file check on root_ with a message box that is only counted. message() gives the
// text the code builds and expected() the text it should be, so a test states just the folder and
// the words on the rows.
class DiskCheck : public TempDir {
protected:
    WindowLog log_{};
    MessageBoxOut box_{count_window, &log_, 0};  // a watched run: the window shows
    static std::string message(const std::string &dir)
    {
        // The same size as in the other tests of this message; the cut at 1399 characters below
        // follows from it, one byte going to the terminator.
        char out[1400];
        disk_files_message(dir.c_str(), out, sizeof out);
        return out;
    }
    // Spells out the complete message, with the four status words put in. The second line of the
    // instructions is the one for the program's folder, used when no rule is passed; the test of
    // the fifth line replaces it for the other rules.
    static std::string expected(const std::string &dir, const char *sgm, const char *fplay, const char *song,
                                const char *rank)
    {
        return "Data directory:\n" + dir +
               "\n"
               "\n"
               "Copy these files from your own Vexlan disk into that folder\n"
               "(the folder that contains this program, unless you passed a path):\n"
               "  SGM1.DAT     required   " +
               sgm +
               "\n"
               "  FPLAY.COM    required   " +
               fplay +
               "\n"
               "  SONG.DAT     required   " +
               song +
               "\n"
               "  VXRANK.DAT   optional   " +
               rank +
               "\n"
               "\n"
               "SGC.COM, READJS.COM, and VEXLAN.BAT are on the disk and are not read.\n"
               "ym2608_adpcm_rom.bin is optional (8192 bytes, CRC32 23c9e0d8).\n";
    }
    // The three escapes are the UTF-8 bytes of one dash, written out so that the string does not
    // depend on the source file's encoding. The title is compared both in the window and on
    // stderr.
    static constexpr const char *kTitle = "Vexlan \xE2\x80\x94 disk files needed";
};

// Goes from an empty folder to a full one. A required file that is not there reads MISSING, the
// optional ranking only "absent", so the capitals mark what the player has to act on.
TEST_F(DiskCheck, MessageNamesEachFileFoundMissingOrAbsent)
{
    const std::string d = root_.string();
    EXPECT_EQ(message(d), expected(d, "MISSING", "MISSING", "MISSING", "absent"));
    touch(root_ / "FPLAY.COM");
    touch(root_ / "VXRANK.DAT");
    EXPECT_EQ(message(d), expected(d, "MISSING", "found", "MISSING", "found"));
    touch(root_ / "SGM1.DAT");
    touch(root_ / "SONG.DAT");
    EXPECT_EQ(message(d), expected(d, "found", "found", "found", "found"));
}

// What start-up made of a file that the probe finds replaces "found" on its row; a file the
// probe does not find reads MISSING whatever start-up said.
TEST_F(DiskCheck, RowsNameFilesThatAreThereButUnusable)
{
    for (const char *f : {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"}) touch(root_ / f);
    const std::string d = root_.string();
    // Start-up flags and the words they should give. Each flag changes only its own file's row,
    // several may be set together, and for SGM1.DAT unreadable goes before damaged when both are
    // set.
    struct Case {
        unsigned flags;
        const char *sgm, *fplay, *song;
    };
    const Case cases[] = {
        {kDiskDriverReady, "found", "found", "found"},
        {kDiskDriverReady | kDiskSgm1Damaged, "damaged", "found", "found"},
        {kDiskDriverReady | kDiskSgm1Unreadable, "unreadable", "found", "found"},
        {kDiskSgm1Unreadable | kDiskSgm1Damaged, "unreadable", "found", "found"},
        {kDiskDriverNoStart, "found", "did not start", "found"},
        {kDiskFplayUnusable, "found", "unusable", "found"},
        {kDiskSongUnusable, "found", "found", "unusable"},
        {kDiskFplayUnusable | kDiskSongUnusable | kDiskSgm1Damaged, "damaged", "unusable", "unusable"},
    };
    for (const Case &c : cases) {
        char out[1400];
        disk_files_message(d.c_str(), out, sizeof out, c.flags);
        EXPECT_EQ(std::string(out), expected(d, c.sgm, c.fplay, c.song, "absent")) << c.flags;
    }
    // The same two flags as in the table, but with the file gone: its absence decides the row, and
    // the flags do not bring back "unreadable" or "damaged".
    fs::remove(root_ / "SGM1.DAT");
    char out[1400];
    disk_files_message(d.c_str(), out, sizeof out, kDiskSgm1Unreadable | kDiskSgm1Damaged);
    EXPECT_EQ(std::string(out), expected(d, "MISSING", "found", "found", "absent"));
}

TEST_F(DiskCheck, UnusableFileShowsTheBoxEvenWithTheDriverReady)
{
    for (const char *f : {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"}) touch(root_ / f);
    for (unsigned bad : {kDiskSgm1Damaged, kDiskSgm1Unreadable}) {
        // log_ is shared by both rounds, so the count starts again and each flag has to open a
        // window by itself.
        log_.windows = 0;
        testing::internal::CaptureStderr();
        check_disk_files(&box_, root_.c_str(), kDiskDriverReady | bad);
        std::string err = testing::internal::GetCapturedStderr();
        // All three files exist and the driver is ready, so a check that looked only at these
        // would log the line that everything was found.
        EXPECT_EQ(err.find("vexlan: SGM1.DAT, FPLAY.COM, and SONG.DAT found"), std::string::npos) << err;
        EXPECT_EQ(log_.windows, 1) << bad;
        EXPECT_NE(log_.text.find(bad == kDiskSgm1Damaged ? "SGM1.DAT     required   damaged\n"
                                                         : "SGM1.DAT     required   unreadable\n"),
                  std::string::npos)
            << log_.text;
    }
}

// The folder name alone is longer than the buffer. The heading "Data directory:" with its line
// break takes 16 characters, so 1383 of the 1500 z remain and the cut falls inside the name.
TEST_F(DiskCheck, MessageIsCutAt1399Characters)
{
    const std::string long_dir(1500, 'z');
    std::string m = message(long_dir);
    EXPECT_EQ(m.size(), 1399u);
    EXPECT_EQ(m.substr(0, 16), "Data directory:\n");
}

TEST_F(DiskCheck, AllFilesAndDriverReadyOnlyLogs)
{
    for (const char *f : {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"}) touch(root_ / f);
    testing::internal::CaptureStderr();
    check_disk_files(&box_, root_.c_str(), kDiskDriverReady);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vexlan: SGM1.DAT, FPLAY.COM, and SONG.DAT found\n");
    EXPECT_EQ(log_.windows, 0);
}

// With no flags set the driver did not get ready, and this alone opens the box even though no row
// shows a problem. The window and stderr carry the same title and text, so both are compared with
// one string.
TEST_F(DiskCheck, DriverNotReadyShowsTheBoxWithEveryRowFound)
{
    for (const char *f : {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"}) touch(root_ / f);
    const std::string text = expected(root_.string(), "found", "found", "found", "absent");
    testing::internal::CaptureStderr();
    check_disk_files(&box_, root_.c_str(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kTitle) + "\n" + text + "\n");
    EXPECT_EQ(log_.windows, 1);
    EXPECT_EQ(log_.title, kTitle);
    EXPECT_EQ(log_.text, text);
}

TEST_F(DiskCheck, MissingFileShowsTheBoxUnlessASmokeRunIsOn)
{
    touch(root_ / "FPLAY.COM");
    touch(root_ / "SONG.DAT");
    const std::string text = expected(root_.string(), "MISSING", "found", "found", "absent");
    {
        testing::internal::CaptureStderr();
        check_disk_files(&box_, root_.c_str(), kDiskDriverReady);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kTitle) + "\n" + text + "\n");
        EXPECT_EQ(log_.windows, 1);
    }
    {
        // quiet holds back only the window; the text still goes to stderr. The count is not reset
        // between the blocks, so 1 below means the first block's window and no second one.
        box_.quiet = 1;  // e.g. VEXLAN_STOP=title
        testing::internal::CaptureStderr();
        check_disk_files(&box_, root_.c_str(), kDiskDriverReady);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kTitle) + "\n" + text + "\n");
        EXPECT_EQ(log_.windows, 1) << "a smoke run must not wait on a window";
    }
}

// One check per disk file: each way a file can be there but unusable, for each of the four
// files, gives one status that the message's row and the log line both carry.
TEST_F(DiskCheck, EachFileStateReadsTheSameInTheRowAndTheLog)
{
    const bool root = geteuid() == 0;  // root reads a file of mode 000 all the same
    enum Kind { kMissing, kNoPermission, kFolder, kFifo, kEmpty, kOversized, kGood };
    // One way to spoil a file and the words for it. The ranking has its own column because it
    // differs in two cases: missing is "absent" and not MISSING, and empty is "found".
    struct Case {
        Kind kind;
        const char *name;
        const char *status;   // the required files' status; null: as for a good file
        const char *ranking;  // VXRANK.DAT's
    };
    const Case cases[] = {
        {kMissing, "missing", "MISSING", "absent"},
        {kNoPermission, "mode 000", "unreadable (no permission)", "unreadable (no permission)"},
        {kFolder, "folder", "unusable (a folder)", "unusable (a folder)"},
        {kFifo, "FIFO", "unusable (not a regular file)", "unusable (not a regular file)"},
        {kEmpty, "empty", "unusable (empty)", "found"},  // an empty ranking has no entries yet
        {kOversized, "one byte over the reader's limit", "unusable (too large)", "unusable (too large)"},
        {kGood, "good", "found", "found"},
    };
    // The order matters further down: rows[which] expects the numbers of the three required files
    // to be 0, 1 and 2 in this order.
    const int files[] = {kDiskSgm1, kDiskFplay, kDiskSong, kDiskRanking};
    int n = 0;
    for (const Case &c : cases) {
        // Root would be able to read the file, so this case would report "found" and is left out.
        if (c.kind == kNoPermission && root) continue;
        for (int which : files) {
            // A numbered folder for each pair of case and file, so nothing from one round, such as
            // a FIFO or an oversized file, is left in the next.
            const fs::path dir = root_ / ("case" + std::to_string(n++));
            // All four files start out good and then one is taken away and replaced, so a wrong
            // status on another row can only be spill-over from that one.
            for (int k : files) touch(dir / disk_file_name(k));
            const fs::path path = dir / disk_file_name(which);
            // The good file has to go first: mkfifo fails on a name that exists, and a folder
            // cannot be made over a file.
            fs::remove(path);
            switch (c.kind) {
                case kMissing: break;
                case kNoPermission:
                    touch(path);
                    fs::permissions(path, fs::perms::none);
                    break;
                case kFolder: fs::create_directories(path); break;
                case kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
                case kEmpty: std::fclose(std::fopen(path.c_str(), "wb")); break;
                case kOversized: {
                    // open and ftruncate give the file its size without writing the contents.
                    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);  // sparse: no disk used
                    ASSERT_GE(fd, 0);
                    // One byte more than disk_file_limit allows, the smallest size that must be
                    // refused. The limit is asked for by file, so each one is tested at its own
                    // edge.
                    ASSERT_EQ(ftruncate(fd, off_t(disk_file_limit(which) + 1)), 0);
                    close(fd);
                    break;
                }
                case kGood: break;
            }
            if (c.kind == kGood) touch(path);
            const std::string d = dir.string();
            const std::string label = std::string(c.name) + " " + disk_file_name(which);
            const std::string status = which == kDiskRanking ? c.ranking : c.status;

            DiskFiles state;
            // The files are looked at once here. The status, the log line and the message below
            // are all taken from this one state, which is what keeps them in agreement.
            disk_files_check(&state, d.c_str());
            EXPECT_EQ(disk_file_status(&state, which), status) << label;
            for (int k : files) {
                if (k == which) continue;
                EXPECT_STREQ(disk_file_status(&state, k), "found") << label << " " << k;
            }

            testing::internal::CaptureStderr();
            disk_files_log(&state, d.c_str());
            const std::string log = testing::internal::GetCapturedStderr();
            // Only a file that is there but cannot be used gets a log line. "found", MISSING and
            // "absent" stay silent, so an empty ranking, which counts as found, logs nothing.
            const bool says = status != "found" && status != "MISSING" && status != "absent";
            EXPECT_EQ(log, says ? "vexlan: " + std::string(disk_file_name(which)) + " " + status + " in " +
                                      d + "\n"
                                : std::string())
                << label;

            // Clears the window count and text of the round before, since both are checked again
            // below.
            log_ = WindowLog{};
            testing::internal::CaptureStderr();
            check_disk_files(&box_, d.c_str(), &state, kDiskDriverReady, kDirCommandLine);
            const std::string err = testing::internal::GetCapturedStderr();
            // A bad ranking does not open the box, as the file is optional; any status but "found"
            // on a required file does, even with the driver ready.
            const bool box = which != kDiskRanking && status != "found";
            EXPECT_EQ(log_.windows, box ? 1 : 0) << label;
            if (box) {
                const char *rows[] = {"  SGM1.DAT     required   ", "  FPLAY.COM    required   ",
                                      "  SONG.DAT     required   "};
                EXPECT_NE(log_.text.find(std::string(rows[which]) + status + "\n"), std::string::npos)
                    << label << "\n"
                    << log_.text;
                // kDirCommandLine was passed above, so the message must explain the folder by that
                // rule and not by the default line.
                EXPECT_NE(log_.text.find("\n(the folder you passed on the command line):\n"),
                          std::string::npos);
            } else {
                // Compares all of stderr: in this case the check writes the line about the three
                // required files and nothing about a bad ranking, which was the job of
                // disk_files_log.
                EXPECT_EQ(err, "vexlan: SGM1.DAT, FPLAY.COM, and SONG.DAT found\n") << label;
            }
            // the flags of start-up do not hide what the check found
            disk_files_apply_flags(&state, kDiskSgm1Damaged | kDiskFplayUnusable | kDiskSongUnusable);
            if (status != "found") {
                EXPECT_EQ(disk_file_status(&state, which), status) << label;
            }
            std::error_code ec;
            // The error_code form is needed because in the missing case there is no file whose
            // mode could be set, and the throwing form would end the test.
            fs::permissions(path, fs::perms::owner_all, ec);
        }
    }
}

// The fifth line says which rule chose the folder; the other lines stay as they are.
TEST_F(DiskCheck, FifthLineSaysWhichRuleChoseTheFolder)
{
    for (const char *f : {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"}) touch(root_ / f);
    const std::string d = root_.string();
    DiskFiles files;
    // One check serves all the rules: the rule changes only how the folder is explained, not what
    // is said about the files.
    disk_files_check(&files, d.c_str());
    struct Case {
        DataDirRule rule;
        const char *line;
    };
    // Two pairs of rules share a line: the program's folder reads the same as a hit and as a
    // fallback, and so does the user's data folder.
    const Case cases[] = {
        {kDirProgramFallback, "(the folder that contains this program, unless you passed a path):"},
        {kDirProgram, "(the folder that contains this program, unless you passed a path):"},
        {kDirCommandLine, "(the folder you passed on the command line):"},
        {kDirAssetsEnv, "(the folder VEXLAN_ASSETS names):"},
        {kDirProgramSub, "(the folder VEXLAN beside this program):"},
        {kDirRelative, "(assets/raw/VEXLAN under the folder you started it from):"},
        {kDirUserData, "(your data folder; create it if it does not exist):"},
        {kDirUserDataFallback, "(your data folder; create it if it does not exist):"},
        {kDirSharedData, "(a shared data folder named by XDG_DATA_DIRS):"},
        {kDirContent, "(the folder of the file you loaded):"},
    };
    const std::string program_line = "(the folder that contains this program, unless you passed a path):";
    const std::string base = expected(d, "found", "found", "found", "absent");
    for (const Case &c : cases) {
        char out[1400];
        disk_files_message(d.c_str(), &files, c.rule, out, sizeof out);
        std::string want = base;
        // Only this line is exchanged in the full text, so the comparison also covers the lines
        // that must not change. program_line has to match the one in expected() exactly; if it did
        // not, find would give npos and replace would throw.
        want.replace(want.find(program_line), program_line.size(), c.line);
        EXPECT_EQ(std::string(out), want) << c.rule;
    }
}

// Holds the data folders worked out from the XDG variables and HOME. shared() copies the first
// shared_count entries, so lists can be compared whole, order included, without looking at unused
// slots.
class DataPlacesTest : public TempDir {
protected:
    DataPlaces places_{};
    std::vector<std::string> shared() const
    {
        return std::vector<std::string>(places_.shared, places_.shared + places_.shared_count);
    }
};

TEST_F(DataPlacesTest, FoldersFromTheVariables)
{
    // the defaults: ~/.local/share/vexlan and /usr/local/share, /usr/share with games/ too
    entry_data_places(&places_, nullptr, nullptr, "/home/u");
    // After places_ the arguments are XDG_DATA_HOME, XDG_DATA_DIRS and HOME. With the first two
    // null the user's folder is built from HOME and the shared ones from the defaults.
    EXPECT_STREQ(places_.user, "/home/u/.local/share/vexlan");
    EXPECT_EQ(shared(), (std::vector<std::string>{"/usr/local/share/vexlan", "/usr/local/share/games/vexlan",
                                                  "/usr/share/vexlan", "/usr/share/games/vexlan"}));
    entry_data_places(&places_, "/xdg/data/", "/opt/share::relative/share:/srv//", "/home/u");
    // Slashes at the end are dropped before "/vexlan" is added, one as in "/xdg/data/" or two as
    // in "/srv//".
    EXPECT_STREQ(places_.user, "/xdg/data/vexlan");
    // Each usable entry gives two folders, the plain one and then the one under games/. Here four
    // entries, one empty and one relative, leave two and so four folders.
    EXPECT_EQ(shared(), (std::vector<std::string>{"/opt/share/vexlan", "/opt/share/games/vexlan",
                                                  "/srv/vexlan", "/srv/games/vexlan"}))
        << "empty and relative entries are ignored";
    // a relative XDG_DATA_HOME is ignored; without HOME there is no user's folder
    entry_data_places(&places_, "relative", nullptr, "/home/u");
    EXPECT_STREQ(places_.user, "/home/u/.local/share/vexlan");
    entry_data_places(&places_, nullptr, nullptr, nullptr);
    EXPECT_STREQ(places_.user, "");
    // many folders: the list stops at its capacity
    std::string many;
    // Forty entries would give 80 folders. The last one kept is the games folder of /d7, the
    // eighth entry, so the list holds 8 x 2 = 16.
    for (int i = 0; i < 40; i++) many += "/d" + std::to_string(i) + ":";
    entry_data_places(&places_, nullptr, many.c_str(), nullptr);
    EXPECT_EQ(places_.shared_count, kDataPlacesShared);
    EXPECT_STREQ(places_.shared[kDataPlacesShared - 1], "/d7/games/vexlan");
}

// The data folders come after the program's folders and assets/raw/VEXLAN, before the
// fallback; the fallback names the user's folder when the program's is no place for files.
TEST_F(DataPlacesTest, SearchLooksInTheDataFoldersAfterTheProgramsFolders)
{
    // user is the folder with "vexlan" already added, while entry_data_places gets only root_/xdg;
    // the assertion below makes sure that both ways lead to the same path.
    const fs::path prog = root_ / "prog", cwd = root_ / "cwd", user = root_ / "xdg" / "vexlan";
    const fs::path share1 = root_ / "share1", share2 = root_ / "share2";
    fs::create_directories(prog);
    fs::create_directories(cwd);
    const std::string dirs = share1.string() + ":" + share2.string();
    // With HOME null the user's folder can only come from the first variable, and the shared
    // folders from the two made up here, not from those of the machine.
    entry_data_places(&places_, (root_ / "xdg").c_str(), dirs.c_str(), nullptr);
    ASSERT_EQ(std::string(places_.user), user.string());
    const fs::path old_cwd = fs::current_path();
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    // Runs the search with this test's program folder and places_. The rule comes back through the
    // pointer, so one call gives both the folder and the reason for it; a test that checks only
    // the folder leaves rule unread.
    auto choose = [&](DataDirRule *rule, const char *candidate = nullptr, const char *env = nullptr) {
        char out[kDataDirCapacity];
        *rule = entry_choose_data_directory(candidate, env, prog.c_str(), &places_, out, sizeof out);
        return std::string(out);
    };
    DataDirRule rule;
    EXPECT_EQ(choose(&rule), user.string());
    EXPECT_EQ(rule, kDirUserDataFallback) << "an empty program folder is not where the files go";
    touch(prog / "CMakeCache.txt");
    EXPECT_EQ(choose(&rule), user.string());
    EXPECT_EQ(rule, kDirUserDataFallback) << "the build tree is no place for the user's files";
    fs::remove(prog / "CMakeCache.txt");
    if (geteuid() != 0) {  // root writes anywhere
        // Read and search rights without write. They are given back right after the check, because
        // later steps put files into this folder.
        fs::permissions(prog, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(choose(&rule), user.string());
        EXPECT_EQ(rule, kDirUserDataFallback) << "a folder the user cannot write to";
        fs::permissions(prog, fs::perms::owner_all);
    }

    // From here files are added from the last place searched to the first: games/ under the second
    // shared folder is the last of four, and each new hit must win over those made before it.
    touch(share2 / "games" / "vexlan" / "SGM1.DAT");
    EXPECT_EQ(choose(&rule), (share2 / "games" / "vexlan").string());
    EXPECT_EQ(rule, kDirSharedData);
    touch(share1 / "vexlan" / "SGM1.DAT");
    EXPECT_EQ(choose(&rule), (share1 / "vexlan").string());
    fs::create_directories(user / "SGM1.DAT");  // a folder of that name is no hit
    EXPECT_EQ(choose(&rule), (share1 / "vexlan").string());
    // The folder has to go before touch can make a regular file of the same name; fopen cannot
    // open a folder for writing.
    fs::remove(user / "SGM1.DAT");
    touch(user / "SGM1.DAT");
    EXPECT_EQ(choose(&rule), user.string());
    EXPECT_EQ(rule, kDirUserData);
    touch(cwd / "assets/raw/VEXLAN/SGM1.DAT");
    // The answer is the relative path as written, not an absolute one, so it is only good while
    // the working directory stays the same.
    EXPECT_EQ(choose(&rule), "assets/raw/VEXLAN");
    EXPECT_EQ(rule, kDirRelative);
    touch(prog / "VEXLAN" / "SGM1.DAT");
    EXPECT_EQ(choose(&rule), (prog / "VEXLAN").string());
    EXPECT_EQ(rule, kDirProgramSub);
    touch(prog / "SGM1.DAT");
    EXPECT_EQ(choose(&rule), prog.string());
    EXPECT_EQ(rule, kDirProgram);
    // SGM1.DAT now lies in all the places tried before, and VEXLAN_ASSETS still wins. Neither /env
    // nor /args is made by the test: a name given outright is used as it is.
    EXPECT_EQ(choose(&rule, nullptr, "/env"), "/env");
    EXPECT_EQ(rule, kDirAssetsEnv);
    EXPECT_EQ(choose(&rule, "/args", "/env"), "/args");
    EXPECT_EQ(rule, kDirCommandLine);
    ASSERT_EQ(chdir(old_cwd.c_str()), 0);
}

// Where nothing holds SGM1.DAT, the folder named is the user's data folder, the one the README
// and the manual name, unless the player keeps files beside the program already: that folder
// then holds a disk file, may be written to and is not the build tree.
TEST(DataDirFallback, NamesTheUserDataFolderUnlessTheProgramsFolderHoldsTheFiles)
{
    const bool root = geteuid() == 0;  // root writes to a folder of mode 0555 all the same
    enum Where { kUser, kProgram };
    // What to put into the program's folder, how to restrict it, and which of the two fallbacks
    // must be named. The build-tree row with FPLAY.COM and the unwritable row with SONG.DAT show
    // that either condition outweighs a disk file that is there.
    struct Case {
        const char *name;
        std::vector<const char *> files;  // made in the program's folder
        std::vector<const char *> folders;
        bool read_only, no_user_folder;
        bool files_unreadable;  // the files made are of mode 000
        Where where;
    };
    // clang-format off
    const Case cases[] = {
        {"empty writable folder", {}, {}, false, false, false, kUser},
        {"holds FPLAY.COM", {"FPLAY.COM"}, {}, false, false, false, kProgram},
        {"holds SONG.DAT", {"SONG.DAT"}, {}, false, false, false, kProgram},
        {"holds VXRANK.DAT", {"VXRANK.DAT"}, {}, false, false, false, kProgram},
        {"holds only other files", {"vexlan-check", "ym2608_adpcm_rom.bin", "fplay.com"}, {}, false, false, false, kUser},
        // the search passed it by, yet the player put it there
        {"holds an unreadable SGM1.DAT", {"SGM1.DAT"}, {}, false, false, true, kProgram},
        {"a folder named FPLAY.COM", {}, {"FPLAY.COM"}, false, false, false, kUser},
        {"build tree", {"CMakeCache.txt"}, {}, false, false, false, kUser},
        {"build tree holding FPLAY.COM", {"CMakeCache.txt", "FPLAY.COM"}, {}, false, false, false, kUser},
        {"unwritable", {}, {}, true, false, false, kUser},
        {"unwritable holding SONG.DAT", {"SONG.DAT"}, {}, true, false, false, kUser},
        {"no user's data folder", {}, {}, false, true, false, kProgram},
    };
    // clang-format on
    for (const Case &c : cases) {
        if ((c.read_only || c.files_unreadable) && root) continue;
        const std::filesystem::path base = fresh_test_dir("data-dir-fallback", c.name);
        const fs::path prog = base / "bin", home = base / "home", cwd = base / "cwd";
        fs::create_directories(prog);
        fs::create_directories(cwd);
        for (const char *f : c.files) {
            touch(prog / f);
            // Mode 000 comes after touch has written the byte. SGM1.DAT is then no hit for the
            // search, yet its name still counts as a disk file when the fallback is chosen.
            if (c.files_unreadable) fs::permissions(prog / f, fs::perms::none);
        }
        for (const char *d : c.folders) fs::create_directories(prog / d);
        // Has to follow the making of files and folders, which an unwritable folder would refuse.
        if (c.read_only) fs::permissions(prog, fs::perms::owner_read | fs::perms::owner_exec);
        DataPlaces places;
        // A folder that does not exist stands for XDG_DATA_DIRS, because null would bring in
        // /usr/local/share and /usr/share and a file installed there could be found. The home
        // folder is not created either: the fallback names the user's folder before it exists.
        entry_data_places(&places, nullptr, "/nonexistent", c.no_user_folder ? nullptr : home.c_str());
        const fs::path old_cwd = fs::current_path();
        ASSERT_EQ(chdir(cwd.c_str()), 0);  // no assets/raw/VEXLAN here
        char out[kDataDirCapacity];
        DataDirRule rule =
            entry_choose_data_directory(nullptr, nullptr, prog.c_str(), &places, out, sizeof out);
        ASSERT_EQ(chdir(old_cwd.c_str()), 0);
        // Gives the owner full rights again, so that the folder's contents can be removed later.
        fs::permissions(prog, fs::perms::owner_all);
        if (c.where == kUser) {
            EXPECT_EQ(std::string(out), (home / ".local/share/vexlan").string()) << c.name;
            EXPECT_EQ(rule, kDirUserDataFallback) << c.name;
        } else {
            EXPECT_EQ(std::string(out), prog.string()) << c.name;
            // The rule is the fallback and not kDirProgram, even where an unreadable SGM1.DAT is
            // in the folder: it was named for want of a hit.
            EXPECT_EQ(rule, kDirProgramFallback) << c.name;
        }
    }
}

// The options' data-folder fields reach the search.
TEST_F(DataPlacesTest, ResolveTakesTheDataFoldersFromTheOptions)
{
    const fs::path user = root_ / "data" / "vexlan";
    touch(user / "SGM1.DAT");
    // The variable names the folder above; the search adds "vexlan" itself and so arrives at the
    // folder where SGM1.DAT was put.
    const std::string home = (root_ / "data").string();
    // Zeroed, so there is no candidate and no VEXLAN_ASSETS value, either of which would end the
    // search before the data folders.
    AppOptions o{};
    o.xdg_data_home = home.c_str();
    o.xdg_data_dirs = "/nonexistent";
    char dir[kDataDirCapacity];
    // Starts with a rule the test does not expect, so kDirUserData below can only have been set by
    // the call.
    DataDirRule rule = kDirProgramFallback;
    testing::internal::CaptureStderr();
    entry_resolve_data_directory(&o, dir, sizeof dir, &rule);
    testing::internal::GetCapturedStderr();
    // the test program's folder holds no SGM1.DAT (unless someone put one there)
    if (rule == kDirProgram || rule == kDirProgramSub || rule == kDirRelative)
        GTEST_SKIP() << "skipped: SGM1.DAT lies beside the test program";
    EXPECT_EQ(std::string(dir), user.string());
    EXPECT_EQ(rule, kDirUserData);
}
}  // namespace
