// Recordings: the file format's round trip and refusals, the data checksum, and the session that
// records and replays a run's keys.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/recording.h"
#include "assets/assets.h"
#include "test_dirs.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> encode(const std::vector<KeyBits> &keys, uint32_t checksum)
{
    Recording r{};
    r.data_checksum = checksum;
    for (KeyBits k : keys) EXPECT_EQ(recording_append(&r, k), 0);
    uint8_t *bytes = nullptr;
    size_t size = 0;
    EXPECT_EQ(recording_encode(&r, &bytes, &size), 0);
    std::vector<uint8_t> out(bytes, bytes + size);
    free(bytes);
    recording_free(&r);
    return out;
}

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
    std::vector<uint8_t> b = {'V', 'X', 'R', 'C', uint8_t(version), uint8_t(version >> 8), 0, 0};
    for (uint32_t v : {0x12345678u, count})
        for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t> &raw)
{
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
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace

TEST(RecordingFormat, RoundTripKeepsEveryFrameAndTheChecksum)
{
    std::vector<KeyBits> varied;
    uint32_t x = 1;
    for (int i = 0; i < 20000; i++) {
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
    const uint8_t head[] = {'V', 'X', 'R', 'C', 1, 0, 0, 0, 4, 3, 2, 1, 2, 0, 0, 0};
    EXPECT_EQ(0, memcmp(file.data(), head, sizeof head));
    std::vector<uint8_t> raw(4);
    uLongf raw_size = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &raw_size, file.data() + 16, file.size() - 16), Z_OK);
    EXPECT_EQ(raw, (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x80}));  // u16 little-endian keys
}

TEST(RecordingFormat, BadFilesAreRefusedWithTheirReason)
{
    std::vector<uint8_t> good = encode(std::vector<KeyBits>(300, kKeyFire), 7);
    std::vector<uint8_t> keys3 = {1, 0, 2, 0, 3, 0};
    auto cut = [](std::vector<uint8_t> b, size_t n) {
        b.resize(n);
        return b;
    };
    auto plus = [](std::vector<uint8_t> b, uint8_t extra) {
        b.push_back(extra);
        return b;
    };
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
        EXPECT_EQ(r.keys, nullptr) << c.name;
        EXPECT_EQ(r.count, 0u) << c.name;
    }
    Recording r{};
    EXPECT_EQ(recording_parse(nullptr, 0, &r, nullptr), -1);  // no reason asked for
    EXPECT_EQ(recording_parse(good.data(), good.size(), nullptr, nullptr), -1);
}

TEST(RecordingFormat, EveryRefusalHasItsOwnText)
{
    EXPECT_STREQ(recording_refusal_text(kRecordingNotRecording), "not a recording");
    EXPECT_STREQ(recording_refusal_text(kRecordingTruncated), "truncated");
    EXPECT_STREQ(recording_refusal_text(kRecordingOtherData), "made on other data");
    std::vector<std::string> seen;
    for (int w = kRecordingNotRecording; w <= kRecordingNoMemory; w++) {
        std::string t = recording_refusal_text(RecordingRefusal(w));
        EXPECT_EQ(std::find(seen.begin(), seen.end(), t), seen.end()) << t;
        seen.push_back(t);
    }
}

TEST(RecordingFormat, AppendStopsAtTheFrameLimit)
{
    Recording r{};
    for (uint32_t i = 0; i < kRecordingFrameLimit; i++) ASSERT_EQ(recording_append(&r, KeyBits(i)), 0) << i;
    EXPECT_EQ(recording_append(&r, kKeyFire), -1);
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
    EXPECT_EQ(recording_data_checksum(dir.c_str()), kRecordingScaffoldChecksum);  // no SGM1.DAT
    EXPECT_EQ(recording_data_checksum(""), kRecordingScaffoldChecksum);
    EXPECT_EQ(recording_data_checksum(nullptr), kRecordingScaffoldChecksum);
    write_file(dir / "FPLAY.COM", "driver");
    EXPECT_EQ(recording_data_checksum(dir.c_str()), kRecordingScaffoldChecksum);  // still no SGM1.DAT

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
    write_file(dir / "FPLAY.COM", "river");
    EXPECT_NE(recording_data_checksum(dir.c_str()), base);
    write_file(dir / "SGM1.DAT", "stages");
    write_file(dir / "FPLAY.COM", "drivex");
    EXPECT_NE(recording_data_checksum(dir.c_str()), base);
    write_file(dir / "FPLAY.COM", "driver");
    write_file(dir / "VXRANK.DAT", "scores change from run to run");
    EXPECT_EQ(recording_data_checksum(dir.c_str()), base);  // the ranking is not part of the data
}

TEST(RecordingSession, RecordsTheKeysAndReplaysThemInsteadOfTheKeyboard)
{
    fs::path dir = scratch("session");
    std::string file = (dir / "run.vxr").string();
    RecordingSession s{};
    ASSERT_EQ(recording_session_open(&s, file.c_str(), nullptr, dir.c_str()), 0);
    const KeyBits played[] = {0, kKeyRight | kKeyFire, kKeyLeft | kKeyUp, kKeyStart};
    for (KeyBits k : played) {
        InputState in{k, 0, 0};
        EXPECT_EQ(recording_session_frame(&s, &in), 0);
        EXPECT_EQ(in.keys, k);  // recording leaves the keys alone
    }
    ASSERT_EQ(recording_session_close(&s), 0);
    ASSERT_TRUE(fs::exists(file));

    ASSERT_EQ(recording_session_open(&s, nullptr, file.c_str(), dir.c_str()), 0);
    for (KeyBits k : played) {
        InputState in{kKeyDown | kKeyMode, 0, 1};  // what the keyboard says is ignored
        ASSERT_EQ(recording_session_frame(&s, &in), 0);
        EXPECT_EQ(in.keys, k);
        EXPECT_EQ(in.dx, (k & kKeyRight) ? 1 : (k & kKeyLeft) ? -1 : 0);
        EXPECT_EQ(in.dy, (k & kKeyUp) ? -1 : 0);
    }
    InputState in{kKeyFire, 0, 0};
    EXPECT_EQ(recording_session_frame(&s, &in), -1);  // the keys have ended
    EXPECT_EQ(in.keys, kKeyFire);
    EXPECT_EQ(recording_session_close(&s), 0);
}

TEST(RecordingSession, AQuitFromTheWindowStillEndsAReplay)
{
    fs::path dir = scratch("quit");
    std::string file = (dir / "run.vxr").string();
    std::vector<uint8_t> bytes = encode({kKeyFire, kKeyFire}, kRecordingScaffoldChecksum);
    ASSERT_EQ(assets_write_file_atomic(file.c_str(), bytes.data(), bytes.size()), 0);
    RecordingSession s{};
    ASSERT_EQ(recording_session_open(&s, nullptr, file.c_str(), dir.c_str()), 0);
    InputState in{kKeyQuit | kKeyLeft, 0, 0};
    ASSERT_EQ(recording_session_frame(&s, &in), 0);
    EXPECT_EQ(in.keys, kKeyQuit | kKeyFire);
    recording_session_free(&s);
}

TEST(RecordingSession, RefusesBadReplaysAndReportsFailedWrites)
{
    fs::path dir = scratch("refusals");
    fs::path data = dir / "data";
    fs::create_directories(data);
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
        EXPECT_EQ(s.replay.keys, nullptr) << c.name;
        EXPECT_EQ(s.replay_path, nullptr) << c.name;
    }
    // the same recording plays on the data it was made on
    RecordingSession s{};
    EXPECT_EQ(recording_session_open(&s, nullptr, other.c_str(), (dir / "nothing").c_str()), 0);
    recording_session_free(&s);

    // a recording that cannot be written fails the close and leaves nothing behind
    std::string nowhere = (dir / "no-such-folder" / "run.vxr").string();
    ASSERT_EQ(recording_session_open(&s, nowhere.c_str(), nullptr, data.c_str()), 0);
    InputState in{kKeyFire, 0, 0};
    recording_session_frame(&s, &in);
    EXPECT_EQ(recording_session_close(&s), -1);
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_EQ(s.recorded.keys, nullptr);  // freed all the same
}
