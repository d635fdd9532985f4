// F5 and F7: the state folder, the saved file, loading from memory and from the file after a
// restart, and the notes for every way a load does not happen.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/director.h"
#include "app/options.h"
#include "app/paths.h"
#include "app/quick_state.h"
#include "app/snapshot.h"
#include "test_dirs.h"

namespace {

namespace fs = std::filesystem;

// paths_state_folder gets the two environment values as arguments, so the rows need not change the
// test's own environment. An absolute state_home wins. A null, relative or empty one falls back to
// home, which must itself be absolute, or the result is -1.
TEST(StateFolder, FollowsXdgStateHomeElseHome)
{
    struct Case {
        const char *state_home, *home;
        int result;
        const char *folder;
    } cases[] = {
        {"/s", "/h", 0, "/s/vexlan"},
        {nullptr, "/h", 0, "/h/.local/state/vexlan"},
        {"relative/s", "/h", 0, "/h/.local/state/vexlan"},  // the base-directory rules ignore it
        {"", "/h", 0, "/h/.local/state/vexlan"},
        {nullptr, nullptr, -1, ""},
        {nullptr, "relative", -1, ""},
    };
    for (const Case &c : cases) {
        // The buffer starts as junk so that the -1 rows prove the call empties it instead of
        // leaving old text behind.
        char out[64] = "junk";
        EXPECT_EQ(paths_state_folder(c.state_home, c.home, out, sizeof out), c.result) << c.folder;
        EXPECT_STREQ(out, c.folder);
    }
    // The folder alone has 14 characters, so it overflows the 8 bytes before anything is appended
    // to it.
    char small[8] = "junk";
    EXPECT_EQ(paths_state_folder("/a/long/folder", nullptr, small, sizeof small), -1);
    EXPECT_STREQ(small, "") << "a folder that does not fit is no folder";
}

// One run without a window: a director and its quick state sharing one set of options. Keep a
// Session where it was built, because opts holds a pointer into state_home and the destructor
// frees what q and d own.
struct Session {
    std::string state_home;  // the options point into it
    Director d{};
    AppOptions opts{};
    QuickState q{};
    Session(const std::string &folder, const char *locked_by = nullptr) : state_home(folder)
    {
        // The options are filled before director_init receives them, and quick_state_init comes
        // last because it takes the director's data_checksum.
        opts.xdg_state_home = state_home.c_str();
        testing::internal::CaptureStderr();
        director_init(&d, &opts, nullptr, VEXLAN_DEMO_DIR);
        testing::internal::GetCapturedStderr();
        quick_state_init(&q, &opts, d.data_checksum, locked_by);
    }
    ~Session()
    {
        quick_state_free(&q);
        director_free(&d);
    }
    void play(int frames)
    {
        testing::internal::CaptureStderr();
        for (int i = 0; i < frames; i++) {
            // Start is tied to the director's own frame number, not to i, so it does not depend on
            // how the frames are split over calls. Otherwise i = 0, 3, 6 steer left and the frames
            // between fire and move up, the same way in each run.
            d.input.keys = d.frame == 1 ? kKeyStart : (i % 3 ? kKeyFire | kKeyUp : kKeyLeft);
            director_update(&d);
        }
        testing::internal::GetCapturedStderr();
    }
    std::vector<uint8_t> state() const
    {
        StateOut out{};
        snapshot_save(&d, &out);
        // The bytes are copied before state_out_free releases them, which lets callers compare
        // whole states with ==.
        std::vector<uint8_t> bytes(out.data, out.data + out.size);
        state_out_free(&out);
        return bytes;
    }
    std::string save()
    {
        char note[101];
        testing::internal::CaptureStderr();
        // The answer is copied into a string while note is still in scope, so it stays valid even
        // if it points into that buffer.
        std::string said = quick_state_save(&q, &d, nullptr, note, sizeof note);
        testing::internal::GetCapturedStderr();
        return said;
    }
    std::string load()
    {
        char note[101];
        testing::internal::CaptureStderr();
        std::string said = quick_state_load(&q, &d, note, sizeof note);
        testing::internal::GetCapturedStderr();
        return said;
    }
};

TEST(QuickState, SavesToMemoryAndFileAndLoadsFromEither)
{
    const fs::path home = fresh_test_dir("quick_state", "round_trip") / "state-home";  // made by the save
    std::vector<uint8_t> saved;
    {
        Session r(home.string());
        EXPECT_EQ(r.load(), "NO STATE SAVED");
        r.play(80);
        // Taken straight from the director before the save, so the file and both loads are
        // compared with something the quick state did not produce.
        saved = r.state();
        EXPECT_EQ(r.save(), kQuickNoteSaved);
        ASSERT_TRUE(fs::exists(r.q.path)) << r.q.path;
        EXPECT_EQ(fs::path(r.q.path).parent_path(), home / "vexlan");
        EXPECT_EQ(read_bytes(r.q.path), saved) << "the file holds the state as saved";
        r.play(60);
        // Without this, a load that did nothing would pass the comparison below.
        ASSERT_NE(r.state(), saved);
        EXPECT_EQ(r.load(), kQuickNoteLoaded);
        EXPECT_EQ(r.state(), saved) << "from memory";
    }
    // the next run finds it in the file
    Session next(home.string());
    // Ten frames put this run in a state other than the saved one. Its own memory holds no save,
    // so the load has only the file to use.
    next.play(10);
    EXPECT_EQ(next.load(), kQuickNoteLoaded);
    EXPECT_EQ(next.state(), saved) << "from the file";
}

// Recording or replaying keeps loading off; a state of other data is refused; each says why
// in its note and changes nothing.
TEST(QuickState, LoadsThatDoNotHappenSayWhy)
{
    const fs::path home = fresh_test_dir("quick_state", "refusals");
    {
        // The locked_by word returns at the end of the refusal note, which is how the player
        // learns what blocks the load.
        Session recording(home.string(), "RECORDING");
        recording.play(40);
        EXPECT_EQ(recording.save(), kQuickNoteSaved) << "saving stays on";
        // Moves the run away from its saved state, so a load that slipped through would show in
        // the comparison.
        recording.play(20);
        const std::vector<uint8_t> before = recording.state();
        EXPECT_EQ(recording.load(), "NO QUICK LOAD WHILE RECORDING");
        EXPECT_EQ(recording.state(), before);
    }
    // the file of this data set, changed to claim other data
    Session other(home.string());
    std::vector<uint8_t> bytes = read_bytes(other.q.path);
    ASSERT_GT(bytes.size(), kSnapshotHeaderSize);
    bytes[16] ^= 0xFF;
    // The last four bytes hold the CRC of all before them, low byte first. It is computed again
    // after the change, or the file could be refused as damaged before its data is compared.
    uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes.data(), uInt(bytes.size() - 4));
    for (int i = 0; i < 4; i++) bytes[bytes.size() - 4 + size_t(i)] = uint8_t(crc >> (8 * i));
    write_bytes(other.q.path, bytes);
    other.play(30);
    const std::vector<uint8_t> before = other.state();
    EXPECT_EQ(other.load(), "STATE NOT LOADED: SAVED ON OTHER DATA");
    EXPECT_EQ(other.state(), before);

    // A relative state home and a null home leave no folder to save in, the case
    // paths_state_folder answers with -1.
    Session nowhere("relative-is-ignored");
    nowhere.opts.home = nullptr;
    quick_state_init(&nowhere.q, &nowhere.opts, nowhere.d.data_checksum, nullptr);
    nowhere.play(5);
    EXPECT_EQ(nowhere.save(), std::string(kQuickNoteSaved) + " (IN MEMORY ONLY)");
    EXPECT_EQ(nowhere.load(), kQuickNoteLoaded) << "memory still serves";
}

}  // namespace
