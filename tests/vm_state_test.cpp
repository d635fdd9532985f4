// The VM's saved state: a VM loaded from it, the same one or a new one on the same assets,
// plays the following frames with the same pixels and the same sound commands as the VM
// that was saved; saving again gives the same bytes; the chunk slots come to match the
// state's; and a damaged or impossible state is refused, after which the good one still loads.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "assets/assets.h"
#include "gfx/gfx.h"
#include "sound/sound.h"
#include "sound_test_support.h"
#include "vm/compose.h"
#include "vm/native.h"
#include "vm/vm.h"
#include "vm/vm_state.h"

namespace {

// The demo's own names (demo/defs.vxs).
constexpr int kKills = 0xA0;
constexpr int kCleared = 0xC5;         // 2 once the stage is cleared: the fade to black runs
constexpr int kKillsToClear1 = 8;      // stage 1's
constexpr int kChunkTiles = 7;         // bound to an image slot by every stage
constexpr int kGlyphChunk = 11;        // loaded by the stage start
constexpr int kFirstAbsentChunk = 12;  // the demo has chunks 0-11
// Host KeyBits.
constexpr uint16_t kUp = 0x0001, kDown = 0x0002, kLeft = 0x0004, kRight = 0x0008, kFire = 0x0010;

sound_test::CountingDevice counting;  // the commands sent, by the turns of its lock
const SoundHost kCountingHost = counting.host();

std::vector<uint8_t> save(const Vm *vm)
{
    StateOut o{};
    vm_state_save(vm, &o);
    EXPECT_EQ(o.failed, 0);
    std::vector<uint8_t> bytes(o.data, o.data + o.size);
    state_out_free(&o);
    return bytes;
}

// 0 when the whole input was read and accepted, else -1.
int load(Vm *vm, const std::vector<uint8_t> &bytes)
{
    StateIn in = state_in(bytes.data(), bytes.size());
    if (vm_state_load(vm, &in) != 0) return -1;
    return state_section_done(&in);
}

// The keys of frame f of a replay: fire mostly held, the ship weaving and climbing.
uint16_t scripted_keys(int f)
{
    static constexpr uint16_t kMoves[] = {kLeft, 0, kRight, kUp, kRight | kDown, kLeft | kUp, 0};
    uint16_t k = kMoves[(f / 17) % 7];
    if (f % 40 < 33) k |= kFire;
    return k;
}

// Per frame: a hash of the composed screen and the sound commands the frame issued.
struct Replay {
    std::vector<uint64_t> screens;
    std::vector<int> sounds;
    bool operator==(const Replay &o) const = default;
};

Replay play(Vm *vm, int frames)
{
    Replay r;
    std::vector<uint32_t> out(GFX_WIDTH * GFX_HEIGHT);
    for (int f = 0; f < frames; f++) {
        const int before = counting.locks;
        const uint16_t keys = scripted_keys(f);
        vm_feed_keys(vm, &keys);
        vm_step(vm);
        std::fill(out.begin(), out.end(), 0u);
        vm_compose(vm, out.data(), GFX_WIDTH, GFX_HEIGHT);
        uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a over the pixels
        for (uint32_t p : out) h = (h ^ p) * 0x100000001b3ull;
        r.screens.push_back(h);
        r.sounds.push_back(counting.locks - before);
    }
    return r;
}

// The bytes of [from, to) of two records.
template <typename R>
bool same_span(const R *a, const R *b, size_t from, size_t to)
{
    return memcmp(reinterpret_cast<const char *>(a) + from, reinterpret_cast<const char *>(b) + from,
                  to - from) == 0;
}

// Everything a VM goes on from is the same in a and b: every field of the record but the
// assets, the chunk and spare buffers' addresses, the work limits, the graphics' address and
// the sound path; the chunks' bytes; the graphics with its image slots as chunk numbers.
// Spans of whole records, so a field added to them is compared too.
void expect_same_state(const Vm *a, const Vm *b)
{
    EXPECT_TRUE(same_span(a, b, offsetof(Vm, chunk_size), offsetof(Vm, chunk_spare)));
    EXPECT_TRUE(same_span(a, b, offsetof(Vm, script), offsetof(Vm, frame_work_limit)));
    EXPECT_TRUE(same_span(a, b, offsetof(Vm, stat_spawns), offsetof(Vm, gfx)));
    EXPECT_EQ(a->blit_shift, b->blit_shift);
    for (int n = 0; n < VM_CHUNK_SLOTS; n++) {
        ASSERT_EQ(a->chunk[n] != nullptr, b->chunk[n] != nullptr) << "chunk " << n;
        const uint32_t bytes = n == VM_SCRATCH_CHUNK ? VM_SCRATCH_SIZE : VM_CHUNK_CAPACITY;
        if (a->chunk[n]) {
            EXPECT_EQ(memcmp(a->chunk[n], b->chunk[n], bytes), 0) << "chunk " << n;
        }
    }
    const GfxContext *ga = a->gfx, *gb = b->gfx;
    EXPECT_EQ(memcmp(ga->pixels, gb->pixels, GFX_PIXELS), 0);
    EXPECT_TRUE(same_span(ga, gb, offsetof(GfxContext, tile_map), offsetof(GfxContext, slot_data)));
    EXPECT_TRUE(same_span(ga, gb, offsetof(GfxContext, slot_size), sizeof(GfxContext)));
    for (int i = 0; i < GFX_SLOTS; i++) {
        int ka = -1, kb = -1;
        for (int k = 0; k < VM_CHUNK_SLOTS; k++) {
            if (ga->slot_data[i] && ga->slot_data[i] == a->chunk[k]) ka = k;
            if (gb->slot_data[i] && gb->slot_data[i] == b->chunk[k]) kb = k;
        }
        EXPECT_EQ(ka, kb) << "image slot " << i;
    }
}

class VmState : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(assets_load(&set_, VEXLAN_DEMO_DIR), 0) << "the demo is built with the tests";
        ASSERT_EQ(vm_create(&vm_, &set_), 0);
        sound_set_host(sp_, &kCountingHost);
        vm_->sound = sp_;
        testing::internal::CaptureStderr();  // the music commands' log lines
    }
    void TearDown() override
    {
        testing::internal::GetCapturedStderr();
        vm_destroy(vm_);
        assets_free(&set_);
    }
    void frames(int n, uint16_t keys)
    {
        for (int i = 0; i < n; i++) {
            vm_feed_keys(vm_, &keys);
            vm_step(vm_);
        }
    }
    uint16_t var(int k) const { return var_word(vm_, k); }

    // Saves here and loads the state into a new VM, which then holds all this one holds; plays
    // 300 frames, loads the state back into this VM and plays them again, then plays them on
    // the new VM: the same screens and sounds each time, and the two VMs end alike. Saving
    // right after a load gives the saved bytes.
    void expect_replays_alike(const char *where)
    {
        SCOPED_TRACE(where);
        const std::vector<uint8_t> state = save(vm_);
        Vm *other = nullptr;
        ASSERT_EQ(vm_create(&other, &set_), 0);
        const std::unique_ptr<Vm, void (*)(Vm *)> owned(other, vm_destroy);
        other->sound = sp_;
        EXPECT_EQ(other->chunk[kGlyphChunk], nullptr) << "a new VM has not loaded the glyphs";
        ASSERT_EQ(load(other, state), 0);
        expect_same_state(vm_, other);
        const Replay first = play(vm_, 300);

        ASSERT_EQ(load(vm_, state), 0);
        EXPECT_EQ(save(vm_), state);
        const Replay again = play(vm_, 300);
        EXPECT_TRUE(again == first) << "the same VM, loaded";

        EXPECT_EQ(save(other), state);
        const Replay fresh = play(other, 300);
        EXPECT_TRUE(fresh == first) << "a new VM, loaded";
        expect_same_state(vm_, other);

        // The replay did something worth comparing.
        EXPECT_NE(first.screens.front(), first.screens.back());
    }

    AssetSet set_{};
    Vm *vm_ = nullptr;
    sound_test::OwnPath sp_;
};

TEST_F(VmState, Stage1AfterHeldKeysReplaysAlike)
{
    vm_start_stage(vm_, 1);
    frames(200, kFire | kLeft);
    ASSERT_GT(var(kKills), 0) << "foes were shot: their sounds are in the replay";
    expect_replays_alike("stage 1, 200 frames in");
}

TEST_F(VmState, MidStage3ReplaysAlike)
{
    vm_start_stage(vm_, 3);
    frames(450, kFire);
    expect_replays_alike("stage 3, 450 frames in");
}

// The stage-clear fade: its steps are held in the graphics' fade deltas, and the replay runs
// on through the jump to the next stage's chunk.
TEST_F(VmState, InsidePaletteFadeReplaysAlike)
{
    vm_start_stage(vm_, 1);
    frames(1, kFire);
    vm_->vars[kKills] = kKillsToClear1;
    for (int i = 0; i < 20 && vm_->vars[kCleared] != 2; i++) frames(1, kFire);
    ASSERT_EQ(vm_->vars[kCleared], 2) << "the stage was cleared";
    frames(5, 0);
    bool fading = false;
    for (const auto &colour : vm_->gfx->fade_delta)
        for (int16_t d : colour) fading |= d != 0;
    ASSERT_TRUE(fading) << "the fade is under way";
    expect_replays_alike("inside the stage-clear fade");
}

// A frame cut by the work limit leaves tasks in the middle of their turns.
TEST_F(VmState, AfterFrameCutByWorkLimitReplaysAlike)
{
    vm_start_stage(vm_, 1);
    frames(120, kFire);
    const uint32_t hits = vm_->stat_budget_hits;
    vm_->frame_work_limit = 40;
    frames(1, kFire);
    vm_->frame_work_limit = VM_FRAME_WORK_LIMIT;
    ASSERT_GT(vm_->stat_budget_hits, hits) << "the frame was cut";
    expect_replays_alike("after a cut frame");
}

// Loading makes the chunk slots those of the state: a slot the state lacks gives its buffer
// to the spares, a slot it has gets one back with the state's bytes and nothing behind them.
TEST_F(VmState, ChunkSlotsComeToMatchTheState)
{
    auto held = [this] {
        int n = 0;
        for (uint8_t *c : vm_->chunk) n += c != nullptr;
        return n;
    };
    ASSERT_EQ(vm_->chunk[kGlyphChunk], nullptr);
    const std::vector<uint8_t> before_stage = save(vm_);
    const int held_before = held();
    vm_start_stage(vm_, 1);
    frames(30, kFire);
    ASSERT_NE(vm_->chunk[kGlyphChunk], nullptr);
    ASSERT_NE(vm_->chunk[kChunkTiles], nullptr);
    const std::vector<uint8_t> in_stage = save(vm_);
    const int held_in_stage = held();

    int spares = 0;
    for (uint8_t *s : vm_->chunk_spare) spares += s != nullptr;
    ASSERT_EQ(load(vm_, before_stage), 0);
    EXPECT_EQ(vm_->chunk[kGlyphChunk], nullptr);
    EXPECT_EQ(vm_->chunk_size[kGlyphChunk], 0u);
    int spares_after = 0;
    for (uint8_t *s : vm_->chunk_spare) spares_after += s != nullptr;
    EXPECT_EQ(held(), held_before);
    EXPECT_EQ(spares_after, spares + held_in_stage - held_before)
        << "the buffers of the chunks the stage loaded became spares";
    for (const uint8_t *d : vm_->gfx->slot_data)
        EXPECT_EQ(d, nullptr) << "no image was bound before the stage";
    EXPECT_EQ(save(vm_), before_stage);

    // A spare with other bytes in it is cleared when the slot takes it back.
    for (uint8_t *s : vm_->chunk_spare)
        if (s) memset(s, 0xA5, VM_CHUNK_CAPACITY);
    ASSERT_EQ(load(vm_, in_stage), 0);
    ASSERT_NE(vm_->chunk[kGlyphChunk], nullptr);
    const uint32_t size = vm_->chunk_size[kGlyphChunk];
    ASSERT_GT(size, 0u);
    bool tail_clear = true;
    for (uint32_t i = size; i < VM_CHUNK_CAPACITY; i++) tail_clear &= vm_->chunk[kGlyphChunk][i] == 0;
    EXPECT_TRUE(tail_clear);
    EXPECT_EQ(save(vm_), in_stage);

    // A chunk the state holds shorter than the slot's leaves nothing of the longer one behind.
    {
        Vm *other = nullptr;
        ASSERT_EQ(vm_create(&other, &set_), 0);
        const std::unique_ptr<Vm, void (*)(Vm *)> owned(other, vm_destroy);
        ASSERT_EQ(load(other, in_stage), 0);
        const uint32_t half = other->chunk_size[kChunkTiles] / 2;
        memset(other->chunk[kChunkTiles] + half, 0, other->chunk_size[kChunkTiles] - half);
        other->chunk_size[kChunkTiles] = half;
        for (int i = 0; i < GFX_SLOTS; i++)
            if (other->gfx->slot_data[i] == other->chunk[kChunkTiles]) other->gfx->slot_size[i] = half;
        ASSERT_EQ(load(vm_, save(other)), 0);
        ASSERT_EQ(vm_->chunk_size[kChunkTiles], half);
        bool cleared = true;
        for (uint32_t i = half; i < VM_CHUNK_CAPACITY; i++) cleared &= vm_->chunk[kChunkTiles][i] == 0;
        EXPECT_TRUE(cleared);
        ASSERT_EQ(load(vm_, in_stage), 0);
    }

    // The image slots point into this VM's own chunk buffers again.
    bool bound_tiles = false;
    for (int i = 0; i < GFX_SLOTS; i++) {
        const uint8_t *d = vm_->gfx->slot_data[i];
        if (!d) continue;
        bool own = false;
        for (int k = 0; k < VM_CHUNK_SLOTS; k++) own |= d == vm_->chunk[k];
        EXPECT_TRUE(own) << "slot " << i;
        bound_tiles |= d == vm_->chunk[kChunkTiles];
    }
    EXPECT_TRUE(bound_tiles);
}

// Pixels are stored two to a byte: every colour index 0-15 in either place comes back.
TEST_F(VmState, PixelsComeBackFromTheirNibbles)
{
    uint8_t *px = vm_->gfx->pixels;
    for (int i = 0; i < GFX_PIXELS; i++) px[i] = static_cast<uint8_t>((i * 7 + i / 640) & 15);
    const std::vector<uint8_t> state = save(vm_);
    std::vector<uint8_t> expected(px, px + GFX_PIXELS);
    memset(px, 0, GFX_PIXELS);
    ASSERT_EQ(load(vm_, state), 0);
    EXPECT_EQ(0, memcmp(px, expected.data(), GFX_PIXELS));
}

TEST_F(VmState, InsideASchedulerPassNothingIsSaved)
{
    vm_->in_pass = 1;
    StateOut o{};
    vm_state_save(vm_, &o);
    EXPECT_NE(o.failed, 0);
    state_out_free(&o);
}

// ---- damage -------------------------------------------------------------------------------

// Byte positions in a saved state, found by walking its chunk slots from the front and by
// the fixed sizes of what follows the pixels from the back.
constexpr size_t kSlotRefBytes = 5;  // chunk number, size
constexpr size_t kAfterPixels = sizeof(GfxContext::tile_map) + sizeof(GfxContext::palette) +
                                sizeof(GfxContext::fade_delta) + sizeof(GfxContext::glyph) +
                                sizeof(GfxContext::glyph_defined) + sizeof(uint32_t) +
                                GFX_SLOTS * kSlotRefBytes;
// From in_pass to the end of the record's fields: in_pass, 8 statistics, the diagnostics,
// blit_shift.
constexpr size_t kInPassToPixels = 1 + 8 * 4 + 2 + 1 + 2 + 2 + 2 + 256 + 1 + 1 + 1;

size_t chunk_entry(const std::vector<uint8_t> &s, int n)
{
    size_t at = 1;  // past the format byte
    for (int k = 0; k < n; k++) {
        const bool present = s[at] != 0;
        uint32_t size = 0;
        memcpy(&size, &s[at + 1], 4);
        at += 5 + (present ? (k == VM_SCRATCH_CHUNK ? VM_SCRATCH_SIZE : size) : 0);
    }
    return at;
}
size_t slot_ref(const std::vector<uint8_t> &s, int i)
{
    return s.size() - GFX_SLOTS * kSlotRefBytes + kSlotRefBytes * i;
}
size_t pixels_at(const std::vector<uint8_t> &s)
{
    return s.size() - kAfterPixels - GFX_PIXELS / 2;
}
void put32(std::vector<uint8_t> &s, size_t at, uint32_t v)
{
    memcpy(&s[at], &v, 4);
}

TEST_F(VmState, DamagedOrImpossibleStatesAreRefused)
{
    vm_start_stage(vm_, 1);
    frames(200, kFire);
    const std::vector<uint8_t> good = save(vm_);
    int tiles_slot = -1;
    for (int i = 0; i < GFX_SLOTS && tiles_slot < 0; i++)
        if (vm_->gfx->slot_data[i] == vm_->chunk[kChunkTiles]) tiles_slot = i;
    ASSERT_GE(tiles_slot, 0);
    ASSERT_EQ(vm_->chunk[kFirstAbsentChunk], nullptr);
    ASSERT_EQ(good[slot_ref(good, tiles_slot)], kChunkTiles) << "the positions below are the saved layout";
    ASSERT_EQ(good[pixels_at(good) - kInPassToPixels], 0) << "in_pass";

    // Fields set in the record to what the code never makes, then saved.
    struct FieldCase {
        const char *what;
        std::function<void(Vm *)> damage;
    };
    const FieldCase fields[] = {
        {"task state past the four known", [](Vm *v) { v->task_state[7] = TASK_STOPPED + 1; }},
        {"task chunk past the slots", [](Vm *v) { v->task_chunk[3] = VM_CHUNK_SLOTS; }},
        {"task chunk 0xFF", [](Vm *v) { v->task_chunk[0] = 0xFF; }},
        {"task started 2", [](Vm *v) { v->task_started[9] = 2; }},
        {"random carry of two bits", [](Vm *v) { v->rng_carry = 2; }},
        {"quit request 2", [](Vm *v) { v->quit_requested = 2; }},
        {"title request 7", [](Vm *v) { v->title_requested = 7; }},
        {"stage chunk 7", [](Vm *v) { v->stage_chunk = 7; }},
        {"opcode message flag 2", [](Vm *v) { v->bad_opcode_seen[0x44] = 2; }},
        {"native messages past the limit", [](Vm *v) { v->native_msg_count = VM_NATIVE_MESSAGES + 1; }},
        {"cut-frame message flag 2", [](Vm *v) { v->frame_cut_told = 2; }},
        {"glyph defined 2", [](Vm *v) { v->gfx->glyph_defined[100] = 2; }},
        {"content flag 2", [](Vm *v) { v->gfx->has_content = 2; }},
    };
    std::vector<std::pair<const char *, std::vector<uint8_t>>> bad;
    for (const FieldCase &c : fields) {
        Vm *v = nullptr;
        ASSERT_EQ(vm_create(&v, &set_), 0);
        ASSERT_EQ(load(v, good), 0);
        c.damage(v);
        bad.emplace_back(c.what, save(v));
        vm_destroy(v);
    }

    // Bytes of the state changed.
    struct ByteCase {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> damage;
    };
    const ByteCase bytes[] = {
        {"another format", [](std::vector<uint8_t> &s) { s[0] = 2; }},
        {"chunk presence not a bool", [](std::vector<uint8_t> &s) { s[chunk_entry(s, 0)] = 2; }},
        {"chunk larger than its buffer",
         [](std::vector<uint8_t> &s) { put32(s, chunk_entry(s, 2) + 1, VM_CHUNK_CAPACITY + 1); }},
        {"absent chunk with a size",
         [](std::vector<uint8_t> &s) { put32(s, chunk_entry(s, kFirstAbsentChunk) + 1, 16); }},
        {"scratch chunk larger than its buffer",
         [](std::vector<uint8_t> &s) {
             put32(s, chunk_entry(s, VM_SCRATCH_CHUNK) + 1, VM_SCRATCH_SIZE + 1);
         }},
        {"inside a scheduler pass", [](std::vector<uint8_t> &s) { s[pixels_at(s) - kInPassToPixels] = 1; }},
        {"image slot on an absent chunk",
         [](std::vector<uint8_t> &s) { s[slot_ref(s, 200)] = uint8_t(kFirstAbsentChunk); }},
        {"image slot on chunk 40", [](std::vector<uint8_t> &s) { s[slot_ref(s, 200)] = VM_CHUNK_SLOTS; }},
        {"unbound image slot with a size",
         [](std::vector<uint8_t> &s) { put32(s, slot_ref(s, 200) + 1, 96); }},
        {"image slot longer than its chunk",
         [tiles_slot](std::vector<uint8_t> &s) {
             uint32_t size = 0;
             memcpy(&size, &s[slot_ref(s, tiles_slot) + 1], 4);
             put32(s, slot_ref(s, tiles_slot) + 1, size + 1);
         }},
    };
    for (const ByteCase &c : bytes) {
        std::vector<uint8_t> s = good;
        c.damage(s);
        bad.emplace_back(c.what, s);
    }

    // Cut short anywhere: in the format, a chunk's header, a chunk's bytes, the record's
    // fields, the pixels, the image slots.
    for (size_t keep :
         {size_t{0}, size_t{1}, size_t{3}, chunk_entry(good, 2) + 100, chunk_entry(good, 40) + 10,
          pixels_at(good) - 1, pixels_at(good) + 1000, good.size() - 3, good.size() - 1}) {
        ASSERT_LT(keep, good.size());
        bad.emplace_back("cut short",
                         std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(keep)));
    }

    for (const auto &[what, state] : bad) {
        SCOPED_TRACE(what);
        EXPECT_NE(state, good);
        EXPECT_EQ(load(vm_, state), -1);
        // The caller restores from its good state, which loads whole after any refusal.
        ASSERT_EQ(load(vm_, good), 0);
        EXPECT_EQ(save(vm_), good);
    }

    // A byte left over is not read: the section is not done.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_EQ(load(vm_, longer), -1);
}

}  // namespace
