// Snapshots of the whole program: at many kinds of moment, a snapshot restored and played on
// with the same keys gives the same pixels and the same audio samples, frame for frame, in the
// same engine, in a fresh one and in another process; and every damaged snapshot is refused
// with the running state untouched.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/director.h"
#include "app/options.h"
#include "app/snapshot.h"
#include "gfx/gfx.h"
#include "sound/fplay_machine.h"
#include "sound/sound_path.h"
#include "test_dirs.h"
#include "vm/vm.h"

namespace {

namespace fs = std::filesystem;

const std::string kDemoDir = VEXLAN_DEMO_DIR;
constexpr int kRunFrames = 600;
constexpr int kAudioPerFrame = 788;  // 44,100 Hz at the game's 56 frames a second

// The keys of frame n of a run: moving about and firing in a pattern that is never still.
KeyBits scripted_keys(uint32_t n)
{
    static const KeyBits kMoves[] = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown, kKeyLeft | kKeyUp, 0};
    KeyBits keys = kMoves[(n / 23) % 6];
    if ((n / 3) % 4 != 0) keys |= kKeyFire;
    return keys;
}

// One director, started on a folder, with its output muted.
struct Engine {
    Director d{};
    AppOptions opts{};
    explicit Engine(const std::string &dir)
    {
        testing::internal::CaptureStderr();
        director_init(&d, &opts, nullptr, dir.c_str());
        testing::internal::GetCapturedStderr();
    }
    ~Engine() { director_free(&d); }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    void frame(KeyBits keys)
    {
        d.input.keys = keys;
        director_update(&d);
        director_render(&d);
    }
};

// What a run showed and played: each frame's pixels (hashed) and every sample.
struct Capture {
    std::vector<uint64_t> frames;
    std::vector<int16_t> audio;
    bool operator==(const Capture &o) const { return frames == o.frames && audio == o.audio; }
};

uint64_t fnv(const void *p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    const auto *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// Runs kRunFrames frames with the scripted keys from the director's frame counter on.
Capture run(Engine &e)
{
    Capture c;
    std::vector<int16_t> block(2 * kAudioPerFrame);
    testing::internal::CaptureStderr();  // the music lines and the VM's own
    for (int i = 0; i < kRunFrames; i++) {
        e.frame(scripted_keys(e.d.frame));
        c.frames.push_back(fnv(e.d.video.pixels, size_t(kFrameWidth) * kFrameHeight * 4));
        fplay_render(e.d.sound, block.data(), kAudioPerFrame);
        c.audio.insert(c.audio.end(), block.begin(), block.end());
    }
    testing::internal::GetCapturedStderr();
    return c;
}

std::vector<uint8_t> save(const Engine &e)
{
    StateOut out{};
    EXPECT_EQ(snapshot_save(&e.d, &out), 0);
    std::vector<uint8_t> bytes(out.data, out.data + out.size);
    state_out_free(&out);
    return bytes;
}

int load(Engine &e, const std::vector<uint8_t> &bytes, SnapshotRefusal *why = nullptr)
{
    return snapshot_load(&e.d, bytes.data(), bytes.size(), why);
}

// A point to take the snapshot at: the folder and how to get there.
struct Point {
    const char *name;
    std::function<std::string()> folder;  // made for the point when it needs its own
    std::function<void(Engine &)> reach;
    bool everywhere;  // also restored into a fresh engine and in another process
};

void press_start(Engine &e)
{
    e.frame(0);
    e.frame(kKeyStart);
    e.frame(0);
}

void play(Engine &e, int frames)
{
    for (int i = 0; i < frames; i++) e.frame(scripted_keys(e.d.frame));
}

// A fade in progress: some colour still has a step to add.
bool fading(const Engine &e)
{
    if (!e.d.vm) return false;
    for (const auto &colour : e.d.vm->gfx->fade_delta)
        for (int16_t step : colour)
            if (step) return true;
    return false;
}

// A copy of the demo without its driver: the VM plays and the sound path never started.
std::string demo_without_driver()
{
    fs::path dir = fresh_test_dir("snapshot", "no-driver");
    fs::copy_file(kDemoDir + "/SGM1.DAT", dir / "SGM1.DAT");
    return dir.string();
}

std::vector<Point> points()
{
    auto demo = [] { return kDemoDir; };
    std::vector<Point> p = {
        {"title", demo, [](Engine &e) { e.frame(0); }, true},
        {"scaffold game", [] { return std::string("/nonexistent/vexlan-data"); },
         [](Engine &e) {
             press_start(e);
             play(e, 150);
         },
         true},
        {"driver that did not start", demo_without_driver,
         [](Engine &e) {
             press_start(e);
             play(e, 120);
         },
         false},
        {"inside a palette fade", demo,
         [](Engine &e) {
             // the demo's stage-clear fade: stage 1 is one kill from cleared (its own
             // variables, demo/defs.vxs)
             constexpr int kKills = 0xA0, kCleared = 0xC5, kKillsToClear = 8;
             press_start(e);
             play(e, 2);
             e.d.vm->vars[kKills] = kKillsToClear;
             for (int i = 0; i < 20 && e.d.vm->vars[kCleared] != 2; i++) e.frame(kKeyFire);
             play(e, 5);
             ASSERT_TRUE(fading(e)) << "the stage-clear fade is under way";
         },
         false},
        {"frame cut by the work limit", demo,
         [](Engine &e) {
             press_start(e);
             play(e, 60);
             e.d.vm->frame_work_limit = 3000;  // the run's setting: both runs keep it
             uint32_t before = e.d.vm->stat_budget_hits;
             play(e, 5);
             ASSERT_GT(e.d.vm->stat_budget_hits, before) << "the frames were cut";
         },
         false},
    };
    for (int stage = 1; stage <= 5; stage++) {
        p.push_back({nullptr, demo,
                     [stage](Engine &e) {
                         press_start(e);
                         if (stage > 1) director_start_stage(&e.d, stage, true);
                         play(e, 90);  // music playing, effects from the shots
                     },
                     stage == 2});
    }
    return p;
}

std::string point_name(const Point &p, size_t i)
{
    return p.name ? p.name : "mid-play in stage " + std::to_string(i - 4);
}

// A second process: a fresh engine on dir, the snapshot from file, the same frames; its capture
// comes back through a file.
Capture run_in_child(const std::string &dir, const fs::path &state_file, const fs::path &out_file)
{
    pid_t pid = fork();
    if (pid == 0) {
        int status = 1;
        {
            std::vector<uint8_t> bytes = read_bytes(state_file);
            Engine e(dir);
            if (load(e, bytes) == 0) {
                Capture c = run(e);
                std::FILE *f = std::fopen(out_file.c_str(), "wb");
                if (f) {
                    std::fwrite(c.frames.data(), 8, c.frames.size(), f);
                    std::fwrite(c.audio.data(), 2, c.audio.size(), f);
                    status = std::fclose(f) == 0 ? 0 : 1;
                }
            }
        }
        _exit(status);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    Capture c;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return c;
    std::vector<uint8_t> bytes = read_bytes(out_file);
    const size_t frame_bytes = size_t(kRunFrames) * 8;
    if (bytes.size() < frame_bytes) return c;
    c.frames.resize(kRunFrames);
    std::memcpy(c.frames.data(), bytes.data(), frame_bytes);
    c.audio.resize((bytes.size() - frame_bytes) / 2);
    std::memcpy(c.audio.data(), bytes.data() + frame_bytes, c.audio.size() * 2);
    return c;
}

TEST(Snapshot, PlaysOnIdenticallyFromEveryKindOfMoment)
{
    const std::vector<Point> all = points();
    for (size_t i = 0; i < all.size(); i++) {
        const Point &p = all[i];
        const std::string name = point_name(p, i);
        SCOPED_TRACE(name);
        const std::string dir = p.folder();
        Engine e(dir);
        p.reach(e);
        if (testing::Test::HasFatalFailure()) return;

        const std::vector<uint8_t> state = save(e);
        ASSERT_GT(state.size(), kSnapshotHeaderSize);
        const Capture first = run(e);
        if (!p.name) {  // mid-play: the comparison covers music and effects, and a moving picture
            EXPECT_TRUE(std::any_of(first.audio.begin(), first.audio.end(), [](int16_t v) { return v != 0; }));
            EXPECT_NE(first.frames.front(), first.frames.back());
        }
        ASSERT_EQ(load(e, state), 0);
        EXPECT_EQ(save(e), state) << "save, load, save gives the same bytes";
        const Capture again = run(e);
        EXPECT_TRUE(again == first) << "restored in the same engine";

        if (!p.everywhere) continue;
        Engine fresh(dir);
        ASSERT_EQ(load(fresh, state), 0);
        EXPECT_TRUE(run(fresh) == first) << "restored in a fresh engine";

        const fs::path work = fresh_test_dir("snapshot", "process-" + std::to_string(i));
        write_bytes(work / "state", state);
        EXPECT_TRUE(run_in_child(dir, work / "state", work / "capture") == first) << "restored in another process";
    }
}

// Damaged, cut, foreign and impossible snapshots: refused with their reason, and the running
// engine plays on exactly as if nothing had been asked of it.
TEST(Snapshot, RefusalsLeaveTheRunningStateUntouched)
{
    Engine source(kDemoDir);
    press_start(source);
    play(source, 100);
    const std::vector<uint8_t> good = save(source);

    auto with_crc = [](std::vector<uint8_t> b) {
        uLong crc = crc32(0L, Z_NULL, 0);
        crc = crc32(crc, b.data(), uInt(b.size() - 4));
        for (int i = 0; i < 4; i++) b[b.size() - 4 + i] = uint8_t(crc >> (8 * i));
        return b;
    };
    auto poke = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        return b;
    };
    auto put32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
        return b;
    };
    // The first section's tag sits right after the header; the director's state field after
    // the section's tag and length.
    const size_t director_state = kSnapshotHeaderSize + 8;
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        SnapshotRefusal why;
    } cases[] = {
        {"empty", {}, kSnapshotNotState},
        {"another magic", poke(0, 'W'), kSnapshotNotState},
        {"another version", with_crc(put32(good, 8, kSnapshotVersion + 1)), kSnapshotBadVersion},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 100), kSnapshotTruncated},
        {"a flipped bit", poke(good.size() / 2, good[good.size() / 2] ^ 0x10), kSnapshotDamaged},
        {"bytes after the end", [&] {
             std::vector<uint8_t> b = good;
             b.push_back(0);
             return b;
         }(), kSnapshotDamaged},
        {"other data", with_crc(put32(good, 16, 0x12345678)), kSnapshotOtherData},
        {"an impossible director state", with_crc(put32(good, director_state, 9)), kSnapshotDamaged},
        {"a section length beyond the end", with_crc(put32(good, kSnapshotHeaderSize + 4, 0x7FFFFFFF)),
         kSnapshotDamaged},
        {"a section tag out of order", with_crc(put32(good, kSnapshotHeaderSize, state_tag("SNDP"))),
         kSnapshotDamaged},
    };

    Engine target(kDemoDir);
    press_start(target);
    play(target, 30);
    const std::vector<uint8_t> before = save(target);
    for (const Case &c : cases) {
        SnapshotRefusal why = kSnapshotAccepted;
        EXPECT_EQ(load(target, c.bytes, &why), -1) << c.what;
        EXPECT_EQ(why, c.why) << c.what << ": " << snapshot_refusal_text(why);
        EXPECT_EQ(save(target), before) << c.what << " changed the running state";
    }
    // and the engine plays on as one never asked
    Engine twin(kDemoDir);
    press_start(twin);
    play(twin, 30);
    EXPECT_TRUE(run(target) == run(twin));

    // the scaffold game's snapshot is another data set's
    Engine scaffold("/nonexistent/vexlan-data");
    SnapshotRefusal why = kSnapshotAccepted;
    EXPECT_EQ(load(scaffold, good, &why), -1);
    EXPECT_EQ(why, kSnapshotOtherData);
}

}  // namespace
