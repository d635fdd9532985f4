// The command line, the data-directory search and the disk-file check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/options.h"
#include "common/message_box.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path &p)
{
    fs::create_directories(p.parent_path());
    FILE *f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr) << p;
    std::fclose(f);
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vexlan_entry_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST(ScanArgs, ArgumentsInOrder)
{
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
        {{"--ym2608-rom", "--help"}, nullptr, 0, "--help"},        // the value is consumed whatever it is
        {{"--help", "--ym2608-rom", "late.bin"}, nullptr, 1, ""},  // the scan stops at help
        {{"first", "second"}, "first", 0, ""},
        {{"", "second"}, "", 0, ""},  // an empty first candidate is not replaced
    };
    for (const Case &c : cases) {
        std::vector<char *> argv = {const_cast<char *>("vexlan")};
        for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        AppOptions out{};
        out.data_candidate = "stale";
        out.help = 7;
        out.ym2608_rom = "stale";
        entry_scan_args(int(argv.size() - 1), argv.data(), &out);
        std::string label;
        for (const char *a : c.args) label += std::string("[") + a + "]";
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
    struct Case {
        std::vector<const char *> args;
        const char *error;  // "" when accepted
        int fullscreen, scale, integer_scale, aspect, volume;
        const char *record, *replay, *candidate;
        int version, help;
    };
    const Case cases[] = {
        {{}, "", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--fullscreen", "--window"}, "", 0, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--window", "--fullscreen"}, "", 1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--scale", "3", "data"}, "", -1, 3, -1, -1, -1, nullptr, nullptr, "data", 0, 0},
        {{"--scale", "8"}, "", -1, 8, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--scale", "9"},
         "--scale 9: expected a whole number from 1 to 8",
         -1,
         0,
         -1,
         -1,
         -1,
         nullptr,
         nullptr,
         nullptr,
         0,
         0},
        {{"--scale", "0"},
         "--scale 0: expected a whole number from 1 to 8",
         -1,
         0,
         -1,
         -1,
         -1,
         nullptr,
         nullptr,
         nullptr,
         0,
         0},
        {{"--scale", "+2"},
         "--scale +2: expected a whole number from 1 to 8",
         -1,
         0,
         -1,
         -1,
         -1,
         nullptr,
         nullptr,
         nullptr,
         0,
         0},
        {{"--scale"}, "--scale: needs a value", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--integer-scale"}, "", -1, 0, 1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--aspect", "4:3"}, "", -1, 0, -1, 1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--aspect", "1:1"}, "", -1, 0, -1, 0, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--aspect", "16:9"},
         "--aspect 16:9: expected 4:3 or 1:1",
         -1,
         0,
         -1,
         -1,
         -1,
         nullptr,
         nullptr,
         nullptr,
         0,
         0},
        {{"--volume", "0"}, "", -1, 0, -1, -1, 0, nullptr, nullptr, nullptr, 0, 0},
        {{"--volume", "100"}, "", -1, 0, -1, -1, 100, nullptr, nullptr, nullptr, 0, 0},
        {{"--volume", "101"},
         "--volume 101: expected a whole number from 0 to 100",
         -1,
         0,
         -1,
         -1,
         -1,
         nullptr,
         nullptr,
         nullptr,
         0,
         0},
        {{"--volume", "-1"},
         "--volume -1: expected a whole number from 0 to 100",
         -1,
         0,
         -1,
         -1,
         -1,
         nullptr,
         nullptr,
         nullptr,
         0,
         0},
        // a value is taken whatever it looks like, so a file may be called "--x"
        {{"--record", "--x", "--replay", "in.vxr"}, "", -1, 0, -1, -1, -1, "--x", "in.vxr", nullptr, 0, 0},
        {{"--record", ""}, "--record: needs a value", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 0, 0},
        {{"--version"}, "", -1, 0, -1, -1, -1, nullptr, nullptr, nullptr, 1, 0},
        {{"--versio", "data"}, "--versio: unknown option", -1, 0, -1, -1, -1, nullptr, nullptr, "data", 0, 0},
        // the first refusal is the one reported
        {{"--bogus", "--scale", "x"},
         "--bogus: unknown option",
         -1,
         0,
         -1,
         -1,
         -1,
         nullptr,
         nullptr,
         nullptr,
         0,
         0},
        {{"--bogus", "--help"},
         "--bogus: unknown option",
         -1,
         0,
         -1,
         -1,
         -1,
         nullptr,
         nullptr,
         nullptr,
         0,
         1},
        // one dash is not an option: "-x" stays a folder name as before
        {{"-x"}, "", -1, 0, -1, -1, -1, nullptr, nullptr, "-x", 0, 0},
    };
    for (const Case &c : cases) {
        std::vector<char *> argv = {const_cast<char *>("vexlan")};
        for (const char *a : c.args) argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        AppOptions out{};
        out.scale = 5;  // stale values are cleared
        out.record_path = "stale";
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
        EXPECT_STREQ(out.record_path ? out.record_path : "(none)", c.record ? c.record : "(none)") << label;
        EXPECT_STREQ(out.replay_path ? out.replay_path : "(none)", c.replay ? c.replay : "(none)") << label;
        EXPECT_STREQ(out.data_candidate ? out.data_candidate : "(none)", c.candidate ? c.candidate : "(none)")
            << label;
        EXPECT_EQ(out.version, c.version) << label;
        EXPECT_EQ(out.help, c.help) << label;
    }
}

TEST(ScanArgs, UsageTextIsExact)
{
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    entry_print_usage(f);
    std::rewind(f);
    char buf[1024] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "usage: vexlan [data-directory] [--ym2608-rom file]\n"
                                   "\n"
                                   "Put SGM1.DAT, FPLAY.COM, and SONG.DAT from your own\n"
                                   "Vexlan disk next to this program. VXRANK.DAT and\n"
                                   "ym2608_adpcm_rom.bin are optional. SGC.COM, READJS.COM,\n"
                                   "and VEXLAN.BAT are not read.\n");
}

class DataDir : public TempDir {
protected:
    std::string search(const char *candidate, const char *env, const char *program_dir)
    {
        char out[kDataDirCapacity];
        std::memset(out, 'x', sizeof out);
        entry_search_data_directory(candidate, env, program_dir, out, sizeof out);
        return out;
    }
};

TEST_F(DataDir, SearchOrderFirstMatchWins)
{
    const fs::path prog = root_ / "prog";
    const fs::path cwd = root_ / "cwd";
    fs::create_directories(prog);
    fs::create_directories(cwd);
    const fs::path old_cwd = fs::current_path();
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    const std::string P = prog.string();

    // nothing anywhere
    EXPECT_EQ(search("given", "env", P.c_str()), "given");
    EXPECT_EQ(search("", "env", P.c_str()), "env");
    EXPECT_EQ(search(nullptr, "env", P.c_str()), "env");
    EXPECT_EQ(search("", "", P.c_str()), P) << "SGM1.DAT nowhere: the program's directory";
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
    touch(prog / "FPLAY.COM");
    touch(prog / "SONG.DAT");
    EXPECT_EQ(search(nullptr, nullptr, P.c_str()), P + "/VEXLAN");

    ASSERT_EQ(chdir(old_cwd.c_str()), 0);
}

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
    prog /= std::string(1020 - prog.string().size() - 1, 'q');
    ASSERT_EQ(prog.string().size(), 1020u);
    touch(prog / "VEXLAN" / "SGM1.DAT");
    const fs::path old_cwd = fs::current_path();
    ASSERT_EQ(chdir(root_.c_str()), 0);  // no assets/raw/VEXLAN here
    std::string got = search(nullptr, nullptr, prog.c_str());
    ASSERT_EQ(chdir(old_cwd.c_str()), 0);
    EXPECT_EQ(got, prog.string());

    // one that fits is still found
    fs::path shorter = root_ / "short";
    touch(shorter / "VEXLAN" / "SGM1.DAT");
    EXPECT_EQ(search(nullptr, nullptr, shorter.c_str()), (shorter / "VEXLAN").string());
}

TEST_F(DataDir, ResolveUsesTheOptionsStoresAndLogs)
{
    const std::string env_dir = (root_ / "from env").string();
    AppOptions o{};
    o.assets = env_dir.c_str();
    char dir[kDataDirCapacity];
    testing::internal::CaptureStderr();
    const char *got = entry_resolve_data_directory(&o, dir, sizeof dir);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vexlan: data directory: " + env_dir + "\n");
    EXPECT_EQ(got, dir);
    EXPECT_EQ(std::string(dir), env_dir);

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
    testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string(dir), "");
    EXPECT_NE(std::string(dir), "cmdline");
}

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

TEST_F(DataDir, ProbePathsOver1199CharactersCountAsAbsent)
{
    // a real directory whose path plus "/F" is exactly 1199 characters
    fs::path dir = root_;
    while (dir.string().size() + 1 + 200 < 1199 - 2) dir /= std::string(200, 'p');
    size_t rest = 1199 - 2 - dir.string().size() - 1;
    dir /= std::string(rest, 'q');
    ASSERT_EQ(dir.string().size() + 2, 1199u);
    touch(dir / "F");
    touch(dir / "FF");
    EXPECT_EQ(dir_has_file(dir.c_str(), "F"), 1);
    EXPECT_EQ(dir_has_file(dir.c_str(), "FF"), 0) << "1200 characters do not fit the probe";
}

struct WindowLog {
    int windows;
    std::string title, text;
};
void count_window(void *ctx, const char *title, const char *text)
{
    auto *log = static_cast<WindowLog *>(ctx);
    log->windows++;
    log->title = title;
    log->text = text;
}

class DiskCheck : public TempDir {
protected:
    WindowLog log_{};
    MessageBoxOut box_{count_window, &log_, 0};  // a watched run: the window shows
    static std::string message(const std::string &dir)
    {
        char out[1400];
        disk_files_message(dir.c_str(), out, sizeof out);
        return out;
    }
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
    static constexpr const char *kTitle = "Vexlan \xE2\x80\x94 disk files needed";
};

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
    fs::remove(root_ / "SGM1.DAT");
    char out[1400];
    disk_files_message(d.c_str(), out, sizeof out, kDiskSgm1Unreadable | kDiskSgm1Damaged);
    EXPECT_EQ(std::string(out), expected(d, "MISSING", "found", "found", "absent"));
}

TEST_F(DiskCheck, UnusableFileShowsTheBoxEvenWithTheDriverReady)
{
    for (const char *f : {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"}) touch(root_ / f);
    for (unsigned bad : {kDiskSgm1Damaged, kDiskSgm1Unreadable}) {
        log_.windows = 0;
        testing::internal::CaptureStderr();
        check_disk_files(&box_, root_.c_str(), kDiskDriverReady | bad);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("vexlan: SGM1.DAT, FPLAY.COM, and SONG.DAT found"), std::string::npos) << err;
        EXPECT_EQ(log_.windows, 1) << bad;
        EXPECT_NE(log_.text.find(bad == kDiskSgm1Damaged ? "SGM1.DAT     required   damaged\n"
                                                         : "SGM1.DAT     required   unreadable\n"),
                  std::string::npos)
            << log_.text;
    }
}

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
        box_.quiet = 1;  // e.g. VEXLAN_STOP=title
        testing::internal::CaptureStderr();
        check_disk_files(&box_, root_.c_str(), kDiskDriverReady);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kTitle) + "\n" + text + "\n");
        EXPECT_EQ(log_.windows, 1) << "a smoke run must not wait on a window";
    }
}

}  // namespace
