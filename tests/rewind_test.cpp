// Rewind: stepping back gives each earlier frame's whole state exactly, as deep as the ring
// keeps, and no further.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "app/director.h"
#include "app/rewind.h"
#include "app/snapshot.h"

namespace {

std::vector<uint8_t> state_of(const Director *d)
{
    StateOut out{};
    snapshot_save(d, &out);
    std::vector<uint8_t> bytes(out.data, out.data + out.size);
    state_out_free(&out);
    return bytes;
}

struct Game {
    Director d{};
    std::unique_ptr<RewindRing> ring = std::make_unique<RewindRing>();
    Game()
    {
        testing::internal::CaptureStderr();
        director_init(&d, nullptr, nullptr, VEXLAN_DEMO_DIR);
        testing::internal::GetCapturedStderr();
    }
    ~Game()
    {
        rewind_free(ring.get());
        director_free(&d);
    }
    // One frame played and kept.
    void frame()
    {
        d.input.keys = d.frame == 1 ? kKeyStart : ((d.frame / 5) % 3 ? kKeyFire | kKeyRight : kKeyLeft);
        director_update(&d);
        ASSERT_EQ(rewind_keep(ring.get(), &d), 0);
    }
};

TEST(Rewind, StepsBackThroughEveryFrameExactly)
{
    Game g;
    std::map<uint32_t, std::vector<uint8_t>> at;  // the state after some frames
    testing::internal::CaptureStderr();
    for (int i = 0; i < 400; i++) {
        g.frame();
        if (i % 50 == 0) at[g.d.frame] = state_of(&g.d);
    }
    testing::internal::GetCapturedStderr();
    const uint32_t newest = g.d.frame;
    EXPECT_EQ(rewind_depth(g.ring.get()), 399u) << "every frame but the first has one before it";
    for (auto it = at.rbegin(); it != at.rend(); ++it) {
        while (g.d.frame > it->first) ASSERT_EQ(rewind_step_back(g.ring.get(), &g.d), 0) << g.d.frame;
        EXPECT_EQ(state_of(&g.d), it->second) << "frame " << it->first;
    }
    EXPECT_EQ(rewind_step_back(g.ring.get(), &g.d), -1) << "nothing older than the first frame";
    EXPECT_EQ(g.d.frame, newest - 399);

    // Play resumes from there and is kept again.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 10; i++) g.frame();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rewind_depth(g.ring.get()), 10u);
}

// Beyond its frames the ring forgets the oldest; what it keeps still steps back exactly.
TEST(Rewind, KeepsTheNewestFramesWhenFull)
{
    Game g;
    const int total = int(kRewindFrames) + 200;
    std::vector<uint8_t> oldest_kept;
    testing::internal::CaptureStderr();
    for (int i = 0; i < total; i++) {
        g.frame();
        if (i == total - 1 - int(kRewindFrames)) oldest_kept = state_of(&g.d);
    }
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(rewind_depth(g.ring.get()), kRewindFrames);
    for (uint32_t k = 0; k < kRewindFrames; k++) ASSERT_EQ(rewind_step_back(g.ring.get(), &g.d), 0) << k;
    EXPECT_EQ(state_of(&g.d), oldest_kept);
    EXPECT_EQ(rewind_step_back(g.ring.get(), &g.d), -1);
}

}  // namespace
