#include "kx/client/hotseat_match/engine/weapons/blasts.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/core/engine_phases.hpp"
#include "kx/client/hotseat_match/engine/core/tick.hpp"

#include "projectile_match.hpp"
#include "turn_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using W = sim::KelboMovementWords;
using testing::px;

TEST(Blasts, DamageAtTheCentreAndAtTheEdgeOfReach) {
    struct Case {
        std::int32_t distance_px;
        std::int32_t power;
        std::int32_t damage;
    };
    // Reach of power 50: 104 pixels, beyond a 10-pixel allowance.
    for (const Case c :
         {Case{0, 50, 50}, Case{10, 50, 50}, Case{62, 50, 25}, Case{113, 50, 0}, Case{114, 50, 0}, Case{0, 0, 0}}) {
        EXPECT_EQ(blast_damage(px(c.distance_px), 0, c.power), c.damage) << c.distance_px;
        EXPECT_EQ(blast_damage(px(c.distance_px) / 2, -px(c.distance_px) / 2, c.power), c.damage) << c.distance_px;
    }
    EXPECT_EQ(blast_reach(50), px(104));
}

// Two teams on a floor; the tick's working copies made by hand.
struct BlastFlow : testing::WorkingMatch<> {
    BlastHooks blast_hooks;

    BlastFlow() { begin(2, {{0, 256, 600}}, {{0, 50}, {8, 150}}); }
    std::int32_t x(std::size_t s) { return static_cast<std::int32_t>(slot(s).movement.words[W::kX]); }
    std::int32_t y(std::size_t s) { return static_cast<std::int32_t>(slot(s).movement.words[W::kY]); }
    [[nodiscard]] StepResult blast(const MatchBlast& b) {
        return apply_blast(*flow, blast_hooks, *actors, b, core->terrain);
    }
};

TEST(Blasts, DamageRecordHalfDamageAndNotice) {
    BlastFlow f;
    ASSERT_TRUE(f.blast(MatchBlast{f.x(0), f.y(0), 30, 100, 1}).has_value());
    EXPECT_EQ(f.slot(0).binding.health, 70u);
    EXPECT_EQ(f.slot(0).further[2], 30u);
    EXPECT_EQ(f.slot(8).binding.health, 100u);  // 100 pixels away
    EXPECT_EQ(f.state.blast_notice, (BlastNotice{true, f.x(0), f.y(0), 1}));
    // With the half-damage word the kelbo loses 30 / 2 + 1; the record keeps 30.
    f.slot(8).further[0] = 1;
    ASSERT_TRUE(f.blast(MatchBlast{f.x(8), f.y(8), 30, 100, 0}).has_value());
    EXPECT_EQ(f.slot(8).binding.health, 84u);
    EXPECT_EQ(f.slot(8).further[2], 30u);
    // Power 0 damages nobody and never divides for the notice.
    ASSERT_TRUE(f.blast(MatchBlast{f.x(0), f.y(0), 0, 100, 1}).has_value());
    EXPECT_EQ(f.slot(0).binding.health, 70u);
}

// A blast one pixel to the right of a kelbo of power 2 pushes it left by
// exactly 26,214: the facing turns only beyond that.
TEST(Blasts, PushLeftTurnsTheFacingPastItsBoundary) {
    for (const std::int32_t start_vx : {0, -1}) {
        BlastFlow f;
        f.slot(0).movement.words[W::kVx] = static_cast<std::uint32_t>(start_vx);
        ASSERT_TRUE(f.blast(MatchBlast{f.x(0) + px(1), f.y(0), 2, 100, 0}).has_value());
        EXPECT_EQ(static_cast<std::int32_t>(f.slot(0).movement.words[W::kVx]), start_vx - 26214);
        EXPECT_EQ(static_cast<std::int32_t>(f.slot(0).movement.words[W::kFacing]), start_vx == 0 ? 1 : -1);
        EXPECT_EQ(f.slot(0).movement.words[W::kMode], 125u);  // a slow knock
        EXPECT_EQ(f.slot(0).movement.words[32], 1u);
    }
}

// A kelbo 200 pixels from a blast of reach 24 pixels, whose rope hangs from
// 30 pixels above the centre: the first point is out of reach, the second
// (one segment down) within it.
TEST(Blasts, TheRopeIsHitAlongItsSegments) {
    for (const std::uint32_t segments : {1u, 2u}) {
        BlastFlow f;
        const MatchBlast blast{f.x(0) + px(200), f.y(0), 10, 100, 0};
        auto& kelbo = f.slot(0);
        kelbo.movement.words[19] = 1;  // on a rope
        kelbo.movement.words[W::kMode] = 120;
        kelbo.rope_words[0] = static_cast<std::uint32_t>(blast.x);
        kelbo.rope_words[1] = static_cast<std::uint32_t>(blast.y - px(30));
        kelbo.rope_words[3] = segments;
        kelbo.rope_segments[1] = 0x8000;  // straight down
        kelbo.rope_segments[2] = 0;
        const auto applied = f.blast(blast);
        ASSERT_TRUE(applied.has_value()) << applied.error();
        EXPECT_EQ(f.slot(0).movement.words[19], segments == 2 ? 0u : 1u) << segments;
        EXPECT_EQ(f.slot(0).movement.words[W::kMode] == 114, segments == 2) << segments;
        EXPECT_EQ(f.slot(0).binding.health, 100u);
    }
    BlastFlow f;
    f.slot(0).movement.words[19] = 1;
    f.slot(0).rope_words[3] = 257;
    EXPECT_EQ(f.blast(MatchBlast{0, 0, 10, 100, 0}).error(), "Blast tether reach is unavailable: 257");
}

TEST(Blasts, TheActiveKelboHitEndsItsTurn) {
    BlastFlow f;
    f.state.turn.phase = sim::turn_phase::kActive;
    f.state.turn.set_active(sim::TurnOwner{1, 1});
    f.state.turn.retreat = 500;
    ASSERT_TRUE(f.blast(MatchBlast{f.x(0), f.y(0), 10, 100, 0}).has_value());
    EXPECT_EQ(f.state.turn.phase, sim::turn_phase::kTurnOver);
    EXPECT_EQ(f.state.turn.retreat, 0);
}

// A hit kelbo's controls: the use it owes is paid unless its hold guard
// (actor word 445) is up, and its busy byte survives only while it drills
// (110) or uses the Ruze Vovir (113).
TEST(Blasts, TheHitKelboControlsAreReset) {
    struct Case {
        std::uint32_t guard;
        std::uint32_t mode;
        bool paid;
        bool busy_kept;
    };
    for (const Case c : {Case{0, 101, true, false}, Case{1, 101, false, false}, Case{0, 110, true, true},
                         Case{0, 113, true, true}, Case{0, 126, true, false}}) {
        BlastFlow f;
        f.slot(0).movement.words[27] = c.guard;
        f.slot(0).movement.words[W::kMode] = c.mode;
        SlotControls& s = f.controls.slots[0];
        s.pending_ammunition = 1;
        s.control_byte = 1;
        s.firearm = FirearmState{1, 2, 3, 4, 5, 2};
        s.melee = MeleeState{1, 7, 9, 3};
        s.terrain_tool.phase = 2;
        s.terrain_tool.remaining = 6;
        s.mobility.phase = 2;
        s.mobility.before278 = 4;
        s.mobility.uses258 = 1;
        f.controls.teams[0].remembered_entry = 2;
        f.controls.entry_weapons[2] = 5;
        f.controls.teams[0].stock[5] = 3;
        const auto applied = f.blast(MatchBlast{f.x(0) - px(4), f.y(0), 20, 100, 0});
        ASSERT_TRUE(applied.has_value()) << c.mode << ": " << applied.error();
        EXPECT_EQ(s.pending_ammunition, c.paid ? 0 : 1) << c.guard;
        EXPECT_EQ(f.controls.teams[0].stock[5], c.paid ? 2 : 3) << c.guard;
        EXPECT_EQ(s.control_byte, c.busy_kept ? 1 : 0) << c.mode;
        // The records are as a finished use leaves them, whatever the mode.
        EXPECT_EQ(s.firearm, (FirearmState{1, 0, 3, 0, 5, 4}));
        EXPECT_EQ(s.melee, (MeleeState{1, 0, 9, 5}));
        EXPECT_EQ(s.terrain_tool.phase, 5);
        EXPECT_EQ(s.terrain_tool.remaining, 0);
        EXPECT_EQ(s.mobility.phase, 0u);
        EXPECT_EQ(s.mobility.before278, 0);
        EXPECT_EQ(s.mobility.uses258, 1);
    }
    // A stock below zero is unlimited: the mark clears, the stock stays.
    BlastFlow f;
    f.controls.slots[0].pending_ammunition = 1;
    f.controls.teams[0].remembered_entry = 2;
    f.controls.entry_weapons[2] = 5;
    f.controls.teams[0].stock[5] = -1;
    ASSERT_TRUE(f.blast(MatchBlast{f.x(0) - px(4), f.y(0), 20, 100, 0}).has_value());
    EXPECT_EQ(f.controls.slots[0].pending_ammunition, 0);
    EXPECT_EQ(f.controls.teams[0].stock[5], -1);
    // A kelbo out of reach keeps everything.
    f.controls.slots[0].pending_ammunition = 1;
    f.controls.slots[0].control_byte = 1;
    ASSERT_TRUE(f.blast(MatchBlast{f.x(0) - px(300), f.y(0), 20, 100, 0}).has_value());
    EXPECT_EQ(f.controls.slots[0].pending_ammunition, 1);
    EXPECT_EQ(f.controls.slots[0].control_byte, 1);
}

TEST(Blasts, GravesAndTheLargePowers) {
    BlastFlow f;
    MatchGrave dry;
    dry.body.contact.present = 0;
    dry.body.x = px(100);
    dry.body.y = px(500);
    dry.body.vx = 5;
    dry.body.sleeping = 1;
    MatchGrave wet = dry;
    wet.wet = 1;
    f.state.graves[0] = dry;
    f.state.graves[1] = wet;
    ASSERT_TRUE(f.blast(MatchBlast{px(100), px(510), 20, 100, 0}).has_value());
    EXPECT_EQ(f.state.graves[0].damage, 20);
    EXPECT_EQ(f.state.graves[0].body.vx, 0);  // graves never move sideways
    EXPECT_LT(f.state.graves[0].body.vy, 0);
    EXPECT_EQ(f.state.graves[0].body.sleeping, 0);
    EXPECT_EQ(f.state.graves[1], wet);  // a wet grave is ignored

    EXPECT_EQ(f.blast(MatchBlast{0, 0, 256, 100, 0}).error(), "Blast arithmetic is unavailable: 256");
    for (std::size_t s : {0u, 8u}) f.slot(s).movement.words[W::kMode] = 131;
    EXPECT_EQ(f.blast(MatchBlast{0, 0, 256, 100, 0}).error(), "Grave blast arithmetic is unavailable: 256");
    f.state.graves[0].wet = 1;
    EXPECT_TRUE(f.blast(MatchBlast{0, 0, 256, 100, 0}).has_value());
}

// Through the tick: an explosion queues its crater and hits the kelbo
// standing on it; both are in the committed match.
class ExplodingPhases : public EngineTickPhases {
public:
    using EngineTickPhases::EngineTickPhases;
    MatchBlast blast;
    [[nodiscard]] std::expected<void, std::string> visit_projectiles(TickWork& work) override {
        TurnFlowHooks hooks;
        BlastHooks blast_hooks;
        auto buffer = std::make_unique<sim::ActorTable>();
        testing::NamingCaptions captions;
        TurnFlow flow{work, captions, hooks, *buffer};
        KX_TRY(explode_blast(flow, blast_hooks, work.actors, blast));
        return EngineTickPhases::visit_projectiles(work);
    }
};

TEST(Blasts, AnExplosionThroughTheTick) {
    testing::TurnMatch m;
    auto core = MatchCore::create(m.start(2, {{0, 256, 600}}, {{0, 50}, {8, 150}}));
    ExplodingPhases phases(m.footprints, m.captions);
    const auto& kelbo = core->actors->slots[0].movement.words;
    phases.blast =
        MatchBlast{static_cast<std::int32_t>(kelbo[W::kX]), static_cast<std::int32_t>(kelbo[W::kY]), 20, 100, 0};
    auto outcome = tick_match(*core, {}, 0, phases);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(core->actors->slots[0].binding.health, 80u);
    EXPECT_TRUE(outcome->landscape_replaced);
    EXPECT_FALSE(core->terrain.solid(50, 600));
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
