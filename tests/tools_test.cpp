// The offline tools run as programs on bad command lines and inputs: the exit status, the one
// line of message, and what is left on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/packing.h"
#include "command_run.h"
#include "common/number.h"
#include "common/version.h"
#include "sound/ym2608/script.h"
#include "test_dirs.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int status;       // exit status, or -1 when the program died by a signal
    std::string out;  // standard output and standard error together
};

// With stdout_only, standard error is thrown away.
ToolRun run_tool(const std::string &program, const std::string &args, bool stdout_only = false)
{
    // The arguments are pasted in as shell text, so one string can hold several and the caller
    // does its own quoting. Running from /tmp makes relative paths mean the same wherever the
    // tests are started.
    std::string cmd =
        "cd /tmp && '" + build_dir() + "/" + program + "' " + args + (stdout_only ? " 2>/dev/null" : " 2>&1");
    CommandRun c = run_command(cmd);
    return {c.status, c.out};
}

// Standard output alone, standard error thrown away.
ToolRun run_tool_stdout(const std::string &program, const std::string &args)
{
    return run_tool(program, args, true);
}

fs::path fresh_dir(const std::string &name)
{
    // The folder is wiped on each call, so two tests must not share a name, or one would delete
    // the files of the other.
    return fresh_test_dir("tools", name);
}

void write_text(const fs::path &p, const std::string &text)
{
    std::ofstream f(p, std::ios::binary);
    // The whole string is written, zero bytes included, which the random input made in
    // writing_tools depends on.
    f << text;
}

}  // namespace

TEST(ToolsOpnaScript, ParserTakesPlainNumbersOnlyAndCapsTheSamples)
{
    const uint64_t hour = opna::kScriptSampleLimit;
    const std::string hour_text = std::to_string(hour);
    // Two halves stay within the limit even if it is odd, when they come to one less than it. A
    // further 2 samples then go over it in both cases, where a further 1 would not if the limit
    // were odd.
    const std::string half_text = std::to_string(hour / 2);
    struct Case {
        std::string text;
        // This field also decides the expected result: any line number means script_parse must
        // return -1. Counts after g are decimal, while register and value after w are hexadecimal,
        // so "w 2 ff" passes and "w 0 100" is too large for a byte.
        int bad_line;  // 0: accepted
        uint64_t samples;
    } cases[] = {
        {"w 0 29\nw 1 80\ng 100\n", 0, 100},
        {"# c\n  w 2 ff  # tail\n\tg 7\r\n", 0, 7},
        {"g " + hour_text + "\n", 0, hour},
        {"g " + half_text + "\ng " + half_text + "\n", 0, hour / 2 * 2},
        {"g 1\ng -1\n", 2, 0},
        {"g +5\n", 1, 0},
        {"g 4294967295\n", 1, 0},
        // numbers that would wrap to a small value in 64 bits
        {"g 18446744073709551617\n", 1, 0},
        {"w 10000000000000000 00\n", 1, 0},
        {"w 0 100000000000000000000000000000000000000000000000001\n", 1, 0},
        {"g " + std::to_string(hour + 1) + "\n", 1, 0},
        {"g " + half_text + "\ng " + half_text + "\ng 2\n", 3, 0},
        {"g 0x10\n", 1, 0},
        {"g 1e3\n", 1, 0},
        {"g\n", 1, 0},
        {"g 5 6\n", 1, 0},
        {"gg 5\n", 1, 0},
        {"w 4 00\n", 1, 0},
        {"w 0 100\n", 1, 0},
        {"w 0 -1\n", 1, 0},
        {"w 0\n", 1, 0},
        {"w 0 1z\n", 1, 0},
        {"x 1\n", 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        opna::Script script;
        int bad = 0;
        int r = opna::script_parse(c.text, &script, &bad);
        // The wrapping cases show why the check must come before the arithmetic overflows:
        // 18446744073709551617 is 2^64 + 1 and would turn into a valid count of 1.
        EXPECT_EQ(r, c.bad_line ? -1 : 0);
        if (c.bad_line) {
            EXPECT_EQ(bad, c.bad_line);
        }
        // A refused script must report 0 samples, even when lines before the bad one were good, as
        // in "g 1" followed by "g -1".
        EXPECT_EQ(script.samples, c.samples);
    }
}

TEST(ToolsOpnaScript, BadScriptsEndWithALineAndNoFile)
{
    fs::path dir = fresh_dir("opna_script");
    std::string twelve;
    for (int i = 0; i < 12; i++) twelve += "g -1\n";
    struct Case {
        const char *name;
        std::string text;
        const char *message;
    } cases[] = {
        {"negative", twelve, "negative.regs:1: "},
        {"huge", "w 0 29\ng 4294967295\n", "huge.regs:2: "},
        {"hex_count", "g 0x10\n", "hex_count.regs:1: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path script = dir / (std::string(c.name) + ".regs");
        fs::path wav = dir / (std::string(c.name) + ".wav");
        write_text(script, c.text);
        ToolRun r = run_tool("opna-script", "'" + script.string() + "' '" + wav.string() + "'");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(wav));
    }
    ToolRun missing =
        run_tool("opna-script", "'" + (dir / "none.regs").string() + "' '" + (dir / "o.wav").string() + "'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("cannot read the script"), std::string::npos) << missing.out;

    // A good script shows that the refusals above come from the input and not from a tool that
    // fails on everything.
    write_text(dir / "short.regs", "g 3328\n");
    ToolRun ok = run_tool("opna-script",
                          "'" + (dir / "short.regs").string() + "' '" + (dir / "short.wav").string() + "'");
    EXPECT_EQ(ok.status, 0) << ok.out;
    // The file is a 44-byte WAV header and 441 frames of 4 bytes for the 3328 samples asked for,
    // 1808 bytes in all.
    EXPECT_EQ(fs::file_size(dir / "short.wav"), 44u + 441u * 4);
}

namespace {

// Files in a folder, to see that no temporary file stays behind.
std::vector<std::string> listing(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory iterator gives names in no set order. Sorting makes the result comparable with a
    // written list, in byte order, so capitals come before small letters.
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_text(const fs::path &p)
{
    // A file that cannot be opened reads as an empty string, so comparing with known contents also
    // notices that the file has gone.
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Lines of output that the tool wrote under its own name (the sound stubs also say things).
int tool_lines(const std::string &out, const std::string &name)
{
    int n = 0;
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        // Only text at the start of a line counts, so a tool's name inside a path or a longer
        // message is not taken for a message of its own.
        n += out.compare(at, name.size() + 2, name + ": ") == 0;
        at = end + 1;
    }
    return n;
}

// Every tool that writes a file, as a command line before and after its output path, with inputs
// in `dir`; each output is larger than 1 KiB.
struct WritingTool {
    const char *name;
    // The output path stands last for some tools, first for sgm1pack and in the middle for
    // vexkit's image command, so the arguments are kept in two halves with the path put between
    // them.
    std::string before, after;
};

std::vector<WritingTool> writing_tools(const fs::path &dir)
{
    // Ten times the samples of the short script used earlier, so the sound file is far above the
    // size that the limited run allows.
    write_text(dir / "in.regs", "w 0 29\nw 1 80\ng 33280\n");
    std::string noise;
    uint32_t x = 1;
    // The top byte of a 32-bit generator gives data that hardly packs, so the packed file stays
    // above 1 KiB; repetitive text could shrink enough for the limited write to succeed. The fixed
    // start value makes each run alike: the first state is 1103527590, whose top byte is 65, the
    // letter A.
    for (int i = 0; i < 4000; i++) noise += char((x = x * 1103515245u + 12345u) >> 24);
    write_text(dir / "in.bin", noise);
    const std::string in = "'" + (dir / "in.bin").string() + "'";
    const std::string demo = std::string("'") + VEXLAN_DEMO_DIR + "'";
    return {
        {"opna-script", "'" + (dir / "in.regs").string() + "'", ""},
        {"vexlan-render", demo + " 0 1", ""},
        {"vexlan-shot", demo + " 1 2", ""},
        {"sgm1pack", "", in},
        {"sgm1pack", "--chunk " + in, ""},
        {"vexkit", "sgm1", in},
        {"vexkit", "image picture '" + std::string(VEXLAN_SOURCE_DIR) + "/demo/title.png'",
         "'" + std::string(VEXLAN_SOURCE_DIR) + "/demo/palette.ppm'"},
    };
}

}  // namespace

TEST(ToolsWrite, FailedWritesSayWhereLeaveNothingAndKeepTheOldFile)
{
    fs::path dir = fresh_dir("write");
    std::vector<WritingTool> tools = writing_tools(dir);
    int k = 0;
    for (const WritingTool &t : tools) {
        SCOPED_TRACE(std::string(t.name) + " " + t.before);
        // Folders are numbered because a tool can be listed more than once, and the exact listings
        // below would be upset by another entry's files.
        fs::path work = dir / std::to_string(k++);
        fs::create_directories(work);
        auto cmd = [&](const fs::path &out) { return t.before + " '" + out.string() + "' " + t.after; };

        // A folder that does not exist, and a folder where the file should go.
        fs::path nowhere = work / "no-such-folder" / "out";
        fs::create_directories(work / "taken");
        for (const fs::path &out : {nowhere, work / "taken"}) {
            ToolRun r = run_tool(t.name, cmd(out));
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_NE(r.out.find("cannot write " + out.string()), std::string::npos) << r.out;
            // The path has to appear in the message, and the tool may say so in one line only,
            // without a second report from an outer function.
            EXPECT_EQ(tool_lines(r.out, t.name), 1) << r.out;
        }
        // The missing parent folder must not be created, and the folder standing in the file's
        // place must remain, with no temporary file in it.
        EXPECT_FALSE(fs::exists(nowhere.parent_path()));
        EXPECT_TRUE(fs::is_directory(work / "taken"));
        EXPECT_TRUE(fs::is_empty(work / "taken"));

        // A disk that fills up: writes beyond 1 KiB fail (the signal for it ignored, as a full
        // disk gives no signal); the file already there stays as it was.
        fs::path old = work / "old";
        write_text(old, "old contents");
        // The size limit and the ignored signal both carry over through exec, so the tool's own
        // write returns an error instead of the process being killed. Since exec replaces the
        // shell, the status seen is the tool's. The single quotes inside the double-quoted text
        // are left for the inner shell to read.
        CommandRun full = run_command("sh -c \"trap '' XFSZ; ulimit -f 1; exec '" + build_dir() + "/" +
                                      t.name + "' " + cmd(old) + "\" 2>&1");
        const std::string &out = full.out;
        EXPECT_EQ(full.status, 1) << out;
        EXPECT_NE(out.find("cannot write " + old.string()), std::string::npos) << out;
        EXPECT_EQ(read_text(old), "old contents");
        // Exactly the old file and the folder from the step above may be here; a third name would
        // be a temporary file left by the failed write.
        EXPECT_EQ(listing(work), (std::vector<std::string>{"old", "taken"}));

        // And a run that works replaces the file, leaving nothing else.
        ToolRun ok = run_tool(t.name, cmd(old));
        EXPECT_EQ(ok.status, 0) << ok.out;
        // This also proves the step before it: an output of 1 KiB or less could have fitted under
        // the limit and never met the failure.
        EXPECT_GT(fs::file_size(old), 1024u);
        EXPECT_EQ(listing(work), (std::vector<std::string>{"old", "taken"}));
    }
}

namespace {

// Occurrences of `what` in `text`.
int occurrences(const std::string &text, const std::string &what)
{
    int n = 0;
    // The search goes on one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

}  // namespace

TEST(ToolsInput, BadInputsAreRefusedOnceWithNothingWritten)
{
    fs::path dir = fresh_dir("input");
    // 262144 bytes is 256 KiB, the most a chunk may hold. The second file is one byte over, so the
    // two lie on either side of the limit.
    write_text(dir / "slot.bin", std::string(262144, 'a'));
    write_text(dir / "big.bin", std::string(262145, 'a'));
    const std::string d = dir.string() + "/";
    const std::string driver = std::string("'") + VEXLAN_TEST_DRIVER_DIR + "'";
    struct Case {
        const char *tool;
        std::string args;
        int status;
        // Where two inputs are missing, as in the picture row, this names the one that must be
        // reported: the palette, not the image.
        const char *message;  // appears exactly once in the output
    } cases[] = {
        {"vexlan-render", driver + " 200 1 " + d + "out", 1, "track 200 is beyond the song's"},
        {"vexlan-render", driver + " 255 1 " + d + "out", 1, "track 255 is beyond the song's"},
        {"sgm1pack", d + "out " + d + "big.bin", 1, "big.bin is larger than a chunk (262144 bytes)"},
        {"sgm1pack", "--chunk " + d + "big.bin " + d + "out", 1,
         "big.bin is larger than a chunk (262144 bytes)"},
        {"vexkit", "sgm1 " + d + "out " + d + "big.bin", 1, "big.bin is larger than a chunk (262144 bytes)"},
        {"vexkit", "sgm1 " + d + "out stored:" + d + "big.bin", 1,
         "big.bin is larger than a chunk (262144 bytes)"},
        {"vexkit", "palette " + d + "none.ppm " + d + "out", 1, "none.ppm"},
        {"vexkit", "image picture " + d + "none.png " + d + "out " + d + "nopal.ppm", 1, "nopal.ppm"},
        {"vexkit", "image tiles " + d + "none.pgm " + d + "out", 1, "none.pgm"},
        {"vexkit", "sgm1 " + d + "out " + d + "none.bin", 1, "none.bin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        ToolRun r = run_tool(c.tool, c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        // Two separate counts are needed: the reason must not be repeated, and the tool must not
        // add another line of its own with different words.
        EXPECT_EQ(occurrences(r.out, c.message), 1) << r.out;
        EXPECT_EQ(tool_lines(r.out, c.tool), 1) << r.out;
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
    // A chunk of exactly the limit is taken, raw and stored.
    for (const std::string &args :
         {"sgm1 " + d + "out " + d + "slot.bin", "sgm1 " + d + "out stored:" + d + "slot.bin"}) {
        // These runs do write the output, so they have to come after the loop that checks it is
        // absent.
        ToolRun r = run_tool("vexkit", args);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
    }
    EXPECT_EQ(run_tool("sgm1pack", d + "out " + d + "slot.bin").status, 0);
}

TEST(ToolsInput, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten)
{
    fs::path dir = fresh_dir("same");
    // The test names its own inputs as outputs, so it works on copies. A tool that failed to
    // refuse would otherwise destroy the demo data that other tests read.
    for (const char *f : {"SGM1.DAT", "SONG.DAT", "FPLAY.COM"})
        fs::copy_file(fs::path(VEXLAN_DEMO_DIR) / f, dir / f);
    write_text(dir / "s.regs", "g 3328\n");
    // A hard link gives one file two unrelated names. Comparing paths as text cannot tell that
    // they are the same, so a tool has to compare the files themselves.
    fs::create_hard_link(dir / "s.regs", dir / "alias.regs");
    write_text(dir / "c.bin", "chunk");
    write_text(dir / "x.vxs", "db 1\n");
    fs::copy_file(fs::path(VEXLAN_SOURCE_DIR) / "demo/palette.ppm", dir / "p.ppm");
    const std::string d = dir.string() + "/";
    struct Case {
        const char *tool;
        std::string args;
        // The clash can be with any input, not just the first: one sgm1pack row has x.vxs as a
        // harmless first input and c.bin as the second, which is also the output.
        const char *input;  // the file named as output, which must stay as it was
    } cases[] = {
        {"vexlan-render", d + " 0 1 " + d + "SONG.DAT", "SONG.DAT"},
        {"vexlan-render", d + " 0 1 " + d + "./FPLAY.COM", "FPLAY.COM"},
        {"vexlan-render", d + " 0 1 " + d + "s.regs --ym2608-rom " + d + "alias.regs", "s.regs"},
        {"vexlan-shot", d + " 1 1 " + d + "SGM1.DAT", "SGM1.DAT"},
        {"opna-script", d + "s.regs " + d + "alias.regs", "alias.regs"},
        {"sgm1pack", d + "c.bin " + d + "x.vxs " + d + "c.bin", "c.bin"},
        {"sgm1pack", "--chunk " + d + "c.bin " + d + "c.bin", "c.bin"},
        {"vexkit", "sgm1 " + d + "c.bin stored:" + d + "c.bin", "c.bin"},
        {"vexkit", "palette " + d + "p.ppm " + d + "p.ppm", "p.ppm"},
        {"vexkit", "image picture " + d + "x.vxs " + d + "p.ppm " + d + "p.ppm", "p.ppm"},
        {"vexkit", "asm " + d + "x.vxs " + d + "x.vxs", "x.vxs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        // Contents are taken anew for each row, so a change is blamed on the command that made it.
        const std::string before = read_text(dir / c.input);
        ToolRun r = run_tool(c.tool, c.args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(occurrences(r.out, "is the input"), 1) << r.out;
        EXPECT_EQ(read_text(dir / c.input), before);
    }
    // The full list shows that no temporary file was left and none of the inputs was removed or
    // renamed.
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"FPLAY.COM", "SGM1.DAT", "SONG.DAT", "alias.regs",
                                                      "c.bin", "p.ppm", "s.regs", "x.vxs"}));
}

TEST(ToolsNumbers, ParsersTakePlainDigitsOnly)
{
    struct Case {
        const char *text;
        // "0x10" is refused here but is 16 for the second parser. "010" is ten for both, as a
        // leading zero does not mean octal.
        int decimal;  // 0 accepted, -1 refused, with max 1000
        int hex_or_decimal;
        uint64_t value;  // when accepted by the second parser
    } cases[] = {
        {"0", 0, 0, 0},       {"16", 0, 0, 16},       {"1000", 0, 0, 1000},
        {"0x10", -1, 0, 16},  {"0X3e8", -1, 0, 1000}, {"1001", -1, -1, 0},
        {"0x3e9", -1, -1, 0}, {"", -1, -1, 0},        {"0x", -1, -1, 0},
        {"-1", -1, -1, 0},    {"+1", -1, -1, 0},      {" 1", -1, -1, 0},
        {"1 ", -1, -1, 0},    {"1e3", -1, -1, 0},     {"2.5", -1, -1, 0},
        {"010", 0, 0, 10},    {"0x-1", -1, -1, 0},    {"99999999999999999999999", -1, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // 12345 is above the ceiling of 1000, so it can never be a parsed result. Finding it
        // afterwards proves that a refused text left the output untouched. It is set again before
        // the second parser so that the first one's result cannot hide a fault.
        uint64_t v = 12345;
        EXPECT_EQ(number_parse_decimal(c.text, 1000, &v), c.decimal);
        v = 12345;
        EXPECT_EQ(number_parse_hex_or_decimal(c.text, 1000, &v), c.hex_or_decimal);
        EXPECT_EQ(v, c.hex_or_decimal == 0 ? c.value : 12345u);
    }
    uint64_t v = 0;
    // The largest 64-bit value must be accepted, and the next one refused instead of wrapping to
    // 0.
    EXPECT_EQ(number_parse_decimal("18446744073709551615", UINT64_MAX, &v), 0);
    EXPECT_EQ(v, UINT64_MAX);
    EXPECT_EQ(number_parse_decimal("18446744073709551616", UINT64_MAX, &v), -1);
    // a ceiling below one digit: the digit itself is over it
    EXPECT_EQ(number_parse_decimal("9", 8, &v), -1);
    EXPECT_EQ(number_parse_decimal("8", 8, &v), 0);
    EXPECT_EQ(v, 8u);
    // 0xF is 15, over the ceiling of 8 with its single digit. A limit worked out as ceiling minus
    // digit would wrap around in unsigned arithmetic and let it through.
    EXPECT_EQ(number_parse_hex_or_decimal("0xF", 8, &v), -1);
}

TEST(ToolsNumbers, CommandLinesWithOtherNumbersGetTheUsage)
{
    fs::path dir = fresh_dir("numbers");
    const std::string d = dir.string() + "/";
    const std::string demo = std::string("'") + VEXLAN_DEMO_DIR + "'";
    // The demo path already has its quotes, so the closing one is cut off and put back after the
    // file name, leaving one quoted path.
    const std::string sgm1 = demo.substr(0, demo.size() - 1) + "/SGM1.DAT'";
    struct Case {
        const char *tool;
        std::string args;
    } cases[] = {
        {"vexlan-render", demo + " 0 0x10 " + d + "o.wav"},
        {"vexlan-render", demo + " 0 1e3 " + d + "o.wav"},
        {"vexlan-render", demo + " 0 2.5 " + d + "o.wav"},
        {"vexlan-render", demo + " -1 1 " + d + "o.wav"},
        {"vexlan-render", demo + " 0x1 1 " + d + "o.wav"},
        {"vexlan-render", demo + " 0 3601 " + d + "o.wav"},
        {"vexlan-shot", demo + " 0x1 1 " + d + "o.ppm"},
        {"vexlan-shot", demo + " 1 -1 " + d + "o.ppm"},
        {"vexlan-shot", demo + " 1 1e2 " + d + "o.ppm"},
        {"vexlan-shot", demo + " 1 1 " + d + "o.ppm 0x10000"},
        {"vexlan-shot", demo + " 1 1 " + d + "o.ppm -0x10"},
        {"vexlan-shot", demo + " 1 1 " + d + "o.ppm 1e1"},
        {"vexkit", "dis " + sgm1 + " --chunk 0x2"},
        {"vexkit", "dis " + sgm1 + " --chunk -1"},
        {"vexkit", "dis " + sgm1 + " --chunk 2 --entry -5"},
        {"vexkit", "dis " + sgm1 + " --chunk 2 --entry 0x10000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.args);
        ToolRun r = run_tool(c.tool, c.args);
        // Status 2 is for a command line that cannot be used, while a run that fails on its input
        // or output gives 1. Several rows sit just past a limit: 3601 seconds, and 0x10000 for key
        // bits and for an entry.
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("usage:"), std::string::npos) << r.out;
    }
    // This check must stay ahead of the accepted runs below, because vexlan-shot then writes its
    // picture into the same folder.
    EXPECT_TRUE(fs::is_empty(dir));
    // Hexadecimal stays where it is documented: key bits and disassembly entries.
    EXPECT_EQ(run_tool("vexlan-shot", demo + " 1 2 " + d + "o.ppm 0x10").status, 0);
    EXPECT_EQ(run_tool("vexkit", "dis " + sgm1 + " --chunk 2 --entry 0x6F2E").status, 0);
}

// Every tool answers --help with its usage on standard output and status 0, and --version
// with its name and the project's version; help wins wherever it stands on the line.
TEST(ToolsInfo, HelpAndVersionGoToStandardOutputWithStatusZero)
{
    const char *tools[] = {"opna-script",  "sgm1pack",      "vexkit",
                           "vexlan-check", "vexlan-render", "vexlan-shot"};
    for (const char *tool : tools) {
        std::string name = tool;
        for (const char *args : {"--help", "-h", "some-file --help", "--version --help"}) {
            ToolRun r = run_tool_stdout(tool, args);
            EXPECT_EQ(r.status, 0) << tool << " " << args << "\n" << r.out;
            // A result of 0 from rfind with position 0 means that the output starts with this
            // text, so nothing may be printed ahead of the usage.
            EXPECT_EQ(r.out.rfind("usage: " + name + " ", 0), 0u) << tool << " " << args << "\n" << r.out;
        }
        ToolRun v = run_tool_stdout(tool, "--version");
        EXPECT_EQ(v.status, 0) << tool;
        EXPECT_EQ(v.out, name + " " + vexlan_version() + "\n") << tool;
        // a command line the tool cannot use still gets the usage on standard error, with 2
        ToolRun bad = run_tool_stdout(tool, "");
        // Standard error was thrown away for this run, so the usage printed there is not seen and
        // the captured text has to be empty.
        EXPECT_EQ(bad.status, 2) << tool << "\n" << bad.out;
        EXPECT_EQ(bad.out, "") << tool << ": the usage of a bad command line went to standard output";
    }
}

namespace {

// A command line of the program or a tool that prints to standard output (or, for the
// program's usage, to standard error), as written in a shell after the program's path.
struct Listing {
    const char *program;
    std::string args;
    // When set, the failing stream in the test is standard error, and standard output must stay
    // empty.
    bool usage_on_stderr = false;
};

std::vector<Listing> listings(const fs::path &dir)
{
    // The render commands need somewhere to put their files, so that the only write that fails is
    // the one to standard output.
    write_text(dir / "in.regs", "w 0 29\nw 1 80\ng 3328\n");
    const std::string d = dir.string() + "/";
    const std::string demo = std::string("'") + VEXLAN_DEMO_DIR + "'";
    const std::string sgm1 = demo.substr(0, demo.size() - 1) + "/SGM1.DAT'";
    std::vector<Listing> all = {
        {"vexkit", "isa"},
        {"vexkit", "dis " + sgm1 + " --chunk 2"},
        {"vexkit", "dis " + sgm1 + " --chunk 1 --no-table"},
        {"vexlan-check", demo},
        {"vexlan-render", demo + " 0 1 " + d + "o.wav"},
        {"vexlan-shot", demo + " 1 2 " + d + "o.ppm"},
        {"opna-script", d + "in.regs " + d + "o.wav"},
        {"vexlan", "--version"},
        {"vexlan", "--help", true},
    };
    for (const char *tool :
         {"opna-script", "sgm1pack", "vexkit", "vexlan-check", "vexlan-render", "vexlan-shot"})
        for (const char *args : {"--help", "--version"}) all.push_back({tool, args});
    return all;
}

}  // namespace

// Output that cannot be written is a failure: on a full device every listing, usage and version
// ends with 1 and one line naming standard output (standard error for the program's usage, of
// which nothing can be said); written to a file, the same command lines end with 0.
TEST(ToolsOutput, AFailedWriteToStandardOutputExitsOneWithOneLine)
{
    // Each write to /dev/full fails as if the disk had no space left, which needs no real disk to
    // be filled.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "skipped: /dev/full is not there to fill";
    fs::path dir = fresh_dir("full");
    for (const Listing &l : listings(dir)) {
        const std::string name = l.program;
        SCOPED_TRACE(name + " " + l.args);
        // A program that was not built drops out by itself, and the others are still tested.
        if (!fs::exists(build_dir() + "/" + name)) {
            std::printf("skipped: %s is not built\n", l.program);
            continue;
        }
        // The command stops before any redirection, so each branch below adds its own. Clearing
        // VEXLAN_ASSETS and using SDL's dummy video driver keeps the result independent of the
        // caller's environment and of a display.
        const std::string run = "cd /tmp && env -u VEXLAN_ASSETS SDL_VIDEODRIVER=dummy '" + build_dir() +
                                "/" + name + "' " + l.args;
        fs::path saved = dir / "out.txt";
        if (l.usage_on_stderr) {
            CommandRun full = run_command(run + " 2>/dev/full");
            EXPECT_EQ(full.status, 1) << full.out;
            EXPECT_EQ(full.out, "");
            CommandRun ok = run_command(run + " 2>'" + saved.string() + "'");
            EXPECT_EQ(ok.status, 0) << ok.out;
        } else {
            // standard error into the pipe, standard output onto the full device; one line under
            // the tool's name (the sound stubs say things of their own)
            CommandRun full = run_command(run + " 2>&1 >/dev/full");
            // The order of the redirections matters: standard error is joined to the pipe first,
            // and only then is standard output moved to the full device. The other way round both
            // would go to the device and the message would be lost.
            EXPECT_EQ(full.status, 1) << full.out;
            EXPECT_EQ(tool_lines(full.out, name), 1) << full.out;
            const std::string line = name + ": cannot write standard output (";
            // Either reason will do, since a long listing can fail in an early flush, before the
            // last one that could give the system's reason.
            const bool known_reason =
                full.out.find(line + "No space left on device)\n") != std::string::npos ||
                full.out.find(line + "output cut short)\n") != std::string::npos;
            EXPECT_TRUE(known_reason) << full.out;
            CommandRun ok = run_command(run + " 2>/dev/null >'" + saved.string() + "'");
            EXPECT_EQ(ok.status, 0) << ok.out;
        }
        // The good run must have produced something, or the failing run would have had nothing to
        // write. Each redirection empties the file first, so an earlier listing cannot satisfy
        // this.
        EXPECT_GT(fs::file_size(saved), 10u);
    }
    // A short output fails at its last flush, which says why.
    CommandRun version = run_command("'" + build_dir() + "/vexkit' --version 2>&1 >/dev/full");
    EXPECT_EQ(version.out, "vexkit: cannot write standard output (No space left on device)\n");
}

// The README's Tools section names every tool the build makes (tools/NAME.cpp).
TEST(ToolsInfo, ReadmeNamesEveryTool)
{
    std::ifstream f(fs::path(VEXLAN_SOURCE_DIR) / "README.md");
    // The extra parentheses keep this from being read as the declaration of a function.
    std::string readme((std::istreambuf_iterator<char>(f)), {});
    size_t start = readme.find("\n## Tools\n");
    ASSERT_NE(start, std::string::npos) << "README.md has no Tools section";
    // The search for the next heading starts one character on, so it does not find this one again.
    // If Tools is the last section, find gives npos and substr simply runs to the end of the text.
    std::string section = readme.substr(start, readme.find("\n## ", start + 1) - start);
    int tools = 0;
    for (const auto &entry : fs::directory_iterator(fs::path(VEXLAN_SOURCE_DIR) / "tools")) {
        if (entry.path().extension() != ".cpp") continue;
        tools++;
        std::string name = entry.path().stem().string();
        // The closing backtick is left out of the search, so an entry may go on with the tool's
        // arguments.
        EXPECT_NE(section.find("- `" + name), std::string::npos)
            << "README.md's Tools section does not list " << name;
    }
    // Without a lower bound, a folder with no sources in it would pass after checking nothing.
    EXPECT_GE(tools, 6);
}

// vexlan-check's verdict, the program's own: its line just above the last, and the exit
// status 0 only for a copy whose stages play and that passes the self-test.
TEST(ToolsCheck, VerdictLineAndStatusForEachKindOfCopy)
{
    std::ifstream in(fs::path(VEXLAN_DEMO_DIR) / "SGM1.DAT", std::ios::binary);
    const std::vector<uint8_t> demo((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(demo.size(), 64u) << "the demo data is built by the build (target vexlan_demo)";
    AssetSet set{};
    ASSERT_EQ(assets_load(&set, VEXLAN_DEMO_DIR), 0);
    ASSERT_GE(set.chunk_count, 7);
    std::vector<std::vector<uint8_t>> chunks;
    for (uint16_t k = 0; k < set.chunk_count; k++) {
        uint32_t len = 0;
        const uint8_t *p = assets_chunk(&set, k, &len);
        std::vector<uint8_t> c(262144);
        // The buffer has the size of the largest chunk and is then cut to the length that
        // unpack_chunk returns, so repacking does not add padding.
        c.resize(unpack_chunk(p, len, c.data(), c.size(), nullptr));
        chunks.push_back(c);
    }
    // Taken before assets_free, as the set must not be used after it; the cut case below needs
    // this offset.
    const uint32_t chunk3 = set.chunk_offset[3];
    assets_free(&set);
    // The chunks are stored packed, so a single byte of their contents cannot be changed in the
    // file directly. This copies the unpacked chunks, lets the caller alter the copy, packs each
    // again and builds a new container, leaving chunks as it was.
    auto repacked = [&](auto change) {
        std::vector<std::vector<uint8_t>> c = chunks, packed;
        change(c);
        for (const auto &raw : c) packed.push_back(assets_pack_chunk(raw.data(), raw.size()));
        return assets_build_container(packed);
    };
    std::vector<uint8_t> entry1_zeroed = demo;
    // Directory entries take four bytes each, so entry 1 is bytes 4 to 7.
    std::fill(entry1_zeroed.begin() + 4, entry1_zeroed.begin() + 8, 0);

    struct Case {
        const char *name;
        // False leaves SGM1.DAT out altogether, which has to be told apart from an empty file: the
        // verdicts are "is missing" and "unusable (empty)".
        bool present;
        std::vector<uint8_t> sgm1;
        const char *verdict;
        // Playing and passing the self-test are separate conditions, and 0 needs both. The copy
        // cut at chunk 3 passes the self-test but lacks a stage, while the one with the altered
        // mover plays but fails the test; both expect 1.
        int status;
        const char *also;  // another line it prints, or null
    };
    const Case cases[] = {
        {"demo", true, demo, "the game plays", 0, "self-test passed\n"},
        {"missing",
         false,
         {},
         "the scaffold shooter plays: SGM1.DAT is missing",
         1,
         "SGM1.DAT: not loaded\n"},
        {"empty", true, {}, "the scaffold shooter plays: SGM1.DAT unusable (empty)", 1, nullptr},
        // Cut where chunk 3 starts: the directory's entry 3 points at the end and ends it.
        {"cut_at_stage_2", true, std::vector<uint8_t>(demo.begin(), demo.begin() + chunk3),
         "the scaffold shooter plays: SGM1.DAT has no playable stage in chunk 3", 1, "self-test passed\n"},
        {"one_entry", true, entry1_zeroed,
         "the scaffold shooter plays: SGM1.DAT has no playable stage in chunk 2", 1,
         "self-test failed (check 1)\n"},
        {"mover_altered", true, repacked([](auto &c) { c[2][0x6F2E + 2] = 41; }),
         "the game plays, but SGM1.DAT fails the self-test: mover 102,12", 1, "vm self-test: mover 102,12\n"},
    };
    for (const Case &c : cases) {
        fs::path dir = fresh_dir(std::string("check_") + c.name);
        // The other two files are the demo's own in each case, so a difference in the verdict can
        // come only from SGM1.DAT.
        for (const char *f : {"FPLAY.COM", "SONG.DAT"}) fs::copy_file(fs::path(VEXLAN_DEMO_DIR) / f, dir / f);
        if (c.present) {
            std::ofstream out(dir / "SGM1.DAT", std::ios::binary);
            out.write(reinterpret_cast<const char *>(c.sgm1.data()),
                      static_cast<std::streamsize>(c.sgm1.size()));
        }
        ToolRun r = run_tool("vexlan-check", "'" + dir.string() + "'");
        const std::string last =
            c.status == 0 ? "this copy will play\n" : "this copy will not play as it is\n";
        const std::string tail = std::string("verdict: ") + c.verdict + "\n" + last;
        // Only the end of the output is compared, which fixes the verdict as the line right above
        // the last. Output shorter than the expected end is compared whole, because the
        // subtraction would wrap and substr would throw instead of showing what was printed.
        EXPECT_EQ(r.out.size() >= tail.size() ? r.out.substr(r.out.size() - tail.size()) : r.out, tail)
            << c.name << "\n"
            << r.out;
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
        if (c.also) {
            EXPECT_NE(r.out.find(c.also), std::string::npos) << c.name << ": " << c.also << "\n" << r.out;
        }
    }
}
