/*
 * Drives the computer player's execution state machine one visit at a time, then checks the
 * packets its actions turn into and the follower that tracks progress along a path. A visit takes
 * the pause flag, the observed status and whether the weapon is timed, and returns idle, an action
 * or a stop. The state is a single letter kept in the object beside a delay. The random state
 * lives there too, so a test with a fixed seed can predict the noise.
 */
#include "kx/sim/cpu_execution.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/sim/cpu_aim.hpp"
#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

constexpr std::int32_t kPixel = 65536;

// The observed weapon defaults to 5, the one at() wants, so a test meets a weapon change only when
// it asks for one.
CpuObservedStatus status(std::uint32_t code, std::int32_t angle = 0, std::int32_t power = 0, std::int32_t weapon = 5) {
    return CpuObservedStatus{code, angle, power, weapon};
}

// Idle and stopped both read as 0, so a test that has to tell them apart looks at the variant
// itself.
std::int32_t action_code(const CpuVisit& v) {
    const auto* a = std::get_if<CpuAction>(&v);
    return a == nullptr ? 0 : a->code;
}

// Skill 100 leaves the aim without noise, only rounded, which keeps an angle such as 0x4000 exact.
CpuExecution at(std::uint8_t letter) {
    CpuExecution e;
    e.state = letter;
    e.weapon = 5;
    e.skill = 100;
    return e;
}

TEST(CpuExecution, PauseAndDelay) {
    CpuExecution e = at('~');
    e.delay = 5;
    EXPECT_TRUE(std::holds_alternative<CpuIdle>(e.visit(true, status(101), false)));
    EXPECT_EQ(e.delay, 5);
    // The paused visit did not count the delay down, so five idle visits are still due and the
    // sixth acts.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::holds_alternative<CpuIdle>(e.visit(false, status(101), false)));
    EXPECT_EQ(action_code(e.visit(false, status(101), false)), 100);
    EXPECT_EQ(e.state, 'e');
    EXPECT_EQ(e.delay, 10);
    // The action left a delay of 10; clearing it lets the next visit reach state e itself, which
    // stops.
    e.delay = 0;
    EXPECT_EQ(e.visit(false, status(101), false), CpuVisit(CpuStopped{'e'}));
}

TEST(CpuExecution, FuseSecondsFromTimerTicks) {
    // The values agree with ticks divided by 50, rounded to the nearest and held to 1..5: 124
    // gives (124 + 25) / 50 = 2, 125 gives 3, and 400 would give 8 but ends at 5.
    for (const auto& [ticks, fuse] : {std::pair{0, 1}, {24, 1}, {25, 1}, {75, 2}, {124, 2}, {125, 3}, {400, 5}}) {
        CpuExecution e = at('g');
        e.timer_ticks = ticks;
        e.angle = 0x4000;
        e.power = 0x8000;
        const auto v = e.visit(false, status(101, 0, 0, 5), true);
        EXPECT_EQ(action_code(v), 107) << ticks;
        EXPECT_EQ(std::get<CpuAction>(v).fuse_seconds, fuse) << ticks;
        EXPECT_EQ(e.state, 'h');
    }
    // Action 109 selects the weapon and sets the fuse, 108 only selects, and 107 above only sets
    // the fuse. With the right weapon and no timer there is nothing to send, yet the state still
    // goes on to h.
    CpuExecution other = at('g');
    EXPECT_EQ(action_code(other.visit(false, status(101, 0, 0, 9), true)), 109);
    CpuExecution untimed = at('g');
    EXPECT_EQ(action_code(untimed.visit(false, status(101, 0, 0, 9), false)), 108);
    CpuExecution same = at('g');
    EXPECT_TRUE(std::holds_alternative<CpuIdle>(same.visit(false, status(101, 0, 0, 5), false)));
    EXPECT_EQ(same.state, 'h');
}

TEST(CpuExecution, GAppliesAimNoise) {
    CpuExecution e = at('g');
    e.skill = 30;
    e.angle = 0x4000;
    e.power = 0x8000;
    e.random_state = 1234;
    // The expected values start from the same seed, so this holds only while g draws nothing
    // before or after the draws of prepare.
    const CpuAim aim = CpuAim::prepare(0x4000, 0x8000, 30, 1234);
    e.visit(false, status(101), false);
    EXPECT_EQ(e.angle, aim.angle);
    EXPECT_EQ(e.power, aim.power);
    EXPECT_EQ(e.random_state, aim.random_state);
}

TEST(CpuExecution, AimTurnAndCharge) {
    CpuExecution e = at('h');
    e.angle = 0x4000;
    EXPECT_TRUE(std::holds_alternative<CpuIdle>(e.visit(false, status(104, 0x4000), false)));  // not ready
    e.pending_turn = -1;
    EXPECT_EQ(action_code(e.visit(false, status(101, 0x4000), false)), 102);
    EXPECT_EQ(e.state, 'h');
    e.pending_turn = 3;
    EXPECT_EQ(action_code(e.visit(false, status(101, 0x4000), false)), 103);
    // Sending the turn cleared pending_turn, otherwise this visit would repeat 103. The angle is
    // then corrected one action at a time, with 112 from below and 113 from above.
    EXPECT_EQ(action_code(e.visit(false, status(101, 0x3000), false)), 112);
    EXPECT_EQ(action_code(e.visit(false, status(101, 0x5000), false)), 113);
    e.progress = 9;
    EXPECT_TRUE(std::holds_alternative<CpuIdle>(e.visit(false, status(102, 0x4000), false)));
    EXPECT_EQ(e.state, 'i');
    EXPECT_EQ(e.progress, 0);

    // Removes any delay left by the change to i, so the first visit of the loop acts.
    e.delay = 0;
    e.power = 0x6000;
    // While the status reads 103 every visit sends 104 again; once it reads 104 the visits idle
    // until the observed power equals the wanted power, and then 105 follows.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(action_code(e.visit(false, status(103), false)), 104);
    EXPECT_TRUE(std::holds_alternative<CpuIdle>(e.visit(false, status(104, 0, 0x5000), false)));
    EXPECT_EQ(action_code(e.visit(false, status(104, 0, 0x6000), false)), 105);
    EXPECT_EQ(e.state, 'j');
    // Any other status leaves for `d`, unless the power already matches:
    // then the release still follows, with `j`.
    CpuExecution lost = at('i');
    lost.power = 0x6000;
    EXPECT_TRUE(std::holds_alternative<CpuIdle>(lost.visit(false, status(101, 0, 0x5000), false)));
    EXPECT_EQ(lost.state, 'd');
    EXPECT_EQ(lost.delay, 10);
    CpuExecution reached = at('i');
    reached.power = 0x6000;
    EXPECT_EQ(action_code(reached.visit(false, status(101, 0, 0x6000), false)), 105);
    EXPECT_EQ(reached.state, 'j');
}

TEST(CpuExecution, WaitStates) {
    CpuExecution k = at('k');
    k.return_state = '{';
    EXPECT_TRUE(std::holds_alternative<CpuIdle>(k.visit(false, status(102), false)));
    EXPECT_EQ(k.state, 'k');
    // Status 101 ends the wait and k hands over to return_state, so that field must be set before
    // k is entered.
    k.entry = 1;
    k.visit(false, status(101), false);
    EXPECT_EQ(k.state, '{');
    EXPECT_EQ(k.delay, 3);
    EXPECT_EQ(k.entry, 0);
    CpuExecution bar = at('|');
    bar.return_state = 'i';
    bar.progress = 4;
    EXPECT_EQ(action_code(bar.visit(false, status(104), false)), 111);
    EXPECT_EQ(bar.state, 'i');
    EXPECT_EQ(bar.delay, 10);
    EXPECT_EQ(bar.progress, 0);
}

TEST(CpuExecution, StatesAndTheirActions) {
    struct Case {
        std::uint8_t letter;
        std::uint32_t code;  // observed status
        std::int32_t action;
        std::uint8_t next;
    };
    // An action of 0 stands for a visit that sent nothing. Letters such as o, u and x act even
    // under status 104, while m and p stay where they are until the status lets them send 106.
    const Case cases[] = {
        {'l', 101, 108, 'm'}, {'m', 101, 106, 'n'}, {'m', 104, 0, 'm'},   {'o', 104, 109, 'p'}, {'p', 101, 106, 'q'},
        {'y', 103, 106, 'z'}, {'p', 104, 0, 'p'},   {'s', 102, 106, 't'}, {'v', 101, 106, 'w'}, {'u', 104, 110, 'v'},
        {'w', 101, 0, 'd'},   {'x', 104, 108, 'y'}, {'~', 104, 100, 'e'},
    };
    for (const Case& c : cases) {
        CpuExecution e = at(c.letter);
        e.weapon = 7;
        const auto v = e.visit(false, status(c.code, 0, 0, 5), false);
        EXPECT_EQ(action_code(v), c.action) << c.letter;
        EXPECT_EQ(e.state, c.next) << c.letter;
    }
    // The helper sets no timer_ticks, and the action sent from o still carries five seconds.
    CpuExecution o = at('o');
    EXPECT_EQ(std::get<CpuAction>(o.visit(false, status(101), false)).fuse_seconds, 5);

    CpuExecution n = at('n');
    EXPECT_EQ(n.visit(false, status(101), false), CpuVisit(CpuStopped{'n'}));
    // State n holds until finish is set from outside; only then does it move on to d.
    n.finish = 1;
    EXPECT_TRUE(std::holds_alternative<CpuIdle>(n.visit(false, status(101), false)));
    EXPECT_EQ(n.state, 'd');
    // A visit in these states reports the letter it stopped at and changes nothing, neither the
    // delay nor the random state.
    for (const std::uint8_t letter :
         std::vector<std::uint8_t>{'d', 'e', 'f', 'j', 'q', 't', 'z', '{', '}', 'a', 0x7F}) {
        CpuExecution e = at(letter);
        const CpuExecution before = e;
        EXPECT_EQ(e.visit(false, status(101), false), CpuVisit(CpuStopped{letter}));
        EXPECT_EQ(e, before);
    }
}

TEST(CpuExecution, TargetNoiseAndActionFields) {
    CpuExecution r = at('r');
    r.skill = 50;
    r.target_x = 300 * kPixel;
    r.target_y = 120 * kPixel + 5;
    r.random_state = 42;
    r.extra = 9;
    const std::uint32_t s = lcg_advance(42);
    // The noise is even and lies in -65536..65534, so times 50 it moves the target by at most 50
    // pixels either way.
    const std::int32_t shift = (static_cast<std::int32_t>((s >> 7) & 0x1FFFEu) - 65536) * 50;
    const auto v = r.visit(false, status(101), false);
    const auto& a = std::get<CpuAction>(v);
    EXPECT_EQ(a.code, 110);
    EXPECT_EQ(r.target_x, 300 * kPixel + shift);
    // The object keeps the fixed-point target while the action carries whole pixels, with the
    // fraction dropped: 120 pixels and 5 gives 120. Only x receives noise.
    EXPECT_EQ(a.target_x, (300 * kPixel + shift) >> 16);
    EXPECT_EQ(a.target_y, 120);
    EXPECT_EQ(a.weapon, 5);
    EXPECT_EQ(a.extra, 9);
    EXPECT_EQ(r.random_state, s);
}

TEST(CpuAction, PacketsOfEachAction) {
    struct Case {
        std::int32_t code;
        std::vector<std::uint32_t> packets;
    };
    // 1027 and 1028 are the turns that 102 and 103 send. Code 2 opens with 1028 but 3 with 1027,
    // so 3 and -3 turn the opposite way from 2 and -2 before their 1029 packets. Codes 0, 4 and
    // 114 send nothing.
    const Case cases[] = {
        {1, {1024}},
        {-1, {1023}},
        {2, {1028, 1029}},
        {-2, {1027, 1029}},
        {3, {1027, 1029, 1029}},
        {-3, {1028, 1029, 1029}},
        {100, {1033}},
        {101, {1030}},
        {102, {1027}},
        {103, {1028}},
        {104, {1031}},
        {105, {1032}},
        {106, {1031, 1032}},
        {107, {1038}},
        {108, {1042}},
        {109, {1042, 1038}},
        {110, {1042, 1041}},
        {111, {1054}},
        {112, {1025}},
        {113, {1026}},
        {0, {}},
        {4, {}},
        {114, {}},
    };
    for (const Case& c : cases) {
        CpuAction action{10, 20, c.code, 6, 3, 77};
        const auto out = action.packets(0xABCD, 4);
        ASSERT_EQ(out.count, c.packets.size()) << c.code;
        for (std::size_t i = 0; i < c.packets.size(); ++i) {
            EXPECT_EQ(out.slots[i].code, c.packets[i]) << c.code;
            EXPECT_EQ(out.slots[i].issuer, 0xABCDu);
        }
        for (std::size_t i = c.packets.size(); i < 3; ++i) EXPECT_EQ(out.slots[i], CpuPacket{});
    }
    const CpuAction fused{10, 20, 109, 6, 3, 77};
    const auto chosen = fused.packets(1, 4);
    // The weapon 6 travels in the first packet, and the fuse of 3 seconds travels in the second as
    // 2.
    EXPECT_EQ(chosen.slots[0], (CpuPacket{1042, 1, 4, 6, 1, 0, 4}));
    EXPECT_EQ(chosen.slots[1], (CpuPacket{1038, 1, 4, 2, 0, 0, 3}));
    const CpuAction aimed{10, 20, 110, 6, 3, 77};
    const auto targeted = aimed.packets(1, 4);
    // The target is packed with x in the low and y in the high 16 bits: 10 and 20 give 0x0014000A.
    EXPECT_EQ(targeted.slots[1], (CpuPacket{1041, 1, 4, 10u | (20u << 16), 77, 0, 5}));
    const CpuAction jump{0, 0, 3, 0, 0, 0};
    // A 1029 packet has 0 in the field where 1042, 1038 and 1041 carry the second argument of
    // packets.
    EXPECT_EQ(jump.packets(1, 4).slots[2], (CpuPacket{1029, 1, 0, 0, 0, 0, 1}));
}

TEST(CpuPathFollower, WalkingArrivalAndFailures) {
    CpuPathFollower f;
    f.target_x = 100;
    f.target_y = 50;
    f.mode = 1;
    CpuFollowOutput out;
    // A walk this far from its target fails: the step and the failure are counted, but no walking
    // action is sent.
    f.progress(101, 60 * kPixel, 50 * kPixel, out);  // 40 pixels away
    EXPECT_EQ(out.mark, 2);
    EXPECT_EQ(f.failures, 1u);
    EXPECT_FALSE(out.has_action);
    EXPECT_EQ(f.steps, 1u);

    // Starting from an empty output makes the checks below see only what this call wrote.
    out = {};
    f.progress(101, 96 * kPixel, 50 * kPixel, out);  // 4 short: keeps walking
    EXPECT_TRUE(out.has_action);
    EXPECT_EQ(out.action, 1);
    EXPECT_EQ(f.mode, 1);
    out = {};
    f.progress(102, 98 * kPixel, 50 * kPixel, out);  // 2 short: arrived; status 102 counts no step
    EXPECT_EQ(f.mode, 0);
    EXPECT_EQ(f.steps, 2u);

    CpuPathFollower left;
    left.target_x = 100;
    left.mode = -1;
    out = {};
    left.progress(101, 103 * kPixel, 0, out);
    EXPECT_EQ(left.mode, 0);
    left.mode = -1;
    left.steps = 50;
    out = {};
    left.progress(101, 110 * kPixel, 0, out);  // the 51st step fails
    EXPECT_EQ(out.mark, 2);
    EXPECT_EQ(left.failures, 1u);
}

TEST(CpuPathFollower, JumpsAndDrops) {
    CpuPathFollower j;
    j.target_x = 100;
    j.mode = -3;
    CpuFollowOutput out;
    j.progress(101, 0, 0, out);
    EXPECT_TRUE(j.issued);
    EXPECT_EQ(out.action, -3);
    out = {};
    // Once the jump has been issued, the landing decides: 6 pixels off is marked as a failure, 5
    // pixels off is accepted.
    j.progress(101, 94 * kPixel, 0, out);
    EXPECT_EQ(out.mark, 2);
    out = {};
    j.progress(101, 95 * kPixel, 0, out);
    EXPECT_EQ(j.mode, 0);
    EXPECT_EQ(out.mark, 0);

    CpuPathFollower d;
    d.target_x = 100;
    d.mode = 4;
    out = {};
    d.progress(101, 10 * kPixel, 0, out);
    EXPECT_EQ(d.mode, 0);  // below 51 steps the drop counts as done
    d.mode = 4;
    d.steps = 50;
    d.progress(101, 10 * kPixel, 0, out);
    EXPECT_EQ(d.mode, 4);
    EXPECT_EQ(out.mark, 2);
    // The step limit matters only while the target is missed: 3 pixels away the drop finishes even
    // though more than 50 steps have gone by.
    d.progress(101, 97 * kPixel, 0, out);
    EXPECT_EQ(d.mode, 0);
}

TEST(CpuPathFollower, LoadingACandidate) {
    auto player = std::make_unique<CpuPlayer>();
    player->navigation.second.entries[1] = CpuCandidate{35, 7, 8};
    player->navigation.second.count = 2;
    player->failure_base = 3;
    player->follower.steps = 9;
    player->follower.mode = 2;
    // The flag picks the list. Only the second one was filled, so index 0 is out of range in the
    // other.
    EXPECT_FALSE(navigation_candidate(*player, false, 0, 'd'));
    ASSERT_TRUE(navigation_candidate(*player, true, 1, '~'));
    // Loading replaces the whole follower, so the old steps and mode are gone; the 3 comes from
    // the player's failure_base.
    const CpuPathFollower loaded{35, 7, 8, 0, 3, 0, false};
    EXPECT_EQ(player->follower, loaded);
    EXPECT_EQ(player->execution.state, 'f');
    EXPECT_EQ(player->execution.delay, 10);
    EXPECT_EQ(player->execution.return_state, '~');
    // The count is 2, so index 2 is already one past the end.
    EXPECT_FALSE(navigation_candidate(*player, true, 2, 'd'));
}

}  // namespace
}  // namespace kx::sim
