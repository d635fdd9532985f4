// The program end to end on the demo data set (built by the kit into the build tree):
// milestones under held keys, the self-test, a golden trace, and damaged copies of the data.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/recording.h"
#include "assets/assets.h"
#include "assets/packing.h"
#include "command_run.h"
#include "golden_frame.h"
#include "output_files.h"
#include "test_dirs.h"

namespace fs = std::filesystem;

namespace {

struct DemoRun {
    int status;  // exit status, or -1 when the program died by a signal
    std::string err;
};

// Standard error is read; with `with_stdout` standard output too.
DemoRun run(const std::string &program, const std::string &env, const std::string &args,
            bool with_stdout = false)
{
    // timeout: a run that hangs fails the test (status 124) instead of stopping the suite
    std::string cmd =
        "cd /tmp && timeout -k 5 300 env -u VEXLAN_ASSETS -u VEXLAN_HOLD -u VEXLAN_STOP -u VEXLAN_TRACE "
        "-u VEXLAN_FRAMES -u VEXLAN_SUSTAIN -u VEXLAN_YM2608_ROM "
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VEXLAN_FAST=1 " +
        env + " '" + build_dir() + "/" + program + "' " + args + (with_stdout ? " 2>&1" : " 2>&1 >/dev/null");
    CommandRun c = run_command(cmd);
    return {c.status, c.out};
}

DemoRun play(const std::string &env, const std::string &dir = VEXLAN_DEMO_DIR)
{
    return run("vexlan", env, "'" + dir + "'");
}

// A copy of the demo folder under the test output, for damaging.
fs::path demo_copy(const std::string &name)
{
    fs::path dir = fresh_test_dir("demo_copies", name);
    for (const char *f : {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"})
        fs::copy_file(fs::path(VEXLAN_DEMO_DIR) / f, dir / f);
    return dir;
}

// The demo's chunks unpacked, and a container rebuilt from them.
std::vector<std::vector<uint8_t>> demo_chunks()
{
    AssetSet set{};
    std::vector<std::vector<uint8_t>> chunks;
    if (assets_load(&set, VEXLAN_DEMO_DIR) != 0) return chunks;
    for (unsigned k = 0; k < set.chunk_count; k++) {
        uint32_t len = 0;
        const uint8_t *src = assets_chunk(&set, k, &len);
        std::vector<uint8_t> out(262144);
        out.resize(unpack_chunk(src, len, out.data(), out.size(), nullptr));
        chunks.push_back(out);
    }
    assets_free(&set);
    return chunks;
}

std::vector<uint8_t> container(const std::vector<std::vector<uint8_t>> &chunks)
{
    std::vector<std::vector<uint8_t>> packed;
    for (const auto &c : chunks) packed.push_back(assets_pack_chunk(c.data(), c.size()));
    return assets_build_container(packed);
}

TEST(DemoEndToEnd, MilestonesUnderHeldKeys)
{
    struct Case {
        const char *env;
        const char *line;
    } cases[] = {
        // FIRE (or START) leaves the title; RIGHT moves the ship.
        {"VEXLAN_STOP=stage1 VEXLAN_HOLD=RIGHT,FIRE VEXLAN_FRAMES=600", "smoke: stage1 x="},
        // Held FIRE shoots every foe, which fall where the ship is: stage 1 is cleared.
        {"VEXLAN_STOP=clear VEXLAN_HOLD=FIRE VEXLAN_FRAMES=3000", "smoke: stage-clear c5=2 chunk=3"},
        // Without shots the foes ram the ship until the last life is lost.
        {"VEXLAN_STOP=over VEXLAN_HOLD=START VEXLAN_FRAMES=3000", "smoke: game-over frame="},
    };
    for (const Case &c : cases) {
        DemoRun r = play(c.env);
        EXPECT_EQ(r.status, 0) << c.env << "\n" << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << c.env << "\n" << r.err;
        EXPECT_EQ(r.err.find("smoke: frame limit"), std::string::npos) << c.env;
        EXPECT_EQ(r.err.find("vm: unknown opcode"), std::string::npos) << c.env;
    }
}

TEST(DemoEndToEnd, AllFiveStagesAreClearedUnderHeldFire)
{
    DemoRun r = play("VEXLAN_HOLD=FIRE VEXLAN_TRACE=1 VEXLAN_FRAMES=6000");
    EXPECT_EQ(r.status, 0) << r.err;
    // Each stage far-jumps to the next; after the last one the end screen (chunk 1, entry 1)
    // shows the final score, then the title flow sends the director back to its title screen.
    size_t at = 0;
    for (const char *seen : {"chunk=3 rec=3", "chunk=4 rec=4", "chunk=5 rec=5", "chunk=6 rec=6",
                             "stage=5 ship=320,340 chunk=1 rec=1 hdr=1", "trace: frame state=title"}) {
        at = r.err.find(seen, at);
        ASSERT_NE(at, std::string::npos) << seen << "\n" << r.err;
    }
}

TEST(DemoEndToEnd, SelfTestPassesAndCatchesAnAlteredMover)
{
    DemoRun ok = run("vexlan-check", "", VEXLAN_DEMO_DIR, true);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.err.find("self-test passed"), std::string::npos) << ok.err;

    std::vector<std::vector<uint8_t>> chunks = demo_chunks();
    ASSERT_GT(chunks.size(), 2u);
    ASSERT_GE(chunks[2].size(), 0x7000u);
    chunks[2][0x6F2E + 2] = 41;  // the mover reads the high byte of vy for vx: x moves by 2
    fs::path dir = demo_copy("altered_mover");
    write_bytes(dir / "SGM1.DAT", container(chunks));
    DemoRun bad = run("vexlan-check", "", dir.string(), true);
    EXPECT_EQ(bad.status, 1) << bad.err;
    EXPECT_NE(bad.err.find("vm self-test: mover 102,12"), std::string::npos) << bad.err;
}

// The rhythm-ROM line of vexlan-check: a ROM named on the command line or in the environment
// that does not exist is missing, one that exists but is refused is rejected.
TEST(DemoEndToEnd, CheckToolTellsAMissingRhythmRomFromARejectedOne)
{
    fs::path dir = fs::path(VEXLAN_TEST_OUTPUT_DIR) / "check_rom";
    fs::create_directories(dir);
    fs::path bad = dir / "short_rom.bin";
    write_bytes(bad, std::vector<uint8_t>(100, 0x55));
    // Paths as named strings: GCC 12 at -O3 misreads "text" + a temporary string as an
    // overlapping copy (-Wrestrict).
    const std::string nowhere = (dir / "no_such_rom.bin").string();
    const std::string bad_rom = bad.string(), folder = dir.string();
    struct Case {
        std::string env, args, line;
    } cases[] = {
        {"", "--ym2608-rom '" + nowhere + "'", "rhythm ROM: missing, " + nowhere + " not found"},
        {"VEXLAN_YM2608_ROM='" + nowhere + "'", "", "rhythm ROM: missing, " + nowhere + " not found"},
        {"", "--ym2608-rom '" + bad_rom + "'", "rhythm ROM: rejected, " + bad_rom},
        {"", "--ym2608-rom '" + folder + "'", "rhythm ROM: rejected, " + folder},
        {"", "", "rhythm ROM: absent"},
    };
    for (const Case &c : cases) {
        DemoRun r = run("vexlan-check", c.env, std::string("'") + VEXLAN_DEMO_DIR + "' " + c.args, true);
        EXPECT_NE(r.err.find(c.line + " (rhythm sounds stay silent)\n"), std::string::npos)
            << c.args << c.env << "\n"
            << r.err;
        EXPECT_EQ(r.status, 0) << r.err;  // the ROM is optional
    }
    // The driver files missing does not turn a ROM that is not there into a rejected one.
    DemoRun r = run("vexlan-check", "", "'" + folder + "' --ym2608-rom '" + nowhere + "'", true);
    EXPECT_NE(r.err.find("rhythm ROM: missing, " + nowhere + " not found"), std::string::npos) << r.err;
}

// The trace of a fixed run. When the game's behaviour changes on purpose, regenerate with
//   cp build/test-output/demo_trace.txt tests/data/demo_trace.txt
// after this test has failed once and the difference has been read.
TEST(DemoEndToEnd, GoldenTrace)
{
    DemoRun r = play("VEXLAN_HOLD=FIRE VEXLAN_TRACE=1 VEXLAN_FRAMES=1500");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string actual = trace_lines(r.err);
    std::vector<uint8_t> want = read_bytes(fs::path(VEXLAN_SOURCE_DIR) / "tests/data/demo_trace.txt");
    std::string expected(want.begin(), want.end());
    if (actual != expected) {
        fs::create_directories(VEXLAN_TEST_OUTPUT_DIR);
        write_bytes(fs::path(VEXLAN_TEST_OUTPUT_DIR) / "demo_trace.txt",
                    std::vector<uint8_t>(actual.begin(), actual.end()));
    }
    EXPECT_EQ(actual, expected) << "actual trace written to " << VEXLAN_TEST_OUTPUT_DIR << "/demo_trace.txt";
}

fs::path recordings_dir()
{
    fs::path dir = fs::path(VEXLAN_TEST_OUTPUT_DIR) / "recordings";
    fs::create_directories(dir);
    return dir;
}

// The golden trace's run recorded under its held keys, then replayed without them: the same
// trace, with the frame limit and without it (the replay then ends with its keys).
TEST(DemoEndToEnd, RecordedRunReplaysToTheGoldenTrace)
{
    std::vector<uint8_t> want = read_bytes(fs::path(VEXLAN_SOURCE_DIR) / "tests/data/demo_trace.txt");
    std::string golden(want.begin(), want.end());
    std::string rec = (recordings_dir() / "golden.vxr").string();
    fs::remove(rec);
    std::string demo = std::string("'") + VEXLAN_DEMO_DIR + "'";

    DemoRun made =
        run("vexlan", "VEXLAN_HOLD=FIRE VEXLAN_TRACE=1 VEXLAN_FRAMES=1500", demo + " --record '" + rec + "'");
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_TRUE(fs::exists(rec));
    EXPECT_EQ(trace_lines(made.err), golden);

    DemoRun replayed = run("vexlan", "VEXLAN_TRACE=1 VEXLAN_FRAMES=1500", demo + " --replay '" + rec + "'");
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(trace_lines(replayed.err), trace_lines(made.err));
    EXPECT_EQ(trace_lines(replayed.err), golden);

    // the environment twin, and no frame limit: the keys end after the 1500 recorded frames
    DemoRun ended = run("vexlan", "VEXLAN_TRACE=1 VEXLAN_REPLAY='" + rec + "'", demo);
    ASSERT_EQ(ended.status, 0) << ended.err;
    EXPECT_NE(ended.err.find("vexlan: replay ended after 1500 frames\n"), std::string::npos) << ended.err;
    std::string without_limit = golden;
    size_t limit_line = without_limit.find("smoke: frame limit 1500\n");
    ASSERT_NE(limit_line, std::string::npos);
    without_limit.erase(limit_line);
    EXPECT_EQ(trace_lines(ended.err), without_limit);
}

// Recordings the program cannot play, and one it cannot write: one line, status 1, and the
// game never starts.
TEST(DemoEndToEnd, BadRecordingsEndTheRunWithOneLine)
{
    fs::path dir = recordings_dir();
    std::string demo = std::string("'") + VEXLAN_DEMO_DIR + "'";
    // a recording of the scaffold shooter (a folder without SGM1.DAT), and one of the demo
    fs::path empty = dir / "no-data";
    fs::create_directories(empty);
    // Paths as named strings: GCC 12 at -O3 misreads "text" + a temporary string as an
    // overlapping copy (-Wrestrict).
    const std::string empty_dir = empty.string(), missing = (dir / "none.vxr").string();
    std::string scaffold = (dir / "scaffold.vxr").string();
    DemoRun r = run("vexlan", "VEXLAN_FRAMES=30", "'" + empty_dir + "' --record '" + scaffold + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string good = (dir / "short.vxr").string();
    r = run("vexlan", "VEXLAN_HOLD=FIRE VEXLAN_FRAMES=30", demo + " --record '" + good + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> bytes = read_bytes(good);
    ASSERT_GT(bytes.size(), 20u);
    std::string cut = (dir / "cut.vxr").string();
    write_bytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.end() - 5));
    std::string junk = (dir / "junk.vxr").string();
    write_bytes(junk, {'h', 'e', 'l', 'l', 'o'});

    struct Case {
        const char *name;
        std::string args, line;
    } cases[] = {
        {"other data", demo + " --replay '" + scaffold + "'",
         "vexlan: " + scaffold + ": made on other data\n"},
        {"not a recording", demo + " --replay '" + junk + "'", "vexlan: " + junk + ": not a recording\n"},
        {"truncated", demo + " --replay '" + cut + "'", "vexlan: " + cut + ": truncated\n"},
        {"missing", demo + " --replay '" + missing + "'", "vexlan: " + missing + ": cannot be opened\n"},
    };
    for (const Case &c : cases) {
        DemoRun bad = run("vexlan", "VEXLAN_TRACE=1", c.args);
        EXPECT_EQ(bad.status, 1) << c.name << "\n" << bad.err;
        EXPECT_NE(bad.err.find(c.line), std::string::npos) << c.name << "\n" << bad.err;
        EXPECT_EQ(bad.err.find("smoke: title"), std::string::npos) << c.name << ": the game started\n"
                                                                   << bad.err;
    }
    // the scaffold recording plays back on the scaffold shooter it was made on
    r = run("vexlan", "", "'" + empty_dir + "' --replay '" + scaffold + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("vexlan: replay ended after 30 frames"), std::string::npos) << r.err;

    // a recording that cannot be written is refused before the game starts: one line, 1
    std::string nowhere = (dir / "no-such-folder" / "run.vxr").string();
    r = run("vexlan", "VEXLAN_TRACE=1 VEXLAN_FRAMES=10", demo + " --record '" + nowhere + "'");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("vexlan: cannot write " + nowhere + " ("), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("smoke: title"), std::string::npos) << "the game started\n" << r.err;
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

// What each file in a folder holds, by name: shows any file made, removed or changed.
std::vector<std::string> folder_state(const fs::path &dir)
{
    std::vector<std::string> state;
    for (const std::string &name : folder_listing(dir)) {
        fs::path p = dir / name;
        if (fs::is_symlink(p))
            state.push_back(name + " -> " + fs::read_symlink(p).string());
        else {
            std::vector<uint8_t> b = read_bytes(p);
            state.push_back(name + " = " + std::string(b.begin(), b.end()));
        }
    }
    return state;
}

// The program refuses to record over a file it reads, whatever names it, before the game
// starts: one line, status 1, and every file as it was.
TEST(DemoEndToEnd, ARecordingNeverReplacesAFileTheRunReads)
{
    fs::path dir = demo_copy("record-inputs");
    write_bytes(dir / "VXRANK.DAT", {'s', 'c', 'o', 'r', 'e', 's'});
    write_bytes(dir / "rom.bin", {'r', 'o', 'm'});
    write_bytes(dir / "keys.vxr", {'k', 'e', 'y', 's'});
    fs::create_symlink("FPLAY.COM", dir / "driver-link");
    const std::string d = "'" + dir.string() + "/";
    struct Case {
        const char *name;
        std::string env, args;
    } cases[] = {
        {"SGM1.DAT", "", d + "' --record " + d + "SGM1.DAT'"},
        {"SONG.DAT by another path", "", d + "' --record " + d + "./SONG.DAT'"},
        {"FPLAY.COM by a link", "", d + "' --record " + d + "driver-link'"},
        {"VXRANK.DAT", "", d + "' --record " + d + "VXRANK.DAT'"},
        {"the ROM the command line names", "",
         d + "' --ym2608-rom " + d + "rom.bin' --record " + d + "rom.bin'"},
        {"the ROM the variable names", "VEXLAN_YM2608_ROM=" + d + "rom.bin'",
         d + "' --record " + d + "rom.bin'"},
        {"the recording replayed", "", d + "' --replay " + d + "keys.vxr' --record " + d + "keys.vxr'"},
    };
    const std::vector<std::string> before = folder_state(dir);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DemoRun r = run("vexlan", "VEXLAN_TRACE=1 VEXLAN_FRAMES=10 " + c.env, c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        const size_t at = r.err.find(" is the input ");
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(" is the input ", at + 1), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("; choose another recording\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("smoke: title"), std::string::npos) << "the game started\n" << r.err;
        EXPECT_EQ(folder_state(dir), before);
    }
}

namespace {

// The program started on the demo with standard error in a pipe, so that a test can signal
// it while it plays.
struct PlayingProgram {
    pid_t pid = -1;
    int err = -1;
    std::string text;  // standard error so far
};

PlayingProgram start_playing(const std::string &shell_prefix, const std::string &args)
{
    PlayingProgram p;
    int fds[2];
    if (pipe(fds) != 0) return p;
    // exec all the way down, so that the pid is the program's own
    std::string cmd = "cd /tmp && " + shell_prefix +
                      "exec env -u VEXLAN_ASSETS -u VEXLAN_STOP -u VEXLAN_FRAMES -u VEXLAN_SUSTAIN "
                      "-u VEXLAN_YM2608_ROM SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VEXLAN_FAST=1 "
                      "VEXLAN_TRACE=1 VEXLAN_HOLD=FIRE '" +
                      build_dir() + "/vexlan' '" + VEXLAN_DEMO_DIR + "' " + args;
    p.pid = fork();
    if (p.pid == 0) {
        dup2(fds[1], 2);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    p.err = fds[0];
    return p;
}

// Reads standard error until `seen` is in it (true) or the program has closed it (false); a
// minute at most.
bool read_until(PlayingProgram *p, const std::string &seen)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    char buf[4096];
    while (p->text.find(seen) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end) return false;
        pollfd pfd{p->err, POLLIN, 0};
        if (poll(&pfd, 1, 200) <= 0) continue;
        ssize_t n = read(p->err, buf, sizeof buf);
        if (n <= 0) return false;
        p->text.append(buf, size_t(n));
    }
    return true;
}

// Reads to the end and waits for the program: its exit status, or -1 when a signal ended it.
int finish(PlayingProgram *p)
{
    read_until(p, std::string(1, '\0'));  // nothing prints a zero byte: reads until closed
    if (p->pid > 0 && waitpid(p->pid, nullptr, WNOHANG) == 0) {
        kill(p->pid, SIGKILL);  // still running after the minute: it never ended
    }
    int status = 0;
    if (p->pid > 0) waitpid(p->pid, &status, 0);
    close(p->err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A closing terminal (SIGHUP) and SIGQUIT end the run as SIGTERM and closing the window do:
// status 0 and the recording written with the frames played. A hangup the program was started
// without (nohup) goes on being ignored.
TEST(DemoEndToEnd, HangupAndQuitSignalsEndTheRunWithItsRecording)
{
    struct Case {
        const char *name;
        int sig;
        bool ignored;  // started with the signal ignored
    } cases[] = {
        {"SIGHUP", SIGHUP, false},
        {"SIGQUIT", SIGQUIT, false},
        {"SIGTERM", SIGTERM, false},
        {"SIGHUP under nohup", SIGHUP, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path dir = fresh_test_dir("signals", c.name);
        const std::string rec = (dir / "run.vxr").string();
        PlayingProgram p = start_playing(c.ignored ? "trap '' HUP; " : "", "--record '" + rec + "'");
        ASSERT_GT(p.pid, 0);
        bool playing = read_until(&p, "frame=120 ");
        if (playing) kill(p.pid, c.sig);
        if (playing && c.ignored) {
            // still playing 120 frames later; then ended the usual way
            EXPECT_TRUE(read_until(&p, "frame=240 ")) << p.text;
            kill(p.pid, SIGTERM);
        }
        int status = finish(&p);
        ASSERT_TRUE(playing) << p.text;
        EXPECT_EQ(status, 0) << p.text;
        std::vector<uint8_t> bytes = read_bytes(rec);
        Recording r{};
        RecordingRefusal why = kRecordingAccepted;
        ASSERT_EQ(recording_parse(bytes.data(), bytes.size(), &r, &why), 0) << recording_refusal_text(why);
        EXPECT_GE(r.count, c.ignored ? 240u : 120u);
        recording_free(&r);
        EXPECT_EQ(folder_listing(dir), std::vector<std::string>{"run.vxr"});
    }
}

// Frames of `vexlan-shot` on the demo (tests/data/demo_*.ppm.gz; VEXLAN_UPDATE_GOLDEN=1
// rewrites them, see golden_frame.h): the title flow over its full-screen picture, stage 1
// in play with sprites, shots and the HUD, stage 1's fade after its clear, stage 2 in play
// (its HUD, no stage-clear text), the game-over screen after the foes rammed the ship, and
// the end screen with the final score after stage 5.
TEST(DemoEndToEnd, GoldenFrames)
{
    struct Case {
        const char *name, *stage, *frames, *keys;
    } cases[] = {
        // clang-format off
        {"demo_title", "title", "3", "0"},
        {"demo_stage1_play", "1", "300", "0x10"},
        {"demo_stage1_fade", "1", "358", "0x10"},
        {"demo_stage2_play", "1", "450", "0x10"},
        {"demo_over", "1", "1500", "0"},
        {"demo_end", "5", "600", "0x10"},
        // clang-format on
    };
    fs::path dir = fs::path(VEXLAN_TEST_OUTPUT_DIR) / "demo_frames";
    fs::create_directories(dir);
    for (const Case &c : cases) {
        std::string out = (dir / (std::string(c.name) + ".ppm")).string();
        DemoRun r = run("vexlan-shot", "",
                        std::string("'") + VEXLAN_DEMO_DIR + "' " + c.stage + " " + c.frames + " '" + out +
                            "' " + c.keys,
                        true);
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(", screen"), std::string::npos) << c.name << ": the VM drew nothing\n" << r.err;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(golden::read_ppm(out, &rgb)) << out;
        golden::expect_golden_frame(c.name, rgb);
    }
}

TEST(DemoEndToEnd, DamagedCopiesRunWithoutACrash)
{
    std::vector<uint8_t> sgm1 = read_bytes(fs::path(VEXLAN_DEMO_DIR) / "SGM1.DAT");
    std::vector<uint8_t> fplay = read_bytes(fs::path(VEXLAN_DEMO_DIR) / "FPLAY.COM");
    ASSERT_GT(sgm1.size(), 100u);
    std::vector<std::vector<uint8_t>> chunks = demo_chunks();
    ASSERT_GT(chunks.size(), 11u);

    struct Damage {
        const char *name;
        const char *file;
        std::vector<uint8_t> bytes;
        std::vector<const char *> says = {"assets: loaded SGM1 ("};  // lines the program prints
    };
    std::vector<Damage> damages;
    const char *kDamaged = "SGM1.DAT     required   damaged";  // refused: the scaffold plays
    damages.push_back(
        {"truncated", "SGM1.DAT", std::vector<uint8_t>(sgm1.begin(), sgm1.begin() + sgm1.size() / 2)});
    {
        // Directory offsets that fall: entries 3 and 4 swapped.
        std::vector<uint8_t> b = sgm1;
        for (int i = 0; i < 4; i++) std::swap(b[12 + i], b[16 + i]);
        damages.push_back({"falling_offsets", "SGM1.DAT", b, {"assets: loaded SGM1 (", kDamaged}});
    }
    // Random bytes through the packed stage 1 (chunk 2), from its first byte (`skip` 0: the
    // entry word goes too, and the copy is refused as damaged) or past its first 16 bytes (the
    // VM runs the garbled stage).
    auto random_stage = [&](uint32_t skip) {
        std::vector<uint8_t> b = sgm1;
        // Directory entry 2: high word first, each word little-endian.
        uint32_t at = (uint32_t(b[9]) << 24 | uint32_t(b[8]) << 16 | uint32_t(b[11]) << 8 | b[10]) + skip;
        uint32_t seed = 12345;
        for (uint32_t i = at; i < at + 600 && i < b.size(); i++) {
            seed = seed * 1103515245 + 12345;
            if ((seed >> 16) % 3 == 0) b[i] = static_cast<uint8_t>(seed >> 24);
        }
        return b;
    };
    damages.push_back(
        {"random_stage_bytes",
         "SGM1.DAT",
         random_stage(0),
         {"assets: loaded SGM1 (", "assets: SGM1.DAT has no playable stage in chunk 2", kDamaged}});
    damages.push_back({"random_stage_body", "SGM1.DAT", random_stage(16)});
    {
        std::vector<std::vector<uint8_t>> c = chunks;
        c[2].clear();
        damages.push_back(
            {"zero_length_stage", "SGM1.DAT", container(c), {"assets: loaded SGM1 (", kDamaged}});
    }
    // The driver's start-up runs into the missing half: it reports the fault and is not ready,
    // and the disk-file box names the driver although every file is there.
    damages.push_back({"half_driver",
                       "FPLAY.COM",
                       std::vector<uint8_t>(fplay.begin(), fplay.begin() + fplay.size() / 2),
                       {"fplay: unknown opcode", "ready=0", "Vexlan \xE2\x80\x94 disk files needed",
                        "FPLAY.COM    required   did not start", "SGM1.DAT     required   found"}});

    for (const Damage &d : damages) {
        fs::path dir = demo_copy(d.name);
        write_bytes(dir / d.file, d.bytes);
        DemoRun r = play("VEXLAN_HOLD=FIRE VEXLAN_FRAMES=400", dir.string());
        EXPECT_EQ(r.status, 0) << d.name << "\n" << r.err;
        EXPECT_NE(r.err.find("smoke: frame limit 400"), std::string::npos) << d.name << "\n" << r.err;
        for (const char *line : d.says)
            EXPECT_NE(r.err.find(line), std::string::npos) << d.name << ": " << line << "\n" << r.err;
    }
}

// Damaged copies at many points, each run for 200 frames (under the sanitizers in the ASan
// build): every run ends on its frame limit with status 0, and every file the message lists as
// neither found nor absent has its own line naming it and the same reason.
TEST(DemoEndToEnd, ManyDamagedCopiesEndOnTheFrameLimitAndNameEachFile)
{
    const char *names[] = {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"};
    std::vector<uint8_t> original[3];
    for (int f = 0; f < 3; f++) {
        original[f] = read_bytes(fs::path(VEXLAN_DEMO_DIR) / names[f]);
        ASSERT_GT(original[f].size(), 64u) << names[f];
    }
    enum Kind { kBytes, kFolder, kFifo };
    struct Copy {
        std::string name;
        int file;  // index into names; 3 is VXRANK.DAT
        Kind kind;
        std::vector<uint8_t> bytes;
        const char *says;  // a line the program must print; null: only the general rules
    };
    std::vector<Copy> copies;
    auto truncated = [&](int f, size_t at) {
        copies.push_back({std::string(names[f]) + "_cut_" + std::to_string(at), f, kBytes,
                          std::vector<uint8_t>(original[f].begin(), original[f].begin() + long(at)),
                          nullptr});
    };
    for (int f = 0; f < 3; f++) {
        const size_t n = original[f].size();
        for (size_t at : {size_t(1), size_t(3), size_t(16), n / 3, n - n / 4, n - 1}) truncated(f, at);
    }
    truncated(0, 4);  // the directory's first entry only
    truncated(0, 40);
    for (int f = 0; f < 3; f++) {
        // bytes flipped at spread-out places, and a zeroed region in the middle
        for (int step : {7, 61}) {
            std::vector<uint8_t> b = original[f];
            for (size_t i = size_t(step) % b.size(); i < b.size(); i += b.size() / size_t(step) + 1)
                b[i] ^= 0xFF;
            copies.push_back(
                {std::string(names[f]) + "_flip_" + std::to_string(step), f, kBytes, b, nullptr});
        }
        std::vector<uint8_t> z = original[f];
        std::fill(z.begin() + long(z.size() / 3),
                  z.begin() + long(z.size() / 3 + std::min<size_t>(512, z.size() / 3)), 0);
        copies.push_back({std::string(names[f]) + "_zeroed", f, kBytes, z, nullptr});
    }
    {
        std::vector<uint8_t> z = original[0];
        std::fill(z.begin(), z.begin() + 64, 0);  // the chunk directory
        copies.push_back({"SGM1.DAT_zeroed_directory", 0, kBytes, z, nullptr});
    }
    for (int f = 0; f < 4; f++) {
        const std::string name = f < 3 ? names[f] : "VXRANK.DAT";
        copies.push_back({name + "_folder", f, kFolder, {}, nullptr});
        copies.push_back({name + "_fifo", f, kFifo, {}, nullptr});
    }
    for (int f = 0; f < 3; f++) copies.push_back({std::string(names[f]) + "_empty", f, kBytes, {}, nullptr});
    // what the one check says of each kind of file that cannot be used
    for (Copy &c : copies) {
        if (c.kind == kFolder) c.says = "unusable (a folder) in ";
        if (c.kind == kFifo) c.says = "unusable (not a regular file) in ";
        if (c.kind == kBytes && c.bytes.empty()) c.says = "unusable (empty) in ";
    }

    for (const Copy &c : copies) {
        fs::path dir = demo_copy("many_" + c.name);
        const fs::path path = dir / (c.file < 3 ? names[c.file] : "VXRANK.DAT");
        fs::remove(path);
        if (c.kind == kBytes) write_bytes(path, c.bytes);
        if (c.kind == kFolder) fs::create_directories(path);
        if (c.kind == kFifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        }
        DemoRun r = play("VEXLAN_HOLD=FIRE VEXLAN_FRAMES=200", dir.string());
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        // the run ends on its frame limit, or where a garbled script reaches the quit instruction
        EXPECT_TRUE(r.err.find("smoke: frame limit 200\n") != std::string::npos ||
                    r.err.find("vm: the script quit at frame ") != std::string::npos)
            << c.name << "\n"
            << r.err;
        if (c.says) {
            const std::string line =
                "vexlan: " + path.filename().string() + " " + c.says + dir.string() + "\n";
            EXPECT_NE(r.err.find(line), std::string::npos) << c.name << ": " << line << "\n" << r.err;
        }
        // every row that is neither found nor absent has its line, with the same words
        std::istringstream in(r.err);
        std::string row;
        int rows = 0;
        while (std::getline(in, row)) {
            if (row.size() < 26 || row.rfind("  ", 0) != 0 || row.find(" required   ") == std::string::npos)
                continue;
            rows++;
            const std::string file = row.substr(2, row.find(' ', 2) - 2), status = row.substr(26);
            if (status == "found") continue;
            const std::string line = "vexlan: " + file + " " + status + " in " + dir.string() + "\n";
            EXPECT_NE(r.err.find(line), std::string::npos) << c.name << ": " << line << "\n" << r.err;
        }
        if (c.says && c.file < 3) {
            EXPECT_EQ(rows, 3) << c.name << ": the message lists the files\n" << r.err;
        }
    }
}

}  // namespace
