#include "kx/client/hotseat_match/engine/actors/synchronous_visits.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/actors/actor_steps.hpp"
#include "kx/client/hotseat_match/engine/core/command_dispatch.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/client/hotseat_match/engine/weapons/utility_actions.hpp"

#include "projectile_match.hpp"
#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using testing::px;

struct EveryVisitPose : MatchPoses {
    [[nodiscard]] std::expected<sim::PoseRecord, std::string> pose(std::uint32_t number) const override {
        return sim::PoseRecord{0, number, 0x400, 0, 1};
    }
};

// Every family visit logs its name; `fail` makes the named one fail and
// `outcome` is what the others report.
struct RecordingPrincipals : SynchronousPrincipals {
    std::vector<std::string> log;
    std::string fail;
    PrincipalOutcome outcome;
    bool mobility_handles = false;
    // Rope words.
    std::vector<std::pair<std::int32_t, std::int32_t>> impulses;
    std::vector<std::uint32_t> steering;
    std::int32_t length = 0x200000;
    std::int32_t limit = 64;
    std::int32_t spring = 0;

    [[nodiscard]] PrincipalResult family(const char* name) {
        log.emplace_back(name);
        if (fail == name) return std::unexpected(std::string("inner ") + name);
        return outcome;
    }
    [[nodiscard]] std::expected<void, std::string> rope_impulse(TickWork&, sim::ActorTable&, std::size_t,
                                                                std::int32_t x, std::int32_t y) override {
        impulses.emplace_back(x, y);
        return {};
    }
    void set_rope_steering(TickWork&, std::size_t, std::uint32_t word) override { steering.push_back(word); }
    std::int32_t rope_length(TickWork&, std::size_t) override { return length; }
    std::int32_t rope_length_limit(TickWork&, std::size_t) override { return limit; }
    std::expected<void, std::string> set_rope_length(TickWork&, std::size_t, std::int32_t l,
                                                     const sim::MovementTerrain&) override {
        length = l;
        return {};
    }
    [[nodiscard]] std::expected<void, std::string> mark_rope_hold(TickWork&, sim::ActorTable&, std::size_t) override {
        log.emplace_back("rope hold");
        return {};
    }
    std::int32_t bungee_spring(TickWork&, std::size_t) override { return spring; }
    void set_bungee_spring(TickWork&, std::size_t, std::int32_t v) override { spring = v; }
    [[nodiscard]] std::expected<bool, std::string> visit_mobility_actor(TurnFlow&, const SynchronousVisit&, std::size_t,
                                                                        std::uint32_t kind, std::size_t) override {
        log.push_back("mobility " + std::to_string(kind));
        if (fail == "mobility") return std::unexpected(std::string("inner mobility"));
        return mobility_handles;
    }
    [[nodiscard]] PrincipalResult fire_firearm_shot(TurnFlow&, const SynchronousVisit&, std::size_t, std::size_t,
                                                    std::uint32_t, const TerrainPlanes&) override {
        return family("firearm");
    }
    [[nodiscard]] PrincipalResult visit_placed_actor(TurnFlow&, const SynchronousVisit&, std::size_t,
                                                     std::size_t) override {
        return family("placed");
    }
    [[nodiscard]] std::expected<void, std::string> launch_strike(TurnFlow&, const ProjectileServices*, std::size_t,
                                                                 const StrikePacket&) override {
        log.emplace_back("strike");
        if (fail == "strike") return std::unexpected(std::string("inner strike"));
        return {};
    }
    [[nodiscard]] PrincipalResult animal_use_step(TurnFlow&, const SynchronousVisit&, std::size_t,
                                                  std::size_t) override {
        return family("animal");
    }
    [[nodiscard]] PrincipalResult visit_animal_actor(TurnFlow&, const SynchronousVisit&, std::size_t,
                                                     std::size_t) override {
        return family("herd");
    }
    [[nodiscard]] PrincipalResult visit_terrain_tool_actor(TurnFlow&, const SynchronousVisit&, std::size_t,
                                                           std::size_t) override {
        return family("tool");
    }
    [[nodiscard]] PrincipalResult visit_melee_actor(TurnFlow&, const SynchronousVisit&, std::size_t,
                                                    std::size_t) override {
        return family("melee");
    }
    [[nodiscard]] std::expected<void, std::string> visit_nuclear_actor(TurnFlow&, const MatchPoses&, std::size_t,
                                                                       std::int32_t, std::int32_t) override {
        log.emplace_back("nuclear");
        return {};
    }
};

// Counts the movement-control steps through the presentation copy.
struct CountingServices : ActorStepServices {
    int steps = 0;
    void present(TickWork&, std::size_t, const sim::PreparedControl&) override { ++steps; }
};

// Slot 0 (team 1) on a floor, the active kelbo of a running turn, with one
// capability of its own selected.
struct Visits : testing::WorkingMatch<> {
    EveryVisitPose poses;
    RecordingPrincipals principals;
    CountingServices services;
    sim::MovementTerrain terrain;
    bool follow_up = false;
    bool herd = false;

    Visits() {
        begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}});
        core->state.turn.phase = sim::turn_phase::kActive;
        core->state.turn.set_active(sim::TurnOwner{1, 1});
        core->controls.teams[0].selected_kelbo = 1;
        core->controls.slots[0].activation = ControlStamp{true, 0};
        core->state.controller.controller_position = RetainedPosition{true, 0, 0};
        core->controls.slots[0].target = TargetChoice{true, 120 << 16, 40 << 16};  // a strike's target
        select(PreparedWeaponRecord{9, 1, 9});
    }
    // Selects `record` for slot 0 and copies the match again.
    void select(PreparedWeaponRecord record) {
        core->weapons.push_back(record);
        core->controls.slots[0].current_selection = true;
        core->controls.slots[0].descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
        reset();
        terrain = sim::MovementTerrain{};
        terrain.terrain = core->terrain.mask();
        terrain.footprint = m.foot.mask();
        terrain.class_mask = ~0u;
    }
    [[nodiscard]] std::expected<bool, sim::MovementSessionError> visit(std::size_t s = 0) {
        const SynchronousVisit v{poses, principals, services, terrain, false, herd, follow_up};
        return visit_synchronous_actors(*flow, v, s);
    }
    std::uint32_t mode() const { return actors->slots[0].movement.words[W::kMode]; }
    void set_mode(std::uint32_t m) { actors->slots[0].movement.words[W::kMode] = m; }
    std::vector<std::uint32_t> codes() const {
        std::vector<std::uint32_t> out;
        for (const auto& r : journal->requests)
            if (r.payload[0] >= 1000) out.push_back(r.payload[0]);
        return out;
    }
};

// Every weapon profile at once: the families' visits run in their fixed
// order, after the installed tool of a follow-up tick.
PreparedWeaponRecord every_family() {
    PreparedWeaponRecord r{9, 1, 9};
    r.firearm = FirearmProfile{};
    r.commands.placed_state = 1;
    r.commands.strike = WeaponCommandProfile::Strike{};
    r.commands.animal = true;
    r.commands.terrain_tool = 0;
    r.commands.melee_kind = 1;
    r.tool_kind = 31;
    return r;
}

TEST(SynchronousVisits, StagesRunInTheirFixedOrder) {
    Visits v;
    v.select(every_family());
    v.follow_up = true;
    v.set_mode(105);
    v.controls.slots[0].shot_phase = 2;  // a strike pose whose countdown ran out
    auto r = v.visit();
    ASSERT_TRUE(r) << sim::to_string(r.error());
    EXPECT_TRUE(*r);
    EXPECT_EQ(v.principals.log, (std::vector<std::string>{"mobility 31", "firearm", "placed", "strike", "animal",
                                                          "herd", "tool", "melee"}));
    // The strike's end: its detached request, the kelbo standing, the use over.
    EXPECT_EQ(v.codes(), (std::vector<std::uint32_t>{request_kind::kWeaponUse}));
    EXPECT_EQ(v.mode(), 101u);
    EXPECT_TRUE(v.context.action_complete);

    // A herd visit and a tick that is not a follow-up leave their stages out;
    // a mobility tool that handles the slot ends the visit.
    v.reset();
    v.herd = true;
    v.follow_up = false;
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.principals.log.size(), 13u);
    EXPECT_EQ(v.principals.log.back(), "melee");
    EXPECT_EQ(std::count(v.principals.log.begin(), v.principals.log.end(), "herd"), 1);
    v.principals.log.clear();
    v.principals.mobility_handles = true;
    v.follow_up = true;
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.principals.log, (std::vector<std::string>{"mobility 31"}));

    // The rope stage takes a hanging kelbo alone.
    v.principals.log.clear();
    v.set_mode(120);
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.principals.log, (std::vector<std::string>{"rope hold"}));
}

TEST(SynchronousVisits, FailuresNameTheirStage) {
    struct Case {
        const char* fail;
        const char* subject;
    };
    const Case cases[] = {
        {"mobility", "mobility synchronous actor visit"},
        {"firearm", "firearm synchronous actor visit"},
        {"placed", "placed actor principal"},
        {"strike", "strike actor principal"},
        {"animal", "animal actor principal"},
        {"herd", "animal herd suffix"},
        {"tool", "terrain-tool actor principal"},
        {"melee", "melee synchronous actor visit"},
    };
    for (const Case& c : cases) {
        Visits v;
        v.select(every_family());
        v.follow_up = true;
        v.set_mode(105);
        v.controls.slots[0].shot_phase = 2;
        v.principals.fail = c.fail;
        auto r = v.visit();
        ASSERT_FALSE(r) << c.fail;
        EXPECT_EQ(sim::to_string(r.error()), std::string("movement session: invalid ") + c.subject);
        EXPECT_EQ(v.context.error_slot.take(), std::string("inner ") + c.fail);
    }
    Visits v;
    for (std::size_t slot : {std::size_t{1}, std::size_t{48}}) {
        auto r = v.visit(slot);
        ASSERT_FALSE(r);
        EXPECT_EQ(sim::to_string(r.error()), "movement session: invalid match actor slot");
    }
}

// A visit that moved its kelbo applies the pending changes and steps the
// kelbo again; a change that cannot be applied names the family's terrain.
TEST(SynchronousVisits, MovedKelboIsSteppedAgainOverTheChangedTerrain) {
    struct Case {
        PreparedWeaponRecord record;
        const char* subject;
    };
    PreparedWeaponRecord placed{9, 1, 9};
    placed.commands.placed_state = 1;
    PreparedWeaponRecord tool{9, 1, 9};
    tool.commands.terrain_tool = 1;
    PreparedWeaponRecord melee{9, 1, 9};
    melee.commands.melee_kind = 0;
    PreparedWeaponRecord animal{9, 1, 9};
    animal.commands.animal = true;
    for (const Case& c : {Case{placed, "placed suffix terrain"}, Case{tool, "tool suffix terrain"},
                          Case{melee, "melee suffix terrain"}, Case{animal, "animal suffix terrain"}}) {
        Visits v;
        v.select(c.record);
        v.herd = true;
        v.principals.outcome = {false, true};
        ASSERT_TRUE(v.visit());
        EXPECT_EQ(v.services.steps, 1) << c.subject;  // stepped again, nothing pending
        EXPECT_FALSE(v.context.action_complete);

        v.context.terrain_changes.queue_blast(MatchBlast{px(50), px(600), 20});
        v.principals.outcome = {true, true};
        ASSERT_TRUE(v.visit());
        EXPECT_EQ(v.services.steps, 2);
        EXPECT_TRUE(v.context.action_complete);

        v.context.terrain_changes.queue_blast(MatchBlast{px(50), px(600), 80});  // cannot be staged
        auto r = v.visit();
        ASSERT_FALSE(r);
        EXPECT_EQ(sim::to_string(r.error()), std::string("movement session: invalid ") + c.subject);
        EXPECT_EQ(v.context.error_slot.take(), "Blast terrain staging failed: AdditionalComposition");
    }
    // A visit that did not move the kelbo does not step it.
    Visits v;
    v.select(placed);
    v.principals.outcome = {true, false};
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.services.steps, 0);
}

// Skip Go in state 105 with 3 ticks left waits three visits; on the fourth
// it posts its receipt, ends the turn and moves the kelbo on to 106.
TEST(SynchronousVisits, SkipGoCountsDownThenEndsTheTurn) {
    Visits v;
    PreparedWeaponRecord skip{kSkipGoWeapon, 14, kSkipGoWeapon, -1};
    v.select(skip);
    v.set_mode(105);
    v.controls.slots[0].remaining = 3;
    v.state.turn.retreat_bound = 4000;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(v.visit());
        EXPECT_TRUE(v.codes().empty()) << i;
        EXPECT_EQ(v.mode(), 105u);
    }
    EXPECT_EQ(v.services.steps, 3);
    auto r = v.visit();
    ASSERT_TRUE(r) << sim::to_string(r.error()) << " " << v.context.error_slot.take().value_or("");
    // The use ends as the kelbo stands again: its detached request comes
    // before the Skip Go's own.
    EXPECT_EQ(v.codes(), (std::vector<std::uint32_t>{1060, request_kind::kWeaponUse, 1033}));
    EXPECT_EQ(v.journal->requests.front().payload, (std::array<std::uint32_t, 4>{1060, 1, 1, kSkipGoWeapon}));
    const auto use = std::ranges::find_if(v.journal->requests,
                                          [](const auto& q) { return q.payload[0] == request_kind::kWeaponUse; });
    ASSERT_NE(use, v.journal->requests.end());
    EXPECT_EQ(use->payload[3], kSkipGoWeapon);  // the end of the use names the utility
    EXPECT_EQ(v.state.turn.phase, sim::turn_phase::kTurnOver);
    EXPECT_FALSE(v.state.turn.active());
    EXPECT_EQ(v.state.turn.retreat_bound, 0);  // a negative retreat time
    EXPECT_EQ(v.controls.slots[0].accounting, 7);
    EXPECT_EQ(v.controls.slots[0].pending_ammunition, 0);
    EXPECT_EQ(v.mode(), 101u);  // a Skip Go stands the kelbo up before the turn ends
    EXPECT_EQ(v.actors->slots[0].movement.words[W::kPhysicsOn], 1u);
}

// After its use a Surrender holds (106) for its countdown, finishes (107)
// and stands (101).
TEST(SynchronousVisits, UtilityHoldsFinishesAndStands) {
    Visits v;
    v.select(PreparedWeaponRecord{kSurrenderWeapon, 13, kSurrenderWeapon, 2000});
    v.set_mode(105);
    ASSERT_TRUE(v.visit());
    ASSERT_EQ(v.mode(), 106u);
    v.controls.slots[0].remaining = 1;
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.mode(), 106u);
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.mode(), 107u);
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.mode(), 101u);
    EXPECT_EQ(v.services.steps, 4);
}

// A second Surrender of the team posts its request but no second reply.
TEST(SynchronousVisits, RepeatedSurrenderRepliesOnce) {
    Visits v;
    PreparedWeaponRecord surrender{kSurrenderWeapon, 13, kSurrenderWeapon, 2000};
    v.select(surrender);
    v.state.turn.config.retreat = 3;
    std::size_t cues = 0;
    for (int use = 0; use < 2; ++use) {
        v.set_mode(105);
        v.controls.slots[0].remaining = 0;
        auto r = v.visit();
        ASSERT_TRUE(r) << use << ": " << sim::to_string(r.error()) << " " << v.context.error_slot.take().value_or("");
        EXPECT_EQ(v.codes().back(), 1034u);
        EXPECT_EQ(v.controls.teams[0].surrendered, 1);
        EXPECT_EQ(v.actors->slots[0].provider_word, 1u);
        if (use == 0) cues = v.journal->common_cues.size();
    }
    EXPECT_GT(cues, 0u);
    EXPECT_EQ(v.journal->common_cues.size(), cues);
    EXPECT_EQ(v.state.turn.retreat_bound, 3000);              // the active kelbo's retreat seconds
    EXPECT_EQ(v.state.turn.phase, sim::turn_phase::kActive);  // a surrender does not end the turn here

    // A kelbo whose team word lies outside the match cannot surrender.
    v.actors->slots[0].movement.words[W::kIdentity1] = 7;
    v.set_mode(105);
    v.controls.slots[0].remaining = 0;
    auto r = v.visit();
    ASSERT_FALSE(r);
    EXPECT_EQ(sim::to_string(r.error()), "movement session: invalid utility team identity");
}

TEST(SynchronousVisits, RopeSteeringCancelsOpposedInputs) {
    struct Case {
        std::uint32_t mode;
        bool left, right, up, down;
        std::vector<std::pair<std::int32_t, std::int32_t>> impulses;
        std::int32_t length;  // 0x200000 before, the limit 64 pixels
        std::int32_t spring;
    };
    const Case cases[] = {
        {120, true, true, false, false, {}, 0x200000, 0},
        {120, false, true, false, false, {{6553, 6553}}, 0x200000, 0},
        {120, true, false, false, false, {{-6553, 6553}}, 0x200000, 0},
        {120, false, false, true, true, {}, 0x200000, 0},
        {120, false, false, true, false, {}, 0x1C0000, 0},
        {120, false, false, false, true, {}, 0x240000, 0},
        {121, false, true, false, true, {{3276, 0}}, 0x200000, 3276},
    };
    for (const Case& c : cases) {
        Visits v;
        v.set_mode(c.mode);
        auto& k = v.actors->slots[0];
        if (c.mode == 121) k.movement.words[W::kEntryTail] = 1;  // the Bungee's flying flag
        k.movement.words[W::kInput1023] = c.left;
        k.input_1024 = c.right;
        k.input_1025 = c.up;
        k.input_1026 = c.down;
        ASSERT_TRUE(v.visit());
        EXPECT_EQ(v.principals.impulses, c.impulses);
        EXPECT_EQ(v.principals.steering, (std::vector<std::uint32_t>{c.impulses.empty() ? 0u : 1u}));
        EXPECT_EQ(v.principals.length, c.length);
        EXPECT_EQ(v.principals.spring, c.spring);
        EXPECT_EQ(k.input_1024 | k.input_1025 | k.input_1026 | k.movement.words[W::kInput1023], 0u);
    }
    // Down at the full length leaves it.
    Visits v;
    v.set_mode(120);
    v.principals.limit = 32;
    v.actors->slots[0].input_1026 = 1;
    ASSERT_TRUE(v.visit());
    EXPECT_EQ(v.principals.length, 0x200000);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine

namespace kx::client::hotseat_match::engine {
namespace {

// Through the tick: the active kelbo using Skip Go is handed over to the
// visits, which end its turn; a busy kelbo goes on standing afterwards.
TEST(SynchronousVisitsTick, SkipGoEndsTheTurnThroughTheTick) {
    testing::TurnMatch m;
    auto start = m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 200}}, 0x1234);
    start.configuration.turn_seconds = 60;
    start.configuration.selection_pause_seconds = 0;
    start.weapons.push_back(PreparedWeaponRecord{kSkipGoWeapon, 14, kSkipGoWeapon, -1});
    auto core = MatchCore::create(std::move(start));
    EngineTickPhases phases(m.footprints, m.captions);
    for (int tick = 0; tick < 400 && core->state.turn.phase != sim::turn_phase::kActive; ++tick)
        ASSERT_TRUE(tick_match(*core, {}, 0, phases)) << tick;
    ASSERT_EQ(core->state.turn.phase, sim::turn_phase::kActive);
    ASSERT_EQ(core->state.turn.active_team, 1);
    ASSERT_TRUE(tick_match(*core, {}, 0, phases));
    SlotControls& s = core->controls.slots[0];
    s.current_selection = true;
    s.descriptor = static_cast<std::int32_t>(core->weapons.size() - 1);
    s.remaining = 1;
    s.animal[0] = kSkipGoWeapon;  // in hand, as the weapon command that started it leaves it
    core->actors->slots[0].movement.words[W::kMode] = 105;

    auto first = tick_match(*core, {}, 0, phases);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(core->state.turn.phase, sim::turn_phase::kActive);  // one tick of countdown left
    EXPECT_TRUE(core->state.actor_steps.attached_tool[0]);
    auto second = tick_match(*core, {}, 0, phases);
    ASSERT_TRUE(second) << second.error();
    // The turn ended; the controller may already have handed it to team 2.
    EXPECT_TRUE(core->state.turn.phase != sim::turn_phase::kActive || core->state.turn.active_team != 1);
    EXPECT_EQ(core->controls.slots[0].accounting, 7);
    EXPECT_EQ(core->actors->slots[0].movement.words[W::kMode], 101u);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(tick_match(*core, {}, 0, phases)) << i;
    EXPECT_FALSE(core->state.actor_steps.attached_tool[0]);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
