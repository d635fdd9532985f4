// The task scheduler and the bytecode interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vm/queries.h"
#include "vm_test_support.h"

namespace {

constexpr uint8_t V = 0x80;  // a vars word the programs use as a counter
constexpr uint16_t FIRE = 0x0010, SHIFT = 0x0040;

// Puts a passive actor (never runs) into slot j.
void place_actor(VmRig &r, int j, uint16_t type, int16_t x = 0, int16_t y = 0)
{
    r.set_word(j, ACTOR_TYPE, type);
    r.set_word(j, ACTOR_X, static_cast<uint16_t>(x));
    r.set_word(j, ACTOR_Y, static_cast<uint16_t>(y));
    r.vm->task_state[j] = TASK_STOPPED;
}

// ---- scheduler ---------------------------------------------------------------------

TEST(VmScheduler, DelayResumesAfterNFrames)
{
    struct Case {
        uint16_t n;
        int frames_between_runs;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {5, 5}};
    for (const Case &c : cases) {
        Bytecode b;
        Label top = b.label();
        b.bind(top).add_word(V, 1).delay(c.n).jump(top);
        VmRig r(b);
        r.frames(1);
        ASSERT_EQ(r.var(V), 1) << "n=" << c.n;
        r.frames(c.frames_between_runs - 1);
        EXPECT_EQ(r.var(V), 1) << "ran early, n=" << c.n;
        r.frames(1);
        EXPECT_EQ(r.var(V), 2) << "n=" << c.n;
    }
}

TEST(VmScheduler, KeyWaitNeedsANewlyPressedKeyInTheLowSixBits)
{
    Bytecode b;
    b.wait_key().store_word(V, 1).stop();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.vm->task_state[0], TASK_WAITING_KEY);
    r.frames(3, SHIFT);  // game bit 0x40 is outside the tested bits
    EXPECT_EQ(r.vm->task_state[0], TASK_WAITING_KEY);
    r.frames(1, FIRE);  // the wait ends, but nothing runs in this frame
    EXPECT_EQ(r.vm->task_state[0], TASK_RUNNABLE);
    EXPECT_EQ(r.var(V), 0);
    r.frames(1);
    EXPECT_EQ(r.var(V), 1);
}

TEST(VmScheduler, KeyWaitWithAKeyAlreadyPressedOnlyYields)
{
    Bytecode b;
    b.wait_key().store_word(V, 1).stop();
    VmRig r(b);
    r.frames(1, FIRE);
    EXPECT_EQ(r.vm->task_state[0], TASK_RUNNABLE);
    EXPECT_EQ(r.var(V), 0);
    r.frames(1);
    EXPECT_EQ(r.var(V), 1);
}

TEST(VmScheduler, BudgetCutsATurnAndResumesNextFrame)
{
    Bytecode b;
    Label top = b.label();
    b.bind(top).add_word(V, 1).jump(top);
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.var(V), VM_TASK_BUDGET / 2);
    EXPECT_EQ(r.vm->stat_budget_hits, 1u);
    r.frames(1);
    EXPECT_EQ(r.var(V), VM_TASK_BUDGET);
    EXPECT_EQ(r.vm->stat_budget_hits, 2u);
}

TEST(VmScheduler, LimitsSetOnTheVmReplaceTheConstants)
{
    // A harness that wants short frames sets the VM's own limits; the loop adds once every
    // two instructions, and whichever limit ends first ends the turn.
    struct Case {
        const char *name;
        int task_budget;           // -1: keep the VM's
        int64_t frame_work_limit;  // -1: keep the VM's
        int after1, after2;        // the count after one and two frames
    } cases[] = {
        {"defaults are the constants", -1, -1, VM_TASK_BUDGET / 2, VM_TASK_BUDGET},
        {"a lower task budget cuts the turn", 100, -1, 50, 100},
        {"a lower frame limit cuts the frame", -1, 1000, 500, 1000},
        {"the lower of the two wins", 300, 200, 100, 200},
        {"a budget of 0 still runs one step a turn", 0, -1, 1, 1},
    };
    for (const Case &c : cases) {
        Bytecode b;
        Label top = b.label();
        b.bind(top).add_word(V, 1).jump(top);
        VmRig r(b);
        EXPECT_EQ(r.vm->task_budget, VM_TASK_BUDGET);
        EXPECT_EQ(r.vm->frame_work_limit, VM_FRAME_WORK_LIMIT);
        if (c.task_budget >= 0) r.vm->task_budget = c.task_budget;
        if (c.frame_work_limit >= 0) r.vm->frame_work_limit = c.frame_work_limit;
        testing::internal::CaptureStderr();
        r.frames(1);
        EXPECT_EQ(r.var(V), c.after1) << c.name;
        EXPECT_EQ(r.vm->stat_budget_hits, 1u) << c.name;
        r.frames(1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.var(V), c.after2) << c.name;
    }
}

TEST(VmScheduler, YieldsDoNotCountAgainstTheBudget)
{
    Bytecode b;
    Label top = b.label();
    b.bind(top).add_word(V, 1).yield().jump(top);
    VmRig r(b);
    r.frames(3);
    EXPECT_EQ(r.var(V), 3);
    EXPECT_EQ(r.vm->stat_budget_hits, 0u);
}

TEST(VmScheduler, SpawnsIntoHigherSlotsRunInTheSamePass)
{
    Bytecode b;
    Label child = b.label(), grandchild = b.label(), low = b.label();
    b.spawn_from(child, 0x0001, 10).stop();
    // In slot 10: one spawn into slot 1 (below), one into slot 11 (above).
    b.bind(child).spawn(low, 0).spawn_after(grandchild, 0).stop();
    b.bind(grandchild).store_word(0xA0, 11).stop();
    b.bind(low).store_word(0xA2, 1).stop();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.word(10, ACTOR_TYPE), 0x8001);
    EXPECT_EQ(r.word(1, ACTOR_TYPE), 0x8000);
    EXPECT_EQ(r.var(0xA0), 11) << "slot 11 must run in the pass that spawned it";
    EXPECT_EQ(r.var(0xA2), 0) << "slot 1 must wait for the next frame";
    EXPECT_EQ(r.vm->blit_shift, 2);
    EXPECT_EQ(r.vm->stat_spawns, 3u);
    r.frames(1);
    EXPECT_EQ(r.var(0xA2), 1);
}

TEST(VmScheduler, FirstTurnSetsBlitShiftOnlyOnce)
{
    Bytecode b;
    Label top = b.label();
    b.bind(top).yield().jump(top);
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.vm->blit_shift, 2);
    r.frames(1);
    EXPECT_EQ(r.vm->blit_shift, 0);
}

TEST(VmScheduler, HaltEndsTheTurnAndStopsEveryTaskButDelaysCount)
{
    Bytecode b;
    Label other = b.label();
    b.spawn(other, 0).store_byte(VAR_HALT, 1).store_word(V, 1).stop();
    b.bind(other).delay(3).store_word(0x82, 1).stop();
    VmRig r(b);
    // Slot 1 is spawned before the halt; it gets its turn in the same pass but the halt
    // stops it before its first instruction.
    r.frames(1);
    EXPECT_EQ(r.var(V), 0) << "the turn must end right after the halt";
    EXPECT_EQ(r.word(1, ACTOR_IP), r.vm->task_origin[1]);
    // Let slot 1 delay: lift the halt for one frame.
    r.vm->vars[VAR_HALT] = 0;
    r.frames(1);  // slot 0 stores 1 and stops; slot 1 starts a delay of 3 frames
    EXPECT_EQ(r.var(V), 1);
    ASSERT_EQ(r.vm->task_state[1], TASK_DELAYING);
    r.vm->vars[VAR_HALT] = 1;
    r.frames(2);
    EXPECT_EQ(r.word(1, ACTOR_DELAY), 0) << "delays count down during a halt";
    EXPECT_EQ(r.vm->task_state[1], TASK_RUNNABLE);
    r.frames(2);
    EXPECT_EQ(r.var(0x82), 0);
    r.vm->vars[VAR_HALT] = 0;
    r.frames(1);
    EXPECT_EQ(r.var(0x82), 1);
}

TEST(VmScheduler, EndOfFrameBookkeeping)
{
    Bytecode b;
    b.var_word_op(V, RAND, 100).store_word(VAR_SCROLL_SPEED, 7).stop();
    VmRig r(b);
    r.frames(1);
    uint16_t state = r.var(VAR_RNG_STATE);
    EXPECT_NE(state, 0x1234);
    EXPECT_EQ(r.var(VAR_RNG_PREV), state);
    EXPECT_EQ(r.var(VAR_RNG_DELTA), static_cast<uint16_t>(state - 0));  // rng_prev was 0 at stage start
    EXPECT_EQ(r.var(VAR_SCROLL_SPEED_PREV), 7);
    r.frames(1);
    EXPECT_EQ(r.var(VAR_RNG_DELTA), 0);
}

// ---- control flow, stack and loops --------------------------------------------------

TEST(VmStack, CallsAndReturns)
{
    Bytecode b;
    Label sub = b.label();
    b.call(sub).add_word(V, 1).call(sub).stop();
    b.bind(sub).add_word(V, 10).ret();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.var(V), 21);
    EXPECT_EQ(r.word(0, ACTOR_SP), 0);
}

TEST(VmStack, RecursionFreesTheTaskAtDepth68)
{
    Bytecode b;
    Label top = b.label();
    b.bind(top).add_word(V, 1).call(top);
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.var(V), 35);  // 34 pushes fit in 68 bytes, the 35th call fails
    EXPECT_EQ(r.word(0, ACTOR_TYPE), 0);
}

TEST(VmStack, LoopStartNeedsRoomForBothWords)
{
    struct Case {
        uint16_t depth;
        bool survives;
    } cases[] = {{64, true}, {66, false}, {68, false}};
    for (const Case &c : cases) {
        Bytecode b;
        b.on_self().a_word(ACTOR_SP, MOV, c.depth).block_end().loop(2).store_word(V, 1).stop();
        VmRig r(b);
        r.frames(1);
        EXPECT_EQ(r.word(0, ACTOR_TYPE) != 0, c.survives) << "depth " << c.depth;
        EXPECT_EQ(r.var(V), c.survives ? 1 : 0) << "depth " << c.depth;
    }
}

TEST(VmStack, UnderflowFreesAndTheSlotIsReusedInTheSameFrame)
{
    Bytecode b;
    Label a = b.label(), later = b.label(), c = b.label();
    b.spawn(a, 0x0002).spawn(later, 0x0004).stop();
    b.bind(a).ret();                        // slot 1: sp = 0, frees itself
    b.bind(later).spawn(c, 0x0008).stop();  // slot 2, same pass: takes the freed slot 1
    b.bind(c).stop();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.word(1, ACTOR_TYPE), 0x8008);
    EXPECT_EQ(r.vm->task_origin[1], r.word(1, ACTOR_IP));
    EXPECT_EQ(r.vm->stat_spawns, 3u);
}

TEST(VmStack, LoopEndWithoutALoopFreesTheTask)
{
    Bytecode b;
    b.loop_end().store_word(V, 1);
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.word(0, ACTOR_TYPE), 0);
    EXPECT_EQ(r.var(V), 0);
}

TEST(VmLoops, CountIsDecrementedBeforeTheTest)
{
    struct Case {
        uint16_t count;
        uint16_t runs;
    } cases[] = {{1, 1}, {2, 2}, {300, 300}};
    for (const Case &c : cases) {
        Bytecode b;
        b.loop(c.count).add_word(V, 1).loop_end().store_word(0x82, 1).stop();
        VmRig r(b);
        r.frames(1);
        EXPECT_EQ(r.var(V), c.runs) << "count " << c.count;
        EXPECT_EQ(r.var(0x82), 1);
        EXPECT_EQ(r.word(0, ACTOR_SP), 0);
    }
}

TEST(VmLoops, CountZeroRuns65536Times)
{
    Bytecode b;
    b.loop(0).add_word(V, 1).loop_end().store_word(0x82, 1).stop();
    VmRig r(b);
    // 65536 iterations of two instructions need 7 turns of 20000.
    r.frames(6);
    EXPECT_EQ(r.var(0x82), 0);
    r.frames(1);
    EXPECT_EQ(r.var(0x82), 1);
    EXPECT_EQ(r.var(V), 0);  // 65536 additions wrap the word to 0
}

TEST(VmLoops, NestedLoops)
{
    Bytecode b;
    b.loop(3).loop(4).add_word(V, 1).loop_end().loop_end().stop();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.var(V), 12);
}

TEST(VmControl, StopEndQuitAndFreeOthers)
{
    Bytecode b;
    Label idle = b.label();
    b.spawn(idle, 0).spawn(idle, 0).yield().free_others().quit();
    b.bind(idle).yield().jump(idle);
    VmRig r(b);
    r.frames(1);
    EXPECT_NE(r.word(1, ACTOR_TYPE), 0);
    EXPECT_NE(r.word(2, ACTOR_TYPE), 0);
    r.frames(1);
    EXPECT_EQ(r.word(1, ACTOR_TYPE), 0);
    EXPECT_EQ(r.word(2, ACTOR_TYPE), 0);
    EXPECT_EQ(r.vm->quit_requested, 1u);
    EXPECT_TRUE(r.var(VAR_KEYS) & 0x8000);
    EXPECT_TRUE(r.var(VAR_KEYS_NEW) & 0x8000);
    EXPECT_TRUE(vm_quit_requested(r.vm));

    Bytecode s;
    s.stop().store_word(V, 1);
    VmRig rs(s);
    rs.frames(2);
    EXPECT_EQ(rs.vm->task_state[0], TASK_STOPPED);
    EXPECT_NE(rs.word(0, ACTOR_TYPE), 0) << "a stopped task keeps its record";
    EXPECT_EQ(rs.var(V), 0);

    Bytecode e;
    e.end();
    VmRig re(e);
    re.frames(1);
    EXPECT_EQ(re.word(0, ACTOR_TYPE), 0);
}

TEST(VmControl, LivesInstructions)
{
    Bytecode b;
    b.set_lives_shown(9).store_word(V, 0).var_word_op_var(V, MOV, VAR_LIVES_SHOWN).yield();
    b.set_lives(5).yield();
    b.store_word(VAR_LIVES, 7).lives_shown_from_lives().stop();
    VmRig r(b);
    EXPECT_EQ(r.var(VAR_LIVES), 3);
    r.frames(1);
    EXPECT_EQ(r.var(V), 9);
    EXPECT_EQ(r.var(VAR_LIVES), 3);
    r.frames(1);
    EXPECT_EQ(r.var(VAR_LIVES_SHOWN), 5);
    EXPECT_EQ(r.var(VAR_LIVES), 5);
    r.frames(1);
    EXPECT_EQ(r.var(VAR_LIVES_SHOWN), 7);
}

// ---- comparisons and conditionals ----------------------------------------------------

TEST(VmCompare, EveryCode)
{
    struct Case {
        uint8_t c;
        uint16_t a, b;
        bool expect;
    } cases[] = {
        {EQ, 5, 5, true},
        {EQ, 5, 6, false},
        {NE, 5, 6, true},
        {NE, 5, 5, false},
        {UGT, 0xFFFF, 1, true},
        {UGT, 1, 1, false},
        {ULT, 1, 0xFFFF, true},
        {ULT, 2, 1, false},
        {SGT, 1, 0xFFFF, true},
        {SGT, 0xFFFF, 1, false},
        {SLT, 0xFFFF, 1, true},
        {SLT, 1, 1, false},
        {UGE, 1, 1, true},
        {UGE, 0, 1, false},
        {ULE, 1, 1, true},
        {ULE, 0x8000, 1, false},
        {SGE, 0x7FFF, 0x8000, true},
        {SGE, 0x8000, 0x7FFF, false},
        {SLE, 0x8000, 0x7FFF, true},
        {SLE, 2, 1, false},
        {AND_ZERO, 0xF0, 0x0F, true},
        {AND_ZERO, 0xF0, 0x10, false},
        {AND_NONZERO, 0xF0, 0x10, true},
        {AND_NONZERO, 1, 2, false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(compare_code(k.c, k.a, k.b), k.expect) << "code " << int(k.c) << " " << k.a << "," << k.b;
    for (int c = 1; c < 256; c += 2) EXPECT_FALSE(compare_code(static_cast<uint8_t>(c), 1, 1)) << c;
    for (int c = 24; c < 256; c += 2) EXPECT_FALSE(compare_code(static_cast<uint8_t>(c), 1, 1)) << c;
}

TEST(VmCompare, BytesAreZeroExtendedBeforeASignedTest)
{
    Bytecode b;
    Label byte_true = b.label(), word_true = b.label(), next = b.label();
    b.store_byte(0x90, 0x80).store_word(0x92, 0xFF80);
    b.if_var(0x90, SGT, 0x7F, byte_true).jump(next);
    b.bind(byte_true).store_word(V, 1);
    b.bind(next).if_var_word(0x92, SGT, 0x007F, word_true).stop();
    b.bind(word_true).store_word(0x82, 1).stop();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.var(V), 1) << "0x80 as a byte is 128";
    EXPECT_EQ(r.var(0x82), 0) << "0xFF80 as a word is negative";
}

// Each conditional form, taken and not taken; a taken jump lands on `hit`, which marks 1.
TEST(VmConditionals, EveryFormBranchesOnItsOwnOperands)
{
    enum Form { LB, LW_IMM, L_L, LW_LW, GB, GW_IMM, G_G, GW_GW };
    for (int form = LB; form <= GW_GW; form++) {
        for (bool taken : {false, true}) {
            Bytecode b;
            Label hit = b.label();
            // Locals 0x50/0x52 of slot 0 and vars 0xA0/0xA2 hold 0x1234 and 0x1234 or 0x4321.
            b.on_self().a_word(0x50, MOV, 0x1234).a_word(0x52, MOV, taken ? 0x1234 : 0x4321).block_end();
            b.store_word(0xA0, 0x1234).store_word(0xA2, taken ? 0x1234 : 0x4321);
            uint16_t imm = taken ? 0x1234 : 0x1235;
            uint8_t immb = taken ? 0x34 : 0x35;
            switch (form) {
                case LB: b.if_local(0x50, EQ, immb, hit); break;
                case LW_IMM: b.if_local_word(0x50, EQ, imm, hit); break;
                case L_L: b.if_local_local(0x51, EQ, 0x53, hit); break;
                case LW_LW: b.if_local_word_word(0x50, EQ, 0x52, hit); break;
                case GB: b.if_var(0xA0, EQ, immb, hit); break;
                case GW_IMM: b.if_var_word(0xA0, EQ, imm, hit); break;
                case G_G: b.if_var_var(0xA1, EQ, 0xA3, hit); break;
                case GW_GW: b.if_var_word_word(0xA0, EQ, 0xA2, hit); break;
            }
            b.store_word(V, 2).stop();
            b.bind(hit).store_word(V, 1).stop();
            VmRig r(b);
            r.frames(1);
            EXPECT_EQ(r.var(V), taken ? 1 : 2) << "form " << form << " taken " << taken;
        }
    }
}

TEST(VmConditionals, ConditionalCallsReturnAfterTheInstruction)
{
    enum Form { LB, LW_IMM, GB, GW_IMM };
    for (int form = LB; form <= GW_IMM; form++) {
        Bytecode b;
        Label sub = b.label();
        b.on_self().a_word(0x50, MOV, 0x0102).block_end().store_word(0xA0, 0x0102);
        for (bool taken : {true, false}) {
            switch (form) {
                case LB: b.call_if_local(0x50, taken ? EQ : NE, 0x02, sub); break;
                case LW_IMM: b.call_if_local_word(0x50, taken ? EQ : NE, 0x0102, sub); break;
                case GB: b.call_if_var(0xA0, taken ? EQ : NE, 0x02, sub); break;
                case GW_IMM: b.call_if_var_word(0xA0, taken ? EQ : NE, 0x0102, sub); break;
            }
            b.add_word(0x82, 1);
        }
        b.stop();
        b.bind(sub).add_word(V, 1).ret();
        VmRig r(b);
        r.frames(1);
        EXPECT_EQ(r.var(V), 1) << "form " << form;
        EXPECT_EQ(r.var(0x82), 2) << "form " << form;
    }
}

TEST(VmConditionals, FlagConditionLists)
{
    struct Case {
        const char *name;
        std::vector<Bytecode::Cond> conds;
        bool jumps;
    };
    // flags 1 = 5, 2 = 9
    Case cases[] = {
        {"empty list always jumps", {}, true},
        {"all true", {{1, EQ, 5}, {2, UGT, 8}}, true},
        {"first false skips the whole list", {{1, EQ, 6}, {2, UGT, 8}}, false},
        {"last false", {{1, EQ, 5}, {2, ULT, 8}}, false},
    };
    for (const Case &c : cases) {
        for (bool as_call : {false, true}) {
            Bytecode b;
            Label hit = b.label();
            b.flag_op(1, MOV, 5).flag_op(2, MOV, 4).flag_op_flag(2, ADD, 1);
            b.byte(as_call ? 0x14 : 0x13).byte(static_cast<uint8_t>(c.conds.size())).word(hit);
            for (const auto &k : c.conds) b.bytes({k.k, k.c, k.imm});
            b.add_word(0x82, 1).stop();
            b.bind(hit).store_word(V, 1);
            if (as_call)
                b.ret();
            else
                b.stop();
            VmRig r(b);
            r.frames(1);
            EXPECT_EQ(r.vm->flags[2], 9);
            EXPECT_EQ(r.var(V), c.jumps ? 1 : 0) << c.name;
            // After a call (or a false list) execution goes on after the list.
            EXPECT_EQ(r.var(0x82), (as_call || !c.jumps) ? 1 : 0) << c.name << " call " << as_call;
        }
    }
}

TEST(VmArithmetic, VarsFlagsAndLocals)
{
    Bytecode b;
    b.on_self().a_word(0x50, MOV, 0x0300).block_end();
    b.store_byte(0x90, 200).var_op(0x90, ADD, 100);            // 300 wraps to 44, carry 1
    b.store_word(0x92, 1000).var_word_op(0x92, SUB, 1);        // 999
    b.store_byte(0x94, 3).var_op_var(0x94, MUL, 0x94);         // 9
    b.store_word(0x96, 6).var_word_op_var(0x96, MUL, 0x92);    // 5994
    b.store_byte(0x98, 1).var_op_local(0x98, ADD, 0x51);       // 1 + 3
    b.store_word(0x9A, 1).var_word_op_local(0x9A, ADD, 0x50);  // 0x0301
    b.flag_op(7, MOV, 0xF0).flag_op(8, MOV, 0x0F).flag_op_flag(7, OR, 8);
    b.stop();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.vm->vars[0x90], 44);
    // Carries shifted in, oldest first: byte add 1, word sub 0, byte add 0, word add 0.
    EXPECT_EQ(r.vm->vars[VAR_CARRY_BITS], 0x08);
    EXPECT_EQ(r.var(0x92), 999);
    EXPECT_EQ(r.vm->vars[0x94], 9);
    EXPECT_EQ(r.var(0x96), 5994);
    EXPECT_EQ(r.vm->vars[0x98], 4);
    EXPECT_EQ(r.var(0x9A), 0x0301);
    EXPECT_EQ(r.vm->flags[7], 0xFF);
}

TEST(VmArithmetic, LocalsPastTheRecordReachTheNextSlotAndFromSlot255Vars)
{
    Bytecode b;
    Label child = b.label();
    b.spawn_highest(child, 0).stop();
    // Slot 255: local 82 is byte 0 of vars.
    b.bind(child).on_self().a_word(82 + 0x10, MOV, 0xBEEF).block_end().stop();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.var(0x10), 0xBEEF);
}

// ---- far jumps ---------------------------------------------------------------------

TEST(VmFarJump, TakenJumpsChangeTheTasksChunk)
{
    Bytecode title(4);
    title.entry(0).store_word(V, 1).stop();
    title.entry(3).store_word(V, 3).stop();
    Bytecode nine;
    nine.store_word(V, 9).stop();
    struct Case {
        uint8_t chunk, entry;
        uint16_t mark;
        uint32_t stage_chunk, title;
    } cases[] = {{1, 0, 1, 1, 1}, {1, 3, 3, 1, 0}, {9, 0, 9, 2, 0}};
    for (const Case &c : cases) {
        Bytecode b;
        b.far_jump(c.chunk, c.entry);
        VmRig r(b, {{1, title.bytes()}, {9, nine.bytes()}});
        r.frames(1);
        EXPECT_EQ(r.var(V), c.mark) << int(c.chunk) << "/" << int(c.entry);
        EXPECT_EQ(r.vm->task_chunk[0], c.chunk);
        EXPECT_EQ(r.vm->stage_chunk, c.stage_chunk);
        EXPECT_EQ(r.vm->title_requested, c.title);
        EXPECT_EQ(vm_title_requested(r.vm), static_cast<int>(c.title));
        EXPECT_EQ(r.vm->stat_chunk_switches, 1u);
        EXPECT_EQ(r.vm->last_switch_chunk, c.chunk);
        EXPECT_EQ(r.vm->last_switch_entry, c.entry);
    }
}

TEST(VmFarJump, NotTakenContinuesAtTheFirstOperandByte)
{
    Bytecode nine;
    nine.yield();  // 3 bytes: entry 1 (bytes 2 and 3) would end past the chunk
    struct Case {
        uint8_t chunk, entry;
    } cases[] = {{20, 0}, {38, 0}, {39, 0}, {9, 1}, {10, 0}};
    for (const Case &c : cases) {
        Bytecode b;
        uint16_t p = b.here();
        b.far_jump(c.chunk, c.entry);  // operand byte 1 is 0: decoded as "stop"
        VmRig r(b, {{9, nine.bytes()}});
        r.frames(1);
        EXPECT_EQ(r.vm->task_chunk[0], 2) << int(c.chunk);
        EXPECT_EQ(r.vm->task_state[0], TASK_STOPPED) << int(c.chunk);
        EXPECT_EQ(r.word(0, ACTOR_IP), p + 2) << int(c.chunk);
        EXPECT_EQ(r.vm->stat_chunk_switches, 1u);
        EXPECT_EQ(r.vm->stage_chunk, 2u);
    }
}

// ---- spawns ------------------------------------------------------------------------

TEST(VmSpawn, SlotSearchOfEachVariant)
{
    struct Case {
        const char *name;
        int runner;  // slot that runs the spawn
        std::vector<int> busy;
        uint8_t op;
        uint16_t first;
        int expect;  // slot taken, or -1
    } cases[] = {
        {"lowest free", 5, {0, 1, 3}, 0x15, 0, 2},
        {"after the runner", 5, {0, 6}, 0x16, 0, 7},
        {"after slot 255: none", 255, {0}, 0x16, 0, -1},
        {"highest free", 5, {0, 255, 254}, 0x17, 0, 253},
        {"from first", 5, {0, 100}, 0x18, 100, 101},
        {"from first below the runner", 5, {0}, 0x18, 2, 1 + 1},
        {"first 300: none", 5, {0}, 0x18, 300, -1},
        {"first 256: none", 5, {0}, 0x18, 256, -1},
        {"from first or the runner: first above", 5, {0}, 0x19, 9, 9},
        {"from first or the runner: first below", 5, {0, 6}, 0x19, 1, 7},
    };
    for (const Case &c : cases) {
        Bytecode b(2);
        Label child = b.label();
        b.entry(0).stop();
        b.entry(1).byte(c.op).word(child).word(0x0030);
        if (c.op >= 0x18) b.word(c.first);
        b.stop();
        b.bind(child).stop();
        VmRig r(b);
        for (int j : c.busy)
            if (j != 0) place_actor(r, j, 0x8000);
        // Move the runner into its slot.
        r.set_word(c.runner, ACTOR_TYPE, 0x8000);
        r.vm->task_state[c.runner] = TASK_RUNNABLE;
        r.vm->task_chunk[c.runner] = 2;
        r.set_word(c.runner, ACTOR_IP, rd16(r.vm->chunk[2] + 2));
        uint32_t spawns = r.vm->stat_spawns;
        r.frames(1);
        if (c.expect < 0) {
            EXPECT_EQ(r.vm->stat_spawns, spawns) << c.name;
            continue;
        }
        EXPECT_EQ(r.vm->stat_spawns, spawns + 1) << c.name;
        EXPECT_EQ(r.word(c.expect, ACTOR_TYPE), 0x8030) << c.name;
        EXPECT_EQ(r.vm->task_chunk[c.expect], 2) << c.name;
        EXPECT_EQ(r.vm->task_origin[c.expect], b.address(child)) << c.name;
    }
}

TEST(VmSpawn, NewTaskGetsAFreshRecord)
{
    Bytecode b;
    Label child = b.label();
    b.spawn(child, 0x0100).stop();
    b.bind(child).yield().stop();
    VmRig r(b);
    r.set_word(1, ACTOR_X, 77);  // left over in a free slot
    r.set_word(1, ACTOR_SP, 40);
    r.frames(1);
    EXPECT_EQ(r.word(1, ACTOR_TYPE), 0x8100);
    EXPECT_EQ(r.word(1, ACTOR_X), 0);
    EXPECT_EQ(r.word(1, ACTOR_SP), 0);
    EXPECT_EQ(r.vm->task_started[1], 1);
}

// ---- actor searches and collision scans ----------------------------------------------

TEST(VmActorSearch, EachAndFirstByClassAndKind)
{
    struct Case {
        uint8_t op;
        uint16_t operand;
        std::vector<int> marked;
        // clang-format off
  } cases[] = {
      {0x21, 0x0010, {3, 7}},
      {0x22, 0x0010, {3}},
      {0x21, 0x0040, {}},
      {0x23, 18, {5, 7}},
      {0x24, 18, {5}},
  };
    // clang-format on
    for (const Case &c : cases) {
        Bytecode b;
        b.byte(c.op).word(c.operand).a_word(ACTOR_HP, ADD, 1).block_end();
        b.store_word(V, 1).stop();
        VmRig r(b);
        place_actor(r, 3, 0x8010);
        place_actor(r, 5, 0x8020);
        place_actor(r, 7, 0x8030);
        r.set_word(5, ACTOR_KIND, 18);
        r.set_word(7, ACTOR_KIND, 18);
        r.set_word(9, ACTOR_KIND, 18);  // a free slot's left-over kind never matches
        r.frames(1);
        EXPECT_EQ(r.var(V), 1) << "execution continues after the block, op " << int(c.op);
        for (int j = 1; j < 12; j++) {
            bool want = std::find(c.marked.begin(), c.marked.end(), j) != c.marked.end();
            EXPECT_EQ(r.word(j, ACTOR_HP), want ? 1 : 0) << "op " << int(c.op) << " slot " << j;
        }
    }
}

TEST(VmActorSearch, OnSelfAndTheRunnerIsACandidate)
{
    Bytecode b;
    b.on_self().a_word(ACTOR_X, ADD, 5).block_end();
    b.on_first_class(0x4000).a_word(ACTOR_Y, ADD, 7).block_end().stop();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.word(0, ACTOR_X), 5);
    EXPECT_EQ(r.word(0, ACTOR_Y), 7);
    EXPECT_EQ(r.vm->task_state[0], TASK_STOPPED);
}

TEST(VmCollision, EveryHitRunsTheBlockAndCostsOneHp)
{
    for (uint8_t op : {0x4F, 0x50}) {
        Bytecode b;
        b.byte(op).word(0x0010).a_word(ACTOR_VX, ADD, 1).block_end().store_word(V, 1).stop();
        VmRig r(b);
        // The scanner at (100, 100) with a box of +-8.
        r.set_word(0, ACTOR_X, 100);
        r.set_word(0, ACTOR_Y, 100);
        for (int off : {ACTOR_BOX_LEFT, ACTOR_BOX_TOP}) r.set_word(0, off, static_cast<uint16_t>(-8));
        for (int off : {ACTOR_BOX_RIGHT, ACTOR_BOX_BOTTOM}) r.set_word(0, off, 8);
        r.set_word(0, ACTOR_HP, 10);
        auto target = [&](int j, uint16_t type, int16_t x, int16_t y) {
            place_actor(r, j, type, x, y);
            r.set_word(j, ACTOR_BOX_LEFT, static_cast<uint16_t>(-4));
            r.set_word(j, ACTOR_BOX_TOP, static_cast<uint16_t>(-4));
            r.set_word(j, ACTOR_BOX_RIGHT, 4);
            r.set_word(j, ACTOR_BOX_BOTTOM, 4);
        };
        target(2, 0x8010, 104, 104);  // hit
        target(3, 0x8110, 100, 100);  // excluded by bit 0x0100
        target(4, 0x8020, 100, 100);  // wrong class
        target(5, 0x8010, 300, 100);  // far away
        target(6, 0x8010, 96, 96);    // hit
        r.frames(1);
        EXPECT_EQ(r.var(V), 1);
        if (op == 0x4F) {
            EXPECT_EQ(r.word(2, ACTOR_VX), 1);
            EXPECT_EQ(r.word(6, ACTOR_VX), 1);
            EXPECT_EQ(r.word(0, ACTOR_HP), 8);
        } else {
            EXPECT_EQ(r.word(2, ACTOR_VX), 1);
            EXPECT_EQ(r.word(6, ACTOR_VX), 0);
            EXPECT_EQ(r.word(0, ACTOR_HP), 9);
        }
        for (int j : {3, 4, 5}) EXPECT_EQ(r.word(j, ACTOR_VX), 0) << "slot " << j;
    }
}

TEST(VmCollision, NoCandidateSkipsTheBlock)
{
    Bytecode b;
    b.on_first_hit(0x0010).a_word(ACTOR_VX, ADD, 1).bytes({7, 1, 1}).block_end().store_word(V, 1).stop();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.var(V), 1);
    EXPECT_EQ(r.word(0, ACTOR_HP), 0);
}

// ---- malformed bytecode ------------------------------------------------------------

TEST(VmMalformed, UnknownOpcodeIsReportedOncePerValue)
{
    Bytecode b;
    Label other = b.label();
    b.spawn(other, 0).byte(0x77);
    b.bind(other).byte(0x77);
    VmRig r(b);
    testing::internal::CaptureStderr();
    r.frames(2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.vm->stat_bad_opcodes, 2u);
    EXPECT_EQ(r.vm->last_bad_opcode, 0x77);
    size_t first = err.find("vm: unknown opcode 77 at chunk 2 ip ");
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("vm: unknown opcode", first + 1), std::string::npos) << err;
    EXPECT_EQ(r.vm->task_state[0], TASK_STOPPED);
    EXPECT_EQ(r.vm->task_state[1], TASK_STOPPED);
    VmFacts f;
    vm_facts(r.vm, &f);
    EXPECT_EQ(f.stat_bad_opcodes, 2u);
    EXPECT_EQ(f.last_bad_ip, r.vm->last_bad_ip);
}

TEST(VmMalformed, FetchPastTheChunkStopsTheTask)
{
    Bytecode b;
    b.jump(0x9000);
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.vm->task_state[0], TASK_STOPPED);
    EXPECT_EQ(r.word(0, ACTOR_IP), 0x9001);
}

TEST(VmMalformed, OperandsPastTheChunkReadAsZero)
{
    // The last instruction's word operand is cut: store_word 0x80 <- 0 (type 0, imm 0).
    Bytecode b;
    b.store_word(V, 0x5555).yield().bytes({0x2C, V, MOV, 0x12});
    VmRig r(b);
    r.frames(2);
    EXPECT_EQ(r.var(V), 0);
    EXPECT_EQ(r.vm->task_state[0], TASK_STOPPED);
}

// ---- instruction lengths of the screen, text and sound instructions -------------------

TEST(VmInstructionLengths, ScreenTextAndSoundInstructions)
{
    const uint8_t lengths[] = {3, 6, 6, 6, 5, 5, 5, 5, 5, 13, 12, 7, 7, 3, 3,
                               3, 2, 2, 2, 2, 1, 2, 3, 6, 6,  7,  1, 1, 1, 1};
    for (int op = 0x31; op <= 0x4E; op++) {
        Bytecode b;
        b.byte(static_cast<uint8_t>(op));
        // Operand bytes of 0x04 decode as yields if the length were too short.
        for (int k = 1; k < lengths[op - 0x31]; k++) b.byte(0x04);
        b.store_word(V, 1).stop();
        VmRig r(b);
        r.frames(1);
        EXPECT_EQ(r.var(V), 1) << "opcode " << std::hex << op;
    }
}

TEST(VmInstructionLengths, NativeCallContinuesAfterItsOperand)
{
    Bytecode b;
    b.native(0x0004).store_word(V, 1).stop();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.var(V), 1);
}

// ---- the running task's own ip ---------------------------------------------------------

// An instruction at p that reads its task's ip (local word 8) sees p + 1, however it reads it.
TEST(VmOwnIp, EveryReadSeesTheFollowingPosition)
{
    struct Case {
        const char *name;
        bool byte;                  // the instruction reads the low byte only
        void (*emit)(Bytecode &b);  // one instruction that leaves what it read in vars at V
    };
    const Case cases[] = {
        {"0x30 GW = LW", false, [](Bytecode &b) { b.var_word_op_local(V, MOV, ACTOR_IP); }},
        {"0x2F G = L", true, [](Bytecode &b) { b.var_op_local(V, MOV, ACTOR_IP); }},
        {"0x20 block on itself", false,
         [](Bytecode &b) { b.on_self().v_word_a(V, MOV, ACTOR_IP).block_end(); }},
        {"0x21 block on each match", false,
         [](Bytecode &b) { b.on_each_class(0x4000).v_word_a(V, MOV, ACTOR_IP).block_end(); }},
        {"0x22 block on the first match", false,
         [](Bytecode &b) { b.on_first_class(0x4000).v_word_a(V, MOV, ACTOR_IP).block_end(); }},
    };
    for (const Case &c : cases) {
        Bytecode b;
        b.store_word(0x90, 0).store_word(0x92, 0);  // the turn has moved on from its first ip
        uint16_t p = b.here();
        c.emit(b);
        b.stop();
        VmRig r(b);
        r.frames(1);
        uint16_t got = c.byte ? r.vm->vars[V] : r.var(V);
        EXPECT_EQ(got, c.byte ? (p + 1) & 0xFF : p + 1) << c.name;
    }
    // a conditional jump comparing its own ip with p + 1 jumps
    Bytecode b;
    Label yes = b.label();
    b.store_word(0x90, 0);
    uint16_t p = b.here();
    b.if_local_word(ACTOR_IP, 0, static_cast<uint16_t>(p + 1), yes).stop();
    b.bind(yes).store_word(V, 1).stop();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.var(V), 1) << "0x1B";
}

TEST(VmOwnIp, ABlockWritingItsOwnIpIsOverriddenByTheSearch)
{
    // The search sets ip to the end of the block afterwards, so the write does not steer.
    Bytecode b;
    b.on_self().a_word(ACTOR_IP, MOV, 0x7000).block_end().store_word(V, 1).stop();
    VmRig r(b);
    r.frames(1);
    EXPECT_EQ(r.var(V), 1);
    EXPECT_EQ(r.vm->task_state[0], TASK_STOPPED);
}

TEST(VmOwnIp, ATaskWhoseBlockFreesItKeepsTheIpAfterTheBlockAndResumesThereWhenRevived)
{
    // The block clears the running task's own type: the turn ends at once, and the record
    // must still get the ip the instruction gives (the block's end, or where the one run
    // ended), so that writing the type word back revives the task after the block.
    struct Case {
        const char *name;
        uint8_t op;
        bool operand;       // a mask or kind word follows the opcode
        int filler;         // no-op operations after the type write (256 operations end a run)
        bool ends_at_stop;  // the run stops after 256 operations, inside the block
    };
    const Case cases[] = {
        {"0x20 on itself", OP_ONSELF, false, 0, false},
        {"0x21 on every class match", OP_ONEACH, true, 0, false},
        {"0x22 on the first class match", OP_ONFIRST, true, 0, false},
        {"0x23 on every kind match", OP_ONEACHKIND, true, 0, false},
        {"0x24 on the first kind match", OP_ONFIRSTKIND, true, 0, false},
        {"0x4F on every hit", OP_HITALL, true, 0, false},
        {"0x50 on the first hit", OP_HITFIRST, true, 0, false},
        {"0x20 whose run stops before the end byte", OP_ONSELF, false, 300, true},
        {"0x21 whose runs stop before the end byte skips to it", OP_ONEACH, true, 300, false},
        {"0x50 whose run stops before the end byte", OP_HITFIRST, true, 300, true},
    };
    constexpr uint16_t kKind = 7;
    for (const Case &c : cases) {
        Bytecode b;
        b.store_word(0x90, 0);  // the task is past its first ip
        b.byte(c.op);
        if (c.operand) b.word(c.op == OP_ONEACHKIND || c.op == OP_ONFIRSTKIND ? kKind : 0x4000);
        uint16_t block = b.here();
        b.a_word(ACTOR_TYPE, MOV, 0);
        for (int i = 0; i < c.filler; i++) b.byte(44);
        b.block_end();
        uint16_t after = b.here();
        b.store_word(V, 1).stop();
        VmRig r(b);
        // The main task (type 0x4000) is its own only match: kind 7, and a box that overlaps
        // itself for the collision scans.
        r.set_word(0, ACTOR_KIND, kKind);
        r.set_word(0, ACTOR_Y, 100);
        for (int off : {ACTOR_BOX_LEFT, ACTOR_BOX_TOP}) r.set_word(0, off, static_cast<uint16_t>(-8));
        for (int off : {ACTOR_BOX_RIGHT, ACTOR_BOX_BOTTOM}) r.set_word(0, off, 8);
        r.frames(1);
        ASSERT_EQ(r.word(0, ACTOR_TYPE), 0) << c.name;
        EXPECT_EQ(r.var(V), 0) << c.name << ": the turn ends with the freed task";
        uint16_t want = c.ends_at_stop ? static_cast<uint16_t>(block + 5 + 255) : after;
        EXPECT_EQ(r.word(0, ACTOR_IP), want) << c.name;
        if (c.ends_at_stop) continue;  // it would resume among the no-op bytes
        r.set_word(0, ACTOR_TYPE, 0x4000);
        r.frames(1);
        EXPECT_EQ(r.var(V), 1) << c.name << ": the revived task resumes after the block";
        EXPECT_EQ(r.vm->task_state[0], TASK_STOPPED) << c.name;
    }
}

TEST(VmOwnIp, ATaskFreedByEndKeepsAnAllZeroRecord)
{
    // The block write-back stores an ip only after block runs: a task that ends, or whose
    // stack fails, is freed with every byte of its record zero.
    struct Case {
        const char *name;
        void (*emit)(Bytecode &b);
    } cases[] = {
        {"0x01 after a block", [](Bytecode &b) { b.on_self().a_word(ACTOR_X, ADD, 1).block_end().end(); }},
        {"0x09 without a return address",
         [](Bytecode &b) { b.on_self().a_word(ACTOR_X, ADD, 1).block_end().ret(); }},
    };
    for (const Case &c : cases) {
        Bytecode b;
        b.store_word(0x90, 0);
        c.emit(b);
        VmRig r(b);
        r.frames(1);
        for (int k = 0; k < ACTOR_BYTES; k++) EXPECT_EQ(actor(r.vm, 0)[k], 0) << c.name << " byte " << k;
    }
}

// The turn's budget counts instructions only; everything a frame does also counts toward
// one frame limit, which legitimate loads stay far below.
TEST(VmBudget, BlockOperationsDoNotShortenTheTurn)
{
    Bytecode b;
    Label top = b.label();
    b.bind(top).on_self();
    for (int i = 0; i < 10; i++) b.byte(44);  // ten operations without effect
    b.block_end().add_word(V, 1).jump(top);
    VmRig r(b);
    r.frames(1);
    // three instructions a pass: 6,666 passes use 19,998, the search and the add of the
    // next reach 20,000
    EXPECT_EQ(r.var(V), 6667);
    EXPECT_EQ(r.vm->stat_budget_hits, 1u);
}

TEST(VmBudget, SkipStepsAndSearchedSlotsAreFrameWork)
{
    Bytecode b;
    Label top = b.label();
    b.bind(top).on_each_class(0x0040);  // matches nobody: the block is only skipped
    for (int i = 0; i < 300; i++) b.byte(44);
    b.block_end().add_word(V, 1).jump(top);
    VmRig r(b);
    testing::internal::CaptureStderr();
    r.frames(1);
    std::string log = testing::internal::GetCapturedStderr();
    // 560 units a pass (the search: 1 + 256 slots + 301 steps; the add; the jump): 3,571
    // passes leave 240 units, and the next search ends the frame
    EXPECT_EQ(r.var(V), 3571);
    EXPECT_EQ(r.vm->stat_budget_hits, 1u);
    EXPECT_NE(log.find("vm: frame work limit reached in slot 0 (chunk 2 ip "), std::string::npos) << log;
    r.frames(1);
    // the search that reached the limit finished; the next frame goes on with its add
    EXPECT_EQ(r.var(V), 3571 + 1 + 3571) << "the task went on from its ip";
}

// Heavy but legitimate turns: each finishes in its frame with no budget hit and no fault.
TEST(VmBudget, LegitimateHeavyTurnsFinishInTheirFrame)
{
    struct Case {
        const char *name;
        int calls;  // native calls of the routine at 0x200
        std::vector<uint8_t> routine;
        int scans;  // searches over 200 actors with a 10-operation block
    };
    const Case cases[] = {
        {"one routine of 20,000 steps", 1, {0xB9, 0x1E, 0x4E, 0xE2, 0xFE, 0xC3}, 0},
        {"four calls of 6,002 steps", 4, {0xB9, 0x70, 0x17, 0xE2, 0xFE, 0xC3}, 0},
        // mov ax,0xA000; mov es,ax; mov cx,2000; rep stosw; mov di,0x2000; mov cx,2000;
        // rep stosw; ret: clears the text screen's cells and attributes
        {"six text-screen clears",
         6,
         {0xB8, 0x00, 0xA0, 0x8E, 0xC0, 0xB9, 0xD0, 0x07, 0xF3, 0xAB, 0xBF, 0x00, 0x20, 0xB9, 0xD0, 0x07,
          0xF3, 0xAB, 0xC3},
         0},
        {"ten scans of 200 actors", 0, {0xC3}, 10},
        // five times mov cx,0xFFFF; rep lodsb
        {"five REP LODSB of 65,535",
         1,
         {0xB9, 0xFF, 0xFF, 0xF3, 0xAC, 0xB9, 0xFF, 0xFF, 0xF3, 0xAC, 0xB9, 0xFF, 0xFF,
          0xF3, 0xAC, 0xB9, 0xFF, 0xFF, 0xF3, 0xAC, 0xB9, 0xFF, 0xFF, 0xF3, 0xAC, 0xC3},
         0},
    };
    for (const Case &c : cases) {
        Bytecode b;
        Label idle = b.label();
        if (c.scans) {
            b.loop(200).spawn_after(idle, 0x0001).loop_end();
            b.loop(static_cast<uint16_t>(c.scans)).on_each_class(0x0001);
            for (int i = 0; i < 10; i++) b.a_word(ACTOR_X, ADD, 1);
            b.block_end().loop_end();
        }
        if (c.calls) b.loop(static_cast<uint16_t>(c.calls)).native(0x200).loop_end();
        b.store_word(V, 1).stop();
        b.bind(idle).stop();
        b.pad_to(0x200).data(c.routine);
        VmRig r(b);
        r.frames(1);
        EXPECT_EQ(r.var(V), 1) << c.name;
        EXPECT_EQ(r.vm->stat_budget_hits, 0u) << c.name;
        EXPECT_EQ(r.vm->stat_native_faults, 0u) << c.name;
        if (c.scans) {
            EXPECT_EQ(r.word(200, ACTOR_X), 10 * c.scans) << c.name;
        }
    }
}

TEST(VmBudget, ShortTurnsWithBlocksAreUnaffected)
{
    Bytecode b;
    Label top = b.label();
    b.bind(top).on_each_class(0x4000).a_word(ACTOR_X, ADD, 1).block_end().yield().jump(top);
    VmRig r(b);
    r.frames(5);
    EXPECT_EQ(r.word(0, ACTOR_X), 5);
    EXPECT_EQ(r.vm->stat_budget_hits, 0u);
}

TEST(VmMalformed, ChunkWithoutEndBytesFinishesItsFrames)
{
    // Every task scans every actor with a block that never ends: 256 x 256 operations and a
    // skip of 65,536 steps each. The frame stops at its work limit, once a frame.
    Bytecode b;
    Label body = b.label();
    b.loop(255).spawn_after(body, 0x0001).loop_end().yield();
    b.bind(body).on_each_class(0xC000);  // zeros to the end of the chunk and beyond
    VmRig r(b);
    testing::internal::CaptureStderr();
    r.frames(3);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.vm->stat_spawns, 255u);
    EXPECT_EQ(r.vm->stat_budget_hits, 3u);
}

}  // namespace
