/*
 * Tests the small readings a frame is built from: settings kept in the page's typed memory, packed
 * team colours, the object animations to keep, the pose marker and the target-mark sprite. The
 * engine-side tests build a bare core through a shared fixture struct and set just the fields the
 * reading looks at. Several tests start from a state that passes, or reach one, and then change
 * one condition at a time, so the order of their statements matters.
 */
#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

TEST(FrameInputs, MemoryChoicesReadAsNoneWhenMissingOrOfAnotherType) {
    ui::Context ctx;
    EXPECT_EQ(label_detail_setting(ctx), std::nullopt);
    EXPECT_EQ(reduce_fire_animation(ctx), std::nullopt);
    EXPECT_FALSE(immersive_match(ctx));
    ctx.with_typed_values([](ui::TypedValues& v) {
        // The stored type counts as well as the key, so the literal 2 is inserted explicitly as an
        // 8-bit value.
        v.insert_value<std::uint8_t>(ui::Id::from_text(kLabelDetailKey), 2);
        v.insert_value(ui::Id::from_text(kFirePresentationKey), FirePresentationChoice{true, false});
        v.insert_value<int>(ui::Id::from_text(kImmersiveMatchKey), 1);  // not a boolean
        v.insert_value<bool>(ui::Id::from_text(kClassicControlsKey), true);
    });
    EXPECT_EQ(label_detail_setting(ctx), 2);
    EXPECT_EQ(reduce_fire_animation(ctx), (FirePresentationChoice{true, false}));
    EXPECT_FALSE(immersive_match(ctx));
    EXPECT_TRUE(classic_controls(ctx));
}

TEST(FrameInputs, TeamColourWordsOnlyForPreparedColoursOneToSeven) {
    std::array<TeamColourEntry, 7> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {true, true, {0, 0, 0, 0, static_cast<std::uint8_t>(10 + i), 20, 30, 0}};
    table[2].prepared = false;
    const std::array<std::uint8_t, 7> numbers{0, 8, 1, 7, 3, 2, 1};
    const auto words = team_colour_words(TeamColours{numbers, table});
    // Colour n uses table[n − 1]. Colour 1 packs 30, 20, 10 and a low byte of 1 into 0x1E140A01.
    // Numbers 0 and 8 are out of range and colour 3 is unprepared, so they give 0; the seventh
    // number has no place in the six words.
    EXPECT_EQ(words, (std::array<std::uint32_t, 6>{0, 0, 0x1E140A01u, 0x1E141001u, 0, 0x1E140B01u}));
    // Slots past the number of teams are 0.
    EXPECT_EQ(team_colour_words(TeamColours{std::span(numbers).first(1), table})[1], 0u);
}

struct Match {
    engine::MatchCore core;
    Match() {
        core.actors = std::make_unique<sim::ActorTable>();
        sim::ActorTable::clear(*core.actors);
    }
    // Adds a live world object. The generation is the key that animations are matched by; weapon
    // is an index into core.weapons, not a weapon number.
    engine::MatchProjectile& object(std::uint64_t generation, std::size_t weapon) {
        engine::MatchProjectile& p = core.state.projectiles.emplace_back();
        p.state = 0;
        p.set_key(generation);
        p.weapon = static_cast<std::int32_t>(weapon);
        p.set(54, 1);  // a world object
        return p;
    }
};

TEST(FrameInputs, PruningKeepsTheAnimationsOfLiveObjectsOnly) {
    Match m;
    m.core.weapons.resize(3);
    m.core.weapons[0].weapon_number = 5;
    m.core.weapons[1].weapon_number = 20;  // keeps no animation
    m.core.weapons[2].weapon_number = 48;
    m.object(10, 0);
    m.object(11, 1);
    m.object(12, 2).set_removed();
    m.object(13, 2);
    std::vector<ObjectAnimation> phases{{13, 1}, {10, 2}, {11, 3}, {12, 4}, {99, 5}};
    std::vector<ObjectAnimation> spins{{10, 7}};
    prune_object_animations(phases, spins, m.core);
    // Object 11 drops out for its weapon number 20, 12 because it is removed and 99 because no
    // such object exists. The survivors keep their order in the list, 13 before 10, not the order
    // of the projectiles.
    EXPECT_EQ(phases, (std::vector<ObjectAnimation>{{13, 1}, {10, 2}}));
    EXPECT_EQ(spins, (std::vector<ObjectAnimation>{{10, 7}}));
    m.core.state.projectiles.clear();
    prune_object_animations(phases, spins, m.core);
    EXPECT_TRUE(phases.empty());
    EXPECT_TRUE(spins.empty());
}

TEST(FrameInputs, ThePoseMarkerNeedsAnAimingHumanKelboWithACount) {
    Match m;
    // Slots run eight to a team: (2 − 1) * 8 + (2 − 1) = 9.
    sim::PreparedControl& k = m.core.actors->slots[9];  // team 2, kelbo 2
    k.messages[0].present = 0;
    k.movement.words[sim::KelboMovementWords::kMode] = 103;
    m.core.state.turn.phase = 1;
    m.core.state.turn.set_active(sim::TurnOwner{2, 2});
    ASSERT_EQ(m.core.state.turn.active(), (sim::TurnOwner{2, 2}));
    KelboMarkers markers;
    markers.pending[9] = 77;
    std::array<std::uint32_t, 48> scene{};
    EXPECT_EQ(kelbo_pose_marker(m.core, markers, scene, 2, 2), std::nullopt);  // nothing counted
    scene[9] = 1;
    EXPECT_EQ(kelbo_pose_marker(m.core, markers, scene, 2, 2), 77);
    EXPECT_EQ(kelbo_pose_marker(m.core, markers, scene, 2, 3), std::nullopt);
    // Team 7 would start at slot 48, past the 48 entries of the scene array, and must read as no
    // marker.
    EXPECT_EQ(kelbo_pose_marker(m.core, markers, scene, 7, 1), std::nullopt);
    k.movement.words[sim::KelboMovementWords::kMode] = 104;
    EXPECT_EQ(kelbo_pose_marker(m.core, markers, scene, 2, 2), std::nullopt);
    // Mode 103 is restored first, so that computer control is the only reason left for the missing
    // marker.
    k.movement.words[sim::KelboMovementWords::kMode] = 103;
    m.core.configuration.teams.emplace();
    (*m.core.configuration.teams)[1].computer_controlled = true;
    EXPECT_EQ(kelbo_pose_marker(m.core, markers, scene, 2, 2), std::nullopt);
}

TEST(FrameInputs, TheTargetMarkSpriteIsLookedUpByTeam) {
    const std::unordered_map<std::uint32_t, std::size_t> index{{623, 0}};
    // The key 623 belongs to team 2. Its mapped value is 0, so presence in the map is what counts,
    // not the value.
    EXPECT_TRUE(has_prepared_sprite(index, 2));
    EXPECT_FALSE(has_prepared_sprite(index, 1));
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
