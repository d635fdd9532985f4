// Recordings: the file format's round trip and refusals, the data checksum, and the session that
// records and replays a run's keys.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/recording.h"
#include "app/run_inputs.h"
#include "assets/assets.h"
#include "output_files.h"
#include "test_dirs.h"

namespace fs = std::filesystem;

namespace {

// Builds a recording's file bytes with the real encoder, for tests that need a good file to read,
// cut or extend. The checks are EXPECT because ASSERT can only be used in functions that return
// void.
std::vector<uint8_t> encode(const std::vector<KeyBits> &keys, uint32_t checksum)
{
    Recording r{};
    r.data_checksum = checksum;
    for (KeyBits k : keys) EXPECT_EQ(recording_append(&r, k), 0);
    uint8_t *bytes = nullptr;
    size_t size = 0;
    EXPECT_EQ(recording_encode(&r, &bytes, &size), 0);
    // The encoder hands over a malloc'd buffer, so it is copied into the vector and then released
    // with free.
    std::vector<uint8_t> out(bytes, bytes + size);
    free(bytes);
    recording_free(&r);
    return out;
}

// Parses and also checks that the two answers agree: a result of 0 goes with kRecordingAccepted
// and a failure with some other reason. After an accepted parse the caller owns out and must call
// recording_free on it.
RecordingRefusal parse(const std::vector<uint8_t> &bytes, Recording *out)
{
    RecordingRefusal why = kRecordingAccepted;
    int result = recording_parse(bytes.data(), bytes.size(), out, &why);
    EXPECT_EQ(result == 0, why == kRecordingAccepted);
    return why;
}

// A header followed by the given raw keys deflated (or by stream as given when not empty).
std::vector<uint8_t> with_header(uint32_t count, const std::vector<uint8_t> &stream, uint16_t version = 1)
{
    // The 16 header bytes are the magic, a 16-bit version, two zero bytes, then the checksum and
    // the count, low byte first, so 0x12345678 is written as 78 56 34 12. The count is not
    // compared with the stream, which lets a test give a false one.
    std::vector<uint8_t> b = {'V', 'X', 'R', 'C', uint8_t(version), uint8_t(version >> 8), 0, 0};
    for (uint32_t v : {0x12345678u, count})
        for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t> &raw)
{
    // compressBound gives room for the worst case. compress2 then sets size to the bytes really
    // used, and the vector is cut to that, since spare bytes would count as data after the stream.
    uLongf size = compressBound(raw.size());
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), raw.size(), 9), Z_OK);
    out.resize(size);
    return out;
}

fs::path scratch(const std::string &name)
{
    return fresh_test_dir("recording", name);
}

void write_file(const fs::path &p, const std::string &text)
{
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // An existing file is replaced, not appended to.
    std::ofstream(p, std::ios::binary) << text;
}

std::string read_file(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    // A missing file gets its own text so that it cannot be taken for an empty one.
    if (!in) return "(missing)";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What each file under a folder holds, by its path: a listing that shows any file made,
// removed or changed.
std::vector<std::string> tree_state(const fs::path &dir)
{
    std::vector<std::string> state;
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        std::string line = e.path().string();
        // Links are tested first because is_regular_file follows them, and a link to a file would
        // then be listed as a file. The iterator does not enter linked folders, so a file is not
        // listed again through such a link.
        if (e.is_symlink())
            line += " -> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            line += " = " + read_file(e.path());
        state.push_back(line);
    }
    // Directory iteration has no fixed order. Sorting makes two listings of an unchanged tree
    // compare equal.
    std::sort(state.begin(), state.end());
    return state;
}

// The number of lines in text.
int line_count(const std::string &text)
{
    // Counts line ends, so a result of 1 also means that the message was finished with a newline.
    return int(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(RecordingFormat, RoundTripKeepsEveryFrameAndTheChecksum)
{
    std::vector<KeyBits> varied;
    uint32_t x = 1;
    for (int i = 0; i < 20000; i++) {
        // A generator with a fixed seed gives the same keys in each run, and the 32-bit product is
        // meant to wrap. The key comes from the upper half because the low bits of such a
        // generator repeat after short cycles.
        x = x * 1103515245u + 12345u;
        varied.push_back(KeyBits((x >> 16) & 0x8FFF));  // every key bit, quit included
    }
    struct Case {
        const char *name;
        std::vector<KeyBits> keys;
    } cases[] = {
        {"no frames", {}},
        {"one frame", {kKeyFire}},
        {"held keys", std::vector<KeyBits>(5000, kKeyRight | kKeyFire)},
        {"every key changing", varied},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> file = encode(c.keys, 0xCAFEF00D);
        Recording r{};
        ASSERT_EQ(parse(file, &r), kRecordingAccepted) << c.name;
        EXPECT_EQ(r.data_checksum, 0xCAFEF00Du) << c.name;
        ASSERT_EQ(r.count, c.keys.size()) << c.name;
        // The count was asserted equal just before, so this reads no further than r.keys reaches.
        // With no frames the range is empty and the pointer is not read.
        EXPECT_TRUE(std::equal(c.keys.begin(), c.keys.end(), r.keys)) << c.name;
        recording_free(&r);
    }
    // held keys compress: 5000 frames take far less than their 10000 bytes
    EXPECT_LT(encode(std::vector<KeyBits>(5000, kKeyFire), 0).size(), 200u);
}

TEST(RecordingFormat, LayoutIsMagicVersionChecksumCountThenZlib)
{
    std::vector<uint8_t> file = encode({kKeyUp, kKeyQuit}, 0x01020304);
    ASSERT_GT(file.size(), kRecordingHeaderSize);
    // The checksum 0x01020304 appears as 4, 3, 2, 1 and the two frames as 2, 0, 0, 0. The expected
    // bytes are written out by hand so that a change made to both encoder and parser would still
    // be caught.
    const uint8_t head[] = {'V', 'X', 'R', 'C', 1, 0, 0, 0, 4, 3, 2, 1, 2, 0, 0, 0};
    EXPECT_EQ(0, memcmp(file.data(), head, sizeof head));
    std::vector<uint8_t> raw(4);
    uLongf raw_size = raw.size();
    // Plain zlib must be able to read everything from byte 16 on: two keys of two bytes each fill
    // the four-byte buffer.
    ASSERT_EQ(uncompress(raw.data(), &raw_size, file.data() + 16, file.size() - 16), Z_OK);
    EXPECT_EQ(raw, (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x80}));  // u16 little-endian keys
}

TEST(RecordingFormat, BadFilesAreRefusedWithTheirReason)
{
    std::vector<uint8_t> good = encode(std::vector<KeyBits>(300, kKeyFire), 7);
    // Three 16-bit keys, 1, 2 and 3. The rows below pair these six bytes with true and false
    // counts.
    std::vector<uint8_t> keys3 = {1, 0, 2, 0, 3, 0};
    // Both helpers take the vector by value, so good stays whole for the rows that follow.
    auto cut = [](std::vector<uint8_t> b, size_t n) {
        b.resize(n);
        return b;
    };
    auto plus = [](std::vector<uint8_t> b, uint8_t extra) {
        b.push_back(extra);
        return b;
    };
    // A row aims at one fault and keeps the rest plausible, so the reason shows which check spoke.
    // The version rows carry a sound stream with the right count. A count of 4 needs 8 bytes where
    // the stream yields 6, a count of 2 needs only 4, and the odd row yields 7 bytes where 3 keys
    // take 6.
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        RecordingRefusal want;
    } cases[] = {
        {"empty file", {}, kRecordingNotRecording},
        {"shorter than the magic", {'V', 'X', 'R'}, kRecordingNotRecording},
        {"another magic", {'P', 'K', 3, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kRecordingNotRecording},
        {"header cut short", cut(good, 10), kRecordingTruncated},
        {"header without a stream", cut(good, 16), kRecordingTruncated},
        {"newer version", with_header(3, deflated(keys3), 2), kRecordingBadVersion},
        {"version zero", with_header(3, deflated(keys3), 0), kRecordingBadVersion},
        {"count beyond 24 hours", with_header(kRecordingFrameLimit + 1, deflated(keys3)), kRecordingTooLong},
        {"count at 2^32 - 1", with_header(0xFFFFFFFF, deflated(keys3)), kRecordingTooLong},
        // a count the few stream bytes could never fill: refused before the keys are allocated
        {"huge count, tiny stream", with_header(kRecordingFrameLimit, deflated(keys3)), kRecordingTruncated},
        {"stream cut short", cut(good, good.size() - 3), kRecordingTruncated},
        {"count above the keys", with_header(4, deflated(keys3)), kRecordingDamaged},
        {"count below the keys", with_header(2, deflated(keys3)), kRecordingDamaged},
        {"odd byte of keys", with_header(3, deflated({1, 0, 2, 0, 3, 0, 4})), kRecordingDamaged},
        {"bytes after the stream", plus(good, 0), kRecordingDamaged},
        {"stream not zlib", with_header(3, std::vector<uint8_t>(40, 0xA5)), kRecordingDamaged},
    };
    for (const Case &c : cases) {
        Recording r{};
        r.count = 99;  // cleared by the parse whatever the outcome
        EXPECT_EQ(parse(c.bytes, &r), c.want) << c.name;
        // A refused parse leaves no keys behind, so there is nothing to free here.
        EXPECT_EQ(r.keys, nullptr) << c.name;
        EXPECT_EQ(r.count, 0u) << c.name;
    }
    Recording r{};
    EXPECT_EQ(recording_parse(nullptr, 0, &r, nullptr), -1);  // no reason asked for
    // Good bytes with nowhere to put the result are refused as well.
    EXPECT_EQ(recording_parse(good.data(), good.size(), nullptr, nullptr), -1);
}

TEST(RecordingFormat, EveryRefusalHasItsOwnText)
{
    EXPECT_STREQ(recording_refusal_text(kRecordingNotRecording), "not a recording");
    EXPECT_STREQ(recording_refusal_text(kRecordingTruncated), "truncated");
    EXPECT_STREQ(recording_refusal_text(kRecordingOtherData), "made on other data");
    std::vector<std::string> seen;
    // Walks the enum by number, so the refusals must stay consecutive, with kRecordingNotRecording
    // first and kRecordingNoMemory last. A reason added after the last one would go unchecked.
    for (int w = kRecordingNotRecording; w <= kRecordingNoMemory; w++) {
        std::string t = recording_refusal_text(RecordingRefusal(w));
        EXPECT_EQ(std::find(seen.begin(), seen.end(), t), seen.end()) << t;
        seen.push_back(t);
    }
}

TEST(RecordingFormat, AppendStopsAtTheFrameLimit)
{
    Recording r{};
    // Keys made from the counter vary, so they compress less well than held keys would, and the
    // last one can be checked from its index. ASSERT stops at the first failure instead of
    // reporting one for each remaining frame.
    for (uint32_t i = 0; i < kRecordingFrameLimit; i++) ASSERT_EQ(recording_append(&r, KeyBits(i)), 0) << i;
    EXPECT_EQ(recording_append(&r, kKeyFire), -1);
    // The refused append must leave the count and the last stored key as they were.
    EXPECT_EQ(r.count, kRecordingFrameLimit);
    EXPECT_EQ(r.keys[kRecordingFrameLimit - 1], KeyBits(kRecordingFrameLimit - 1));
    // the longest recording still reads back within the file size limit
    uint8_t *bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(recording_encode(&r, &bytes, &size), 0);
    EXPECT_LE(size, kRecordingFileLimit);
    Recording back{};
    RecordingRefusal why = kRecordingNoMemory;
    EXPECT_EQ(recording_parse(bytes, size, &back, &why), 0);
    EXPECT_EQ(back.count, kRecordingFrameLimit);
    free(bytes);
    recording_free(&back);
    recording_free(&r);
    EXPECT_EQ(recording_append(nullptr, 0), -1);
}

TEST(RecordingChecksum, SumsTheThreeFilesTheRunPlays)
{
    fs::path dir = scratch("checksum");
    // Without SGM1.DAT the checksum is a fixed constant. An empty or null folder name gives the
    // same value, and so does a folder that holds only the driver file.
    EXPECT_EQ(recording_data_checksum(dir.c_str()), kRecordingScaffoldChecksum);  // no SGM1.DAT
    EXPECT_EQ(recording_data_checksum(""), kRecordingScaffoldChecksum);
    EXPECT_EQ(recording_data_checksum(nullptr), kRecordingScaffoldChecksum);
    write_file(dir / "FPLAY.COM", "driver");
    EXPECT_EQ(recording_data_checksum(dir.c_str()), kRecordingScaffoldChecksum);  // still no SGM1.DAT

    // From here on one file changes at a time, and the new sum is compared with an earlier one.
    write_file(dir / "SGM1.DAT", "stages");
    uint32_t without_song = recording_data_checksum(dir.c_str());
    EXPECT_NE(without_song, kRecordingScaffoldChecksum);
    write_file(dir / "SONG.DAT", "");
    uint32_t empty_song = recording_data_checksum(dir.c_str());
    EXPECT_NE(empty_song, without_song);  // an empty file is not a missing one
    write_file(dir / "SONG.DAT", "song");
    uint32_t base = recording_data_checksum(dir.c_str());
    EXPECT_NE(base, empty_song);
    EXPECT_EQ(recording_data_checksum(dir.c_str()), base);  // the same files, the same sum

    // bytes moved between files change the sum: each file counts with its length
    write_file(dir / "SGM1.DAT", "stagesd");
    // "stagesd" and "river" run together give the same letters as "stages" and "driver", so a sum
    // over the joined contents alone could not tell them apart.
    write_file(dir / "FPLAY.COM", "river");
    EXPECT_NE(recording_data_checksum(dir.c_str()), base);
    write_file(dir / "SGM1.DAT", "stages");
    // Here the lengths equal those of the base and a single letter differs, so the contents must
    // count too.
    write_file(dir / "FPLAY.COM", "drivex");
    EXPECT_NE(recording_data_checksum(dir.c_str()), base);
    // The driver is put back first, which leaves the ranking file as the only difference from the
    // base.
    write_file(dir / "FPLAY.COM", "driver");
    write_file(dir / "VXRANK.DAT", "scores change from run to run");
    EXPECT_EQ(recording_data_checksum(dir.c_str()), base);  // the ranking is not part of the data
}

TEST(RecordingSession, RecordsTheKeysAndReplaysThemInsteadOfTheKeyboard)
{
    fs::path dir = scratch("session");
    std::string file = (dir / "run.vxr").string();
    RecordingSession s{};
    // The session takes the path to record to, then the path to replay, then the data folder whose
    // checksum is stored or compared. This folder has no SGM1.DAT, so both opens below get the
    // constant checksum and match.
    ASSERT_EQ(recording_session_open(&s, file.c_str(), nullptr, dir.c_str()), 0);
    // The first frame holds no key, which shows that idle frames are recorded too and the replay
    // keeps its timing.
    const KeyBits played[] = {0, kKeyRight | kKeyFire, kKeyLeft | kKeyUp, kKeyStart};
    for (KeyBits k : played) {
        InputState in{k, 0, 0};
        EXPECT_EQ(recording_session_frame(&s, &in), 0);
        EXPECT_EQ(in.keys, k);  // recording leaves the keys alone
    }
    ASSERT_EQ(recording_session_close(&s), 0);
    ASSERT_TRUE(fs::exists(file));

    // The same session is opened again without being reset, so the close must have left it ready
    // for reuse.
    ASSERT_EQ(recording_session_open(&s, nullptr, file.c_str(), dir.c_str()), 0);
    for (KeyBits k : played) {
        InputState in{kKeyDown | kKeyMode, 0, 1};  // what the keyboard says is ignored
        ASSERT_EQ(recording_session_frame(&s, &in), 0);
        EXPECT_EQ(in.keys, k);
        // The directions are worked out again from the replayed keys. For left and up they become
        // -1 and -1, and the keyboard's dy of 1 must not survive.
        EXPECT_EQ(in.dx, (k & kKeyRight) ? 1 : (k & kKeyLeft) ? -1 : 0);
        EXPECT_EQ(in.dy, (k & kKeyUp) ? -1 : 0);
    }
    InputState in{kKeyFire, 0, 0};
    // Past the last recorded frame the call returns -1 and leaves the input untouched, so a caller
    // has to check the result before using the keys as replayed ones.
    EXPECT_EQ(recording_session_frame(&s, &in), -1);  // the keys have ended
    EXPECT_EQ(in.keys, kKeyFire);
    EXPECT_EQ(recording_session_close(&s), 0);
}

TEST(RecordingSession, AQuitFromTheWindowStillEndsAReplay)
{
    fs::path dir = scratch("quit");
    std::string file = (dir / "run.vxr").string();
    // The folder has no SGM1.DAT, so the recording has to carry the constant checksum to be
    // accepted.
    std::vector<uint8_t> bytes = encode({kKeyFire, kKeyFire}, kRecordingScaffoldChecksum);
    ASSERT_EQ(assets_write_file_atomic(file.c_str(), bytes.data(), bytes.size()), 0);
    RecordingSession s{};
    ASSERT_EQ(recording_session_open(&s, nullptr, file.c_str(), dir.c_str()), 0);
    InputState in{kKeyQuit | kKeyLeft, 0, 0};
    ASSERT_EQ(recording_session_frame(&s, &in), 0);
    // Only the quit bit of the live input is merged into the recorded key. The left key from the
    // window is dropped.
    EXPECT_EQ(in.keys, kKeyQuit | kKeyFire);
    recording_session_free(&s);
}

TEST(RecordingSession, RefusesBadReplaysAndReportsFailedWrites)
{
    fs::path dir = scratch("refusals");
    fs::path data = dir / "data";
    fs::create_directories(data);
    // With SGM1.DAT present this folder no longer has the constant checksum, so a recording made
    // with that constant belongs to other data.
    write_file(data / "SGM1.DAT", "stages");
    std::vector<uint8_t> scaffold = encode({kKeyFire}, kRecordingScaffoldChecksum);
    std::string other = (dir / "other.vxr").string();
    ASSERT_EQ(assets_write_file_atomic(other.c_str(), scaffold.data(), scaffold.size()), 0);
    std::string junk = (dir / "junk.vxr").string();
    write_file(junk, "not keys at all");

    struct Case {
        const char *name;
        std::string replay;
    } cases[] = {
        {"made on other data", other},
        {"not a recording", junk},
        {"missing file", (dir / "missing.vxr").string()},
        {"a folder", dir.string()},
    };
    for (const Case &c : cases) {
        RecordingSession s{};
        EXPECT_EQ(recording_session_open(&s, nullptr, c.replay.c_str(), data.c_str()), -1) << c.name;
        // A failed open leaves the session empty, so the loop has nothing to free.
        EXPECT_EQ(s.replay.keys, nullptr) << c.name;
        EXPECT_EQ(s.replay_path, nullptr) << c.name;
    }
    // the same recording plays on the data it was made on
    RecordingSession s{};
    // The folder does not exist, which gives the constant checksum again, the one stored in the
    // recording.
    EXPECT_EQ(recording_session_open(&s, nullptr, other.c_str(), (dir / "nothing").c_str()), 0);
    recording_session_free(&s);

    // a recording that cannot be written is refused at the open, leaving nothing behind
    std::string nowhere = (dir / "no-such-folder" / "run.vxr").string();
    // A session that was freed can be opened again. This open fails before any frame is recorded,
    // and neither a path nor a temporary name stays set.
    EXPECT_EQ(recording_session_open(&s, nowhere.c_str(), nullptr, data.c_str()), -1);
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_EQ(s.record_path, nullptr);
    EXPECT_EQ(s.out.temp, nullptr);
}

// A recording never replaces a file the run reads, by whatever path, hard or symbolic link the
// target names it; the rhythm ROM counts where the run would look for it, and only there.
TEST(RecordingSession, RefusesATargetThatIsAFileTheRunReads)
{
    fs::path dir = scratch("inputs");
    // The user's folder is found through xdg_data_home, which the cases set to its parent, so the
    // "vexlan" part is added by the code under test.
    fs::path data = dir / "data", user = dir / "xdg-data" / "vexlan";
    fs::create_directories(data);
    fs::create_directories(user);
    for (const char *name : {"SGM1.DAT", "SONG.DAT", "VXRANK.DAT", "FPLAY.COM", "ym2608_adpcm_rom.bin"})
        write_file(data / name, std::string("the player's ") + name);
    write_file(user / "ym2608_adpcm_rom.bin", "the user's rom");
    write_file(dir / "rom.bin", "the option's rom");
    write_file(dir / "env.bin", "the variable's rom");
    // Three ways to reach a data file under another name. Comparing path text would miss them all.
    fs::create_symlink(data / "SGM1.DAT", dir / "link-sgm1");
    fs::create_hard_link(data / "SONG.DAT", dir / "hard-song");
    fs::create_directory_symlink(data, dir / "data-link");
    const std::string replay = (dir / "replay.vxr").string();
    // The replay carries the checksum of this data folder, so a refusal below can only come from
    // the target.
    std::vector<uint8_t> keys = encode({kKeyFire, kKeyLeft}, recording_data_checksum(data.c_str()));
    write_file(replay, std::string(keys.begin(), keys.end()));
    const std::string xdg_data = (dir / "xdg-data").string(), rom = (dir / "rom.bin").string(),
                      env = (dir / "env.bin").string();

    // A row gives the target, which ROM settings are on, and whether the open must refuse. The
    // same ROM file can be an input in one row and free to be replaced in another, because the
    // first named ROM ends the search.
    struct Case {
        const char *name;
        fs::path target;
        const char *rom_option, *rom_env;  // "o" and "e": the option's and the variable's file
        bool refused;
    } cases[] = {
        {"SGM1.DAT", data / "SGM1.DAT", "", "", true},
        {"SGM1.DAT by a symbolic link", dir / "link-sgm1", "", "", true},
        {"SONG.DAT by a hard link", dir / "hard-song", "", "", true},
        {"FPLAY.COM by another path", data / "." / "FPLAY.COM", "", "", true},
        {"VXRANK.DAT through a linked folder", dir / "data-link" / "VXRANK.DAT", "", "", true},
        {"the ROM in the data folder", data / "ym2608_adpcm_rom.bin", "", "", true},
        {"the ROM in the user's data folder", user / "ym2608_adpcm_rom.bin", "", "", true},
        {"the ROM the command line names", dir / "rom.bin", "o", "", true},
        {"the ROM the variable names", dir / "env.bin", "", "e", true},
        {"the ROM the command line names, over the variable", dir / "rom.bin", "o", "e", true},
        {"the recording replayed", replay, "", "", true},
        // the search stops at a named ROM: the folders' ROMs and the variable's are not read
        {"the data folder's ROM when one is named", data / "ym2608_adpcm_rom.bin", "o", "", false},
        {"the variable's ROM when the command line names one", dir / "env.bin", "o", "e", false},
        {"the user's ROM when the variable names one", user / "ym2608_adpcm_rom.bin", "", "e", false},
        {"a new file beside the data", data / "run.vxr", "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppOptions o{};
        // The letter only switches the setting on. An empty string becomes a null pointer, meaning
        // that the option or variable was not given.
        o.ym2608_rom = c.rom_option[0] ? rom.c_str() : nullptr;
        o.ym2608_rom_env = c.rom_env[0] ? env.c_str() : nullptr;
        o.replay_path = replay.c_str();
        o.xdg_data_home = xdg_data.c_str();
        RunInputs reads;
        // The inputs are collected from the options first, and the open then checks its target
        // against that list.
        run_inputs_collect(&reads, &o, data.c_str(), nullptr);
        const std::vector<std::string> before = tree_state(dir);
        const std::string target = c.target.string();

        RecordingSession s{};
        testing::internal::CaptureStderr();
        int opened = recording_session_open(&s, target.c_str(), replay.c_str(), data.c_str(), &reads);
        std::string err = testing::internal::GetCapturedStderr();
        if (c.refused) {
            EXPECT_EQ(opened, -1);
            EXPECT_EQ(line_count(err), 1) << err;
            // rfind with position 0 tests how the line begins: it must name the target as it was
            // given, not the file behind a link.
            EXPECT_EQ(err.rfind("vexlan: " + target + " is the input ", 0), 0u) << err;
            EXPECT_NE(err.find("; choose another recording\n"), std::string::npos) << err;
            // The refusal must come before a temporary file is made, and it must not leave a
            // loaded replay that nobody would free.
            EXPECT_EQ(s.out.temp, nullptr);
            EXPECT_EQ(s.replay.keys, nullptr);
        } else {
            EXPECT_EQ(opened, 0) << err;
            EXPECT_EQ(err, "");
            // Freeing without a close drops the temporary file, so the tree must be unchanged here
            // too, even where the target already exists.
            recording_session_free(&s);
        }
        EXPECT_EQ(tree_state(dir), before) << "a file was written, changed or left behind";
    }
    // the screenshot's question: a name that is not there yet is no input
    RunInputs reads;
    // Without options, the files of the data folder are still collected.
    run_inputs_collect(&reads, nullptr, data.c_str(), nullptr);
    EXPECT_EQ(run_inputs_find(&reads, (data / "vexlan-20260102-030405.png").c_str()), nullptr);
    // The answer is the input's own path as collected, not the link that was asked about, so a
    // message can name the real file.
    EXPECT_STREQ(run_inputs_find(&reads, (dir / "link-sgm1").c_str()), (data / "SGM1.DAT").c_str());
    EXPECT_EQ(run_inputs_find(nullptr, (data / "SGM1.DAT").c_str()), nullptr);
}

// A recording whose place cannot be written is refused at the open, before any frame is
// played: one line, and nothing made anywhere.
TEST(RecordingSession, APlaceThatCannotBeWrittenIsRefusedAtTheOpen)
{
    fs::path dir = scratch("unwritable");
    fs::path locked = dir / "locked";
    fs::create_directories(locked);
    // A folder already stands at the target's name, in a place that can otherwise be written.
    fs::create_directories(dir / "taken.vxr");
    const std::string replay = (dir / "replay.vxr").string();
    std::vector<uint8_t> keys = encode({kKeyFire}, kRecordingScaffoldChecksum);
    write_file(replay, std::string(keys.begin(), keys.end()));
    struct Case {
        const char *name;
        fs::path target;
        bool needs_permissions;  // root writes anywhere
    } cases[] = {
        {"a folder that does not exist", dir / "no-such-folder" / "run.vxr", false},
        {"a folder at the name", dir / "taken.vxr", false},
        {"a folder that cannot be written", locked / "run.vxr", true},
    };
    // Mode 0500 lets the owner list and enter the folder but not create files in it, which stops
    // the temporary file. tree_state can still read it.
    ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Permission bits do not hold root back, so this row would open without an error and is
        // passed over.
        if (c.needs_permissions && geteuid() == 0) continue;
        const std::vector<std::string> before = tree_state(dir);
        const std::string target = c.target.string();
        RecordingSession s{};
        testing::internal::CaptureStderr();
        // The data folder does not exist, so its checksum is the constant one the replay was made
        // with. The replay is good, and only the target can cause the failure.
        EXPECT_EQ(recording_session_open(&s, target.c_str(), replay.c_str(), (dir / "none").c_str()), -1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(line_count(err), 1) << err;
        // The match ends at the opening bracket because the reason inside it depends on the case.
        EXPECT_EQ(err.rfind("vexlan: cannot write " + target + " (", 0), 0u) << err;
        EXPECT_EQ(s.replay.keys, nullptr) << "the replay was kept";
        EXPECT_EQ(tree_state(dir), before);
    }
    // Write permission is restored so that the folder can be cleaned up later. The loop uses
    // EXPECT and not ASSERT, so a failed check does not return before this line.
    ASSERT_EQ(chmod(locked.c_str(), 0700), 0);
}

// The temporary file is made at the open beside the target and renamed over it at the close;
// until then the old file stays, and a run that ends without writing leaves nothing.
TEST(RecordingSession, TheRecordingWaitsBesideTheTargetUntilTheClose)
{
    fs::path dir = scratch("beside");
    std::string target = (dir / "run.vxr").string();
    write_file(target, "an older recording");
    RecordingSession s{};
    ASSERT_EQ(recording_session_open(&s, target.c_str(), nullptr, (dir / "none").c_str()), 0);
    // The two entries are the older recording and the temporary file next to it.
    EXPECT_EQ(folder_listing(dir).size(), 2u);
    const KeyBits played[] = {kKeyFire, kKeyUp, 0};
    for (KeyBits k : played) {
        InputState in{k, 0, 0};
        recording_session_frame(&s, &in);
    }
    // The frames so far must not have touched the target. The old file stays readable up to the
    // rename in the close.
    EXPECT_EQ(read_file(target), "an older recording");
    ASSERT_EQ(recording_session_close(&s), 0);
    EXPECT_EQ(folder_listing(dir), std::vector<std::string>{"run.vxr"});
    std::string bytes = read_file(target);
    Recording r{};
    // Three frames show that the file under the old name is now the new recording and that it is
    // complete.
    ASSERT_EQ(parse(std::vector<uint8_t>(bytes.begin(), bytes.end()), &r), kRecordingAccepted);
    EXPECT_EQ(r.count, 3u);
    recording_free(&r);

    // freed without a close (the window did not open): nothing written, nothing left
    ASSERT_EQ(recording_session_open(&s, target.c_str(), nullptr, (dir / "none").c_str()), 0);
    recording_session_free(&s);
    // The target still holds the recording made above, byte for byte.
    EXPECT_EQ(read_file(target), bytes);
    EXPECT_EQ(folder_listing(dir), std::vector<std::string>{"run.vxr"});

    // the place changed during the run: the close fails in one line and leaves nothing
    std::string later = (dir / "later.vxr").string();
    ASSERT_EQ(recording_session_open(&s, later.c_str(), nullptr, (dir / "none").c_str()), 0);
    // The name was free at the open, so that check passed. A folder put there afterwards leaves
    // the close to find the problem.
    fs::create_directory(later);
    testing::internal::CaptureStderr();
    EXPECT_EQ(recording_session_close(&s), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "vexlan: cannot write " + later + " (not a regular file)\n");
    EXPECT_EQ(s.recorded.keys, nullptr);  // freed all the same
    EXPECT_EQ(folder_listing(dir), (std::vector<std::string>{"later.vxr", "run.vxr"}));

    // a 255-byte name, which the temporary name must not outgrow
    std::string name = longest_name(dir);
    // GTEST_SKIP returns from the test, so this part stands last, after the checks that work on
    // any file system.
    if (name.empty()) GTEST_SKIP() << "this file system refuses a 255-byte name";
    std::string longest = (dir / name).string();
    ASSERT_EQ(recording_session_open(&s, longest.c_str(), nullptr, (dir / "none").c_str()), 0);
    // No frame was played in this session, yet the close still writes a file.
    EXPECT_EQ(recording_session_close(&s), 0);
    EXPECT_TRUE(fs::is_regular_file(longest));
}
