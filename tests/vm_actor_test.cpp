// Actor blocks, the motion geometry and the overlap test.
#include <gtest/gtest.h>

#include "vm_test_support.h"

namespace {

struct ActorRig {
    Vm *vm = nullptr;
    ActorRig() { EXPECT_EQ(vm_create(&vm, nullptr), 0); }
    ~ActorRig() { vm_destroy(vm); }
    void at(int s, int16_t x, int16_t y)
    {
        set_actor_word(vm, s, ACTOR_X, static_cast<uint16_t>(x));
        set_actor_word(vm, s, ACTOR_Y, static_cast<uint16_t>(y));
    }
    // Runs a block from the scratch chunk (slot `code` owns it) on `target`.
    uint16_t run(const std::vector<uint8_t> &block, int code, int target, uint32_t size = 0)
    {
        memset(vm->chunk[VM_SCRATCH_CHUNK], 0, VM_SCRATCH_SIZE);
        memcpy(vm->chunk[VM_SCRATCH_CHUNK], block.data(), block.size());
        vm->chunk_size[VM_SCRATCH_CHUNK] = size ? size : static_cast<uint32_t>(block.size());
        vm->task_chunk[code] = VM_SCRATCH_CHUNK;
        uint16_t ip = 0;
        run_actor_block(vm, code, target, &ip);
        return ip;
    }
};

TEST(VmVelocity, ComponentsFromHeadingAndSpeed)
{
    struct Case {
        uint16_t heading;
        int16_t sine, cosine;
        // clang-format off
  } cases[] = {
      {0x4000, 2032, 0}, {0xC000, -2048, 0}, {0x2000, 1440, 1408}, {0xA000, -1456, -1424},
      {0x0000, 0, 2032},
  };
    // clang-format on
    for (const Case &c : cases) {
        EXPECT_EQ(actor_velocity(c.heading, 0x1000), c.sine) << std::hex << c.heading;
        EXPECT_EQ(actor_velocity(static_cast<uint16_t>(c.heading + 0x4000), 0x1000), c.cosine)
            << std::hex << c.heading;
    }
    EXPECT_EQ(actor_velocity(0x4000, 0xFF00), -127);  // speed's high byte is signed
}

TEST(VmAngle, DirectionToAPoint)
{
    struct Case {
        int16_t x, y, tx, ty;
        uint16_t expect;
        // clang-format off
  } cases[] = {
      {0, 0, 80, 40, 0x1200},   {0, 0, 10, 10, 0x1F00},   {0, 0, -10, 10, 0x6000},
      {0, 0, -10, -10, 0x9F00}, {0, 0, 10, -10, 0xE000},  {5, 5, 1000, 6, 0x0000},
      {5, 5, -1000, 6, 0x7F00}, {0, 0, 10, 0, 0xBF00},    {0, 0, -10, 0, 0xC000},
      {0, 0, 0, 10, 0x4000},    {0, 0, 0, -10, 0xC000},   {0, 0, 0, 0, 0xBF00},
      {-30000, -30000, 30000, 30000, 0x1F00},
  };
    // clang-format on
    ActorRig r;
    for (const Case &c : cases) {
        r.at(3, c.x, c.y);
        EXPECT_EQ(angle_to_point(r.vm, 3, c.tx, c.ty), c.expect)
            << "(" << c.x << "," << c.y << ") to (" << c.tx << "," << c.ty << ")";
    }
}

TEST(VmAim, OneStepTowardThePoint)
{
    struct Case {
        uint16_t heading, rate, expect;
        // clang-format off
  } cases[] = {
      {0x0000, 0x0100, 0x0100}, {0x1200, 0x0100, 0x1300}, {0x9200, 0x0100, 0x0000},
      {0x9300, 0x0100, 0x9400}, {0xFF00, 0x0200, 0x0100}, {0x3000, 0x0100, 0x2F00},
  };
    // clang-format on
    ActorRig r;
    r.at(2, 0, 0);
    for (const Case &c : cases) {
        set_actor_word(r.vm, 2, ACTOR_HEADING, c.heading);
        set_actor_word(r.vm, 2, ACTOR_TURN_RATE, c.rate);
        EXPECT_EQ(aim_step(r.vm, 2, 80, 40), c.expect) << std::hex << c.heading;
    }
}

TEST(VmOverlap, EdgesAndTheLine32Rule)
{
    // A at (0, 100) with box [-10, 10] x [-10, 10]; B with box [0, 0] x [0, 0] at (bx, by).
    struct Case {
        int16_t bx, by;
        bool expect;
        const char *name;
    } cases[] = {
        {0, 100, true, "centre"},
        {0, 110, true, "A's bottom on B's top"},
        {0, 90, false, "A's top on B's bottom"},
        {10, 100, true, "A's right on B's left"},
        {-10, 100, false, "A's left on B's right"},
        {0, 111, false, "below"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(boxes_overlap(0, 100, -10, 10, -10, 10, c.bx, c.by, 0, 0, 0, 0), c.expect) << c.name;
    EXPECT_FALSE(boxes_overlap(0, 25, -10, 10, -10, 10, 0, 31, 0, 0, -5, 0));  // B bottom 31
    EXPECT_TRUE(boxes_overlap(0, 25, -10, 10, -10, 10, 0, 32, 0, 0, -5, 0));   // B bottom 32
    // Edges are 16-bit sums: A's left edge 32767 + 1 wraps to -32768 and meets B there.
    EXPECT_TRUE(boxes_overlap(32767, 100, 1, 2, 0, 1, -32768, 100, 0, 1, 0, 1));

    ActorRig r;
    r.at(1, 50, 50);
    r.at(2, 55, 50);
    set_actor_word(r.vm, 1, ACTOR_BOX_RIGHT, 5);
    set_actor_word(r.vm, 1, ACTOR_BOX_BOTTOM, 5);
    set_actor_word(r.vm, 2, ACTOR_BOX_BOTTOM, 5);
    EXPECT_TRUE(actors_overlap(r.vm, 1, 2));   // A's right edge 55 on B's left 55
    EXPECT_FALSE(actors_overlap(r.vm, 2, 1));  // the order matters
}

TEST(VmActorBlock, OperationsOnTargetAndVars)
{
    ActorRig r;
    set_actor_word(r.vm, 4, ACTOR_X, 100);
    set_actor_word(r.vm, 4, ACTOR_VX, 7);
    r.vm->vars[0x20] = 3;
    set_var_word(r.vm, 0x22, 1000);
    r.vm->vars[0x03] = 0x44;
    set_var_word(r.vm, 0x30, 0x0505);
    set_actor_word(r.vm, 4, 50, 0x30);                               // byte 50 indexes vars
    std::vector<uint8_t> block = {0,  60,      MOV, 9,               // A[60] = 9
                                  2,  ACTOR_Y, ADD, 0x34,     0x12,  // A.w[y] += 0x1234
                                  4,  61,      MOV, 60,              // A[61] = A[60]
                                  6,  ACTOR_X, ADD, ACTOR_VX,        // x += vx
                                  8,  62,      MOV, 0x20,            // A[62] = V[0x20]
                                  10, 64,      MOV, 0x22,            // A.w[64] = V.w[0x22]
                                  12, 0x24,    MOV, 0x77,            // V[0x24] = 0x77
                                  14, 0x26,    MOV, 0xCD,     0xAB,  // V.w[0x26] = 0xABCD
                                  16, 0x28,    MOV, 60,              // V[0x28] = A[60]
                                  18, 0x2A,    MOV, ACTOR_X,         // V.w[0x2A] = x
                                  24, 63,      MOV, 50,              // A[63] = V[A[50]] = V[0x30]
                                  26, 74,      MOV, 50,              // A.w[74] = V.w[A[50]]
                                  1,  44,      0xFF};                // odd and high operations do nothing
    uint16_t end = r.run(block, 4, 4);
    EXPECT_EQ(end, block.size());
    uint8_t *a = actor(r.vm, 4);
    EXPECT_EQ(a[60], 9);
    EXPECT_EQ(rd16(a + ACTOR_Y), 0x1234);
    EXPECT_EQ(a[61], 9);
    EXPECT_EQ(rd16(a + ACTOR_X), 107);
    EXPECT_EQ(a[62], 3);
    EXPECT_EQ(rd16(a + 64), 1000);
    EXPECT_EQ(r.vm->vars[0x24], 0x77);
    EXPECT_EQ(var_word(r.vm, 0x26), 0xABCD);
    EXPECT_EQ(r.vm->vars[0x28], 9);
    EXPECT_EQ(var_word(r.vm, 0x2A), 107);
    EXPECT_EQ(a[63], 0x05);
    EXPECT_EQ(rd16(a + 74), 0x0505);
}

TEST(VmActorBlock, GeometryOperations)
{
    ActorRig r;
    r.at(5, 0, 0);
    set_actor_word(r.vm, 5, ACTOR_HEADING, 0x4000);
    set_actor_word(r.vm, 5, ACTOR_TURN_RATE, 0x0100);
    set_actor_word(r.vm, 5, 50, 0x1000);  // speed
    set_var_word(r.vm, 0x40, 80);
    set_var_word(r.vm, 0x42, 40);
    std::vector<uint8_t> block = {30,   ACTOR_VY,
                                  MOV,  ACTOR_HEADING,
                                  50,  // vy = sine
                                  34,   ACTOR_VX,
                                  MOV,  ACTOR_HEADING,
                                  50,  // vx = cosine
                                  38,   52,
                                  MOV,  0x40,
                                  0x42,  // A.w[52] = angle to (80, 40)
                                  42,   ACTOR_HEADING,
                                  MOV,  0x40,
                                  0x42,  // heading = aim step
                                  28,   0,
                                  0,    0,
                                  0,  // no effect, 5 bytes
                                  0xFF};
    r.run(block, 5, 5);
    EXPECT_EQ(actor_word(r.vm, 5, ACTOR_VY), 2032);
    EXPECT_EQ(actor_word(r.vm, 5, ACTOR_VX), 0);
    EXPECT_EQ(actor_word(r.vm, 5, 52), 0x1200);
    EXPECT_EQ(actor_word(r.vm, 5, ACTOR_HEADING), 0x3F00);  // 0x12 is behind 0x40: turn back
    EXPECT_EQ(r.vm->stat_aim_steps, 1u);
}

TEST(VmActorBlock, EndByteOnlyAndUnendedBlocks)
{
    ActorRig r;
    set_actor_word(r.vm, 1, ACTOR_TYPE, 0x8000);
    EXPECT_EQ(r.run({0xFF}, 1, 1), 1);
    EXPECT_EQ(actor_word(r.vm, 1, ACTOR_TYPE), 0x8000);

    // No end byte: past the chunk the operations read as operation 0 with zero operands,
    // which clears byte 0 of the target; the run stops after 256 operations.
    set_actor_word(r.vm, 1, ACTOR_TYPE, 0x8001);
    uint16_t ip = r.run({1, 1}, 1, 1);
    EXPECT_EQ(ip, 2 + 254 * 4);
    EXPECT_EQ(actor_word(r.vm, 1, ACTOR_TYPE), 0x8000);

    // A missing chunk reads as zeros throughout.
    r.vm->task_chunk[2] = 200;
    uint16_t pos = 10;
    run_actor_block(r.vm, 2, 2, &pos);
    EXPECT_EQ(pos, 10 + 256 * 4);
}

TEST(VmActorBlock, ImmediateCutByTheChunkEndReadsZero)
{
    ActorRig r;
    set_actor_word(r.vm, 1, ACTOR_X, 0x1111);
    r.run({2, ACTOR_X, MOV, 0x34, 0x12}, 1, 1, 4);  // the immediate's second byte is outside
    EXPECT_EQ(actor_word(r.vm, 1, ACTOR_X), 0);
}

TEST(VmActorBlock, ImmediateAtTheTopOfA64KChunkWrapsToItsStart)
{
    // Positions are 16-bit: operation 2 at 0xFFFC reads its immediate from 0xFFFF and 0x0000,
    // and the run goes on at 0x0001.
    ActorRig r;
    auto *big = static_cast<uint8_t *>(calloc(VM_CHUNK_CAPACITY, 1));
    ASSERT_NE(big, nullptr);
    const uint8_t op[] = {2, ACTOR_X, MOV, 0x34};
    memcpy(big + 0xFFFC, op, sizeof op);
    big[0x0000] = 0x12;
    big[0x0001] = 0xFF;
    big[0x10000] = 0x77;   // past the chunk: must not be read
    r.vm->chunk[5] = big;  // the VM frees it
    r.vm->chunk_size[5] = 0x10000;
    r.vm->task_chunk[1] = 5;
    uint16_t ip = 0xFFFC;
    run_actor_block(r.vm, 1, 1, &ip);
    EXPECT_EQ(actor_word(r.vm, 1, ACTOR_X), 0x1234);
    EXPECT_EQ(ip, 0x0002);
}

TEST(VmActorBlock, SkipStepsOverOperations)
{
    ActorRig r;
    std::vector<uint8_t> block = {2, 0, 0, 0, 0, 7, 0, 1, 2, 3, 44, 0xFF, 9};
    memcpy(r.vm->chunk[VM_SCRATCH_CHUNK], block.data(), block.size());
    r.vm->chunk_size[VM_SCRATCH_CHUNK] = static_cast<uint32_t>(block.size());
    r.vm->task_chunk[0] = VM_SCRATCH_CHUNK;
    uint16_t pos = 0;
    skip_actor_block(r.vm, 0, &pos);
    EXPECT_EQ(pos, 12);
    // Without an end byte the skip gives up after 65536 steps.
    memset(r.vm->chunk[VM_SCRATCH_CHUNK], 7, VM_SCRATCH_SIZE);
    r.vm->chunk_size[VM_SCRATCH_CHUNK] = VM_SCRATCH_SIZE;
    pos = 0;
    skip_actor_block(r.vm, 0, &pos);
    // Inside the chunk each byte is a 1-byte operation, outside every step is 4 bytes,
    // and the position wraps at 16 bits back into the chunk.
    uint16_t expect = 0;
    for (int n = 0; n < 65536; n++)
        expect = static_cast<uint16_t>(expect + (expect < VM_SCRATCH_SIZE ? 1 : 4));
    EXPECT_EQ(pos, expect);
}

}  // namespace
