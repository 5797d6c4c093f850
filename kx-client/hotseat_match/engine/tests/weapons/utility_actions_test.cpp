/*
 * Drives the two utilities through their mode flow, and also covers actor recovery after terrain
 * changes, the choice of the next dying kelbo, and tool poses. Most tests build a small match with
 * one utility selected for slot 0, set a few words by hand, call an engine function and compare
 * the resulting mode, state and queued poses. Pose changes go into the shared journal as requests,
 * so a test can read what was asked for before anything is applied. Strikes and steps end in a
 * counting host, which separates the decisions of the flow from their effects. Refusal tests also
 * compare the state before and after the call.
 */
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "kx/sim/actor_messages.hpp"
#include "kx/sim/movement_modes.hpp"
#include "kx/sim/random.hpp"

#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;

using testing::NumberedPoses;

// Both overrides return a default StepResult, which the flow takes as success, so a run goes on as
// if the strike or step had worked. The strike values are kept in call order and steps are just
// counted; the slot and the actor table are ignored.
struct CountingUtilityHost : UtilityHost {
    std::vector<std::pair<std::int32_t, std::int32_t>> strikes;
    int steps = 0;
    [[nodiscard]] StepResult launch_strike(TickWork&, sim::ActorTable&, std::uint32_t, std::int32_t fuse,
                                           std::int32_t second) override {
        strikes.emplace_back(fuse, second);
        return {};
    }
    [[nodiscard]] StepResult step_kelbo(TickWork&, sim::ActorTable&, std::uint32_t) override {
        ++steps;
        return {};
    }
};

// Slot 0 (team 1) with the first utility (identity 45) selected, and the
// tick's working copies made by hand as the tick makes them.
struct Flow : testing::WorkingMatch<> {
    NumberedPoses poses;
    CountingUtilityHost host;
    bool weapon_used = false;

    // The record is appended after begin() has set up the core, so the descriptor has to be taken
    // afterwards, as the index of the last weapon. Identity 45 is paired with 14, and any other
    // identity with 13.
    explicit Flow(std::uint8_t identity = 45) {
        begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}});
        PreparedWeaponRecord utility{identity, identity == 45 ? 14u : 13u, identity};
        core->weapons.push_back(utility);
        controls.slots[0].current_selection = true;
        controls.slots[0].descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
    }
    std::uint32_t mode() const { return actors->slots[0].movement.words[W::kMode]; }
    void set_mode(std::uint32_t m) { actors->slots[0].movement.words[W::kMode] = m; }
    // The providers queued for slot 0 so far, in order.
    std::vector<std::uint32_t> queued() const {
        // Reads the journal rather than the actor, so poses count as soon as they are requested.
        // The kind check matters because the same journal carries other messages for slot 0, such
        // as the kControls request that follows the poses of a hold.
        std::vector<std::uint32_t> providers;
        for (const auto& r : journal->requests)
            if (r.owner == 0 && r.payload[0] == sim::message_kind::kPoseQueued) providers.push_back(r.payload[1]);
        return providers;
    }
};

TEST(InventoryActions, EntryPosesByMode) {
    struct Case {
        std::uint8_t identity;
        std::uint32_t from, action;
        std::vector<std::uint32_t> poses;
        std::uint8_t state;
    };
    // The mode being left decides how much of the entry is played. Identity 45 entering 103 from
    // 101 queues 268 and then the hold pose 271; from 104 the first is dropped, and from 107
    // nothing is queued. Identity 46 follows the same pattern with 282 and 285. The last column is
    // the utility state, which the later run uses to match the mode.
    const Case cases[] = {
        {45, 101, 103, {268, 271}, 0}, {45, 104, 103, {271}, 0}, {45, 107, 103, {}, 0}, {46, 101, 103, {282, 285}, 0},
        {45, 101, 105, {271}, 2},      {45, 101, 106, {}, 3},    {45, 101, 107, {}, 4},
    };
    for (const auto& c : cases) {
        Flow f(c.identity);
        f.set_mode(c.from);
        // 9 is none of the expected states, so a case that expects 0 passes only if the entry
        // really wrote it.
        f.controls.slots[0].utility_state = 9;
        ASSERT_TRUE(enter_utility_mode(*f.flow, f.poses, 0, c.action, f.weapon_used)) << c.from << "->" << c.action;
        EXPECT_EQ(f.mode(), c.action);
        EXPECT_EQ(f.queued(), c.poses) << c.from << "->" << c.action;
        EXPECT_EQ(f.controls.slots[0].utility_state, c.state);
        EXPECT_EQ(f.controls.slots[0].utility_word, c.action == 105 ? 1 : 0);
    }
    // 105 while the kelbo already shows the hold pose: no pose, and the
    // current pose's phase takes the saved value when it does not run.
    Flow f;
    auto current = sim::current_pose(f.actors->slots[0].movement);
    current.provider = 271;
    current.rate = 0;
    sim::set_current_pose(f.actors->slots[0].movement, current);
    f.controls.slots[0].saved_pose = 777;
    ASSERT_TRUE(enter_utility_mode(*f.flow, f.poses, 0, 105, f.weapon_used));
    EXPECT_TRUE(f.queued().empty());
    EXPECT_EQ(sim::current_pose(f.actors->slots[0].movement).phase, 777u);
}

TEST(InventoryActions, RefusalsLeaveTheSlot) {
    Flow f;
    f.controls.slots[0].current_selection = false;
    const auto before = f.actors->slots[0].movement.words;
    EXPECT_EQ(enter_utility_mode(*f.flow, f.poses, 0, 103, f.weapon_used).error(),
              "The utility action lost its current physical selection.");
    EXPECT_EQ(f.actors->slots[0].movement.words, before);
    f.controls.slots[0].current_selection = true;
    f.actors->slots[0].movement.words[W::kRopeAttached] = 1;  // the plain entry refuses a pending contact
    EXPECT_FALSE(enter_utility_mode(*f.flow, f.poses, 0, 103, f.weapon_used).has_value());
    EXPECT_EQ(f.mode(), 101u);
}

// The owner holds a one-based team number while the teams array is zero-based, so TurnOwner{2, 3}
// is checked against teams[1]. With no active owner the answer is false, even though the selection
// is still stored.
TEST(InventoryActions, ActiveKelboIsSelected) {
    MatchControls controls = MatchControls::create();
    TurnState turn;
    EXPECT_FALSE(active_kelbo_is_selected(controls, turn));
    turn.set_active(sim::TurnOwner{2, 3});
    EXPECT_FALSE(active_kelbo_is_selected(controls, turn));
    controls.teams[1].selected_kelbo = 3;
    EXPECT_TRUE(active_kelbo_is_selected(controls, turn));
    turn.set_active(std::nullopt);
    EXPECT_FALSE(active_kelbo_is_selected(controls, turn));
}

// The dying kelbo with the smallest x goes first, and on equal x the lower slot wins. Kelbos with
// health left, already in mode 132 or without a binding are passed over.
TEST(ActorActions, NextDyingKelboTiesAndSkips) {
    auto table = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*table);
    EXPECT_FALSE(next_dying_kelbo(*table));
    const auto dying = [&](std::size_t s, std::int32_t x, std::uint32_t health, std::uint32_t mode = 101) {
        auto& c = table->slots[s];
        c = sim::PreparedControl{};
        c.binding_present = 1;
        c.binding.health = health;
        // Position is 16.16 fixed point stored in an unsigned word. An x of -20 becomes
        // 0xFFEC0000, so the search has to compare as signed; otherwise slot 30 would look
        // furthest right and lose to x 50.
        c.movement.words[W::kX] = static_cast<std::uint32_t>(x << 16);
        c.movement.words[W::kMode] = mode;
    };
    dying(9, 50, 0);
    dying(4, 50, 0);
    dying(2, 10, 5);       // alive
    dying(20, 5, 0, 132);  // already in its last mode
    // Slots 9 and 4 tie at x 50 and 4 wins. Slots 2 and 20 lie further left, at 10 and 5, but
    // neither qualifies.
    EXPECT_EQ(next_dying_kelbo(*table), std::optional<std::size_t>(4));
    dying(30, -20, 0);
    EXPECT_EQ(next_dying_kelbo(*table), std::optional<std::size_t>(30));
    // Health and position stay as they were, so the missing binding alone takes slot 30 out of the
    // search.
    table->slots[30].binding_present = 0;
    EXPECT_EQ(next_dying_kelbo(*table), std::optional<std::size_t>(4));
}

TEST(ActorActionsDeathTest, RecoveryNeedsASettledStagedLayout) {
    Flow f;
    // Without a pending contact the recovery succeeds before it needs a terrain, so this word must
    // be set to reach the layout check. A broken layout ends the process, unlike the missing or
    // mismatched terrain in the next test, which comes back as an error.
    f.actors->slots[0].movement.words[W::kRopeAttached] = 1;
    TerrainPlanes unsettled = TerrainPlanes::blank(8, 2);
    unsettled.mask_bits.pop_back();  // the rows describe one byte more than the mask holds
    RecoveryAction action;
    action.revision = {1, 2};
    EXPECT_DEATH((void)recover_actor_terrain_contact(action, &unsettled, f.core->terrain, 0, *f.actors),
                 "terrain layout must be settled");
}

TEST(ActorActions, RecoveryNeedsTheStagedTerrain) {
    Flow f;
    auto& kelbo = f.actors->slots[0];
    kelbo.movement.words[W::kRopeAttached] = 1;
    const sim::PreparedControl before = kelbo;
    RecoveryAction action;
    // Unequal revisions are what make the recovery act; with {3, 3} it returns success and leaves
    // the handled flag clear.
    action.revision = {1, 2};
    EXPECT_EQ(recover_actor_terrain_contact(action, nullptr, f.core->terrain, 0, *f.actors).error(),
              "Actor414 virtualEC recovery requires the current staged terrain; the complete action is rolled back.");
    EXPECT_EQ(std::memcmp(&kelbo, &before, sizeof kelbo), 0);
    // The flag is set although the call failed, which is why the repeated call below succeeds with
    // the same null terrain.
    EXPECT_TRUE(action.handled[0]);
    // Handled once, it does nothing more; equal revisions do nothing either.
    EXPECT_TRUE(recover_actor_terrain_contact(action, nullptr, f.core->terrain, 0, *f.actors));
    RecoveryAction equal;
    equal.revision = {3, 3};
    EXPECT_TRUE(recover_actor_terrain_contact(equal, nullptr, f.core->terrain, 0, *f.actors));
    EXPECT_FALSE(equal.handled[0]);
    RecoveryAction mark;
    // Marking sets the flags of both entries and needs no terrain, even with a contact still
    // pending on slot 0.
    mark.mark_only = true;
    EXPECT_TRUE(recover_actor_terrain_contact(mark, nullptr, f.core->terrain, 0, *f.actors));
    EXPECT_EQ(mark.handled, (std::array<bool, 2>{true, true}));
    // A staged terrain of another row extent is refused before anything else.
    TerrainPlanes other = TerrainPlanes::blank(1, 2);
    // A fresh action is needed here, since one already marked as handled would return success
    // before looking at the terrain.
    RecoveryAction mismatch;
    mismatch.revision = {1, 2};
    EXPECT_FALSE(recover_actor_terrain_contact(mismatch, &other, f.core->terrain, 0, *f.actors).has_value());
    EXPECT_EQ(std::memcmp(&kelbo, &before, sizeof kelbo), 0);
    // A kelbo without a pending contact value needs nothing.
    kelbo.movement.words[W::kRopeAttached] = 0;
    RecoveryAction none;
    none.revision = {1, 2};
    EXPECT_TRUE(recover_actor_terrain_contact(none, nullptr, f.core->terrain, 0, *f.actors));
    EXPECT_EQ(kelbo.aux[0], 0u);
}

TEST(ActorActions, UtilityHoldWithAFullQueueDrawsNothing) {
    Flow f;
    f.set_mode(105);
    auto& kelbo = f.actors->slots[0];
    // Fills the message queue to capacity, so the hold has no room for what it wants to queue. The
    // refusal must come before the random draw: a refused action that had advanced the shared
    // match random would change every later draw.
    for (std::uint32_t i = 0; i < sim::kMessageCapacity; ++i) kelbo.messages[i] = sim::MessageEntry{0, 0, {}};
    kelbo.set_message_count(sim::kMessageCapacity);
    const std::uint32_t random = f.actors->shared[sim::shared_word::kMatchRandom];
    const auto refused = use_utility_hold(*f.flow, f.poses, f.host, 0);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(f.actors->shared[sim::shared_word::kMatchRandom], random);
    EXPECT_EQ(f.actors->slots[0].message_count(), sim::kMessageCapacity);

    Flow g;
    g.set_mode(105);
    const std::uint32_t r0 = g.actors->shared[sim::shared_word::kMatchRandom];
    ASSERT_TRUE(use_utility_hold(*g.flow, g.poses, g.host, 0));
    // The hold advances the generator exactly once and takes the coin from the advanced value, not
    // from r0. The expected control value, 42 or 24, is therefore worked out from d, and the
    // control message comes after both poses.
    const std::uint32_t d = sim::lcg_advance(r0);
    EXPECT_EQ(g.actors->shared[sim::shared_word::kMatchRandom], d);
    EXPECT_EQ(g.queued(), (std::vector<std::uint32_t>{300, 303}));
    const auto& last = g.journal->requests.back();
    EXPECT_EQ(last.payload[0], sim::message_kind::kControls);
    EXPECT_EQ(last.payload[1], sim::draw::coin(d) ? 42u : 24u);
    EXPECT_EQ(g.controls.slots[0].utility_state, 2);
    EXPECT_EQ(g.host.steps, 1);
}

// Follows one use from 105 through 106 and 107 back to 101, with the utility state going 2, 3, 4
// and 0 alongside. Each run call moves at most one mode further.
TEST(ActorActions, FirstUtilitySequence) {
    Flow f;
    ASSERT_TRUE(enter_utility_mode(*f.flow, f.poses, 0, 105, f.weapon_used));
    f.controls.slots[0].fuse = 2;
    f.controls.slots[0].bounce = 1;
    // While the hold pose runs nothing else happens.
    ASSERT_TRUE(run_utility_modes(*f.flow, f.poses, f.host, 0, f.weapon_used));
    EXPECT_EQ(f.mode(), 105u);
    EXPECT_TRUE(f.host.strikes.empty());
    // The pose is changed in a local copy and has to be written back. Phase 65536 is 1.0 in 16.16,
    // the point at which the hold counts as complete.
    auto current = sim::current_pose(f.actors->slots[0].movement);
    current.phase = 65536;  // the hold pose has run through
    current.provider = 300;
    current.rate = 1310;
    sim::set_current_pose(f.actors->slots[0].movement, current);
    ASSERT_TRUE(run_utility_modes(*f.flow, f.poses, f.host, 0, f.weapon_used));
    // The stored fuse 2 and bounce 1 reach the host as 3000 and 60, so the flow converts them
    // before the launch. One entry in the list also shows that the strike was launched once.
    EXPECT_EQ(f.host.strikes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{3000, 60}}));
    EXPECT_EQ(f.mode(), 106u);
    EXPECT_EQ(f.controls.slots[0].utility_state, 3);
    ASSERT_TRUE(run_utility_modes(*f.flow, f.poses, f.host, 0, f.weapon_used));  // entered with 0: runs out
    EXPECT_EQ(f.mode(), 107u);
    EXPECT_EQ(f.controls.slots[0].utility_state, 4);
    ASSERT_TRUE(run_utility_modes(*f.flow, f.poses, f.host, 0, f.weapon_used));
    EXPECT_EQ(f.mode(), 101u);
    EXPECT_EQ(f.controls.slots[0].utility_state, 0);

    // A state that does not match the mode finishes the utility.
    Flow g;
    g.controls.slots[0].utility_state = 3;  // mode 101, not 106
    ASSERT_TRUE(run_utility_modes(*g.flow, g.poses, g.host, 0, g.weapon_used));
    EXPECT_EQ(g.controls.slots[0].utility_state, 0);
}

TEST(ActorActions, SecondUtilityModes) {
    Flow f(46);
    ASSERT_TRUE(enter_second_utility_mode(*f.flow, f.poses, f.host, 0, 105, f.weapon_used));
    EXPECT_EQ(f.queued(), (std::vector<std::uint32_t>{285}));
    ASSERT_TRUE(run_second_utility_modes(*f.flow, f.poses, f.host, 0, f.weapon_used));
    EXPECT_EQ(f.mode(), 106u);
    ASSERT_TRUE(run_second_utility_modes(*f.flow, f.poses, f.host, 0, f.weapon_used));
    EXPECT_EQ(f.mode(), 107u);  // movement word 27 clear
    // With a use counter of 1 against a hold word of 2, mode 107 goes back to 103 for another use,
    // where the first utility went on to 101.
    f.controls.slots[0].use_counter = 1;
    f.controls.slots[0].hold_words = {0, 2};
    ASSERT_TRUE(run_second_utility_modes(*f.flow, f.poses, f.host, 0, f.weapon_used));
    EXPECT_EQ(f.mode(), 103u);  // uses are left
}

TEST(ActorActions, ToolPosesByToolCode) {
    struct Case {
        std::uint32_t tool, from;
        std::vector<std::uint32_t> poses;
    };
    // As with the utilities, the starting mode decides whether a lead-in is played: tool 25 queues
    // 106 and then 112 from 101, but just 112 from 102. Tools 26 and 7 have a single pose.
    for (const Case& c : {Case{25, 101, {106, 112}}, Case{25, 102, {112}}, Case{26, 101, {144}}, Case{7, 101, {94}}}) {
        Flow f;
        f.set_mode(c.from);
        ASSERT_TRUE(enter_tool_pose(*f.actors, f.poses, 0, c.tool, 0x8000)) << c.tool;
        EXPECT_EQ(f.mode(), 103u);
        // Draining applies the requests to the actor, which makes the first queued pose the
        // current one. The journal entries stay readable afterwards, so queued() still returns the
        // full list.
        ASSERT_TRUE(drain_actor_requests_checked(*f.journal, *f.actors));
        EXPECT_EQ(f.queued(), c.poses) << c.tool << " from " << c.from;
        // The aim is the progress of the Ruze Vovir's pose only.
        EXPECT_EQ(sim::current_pose(f.actors->slots[0].movement).provider, c.poses.front());
    }
    Flow f;
    EXPECT_EQ(enter_tool_pose(*f.actors, f.poses, 1, 25, 0).error(), "movement session: invalid match actor slot");
}

TEST(ActorActions, ToolViewAndFalls) {
    Flow f;
    f.actors->slots[0].aux[0] = 1;
    f.actors->slots[0].movement.words[W::kRotationPhase] = 99;
    f.controls.slots[0].tool_word = 7;
    // The view joins two sources: the first and last values come from the actor's own record, the
    // middle one from the controls of the same slot. Three different numbers make a swapped field
    // show up.
    EXPECT_EQ(*actor_tool_view(*f.actors, f.controls, 0), (ActorToolView{1, 7, 99}));
    EXPECT_EQ(to_string(actor_tool_view(*f.actors, f.controls, 48).error()),
              "movement session: invalid match actor slot");
    // Slot 1 lies inside the table but holds no actor of this match, and it gets the same error as
    // slot 48. An index within range is therefore not enough for these calls.
    EXPECT_EQ(to_string(actor_tool_view(*f.actors, f.controls, 1).error()),
              "movement session: invalid match actor slot");
    EXPECT_EQ(to_string(actor_enter_fall(*f.actors, 1, sim::mode::kFalling).error()),
              "movement session: invalid match actor slot");
    ASSERT_TRUE(actor_enter_fall(*f.actors, 0, sim::mode::kFalling));
    EXPECT_EQ(f.mode(), sim::mode::kFalling);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
