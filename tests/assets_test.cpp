// Disk file set, chunk directory, chunk packing and the packer, and the whole-or-nothing writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/packing.h"
#include "output_files.h"

namespace {

// An AssetSet over an in-memory SGM1 image, parsed like a loaded file.
struct ParsedSet {
    // Starts zeroed, so whatever the constructor leaves alone is null or 0 when the destructor
    // passes the set to assets_free.
    AssetSet set{};
    // The set owns its bytes and the destructor gives them up through assets_free, so the image is
    // copied into a heap block and the vector passed in may be a temporary.
    explicit ParsedSet(const std::vector<uint8_t> &image)
    {
        // malloc(0) may return null, so an empty image still gets a one-byte block; sgm1_size
        // below keeps the true size of 0.
        set.sgm1 = static_cast<uint8_t *>(malloc(image.size() ? image.size() : 1));
        if (!image.empty()) memcpy(set.sgm1, image.data(), image.size());
        set.sgm1_size = image.size();
        // assets_chunk answers null while loaded is 0, so the lookup tests need this set.
        set.loaded = 1;
        assets_parse_directory(&set);
    }
    ~ParsedSet() { assets_free(&set); }
};

// Writes entry k at bytes 4k to 4k + 3 as two little-endian 16-bit words, high word first: 160
// becomes 00 00 A0 00 and 65536 becomes 01 00 00 00. The image grows with zeros only when the
// entry does not fit, so a caller may fill the chunk area before or after placing entries.
void put_entry(std::vector<uint8_t> &image, size_t k, uint32_t off)
{
    if (image.size() < 4 * k + 4) image.resize(4 * k + 4, 0);
    image[4 * k + 0] = static_cast<uint8_t>(off >> 16);
    image[4 * k + 1] = static_cast<uint8_t>(off >> 24);
    image[4 * k + 2] = static_cast<uint8_t>(off);
    image[4 * k + 3] = static_cast<uint8_t>(off >> 8);
}

// Empties the folder before handing it out, so leftovers of an earlier run, or of the previous
// turn of a loop that uses the same name, cannot disturb a listing. Nothing removes it afterwards,
// and two tests sharing a name would wipe each other's files.
std::string temp_dir(const char *name)
{
    std::string dir = std::string(VEXLAN_TEST_OUTPUT_DIR) + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Returns void because ASSERT_NE needs that. A failed open ends only this helper; the calling test
// goes on and fails at its own checks.
void write_file(const std::string &path, const std::vector<uint8_t> &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

TEST(AssetsDirectory, EntryOffsetIsHighWordFirst)
{
    // Only the offset is checked here: 160 lies far past the end of this four-byte image.
    ParsedSet a({0x00, 0x00, 0xA0, 0x00});
    EXPECT_EQ(a.set.chunk_offset[0], 160u);
    // An offset above 65535 needs both words. Entry 0 is stored as 01 00 00 00, which a plain
    // little-endian read would take for 1; the right order gives 65536 and leaves 4464 bytes up to
    // the end of the file.
    std::vector<uint8_t> image(70000, 0xEE);
    put_entry(image, 0, 65536);
    put_entry(image, 1, 0);
    ParsedSet b(image);
    EXPECT_EQ(b.set.chunk_count, 1);
    EXPECT_EQ(b.set.chunk_offset[0], 65536u);
    EXPECT_EQ(b.set.chunk_length[0], 70000u - 65536u);
}

TEST(AssetsDirectory, Cases)
{
    // A chunk's length is the next entry's offset minus its own, or the file size minus its own
    // for the last chunk. lengths holds one value per expected chunk, so its size must equal
    // count.
    struct Case {
        const char *name;
        std::vector<uint8_t> image;
        int count;
        std::vector<uint32_t> lengths;
    };
    std::vector<Case> cases;
    cases.push_back({"three bytes: loaded with no chunks", {1, 2, 3}, 0, {}});
    // No second entry fits in four bytes, so the chunk runs from offset 2 to the end and overlaps
    // its own directory entry.
    cases.push_back({"four bytes 00 00 02 00: one chunk at 2", {0, 0, 2, 0}, 1, {2}});
    {
        // The entries go in first and resize then fills only the bytes after them, here 8 to 11.
        // Entry 0 points at 12, the file size, and still counts as a chunk of length 0.
        std::vector<uint8_t> img;
        put_entry(img, 0, 12);
        put_entry(img, 1, 0);
        img.resize(12, 0x55);
        cases.push_back({"all-zero entry 1 ends the directory; chunk 0 at the end is empty", img, 1, {0}});
    }
    {
        // Unlike entry 0 in the case before, a later entry at the file size is not counted. It
        // still bounds chunk 0, whose length is 20 - 8 = 12.
        std::vector<uint8_t> img;
        put_entry(img, 0, 8);
        put_entry(img, 1, 20);
        img.resize(20, 0x11);
        cases.push_back({"entry 1 at the file size ends the directory", img, 1, {12}});
    }
    {
        // Chunk 0 starts at 100 and its successor at 80, so its length is 0 instead of a wrapped
        // negative. Chunk 1 gets 120 - 80 = 40 and chunk 2 runs to the end, 200 - 120 = 80.
        std::vector<uint8_t> img(200, 0);
        put_entry(img, 0, 100);
        put_entry(img, 1, 80);
        put_entry(img, 2, 120);
        put_entry(img, 3, 0);
        cases.push_back({"falling offsets give empty chunks", img, 3, {0, 40, 80}});
    }
    {
        // Forty entries fill exactly 160 bytes, so the first chunk starts right behind the
        // directory. Chunk 37 is the last one kept; it starts at 530 and takes the remaining 470
        // bytes, not just the 10 up to entry 38.
        std::vector<uint8_t> img(1000, 0);
        for (int k = 0; k < 40; k++) put_entry(img, k, 160 + 10 * k);
        std::vector<uint32_t> lengths(38, 10);
        lengths[37] = 1000 - (160 + 370);
        cases.push_back({"forty rising entries stop at 38 chunks", img, 38, lengths});
    }
    {
        // Seven bytes in all: entry 0, then three bytes of what would be entry 1. Chunk 0 starts
        // at 6 and so has one byte.
        std::vector<uint8_t> img;
        put_entry(img, 0, 6);
        img.push_back(0);
        img.push_back(0);
        img.push_back(7);  // entry 1 would need 8 bytes
        cases.push_back({"incomplete entry ends the directory", img, 1, {1}});
    }
    for (const Case &c : cases) {
        ParsedSet p(c.image);
        // With a wrong count the checks per chunk would compare unrelated slots, so the test stops
        // here.
        ASSERT_EQ(p.set.chunk_count, c.count) << c.name;
        for (int k = 0; k < c.count; k++)
            EXPECT_EQ(p.set.chunk_length[k], c.lengths[k]) << c.name << " chunk " << k;
        // Slots past the count must read as zero, so that a stale offset or length cannot be taken
        // for a chunk.
        for (int k = c.count; k < ASSETS_MAX_CHUNKS; k++) {
            EXPECT_EQ(p.set.chunk_offset[k], 0u) << c.name;
            EXPECT_EQ(p.set.chunk_length[k], 0u) << c.name;
        }
        // Every non-empty chunk lies inside the file.
        for (int k = 0; k < c.count; k++) {
            if (p.set.chunk_length[k]) {
                // Added in 64 bits: in 32 bits a huge offset plus its length could wrap to a small
                // number and pass.
                EXPECT_LE(uint64_t{p.set.chunk_offset[k]} + p.set.chunk_length[k], c.image.size()) << c.name;
            }
        }
    }
}

TEST(AssetsChunk, LookupAndMissingChunks)
{
    ParsedSet p({1, 2, 3});
    // 99 is a value no lookup here returns, so the 0 expected afterwards proves that a failed
    // lookup writes the length too.
    uint32_t len = 99;
    EXPECT_EQ(assets_chunk(&p.set, 0, &len), nullptr);
    EXPECT_EQ(len, 0u);
    len = 99;
    EXPECT_EQ(assets_chunk(nullptr, 0, &len), nullptr);
    EXPECT_EQ(len, 0u);

    ParsedSet q({0, 0, 2, 0});
    const uint8_t *c = assets_chunk(&q.set, 0, &len);
    ASSERT_NE(c, nullptr);
    // The result points into the set's own buffer and is no copy, so it may not be used after
    // assets_free.
    EXPECT_EQ(c, q.set.sgm1 + 2);
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(assets_chunk(&q.set, 1, &len), nullptr);
    // The length pointer is optional, and an index far past the table is refused like any absent
    // chunk.
    EXPECT_EQ(assets_chunk(&q.set, 0xFFFF, nullptr), nullptr);
    // The buffer and directory are still in place here; the flag alone must be enough to refuse
    // the lookup.
    q.set.loaded = 0;
    EXPECT_EQ(assets_chunk(&q.set, 0, &len), nullptr);
}

TEST(AssetsLoad, ReadsTheThreeFilesFromTheDirectory)
{
    std::string dir = temp_dir("assets_load");
    // Entry 0 says offset 8, the zero entry 1 ends the directory, and the two bytes AB CD form the
    // chunk. No ranking file is written, and the load must succeed without it.
    write_file(dir + "/SGM1.DAT", {0, 0, 8, 0, 0, 0, 0, 0, 0xAB, 0xCD});
    write_file(dir + "/SONG.DAT", {1, 2, 3});
    AssetSet set{};
    ASSERT_EQ(assets_load(&set, dir.c_str()), 0);
    EXPECT_EQ(set.loaded, 1u);
    EXPECT_EQ(set.sgm1_size, 10u);
    EXPECT_EQ(set.chunk_count, 1);
    EXPECT_EQ(set.chunk_length[0], 2u);
    EXPECT_EQ(set.song_size, 3u);
    EXPECT_EQ(set.ranking, nullptr);
    EXPECT_EQ(set.ranking_size, 0u);
    assets_free(&set);
    EXPECT_EQ(set.loaded, 0u);
    EXPECT_EQ(set.sgm1, nullptr);
}

TEST(AssetsLoad, EmptyFileLoadsWithNoChunks)
{
    // An empty SGM1.DAT counts as loaded, with no chunks; a missing one makes the load fail, as
    // the next test shows.
    std::string dir = temp_dir("assets_empty");
    write_file(dir + "/SGM1.DAT", {});
    AssetSet set{};
    ASSERT_EQ(assets_load(&set, dir.c_str()), 0);
    EXPECT_EQ(set.loaded, 1u);
    EXPECT_EQ(set.chunk_count, 0);
    assets_free(&set);
}

TEST(AssetsLoad, FailuresLeaveTheSetEmpty)
{
    AssetSet set{};
    set.chunk_count = 5;  // stale contents must be cleared
    EXPECT_EQ(assets_load(&set, ""), -1);
    EXPECT_EQ(set.chunk_count, 0);
    EXPECT_EQ(assets_load(&set, nullptr), -1);
    std::string dir = temp_dir("assets_missing");
    write_file(dir + "/SONG.DAT", {1});
    EXPECT_EQ(assets_load(&set, dir.c_str()), -1);
    EXPECT_EQ(set.loaded, 0u);
    EXPECT_EQ(set.sgm1, nullptr);
    EXPECT_EQ(set.chunk_count, 0);
    // the music driver's data does not depend on SGM1.DAT
    ASSERT_NE(set.song, nullptr);
    EXPECT_EQ(set.song_size, 1u);
    // A failed load can still own the song, so the set has to be freed after a result of -1 as
    // well.
    assets_free(&set);
    EXPECT_EQ(assets_load(nullptr, dir.c_str()), -1);
}

TEST(ReadWholeFile, MissingFileLeavesOutputsUntouched)
{
    // The address of marker and the number 77 stand for the caller's old values. If a failing read
    // changed them, a caller that frees its pointer afterwards could free the wrong thing.
    uint8_t marker = 0;
    uint8_t *data = &marker;
    size_t size = 77;
    EXPECT_EQ(read_whole_file("/nonexistent/vexlan/file", kDiskFileLimit, &data, &size), -1);
    EXPECT_EQ(data, &marker);
    EXPECT_EQ(size, 77u);
}

TEST(ReadWholeFile, AFolderIsNotAFile)
{
    // The folder itself bears the name SGM1.DAT, so it can be read directly and also be met by
    // assets_load through its parent.
    std::filesystem::path dir = std::filesystem::path(VEXLAN_TEST_OUTPUT_DIR) / "assets_folder" / "SGM1.DAT";
    std::filesystem::create_directories(dir);
    uint8_t marker = 0;
    uint8_t *data = &marker;
    size_t size = 77;
    EXPECT_EQ(read_whole_file(dir.c_str(), kDiskFileLimit, &data, &size), -1);  // no allocation of its "size"
    EXPECT_EQ(data, &marker);
    EXPECT_EQ(size, 77u);
    AssetSet set{};
    EXPECT_EQ(assets_load(&set, dir.parent_path().c_str()), -1);
    EXPECT_EQ(set.loaded, 0u);
}

// What the reader takes and what it refuses, with the reason a caller prints; a refusal leaves
// the outputs as they were. A FIFO with no writer must be refused at once, not waited on.
TEST(ReadWholeFile, RefusesWhatIsNotAWholeRegularFileWithinTheLimit)
{
    std::string dir = temp_dir("read_whole_file");
    write_file(dir + "/ten", std::vector<uint8_t>(10, 0x5A));
    write_file(dir + "/empty", {});
    std::filesystem::create_directories(dir + "/folder");
    // mkfifo fails if the name exists, so this relies on temp_dir having emptied the folder.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9, and an
    // empty file passes with a limit of 0. The size column is compared only for accepted files.
    struct Case {
        const char *what;
        std::string path;
        size_t limit;
        int result;
        FileRefusal why;
        size_t size;
    } cases[] = {
        {"a file within its limit", dir + "/ten", 64, 0, kFileAccepted, 10},
        {"a file exactly at its limit", dir + "/ten", 10, 0, kFileAccepted, 10},
        {"a file one byte over its limit", dir + "/ten", 9, -1, kFileTooLarge, 0},
        {"an empty file", dir + "/empty", 0, 0, kFileAccepted, 0},
        {"a missing file", dir + "/none", 64, -1, kFileCannotOpen, 0},
        {"an empty path", "", 64, -1, kFileCannotOpen, 0},
        {"a folder", dir + "/folder", kDiskFileLimit, -1, kFileNotRegular, 0},
        {"a FIFO", dir + "/fifo", kDiskFileLimit, -1, kFileNotRegular, 0},
        {"a character device", "/dev/zero", kDiskFileLimit, -1, kFileNotRegular, 0},
    };
    for (const Case &c : cases) {
        uint8_t marker = 0;
        uint8_t *data = &marker;
        size_t size = 77;
        // No case expects kFileNoMemory, so the comparison below fails if the reader leaves the
        // reason unset, on success or on refusal.
        FileRefusal why = kFileNoMemory;
        EXPECT_EQ(read_whole_file(c.path.c_str(), c.limit, &data, &size, &why), c.result) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
        if (c.result == 0) {
            EXPECT_NE(data, &marker) << c.what;
            EXPECT_EQ(size, c.size) << c.what;
            // For the empty file size - 1 would wrap round to a huge index. For the others the
            // last byte shows that the read reached the end.
            if (size) {
                EXPECT_EQ(data[size - 1], 0x5A) << c.what;
            }
            // An accepted buffer belongs to the caller and is released with free.
            free(data);
        } else {
            EXPECT_EQ(data, &marker) << c.what;
            EXPECT_EQ(size, 77u) << c.what;
            EXPECT_STRNE(file_refusal_text(why), file_refusal_text(kFileAccepted)) << c.what;
        }
    }
}

// A file that delivers fewer bytes than fstat reports: sysfs attributes claim a page and hold
// a few bytes.
TEST(ReadWholeFile, ShortReadIsRefused)
{
    // The limit passed below equals the 4096 bytes the attribute claims, so the size check lets it
    // through and only the short read can cause the refusal. Where the attribute looks different
    // the test is skipped.
    const char *path = "/sys/kernel/uevent_seqnum";
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 4096)
        GTEST_SKIP() << path << " is not a page-sized attribute here";
    uint8_t *data = nullptr;
    size_t size = 0;
    // Starts as accepted, so the reader has to replace it; data must stay null, which leaves the
    // caller nothing to free.
    FileRefusal why = kFileAccepted;
    EXPECT_EQ(read_whole_file(path, 4096, &data, &size, &why), -1);
    EXPECT_EQ(why, kFileShortRead);
    EXPECT_EQ(data, nullptr);
}

TEST(AssetsLoad, SongOverItsLimitIsLeftOut)
{
    std::string dir = temp_dir("assets_big_song");
    write_file(dir + "/SGM1.DAT", {0, 0, 4, 0});
    // One byte over the limit. The song is dropped whole, not cut to fit, and the load still
    // succeeds because only SGM1.DAT decides the result.
    write_file(dir + "/SONG.DAT", std::vector<uint8_t>(kSongFileLimit + 1, 1));
    AssetSet set{};
    ASSERT_EQ(assets_load(&set, dir.c_str()), 0);
    EXPECT_EQ(set.song, nullptr);
    EXPECT_EQ(set.song_size, 0u);
    assets_free(&set);
}

// ---- unpacking ---------------------------------------------------------------------

TEST(UnpackChunk, LiteralThenOverlappingCopy)
{
    // A control byte from 0x01 to 0x7F starts a literal run of that many bytes. With the top bit
    // set it is a copy of the low seven bits plus 3, at a distance of the next byte plus 1; 0x00
    // ends the stream. So 0x84 0x02 copies 7 bytes from 3 back, running into bytes it has just
    // written, and 3 + 7 = 10. The end byte counts in consumed.
    const uint8_t src[] = {0x03, 'A', 'B', 'C', 0x84, 0x02, 0x00};
    uint8_t dst[32];
    size_t consumed = 0;
    size_t n = unpack_chunk(src, sizeof src, dst, sizeof dst, &consumed);
    ASSERT_EQ(n, 10u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(dst), n), "ABCABCABCA");
    EXPECT_EQ(consumed, 7u);
}

TEST(UnpackChunk, CopyBeforeTheStartGivesZeros)
{
    // Three bytes from distance 1 with nothing written yet. The 0xAA fill shows that the zeros are
    // really stored and that the fourth byte is left alone.
    const uint8_t src[] = {0x80, 0x00, 0x00};
    uint8_t dst[8];
    memset(dst, 0xAA, sizeof dst);
    EXPECT_EQ(unpack_chunk(src, sizeof src, dst, sizeof dst, nullptr), 3u);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 0);
    EXPECT_EQ(dst[2], 0);
    EXPECT_EQ(dst[3], 0xAA);
}

TEST(UnpackChunk, TruncatedInputs)
{
    uint8_t dst[16];
    size_t consumed = 0;
    // A literal run that points past the input copies what is there; consumed goes past the end.
    const uint8_t run[] = {0x05, 'x', 'y'};
    EXPECT_EQ(unpack_chunk(run, sizeof run, dst, sizeof dst, &consumed), 2u);
    // One control byte plus the five promised literals, although the input has only three bytes. A
    // caller must compare consumed with the input size before it reads a following stream there.
    EXPECT_EQ(consumed, 6u);
    EXPECT_GT(consumed, sizeof run);
    // A copy token without its distance byte stops.
    const uint8_t copy[] = {0x01, 'q', 0x85};
    EXPECT_EQ(unpack_chunk(copy, sizeof copy, dst, sizeof dst, &consumed), 1u);
    // The control byte is counted although its copy never happens: two bytes for the literal run
    // and one for 0x85.
    EXPECT_EQ(consumed, 3u);
    // Empty input writes nothing.
    EXPECT_EQ(unpack_chunk(copy, 0, dst, sizeof dst, &consumed), 0u);
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(unpack_chunk(nullptr, 10, dst, sizeof dst, &consumed), 0u);
}

TEST(UnpackChunk, FullOutputStillFindsTheStreamEnd)
{
    // Two streams back to back; the first decodes to 10 bytes but the output holds 4.
    const uint8_t src[] = {0x03, 'A', 'B', 'C', 0x84, 0x02, 0x02, 'D', 'E', 0x00, 0x02, 'Z', 'Y', 0x00};
    uint8_t dst[4];
    size_t consumed = 0;
    // ABC and the first byte of the copy fill the output. The walk still steps over the rest of
    // the copy and the DE run to the 0x00 at index 9, so consumed is 10 and src + consumed is the
    // start of the second stream.
    EXPECT_EQ(unpack_chunk(src, sizeof src, dst, sizeof dst, &consumed), 4u);
    EXPECT_EQ(consumed, 10u);
    uint8_t second[4];
    EXPECT_EQ(unpack_chunk(src + consumed, sizeof src - consumed, second, sizeof second, nullptr), 2u);
    EXPECT_EQ(second[0], 'Z');
    // Capacity reached inside a literal run: the walk restarts after the run.
    const uint8_t lit[] = {0x06, 1, 2, 3, 4, 5, 6, 0x81, 0x00, 0x00, 0x01, 9, 0x00};
    // The output is full after 1, 2, 3. Going on at the byte 4 would read data as a control byte;
    // the run ends at 7, the copy token at 9 and the end byte makes 10.
    EXPECT_EQ(unpack_chunk(lit, sizeof lit, dst, 3, &consumed), 3u);
    EXPECT_EQ(consumed, 10u);
}

TEST(UnpackChunk, ExactFitFindsTheFollowingStream)
{
    std::vector<uint8_t> plane(32000);
    // The product repeats every 256 bytes and the shifted term changes it every 512, so the plane
    // offers both copies and fresh literals.
    for (size_t i = 0; i < plane.size(); i++) plane[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    std::vector<uint8_t> a = assets_pack_chunk(plane.data(), plane.size());
    std::vector<uint8_t> b = assets_pack_chunk(reinterpret_cast<const uint8_t *>("next"), 4);
    std::vector<uint8_t> both = a;
    both.insert(both.end(), b.begin(), b.end());
    std::vector<uint8_t> out(32000);
    // The output has room for exactly the decoded bytes, so it is full before the end byte is
    // read. That byte must still be consumed, or the next stream would seem to start one byte
    // early.
    size_t consumed = 0;
    ASSERT_EQ(unpack_chunk(both.data(), both.size(), out.data(), out.size(), &consumed), 32000u);
    EXPECT_EQ(consumed, a.size());
    EXPECT_EQ(out, plane);
}

// ---- packer ------------------------------------------------------------------------

void expect_round_trip(const std::vector<uint8_t> &raw, const char *what)
{
    // The output has 16 spare bytes, so a stream that decodes too long shows up in n instead of
    // being cut at the right size. Even empty input must pack to an end byte, which is why
    // packed.back() can be read.
    std::vector<uint8_t> packed = assets_pack_chunk(raw.data(), raw.size());
    std::vector<uint8_t> out(raw.size() + 16, 0xEE);
    size_t consumed = 0;
    size_t n = unpack_chunk(packed.data(), packed.size(), out.data(), out.size(), &consumed);
    ASSERT_EQ(n, raw.size()) << what;
    out.resize(n);
    EXPECT_EQ(out, raw) << what;
    EXPECT_EQ(consumed, packed.size()) << what;
    EXPECT_EQ(packed.back(), 0) << what;
}

TEST(PackChunk, RoundTrips)
{
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    // 127 is the longest literal run a control byte can hold and 128 needs a second one; 70000
    // goes past 16 bits.
    for (size_t size : {0u, 1u, 2u, 3u, 127u, 128u, 255u, 1000u, 70000u}) {
        std::vector<uint8_t> random(size);
        for (auto &b : random) b = static_cast<uint8_t>(rng());
        expect_round_trip(random, "random");
    }
    std::vector<uint8_t> zeros(5000, 0);
    expect_round_trip(zeros, "zeros");
    std::vector<uint8_t> pattern;
    for (int i = 0; i < 20000; i++) pattern.push_back(static_cast<uint8_t>("tile-map row "[i % 13]));
    expect_round_trip(pattern, "period 13");
    // A distance byte of 0xFF means 256 back, the farthest a copy can reach. The first 256 bytes
    // are random, so the repeat is hardly found at a shorter distance.
    std::vector<uint8_t> far_repeat(600);
    for (size_t i = 0; i < 256; i++) far_repeat[i] = static_cast<uint8_t>(rng());
    for (size_t i = 256; i < 600; i++) far_repeat[i] = far_repeat[i - 256];
    expect_round_trip(far_repeat, "repeat 256 back");
    // About one byte in five is random and the others keep one value for 50 positions, which mixes
    // short copies with short literal runs.
    std::vector<uint8_t> mixed;
    for (int i = 0; i < 30000; i++)
        mixed.push_back(rng() % 5 == 0 ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(i / 50));
    expect_round_trip(mixed, "mixed");
}

TEST(PackChunk, RepetitiveDataShrinksWithLongestCopies)
{
    std::vector<uint8_t> zeros(1300, 0);
    std::vector<uint8_t> packed = assets_pack_chunk(zeros.data(), zeros.size());
    // One literal, then copies of 130 bytes (control 0xFF) from distance 1.
    ASSERT_GE(packed.size(), 5u);
    // The first zero has to be a literal, since a copy needs a byte to repeat.
    EXPECT_EQ(packed[0], 0x01);
    EXPECT_EQ(packed[2], 0xFF);
    EXPECT_EQ(packed[3], 0x00);
    // After the literal 1299 zeros remain: nine copies of 130 make 1170 and one of 129 the rest.
    // That is 2 + 20 + 1 = 23 bytes, so the bound leaves a little room.
    EXPECT_LT(packed.size(), 30u);
}

TEST(PackChunk, ContainerRoundTripThroughTheDirectory)
{
    // The empty middle chunk still packs to its end byte, so it has a nonzero length in the
    // directory and its lookup gives a pointer.
    std::vector<std::vector<uint8_t>> raw = {{1, 2, 3}, {}, std::vector<uint8_t>(400, 9)};
    std::vector<std::vector<uint8_t>> packed;
    for (auto &r : raw) packed.push_back(assets_pack_chunk(r.data(), r.size()));
    ParsedSet p(assets_build_container(packed));
    ASSERT_EQ(p.set.chunk_count, 3);
    for (int k = 0; k < 3; k++) {
        uint32_t len = 0;
        const uint8_t *c = assets_chunk(&p.set, static_cast<uint16_t>(k), &len);
        ASSERT_NE(c, nullptr);
        std::vector<uint8_t> out(1000);
        out.resize(unpack_chunk(c, len, out.data(), out.size(), nullptr));
        EXPECT_EQ(out, raw[k]) << "chunk " << k;
    }
}

// A file that cannot be opened reads as "(missing)", which lets a test compare absence like any
// content. fopen follows symbolic links, so a dangling link reads as missing too.
std::string read_text(const std::string &path)
{
    std::string text;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return "(missing)";
    // An int, so that a 0xFF byte differs from EOF.
    int c;
    while ((c = fgetc(f)) != EOF) text.push_back(char(c));
    fclose(f);
    return text;
}

void write_text(const std::string &path, const std::string &text)
{
    write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The mask drops the file type and keeps the permission bits. If stat fails the zeroed record
// gives 0, which matches no mode expected here.
mode_t mode_of(const std::string &path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(AtomicWrite, PiecesArriveWholeAtTheCommitWithTheOldFilesMode)
{
    std::string dir = temp_dir("atomic_pieces");
    std::string target = dir + "/out.bin";
    write_text(target, "old");
    // 0640 is neither mkstemp's 0600 nor the 0644 of a new file, so finding it after the commit
    // proves that it came from the old file.
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);

    AtomicFile f{};
    const char *why = nullptr;
    ASSERT_EQ(assets_atomic_begin(&f, target.c_str(), &why), 0) << why;
    // the temporary file sits in the target's folder (rename moves it within one file system)
    ASSERT_NE(f.temp, nullptr);
    EXPECT_EQ(std::filesystem::path(f.temp).parent_path(), std::filesystem::path(target).parent_path());
    // The old target and the temporary file.
    EXPECT_EQ(folder_listing(dir).size(), 2u);
    EXPECT_EQ(assets_atomic_append(&f, "hello ", 6), 0);
    EXPECT_EQ(assets_atomic_append(&f, "world", 5), 0);
    EXPECT_EQ(assets_atomic_patch(&f, 0, "J", 1), 0);  // a header filled in at the end
    // 6 + 5 bytes: a patch overwrites in place and does not add to the size.
    EXPECT_EQ(f.size, 11u);
    EXPECT_EQ(read_text(target), "old");  // nothing shows before the commit
    ASSERT_EQ(assets_atomic_commit(&f, &why), 0) << why;
    EXPECT_EQ(f.temp, nullptr);
    EXPECT_EQ(read_text(target), "Jello world");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(folder_listing(dir), std::vector<std::string>{"out.bin"});

    // a new file gets the usual mode, not mkstemp's 0600
    mode_t mask = umask(022);
    std::string fresh = dir + "/fresh.bin";
    ASSERT_EQ(assets_write_file_atomic(fresh.c_str(), reinterpret_cast<const uint8_t *>("x"), 1), 0);
    // The mask belongs to the whole process, so the caller's value is put back before other tests
    // create files.
    umask(mask);
    EXPECT_EQ(mode_of(fresh), 0644u);
    // a cleared record holds nothing: abort and commit leave stdin (descriptor 0) alone
    AtomicFile none{};
    assets_atomic_abort(&none);
    EXPECT_EQ(assets_atomic_commit(&none, &why), -1);
    EXPECT_NE(fcntl(0, F_GETFD), -1) << "descriptor 0 was closed";
}

// Every way a write can fail: one reason, no temporary file left, and the old file (or the
// thing at the name) as it was.
TEST(AtomicWrite, FailuresLeaveNothingBehindAndTheOldFileAsItWas)
{
    // A write function returns 0 when a step before the last goes otherwise than its case needs,
    // so the loop's check for -1 reports that as well.
    struct Case {
        const char *name;
        // Runs the write against target; returns what the last step returned.
        std::function<int(const std::string &target, const char **why)> write;
    } cases[] = {
        {"a folder that does not exist",
         [](const std::string &target, const char **why) {
             AtomicFile f{};
             return assets_atomic_begin(&f, (target + ".d/none/out").c_str(), why);
         }},
        {"a folder at the name",
         [](const std::string &target, const char **why) {
             std::filesystem::create_directory(target + ".d");
             AtomicFile f{};
             return assets_atomic_begin(&f, (target + ".d").c_str(), why);
         }},
        {"aborted",
         [](const std::string &target, const char **why) {
             AtomicFile f{};
             if (assets_atomic_begin(&f, target.c_str(), why) != 0) return 0;
             assets_atomic_append(&f, "new", 3);
             assets_atomic_abort(&f);
             *why = "aborted";
             // An abort reports no error of its own, so the cleared temp is turned into the -1 the
             // loop expects, and the reason is filled in above for the same purpose.
             return f.temp == nullptr ? -1 : 0;
         }},
        {"the disk fills up midway",
         [](const std::string &target, const char **why) {
             AtomicFile f{};
             if (assets_atomic_begin(&f, target.c_str(), why) != 0) return 0;
             std::vector<uint8_t> block(4096, 7);
             {
                 // The first 4096 bytes stay under 6000 and the second block would reach 8192. The
                 // inner braces end the limit's lifetime before the commit, which must then fail
                 // because of the earlier error alone.
                 FileSizeLimit full(6000);
                 if (assets_atomic_append(&f, block.data(), block.size()) != 0) return 0;  // fits
                 if (assets_atomic_append(&f, block.data(), block.size()) == 0) return 0;  // cannot
                 if (assets_atomic_append(&f, "x", 1) == 0) return 0;  // the failure stays
             }
             return assets_atomic_commit(&f, why);
         }},
        {"a patch past the bytes written",
         [](const std::string &target, const char **why) {
             AtomicFile f{};
             if (assets_atomic_begin(&f, target.c_str(), why) != 0) return 0;
             assets_atomic_append(&f, "abcd", 4);
             // The patch starts inside the four bytes but would end at 6. It must be refused, not
             // extend the file, and the commit afterwards has to fail too.
             if (assets_atomic_patch(&f, 2, "wxyz", 4) == 0) return 0;
             return assets_atomic_commit(&f, why);
         }},
        {"a folder took the name during the write",
         [](const std::string &target, const char **why) {
             AtomicFile f{};
             // Nothing has this name at the start, so begin succeeds and the folder made later is
             // met only by the commit.
             std::string later = target + ".d";
             if (assets_atomic_begin(&f, later.c_str(), why) != 0) return 0;
             assets_atomic_append(&f, "abcd", 4);
             std::filesystem::create_directory(later);
             return assets_atomic_commit(&f, why);
         }},
        {"no replace over a file",
         [](const std::string &target, const char **why) {
             AtomicFile f{};
             // Begin accepts a name that is taken; only the commit is told not to replace.
             if (assets_atomic_begin(&f, target.c_str(), why) != 0) return 0;
             assets_atomic_append(&f, "new", 3);
             return assets_atomic_commit(&f, why, kAtomicNoReplace);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = temp_dir("atomic_failures");
        std::string target = dir + "/out.bin";
        write_text(target, "old contents");
        const char *why = nullptr;
        EXPECT_EQ(c.write(target, &why), -1);
        ASSERT_NE(why, nullptr);
        EXPECT_STRNE(why, "");
        EXPECT_EQ(read_text(target), "old contents");
        // Some cases create out.bin.d themselves, so it is allowed; another name can only be a
        // forgotten temporary file. The check below looks for one inside that folder.
        for (const std::string &name : folder_listing(dir))
            EXPECT_TRUE(name == "out.bin" || name == "out.bin.d") << name << " left behind";
        if (std::filesystem::is_directory(target + ".d")) {
            EXPECT_TRUE(std::filesystem::is_empty(target + ".d"));
        }
    }
}

// Writing never goes through a symbolic link at the name: replacing puts a file in the link's
// place, and a write that must not replace keeps the link. Either way the file it points to
// (an input, say) and the place a dangling one points to are left alone.
TEST(AtomicWrite, NeverWritesThroughASymbolicLink)
{
    struct Case {
        const char *name;
        bool dangling;
        AtomicCommit how;
        int result;
    } cases[] = {
        {"replace a link to a file", false, kAtomicReplace, 0},
        {"replace a dangling link", true, kAtomicReplace, 0},
        {"no replace: a link to a file", false, kAtomicNoReplace, -1},
        {"no replace: a dangling link", true, kAtomicNoReplace, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = temp_dir("atomic_links");
        std::string input = dir + "/SGM1.DAT", link = dir + "/out.png";
        if (!c.dangling) write_text(input, "the game's data");
        // The relative target is resolved from the link's own folder, so it means the input beside
        // it whether or not that file exists.
        ASSERT_EQ(symlink("SGM1.DAT", link.c_str()), 0);
        AtomicFile f{};
        const char *why = nullptr;
        ASSERT_EQ(assets_atomic_begin(&f, link.c_str(), &why), 0) << why;
        assets_atomic_append(&f, "picture", 7);
        EXPECT_EQ(assets_atomic_commit(&f, &why, c.how), c.result) << why;
        // For a dangling link this shows that the write did not create the file it points to.
        EXPECT_EQ(read_text(input), c.dangling ? "(missing)" : "the game's data");
        if (c.result == 0) {
            EXPECT_FALSE(std::filesystem::is_symlink(link));
            EXPECT_EQ(read_text(link), "picture");
        } else {
            EXPECT_TRUE(std::filesystem::is_symlink(link));
        }
        // The name of the link, as a link or as the new file, plus the input where there is one.
        EXPECT_EQ(folder_listing(dir).size(), c.dangling ? 1u : 2u) << "a temporary file was left";
    }
    // and a write that must not replace takes a free name
    std::string dir = temp_dir("atomic_links");
    std::string fresh = dir + "/new.png";
    AtomicFile f{};
    // The reason pointer can be left out here and passed as null to the commit.
    ASSERT_EQ(assets_atomic_begin(&f, fresh.c_str()), 0);
    assets_atomic_append(&f, "picture", 7);
    EXPECT_EQ(assets_atomic_commit(&f, nullptr, kAtomicNoReplace), 0);
    EXPECT_EQ(read_text(fresh), "picture");
}

// The temporary name must not be longer than the target's: a 255-byte name (the usual NAME_MAX)
// is written and replaced like any other.
TEST(AtomicWrite, TheLongestNameAFolderTakesIsWritten)
{
    std::string dir = temp_dir("atomic_long");
    std::string name = longest_name(dir);
    if (name.empty()) GTEST_SKIP() << "this file system refuses a 255-byte name";
    std::string target = dir + "/" + name;
    const char *why = nullptr;
    // The first turn creates the file and the second replaces it, so both paths meet the long
    // name.
    for (const char *text : {"first", "second"}) {
        ASSERT_EQ(assets_write_file_atomic(target.c_str(), reinterpret_cast<const uint8_t *>(text),
                                           strlen(text), &why),
                  0)
            << why;
        EXPECT_EQ(read_text(target), text);
    }
    EXPECT_EQ(folder_listing(dir), std::vector<std::string>{name});
}

}  // namespace
