// The vexlan program run headless: command line, data-directory search, disk-file message,
// exit statuses and the smoke-run controls, read from its standard error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/options.h"
#include "command_run.h"
#include "common/version.h"

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status;
    std::string err;
};

std::string program_path()
{
    return build_dir() + "/vexlan";
}

// Runs `program args` in `cwd` with a clean smoke-run environment plus `env` (NAME=value ...).
ProgramRun run(const std::string &env, const std::string &args, const std::string &cwd = "/tmp",
               const std::string &program = program_path())
{
    std::string cmd = "cd '" + cwd +
                      "' && env -u VEXLAN_ASSETS -u VEXLAN_HOLD -u VEXLAN_STOP "
                      "-u VEXLAN_TRACE -u VEXLAN_FRAMES -u VEXLAN_SUSTAIN -u VEXLAN_YM2608_ROM "
                      "-u XDG_DATA_HOME XDG_DATA_DIRS=/nonexistent HOME=/nonexistent "
                      "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VEXLAN_FAST=1 " +
                      env + " '" + program + "' " + args + " 2>&1 >/dev/null";
    CommandRun c = run_command(cmd);
    return {c.status, c.out};
}

int count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

const char *kUsage = "usage: vexlan [data-directory] [--ym2608-rom file]\n"
                     "\n"
                     "Put SGM1.DAT, FPLAY.COM, and SONG.DAT from your own\n"
                     "Vexlan disk into your data folder, ~/.local/share/vexlan\n"
                     "($XDG_DATA_HOME/vexlan when that is set). VXRANK.DAT and\n"
                     "ym2608_adpcm_rom.bin are optional. SGC.COM, READJS.COM,\n"
                     "and VEXLAN.BAT are not read.\n";

// The options after the usage, as --help prints them.
const char *kOptionsText =
    "\n"
    "Options:\n"
    "  --fullscreen, --window  start fullscreen or in a window (F11, Alt+Enter switch)\n"
    "  --scale N               open the window at N x 640 x 400 (1 to 8)\n"
    "  --integer-scale         draw every pixel as the same whole number of screen pixels\n"
    "  --aspect 4:3            show the 400-line picture on a 4:3 screen, as the PC-98 did\n"
    "                          (1:1, square pixels, is the default)\n"
    "  --volume 0-100          output volume in percent\n"
    "  --record FILE           write the keys of every frame to FILE\n"
    "  --replay FILE           play the keys in FILE instead of the keyboard\n"
    "  --version               print the version and exit\n"
    "Each has an environment twin for launchers: VEXLAN_FULLSCREEN, VEXLAN_WINDOW,\n"
    "VEXLAN_SCALE, VEXLAN_INTEGER_SCALE, VEXLAN_ASPECT, VEXLAN_VOLUME, VEXLAN_RECORD,\n"
    "VEXLAN_REPLAY; the command line wins. A twin's value the program cannot use is\n"
    "reported in one line, and the default is used.\n"
    "\n"
    "Keys: arrows or WASD move, Z or Space fire, X or Enter mode, Escape start, F10 quit,\n"
    "P or Pause pause, F1 help, F5 save state, F7 load state, Backspace (held) rewind,\n"
    "Tab (held) fast forward, F9 mute, F11 or Alt+Enter fullscreen, F12 screenshot.\n";

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(program_path())) GTEST_SKIP() << "skipped: the vexlan program is not built";
        scratch_ =
            fs::path(VEXLAN_TEST_OUTPUT_DIR) /
            ("program-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
    }
    static void touch(const fs::path &p)
    {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "not a real disk file";
    }
    fs::path scratch_;
};

TEST_F(ProgramTest, HelpPrintsUsageAndOpensNothing)
{
    for (const char *args : {"--help", "-h", "/some/dir --help", "-h --ym2608-rom x"}) {
        ProgramRun r = run("", args);
        EXPECT_EQ(r.status, 0) << args;
        // the six usage lines as they stand, then the player's options
        EXPECT_EQ(r.err, std::string(kUsage) + kOptionsText) << args;
    }
    ProgramRun r = run("VEXLAN_STOP=title", "-hx");  // a dash word is a data directory
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("vexlan: data directory: -hx\n"), std::string::npos) << r.err;
}

// Help wins wherever it stands, also as an option's value, over a bad option before it and over
// a twin's bad value: the usage alone, status 0, and no file made of "--help".
TEST_F(ProgramTest, HelpWinsEvenWhereAnOptionExpectsItsValue)
{
    for (const char *args : {"--scale --help", "--record --help", "--replay -h", "--volume 400 -h",
                             "--bogus --help", "data --aspect --help --scale 0"}) {
        ProgramRun r = run("VEXLAN_SCALE=9", args, scratch_.string());
        EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
        EXPECT_EQ(r.err, std::string(kUsage) + kOptionsText) << args;
    }
    EXPECT_FALSE(fs::exists(scratch_ / "--help"));
    EXPECT_FALSE(fs::exists(scratch_ / "-h"));
}

// A mistyped option is refused before anything opens: it is not taken as the data folder.
TEST_F(ProgramTest, BadOptionsExitTwoWithTheUsage)
{
    struct Case {
        const char *env, *args, *line;
    };
    const Case cases[] = {
        {"", "--versoin", "vexlan: --versoin: unknown option\n"},
        {"", "--scale 0", "vexlan: --scale 0: expected a whole number from 1 to 8\n"},
        {"", "--volume", "vexlan: --volume: needs a value\n"},
        {"", "--aspect 16:9", "vexlan: --aspect 16:9: expected 4:3 or 1:1\n"},
        // the twin's value is no excuse for a bad command line
        {"VEXLAN_VOLUME=50", "--volume x", "vexlan: --volume x: expected a whole number from 0 to 100\n"},
    };
    for (const Case &c : cases) {
        ProgramRun r = run(c.env, c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, std::string(c.line) + kUsage) << c.args;
    }
}

// A twin's bad value, left in a launcher, does not stop the game: one line names it and the
// value used, and the run goes on to its end.
TEST_F(ProgramTest, TwinsBadValuesAreReportedAndTheGamePlays)
{
    struct Case {
        const char *env, *lines;
    };
    const Case cases[] = {
        {"VEXLAN_SCALE=9", "vexlan: VEXLAN_SCALE=9: expected a whole number from 1 to 8; using 1\n"},
        {"VEXLAN_VOLUME=x", "vexlan: VEXLAN_VOLUME=x: expected a whole number from 0 to 100; using 100\n"},
        {"VEXLAN_ASPECT=16:9", "vexlan: VEXLAN_ASPECT=16:9: expected 4:3 or 1:1; using 1:1\n"},
        {"VEXLAN_ASPECT=16:9 VEXLAN_SCALE=0",
         "vexlan: VEXLAN_SCALE=0: expected a whole number from 1 to 8; using 1\n"
         "vexlan: VEXLAN_ASPECT=16:9: expected 4:3 or 1:1; using 1:1\n"},
    };
    for (const Case &c : cases) {
        ProgramRun r = run(std::string(c.env) + " VEXLAN_FRAMES=3", "/nonexistent");
        EXPECT_EQ(r.status, 0) << c.env << "\n" << r.err;
        EXPECT_EQ(r.err.find(c.lines), 0u) << c.env << ": the lines come first\n" << r.err;
        EXPECT_EQ(count(r.err, ": expected "), count(c.lines, ": expected ")) << c.env << ": once each\n"
                                                                              << r.err;
        EXPECT_NE(r.err.find("smoke: frame limit 3\n"), std::string::npos) << c.env << "\n" << r.err;
        EXPECT_EQ(r.err.find("usage:"), std::string::npos) << c.env;
    }
    // a command-line value stands over the twin, which is then not reported
    ProgramRun r = run("VEXLAN_SCALE=9 VEXLAN_FRAMES=3", "--scale 2 /nonexistent");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("VEXLAN_SCALE"), std::string::npos) << r.err;
}

TEST_F(ProgramTest, VersionPrintsTheNumberAndOpensNothing)
{
    std::string cmd = "env -u VEXLAN_ASSETS SDL_VIDEODRIVER=dummy '" + program_path() + "' --version 2>&1";
    CommandRun r = run_command(cmd);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string("vexlan ") + vexlan_version() + "\n");
}

TEST_F(ProgramTest, HostShellFailureIsStatusOne)
{
    ProgramRun r = run("SDL_VIDEODRIVER=no-such-driver", "/nonexistent");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("sys_init failed\n"), std::string::npos) << r.err;
}

// No display at all: SDL would fall back on drawing offscreen where nobody sees it; that is no
// window, unless SDL_VIDEODRIVER asks for the offscreen driver.
TEST_F(ProgramTest, NoDisplayIsNoWindowUnlessOffscreenIsAskedFor)
{
    const char *no_display = "DISPLAY= WAYLAND_DISPLAY= XDG_RUNTIME_DIR=/nonexistent ";
    // the offscreen driver's GL libraries leave allocations of their own behind at exit
    ProgramRun asked =
        run(std::string(no_display) + "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen VEXLAN_FRAMES=3",
            "/nonexistent");
    ProgramRun unasked = run(std::string(no_display) + "SDL_VIDEODRIVER= VEXLAN_FRAMES=3", "/nonexistent");
    EXPECT_EQ(unasked.status, 1) << unasked.err;
    EXPECT_EQ(unasked.err.find("smoke: frame limit"), std::string::npos) << "the game ran unseen";
    if (asked.status != 0)
        GTEST_SKIP() << "skipped: SDL's offscreen driver does not start here: " << asked.err;
    EXPECT_NE(asked.err.find("smoke: frame limit 3\n"), std::string::npos) << asked.err;
    EXPECT_NE(unasked.err.find("vexlan: the window could not be opened: no display to show it on\n"),
              std::string::npos)
        << unasked.err;
}

// No usable audio back end: the window, the input and the game go on without sound.
TEST_F(ProgramTest, NoAudioDeviceRunsSilently)
{
    ProgramRun r =
        run("SDL_AUDIODRIVER=no-such-driver VEXLAN_HOLD=FIRE VEXLAN_FRAMES=30", VEXLAN_TEST_DRIVER_DIR);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.err, "audio_sdl2: no audio ("), 1) << r.err;
    EXPECT_EQ(r.err.find("sys_init failed"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("audio_sdl2: open failed"), std::string::npos) << r.err;
    // the game started, with its music command, without a device
    EXPECT_NE(r.err.find("audio_sdl2: play music track 0\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("smoke: frame limit 30\n"), std::string::npos) << r.err;
}

TEST_F(ProgramTest, DataDirectorySearchOrder)
{
    // a copy of the program in a folder of its own, so "beside the program" can be arranged
    fs::path home = scratch_ / "home";
    fs::create_directories(home);
    fs::path prog = home / "vexlan";
    fs::copy_file(program_path(), prog);
    fs::permissions(prog, fs::perms::owner_all);
    fs::path cwd = scratch_ / "cwd";
    fs::create_directories(cwd);
    auto dir_line = [](const ProgramRun &r) {
        size_t at = r.err.find("vexlan: data directory: ");
        return at == std::string::npos ? std::string("?")
                                       : r.err.substr(at + 24, r.err.find('\n', at) - at - 24);
    };
    const std::string stop = "VEXLAN_STOP=title ";

    // nothing anywhere: the user's data folder (HOME is /nonexistent in these runs)
    EXPECT_EQ(dir_line(run(stop, "", cwd, prog)), "/nonexistent/.local/share/vexlan");
    // the program's own folder once the player keeps a disk file there
    touch(home / "FPLAY.COM");
    EXPECT_EQ(dir_line(run(stop, "", cwd, prog)), home.string());
    // the relative folder beneath the working directory
    touch(cwd / "assets/raw/VEXLAN/SGM1.DAT");
    EXPECT_EQ(dir_line(run(stop, "", cwd, prog)), "assets/raw/VEXLAN");
    // the program's VEXLAN subdirectory comes before it
    touch(home / "VEXLAN/SGM1.DAT");
    EXPECT_EQ(dir_line(run(stop, "", cwd, prog)), (home / "VEXLAN").string());
    // then the program's own directory
    touch(home / "SGM1.DAT");
    EXPECT_EQ(dir_line(run(stop, "", cwd, prog)), home.string());
    // VEXLAN_ASSETS before all of these, unless empty
    EXPECT_EQ(dir_line(run(stop + "VEXLAN_ASSETS=/from/env", "", cwd, prog)), "/from/env");
    EXPECT_EQ(dir_line(run(stop + "VEXLAN_ASSETS=", "", cwd, prog)), home.string());
    // the command line before everything; an empty first argument falls through
    EXPECT_EQ(dir_line(run(stop + "VEXLAN_ASSETS=/from/env", "/from/args second", cwd, prog)), "/from/args");
    EXPECT_EQ(dir_line(run(stop + "VEXLAN_ASSETS=/from/env", "'' /second", cwd, prog)), "/from/env");
    EXPECT_EQ(dir_line(run(stop, "--ym2608-rom /rom.bin /from/args", cwd, prog)), "/from/args");
}

// A program installed into a folder of programs (PREFIX/bin) with no data anywhere tells the
// player to copy the files into the user's data folder, as the README and the manual do; once
// the player keeps a disk file beside it, that folder is the one named.
TEST_F(ProgramTest, InstalledProgramNamesTheUserDataFolder)
{
    const fs::path bin = scratch_ / "prefix/bin", home = scratch_ / "home";
    fs::create_directories(bin);
    fs::create_directories(home);
    const fs::path prog = bin / "vexlan";
    fs::copy_file(program_path(), prog);
    fs::permissions(prog, fs::perms::owner_all);
    const std::string env = "VEXLAN_STOP=title HOME='" + home.string() + "'";
    struct Case {
        const char *beside;  // a file put beside the program first, or null
        std::string dir, line;
    };
    const Case cases[] = {
        {nullptr, (home / ".local/share/vexlan").string(),
         "(your data folder; create it if it does not exist):"},
        {"SONG.DAT", bin.string(), "(the folder that contains this program, unless you passed a path):"},
    };
    for (const Case &c : cases) {
        if (c.beside) touch(bin / c.beside);
        ProgramRun r = run(env, "", scratch_.string(), prog.string());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("vexlan: data directory: " + c.dir + "\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Data directory:\n" + c.dir +
                             "\n\nCopy these files from your own Vexlan disk into "
                             "that folder\n" +
                             c.line + "\n"),
                  std::string::npos)
            << r.err;
    }
}

TEST_F(ProgramTest, DiskFileMessage)
{
    ProgramRun r = run("VEXLAN_STOP=title", VEXLAN_TEST_DRIVER_DIR);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Vexlan \xE2\x80\x94 disk files needed\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  SGM1.DAT     required   MISSING\n"), std::string::npos);
    EXPECT_NE(r.err.find("  FPLAY.COM    required   found\n"), std::string::npos);
    EXPECT_NE(r.err.find("  SONG.DAT     required   found\n"), std::string::npos);
    EXPECT_NE(r.err.find("  VXRANK.DAT   optional   absent\n"), std::string::npos);
    EXPECT_NE(r.err.find("assets: SGM1.DAT was not loaded from " VEXLAN_TEST_DRIVER_DIR "\n"),
              std::string::npos);

    ProgramRun none = run("VEXLAN_STOP=title", "/nonexistent/vexlan-data");
    EXPECT_NE(none.err.find("  FPLAY.COM    required   MISSING\n"), std::string::npos) << none.err;
}

// The user's data folders in the search, and the message's fifth line saying which rule chose
// the folder. The program in the build tree (CMakeCache.txt beside it) finding nothing names
// the user's data folder.
TEST_F(ProgramTest, DataFoldersAndTheRuleThatChose)
{
    const fs::path home = scratch_ / "home", xdg = scratch_ / "xdg", share = scratch_ / "share";
    const std::string user_default = (home / ".local/share/vexlan").string();
    const std::string vars = "VEXLAN_STOP=title HOME='" + home.string() + "' ";
    struct Case {
        std::string env, args, dir, line;
    };
    const std::vector<Case> cases = {
        {vars, "", user_default, "(your data folder; create it if it does not exist):"},
        {vars + "XDG_DATA_HOME='" + xdg.string() + "'", "", (xdg / "vexlan").string(),
         "(your data folder; create it if it does not exist):"},
        {vars + "VEXLAN_ASSETS=/from/env", "", "/from/env", "(the folder VEXLAN_ASSETS names):"},
        {vars + "VEXLAN_ASSETS=/from/env", "/from/args", "/from/args",
         "(the folder you passed on the command line):"},
    };
    for (const Case &c : cases) {
        ProgramRun r = run(c.env, c.args);
        EXPECT_EQ(r.status, 0) << c.env << "\n" << r.err;
        EXPECT_NE(r.err.find("vexlan: data directory: " + c.dir + "\n"), std::string::npos) << c.env << "\n"
                                                                                            << r.err;
        EXPECT_NE(r.err.find("Data directory:\n" + c.dir +
                             "\n\nCopy these files from your own Vexlan disk into "
                             "that folder\n" +
                             c.line + "\n"),
                  std::string::npos)
            << c.env << "\n"
            << r.err;
    }

    // found in the user's folder, or in a shared one (a game package's share/games/vexlan)
    for (const char *f : {"FPLAY.COM", "SONG.DAT"}) {
        fs::create_directories(xdg / "vexlan");
        fs::create_directories(share / "games/vexlan");
        fs::copy_file(fs::path(VEXLAN_TEST_DRIVER_DIR) / f, xdg / "vexlan" / f);
        fs::copy_file(fs::path(VEXLAN_TEST_DRIVER_DIR) / f, share / "games/vexlan" / f);
    }
    touch(share / "games/vexlan/SGM1.DAT");
    ProgramRun shared = run(vars + "XDG_DATA_DIRS='/nonexistent:" + share.string() + "'", "");
    EXPECT_NE(shared.err.find("vexlan: data directory: " + (share / "games/vexlan").string() + "\n"),
              std::string::npos)
        << shared.err;
    EXPECT_NE(shared.err.find("(a shared data folder named by XDG_DATA_DIRS):\n"), std::string::npos)
        << shared.err;
    touch(xdg / "vexlan/SGM1.DAT");
    ProgramRun user =
        run(vars + "XDG_DATA_HOME='" + xdg.string() + "' XDG_DATA_DIRS='" + share.string() + "'", "");
    EXPECT_NE(user.err.find("vexlan: data directory: " + (xdg / "vexlan").string() + "\n"), std::string::npos)
        << user.err;
}

TEST_F(ProgramTest, StopAtTitle)
{
    ProgramRun r = run("VEXLAN_STOP=title VEXLAN_TRACE=1", "/nonexistent");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("smoke: title\ntrace: boot state=title frame=0\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("trace: frame state=quit frame=1\n"), std::string::npos) << r.err;
    EXPECT_EQ(count(r.err, "trace: frame"), 1);

    // START held from the first frame starts a game, so the title stop never comes
    ProgramRun held = run("VEXLAN_STOP=title VEXLAN_HOLD=START VEXLAN_FRAMES=10", "/nonexistent");
    EXPECT_EQ(held.status, 3) << held.err;
    EXPECT_NE(held.err.find("smoke: frame limit 10\nsmoke: stop condition not reached (title)\n"),
              std::string::npos)
        << held.err;
}

TEST_F(ProgramTest, FrameLimitAndUnmetStops)
{
    ProgramRun r = run("VEXLAN_FRAMES=100", "/nonexistent");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("smoke: frame limit 100\n"), std::string::npos) << r.err;

    for (const char *stop : {"stage1", "clear", "over", "anything"}) {
        ProgramRun s =
            run(std::string("VEXLAN_FRAMES=30 VEXLAN_HOLD=FIRE VEXLAN_STOP=") + stop, "/nonexistent");
        EXPECT_EQ(s.status, 3) << stop;
        EXPECT_NE(s.err.find(std::string("smoke: stop condition not reached (") + stop + ")\n"),
                  std::string::npos)
            << s.err;
        EXPECT_EQ(s.err.find("smoke: stage1"), std::string::npos);
    }
    ProgramRun empty = run("VEXLAN_FRAMES=5 VEXLAN_STOP=", "/nonexistent");
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_NE(empty.err.find("smoke: title\n"), std::string::npos);  // set, even empty
}

// Holding FIRE starts exactly one game; the ship never moves, foes run into it, the game ends
// on the ranking screen, and the held key does not leave it.
TEST_F(ProgramTest, HeldFirePlaysOneScaffoldGameToTheRanking)
{
    ProgramRun r = run("VEXLAN_HOLD=FIRE VEXLAN_TRACE=1 VEXLAN_FRAMES=960", VEXLAN_TEST_DRIVER_DIR);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count(r.err, "audio_sdl2: play music track 0\n"), 1) << r.err;
    EXPECT_NE(r.err.find("trace: frame state=play frame=1\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("trace: frame state=ranking frame=840\nsmoke: frame limit 960\ntrace: frame "
                         "state=quit frame=960\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(count(r.err, "trace: frame"), 9);  // 1, 120, ..., 960
    EXPECT_NE(r.err.find("smoke: frame limit 960\n"), std::string::npos);
}

TEST_F(ProgramTest, TraceZeroPrintsNothing)
{
    ProgramRun r = run("VEXLAN_TRACE=0 VEXLAN_FRAMES=130", "/nonexistent");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("trace:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("smoke: title"), std::string::npos);
}

}  // namespace
