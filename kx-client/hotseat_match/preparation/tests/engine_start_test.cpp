// The engine's weapon records of checked weapons: what the weapon commands
// read to pick the family a fire starts.
#include "kx/client/hotseat_match/preparation/engine_start.hpp"

#include <tuple>

#include <gtest/gtest.h>

namespace kx::client::hotseat_match::preparation {
namespace {

using configuration::MatchWeapon;

TEST(EngineStart, WeaponRecordsCarryWhatTheWeaponCommandsRead) {
    MatchWeapon skip;
    skip.id = 45;
    skip.action[MatchWeapon::kRetreatWord] = -1;
    MatchWeapon surrender;
    surrender.id = 46;
    MatchWeapon drill;
    drill.id = 26;
    drill.terrain_tool = configuration::TerrainToolPart{1, 0, 0, 0, 0, 1, 0, 0};
    MatchWeapon sheep_strike;
    sheep_strike.id = 39;
    sheep_strike.strike = configuration::StrikeProfile{};
    sheep_strike.strike->kind = 5;
    MatchWeapon kamikaze;
    kamikaze.id = 15;
    kamikaze.melee = sim::MeleeProfile{2, {}};
    MatchWeapon dynamite;
    dynamite.id = 17;
    dynamite.placed = configuration::PlacedPart{};
    dynamite.placed->id = 0;
    dynamite.placed->fixed = 50;
    MatchWeapon mine;
    mine.id = 18;
    mine.placed = configuration::PlacedPart{};
    mine.placed->id = 1;
    mine.placed->body_kind = 2;  // the Mine's own body flag, not its placed kind
    MatchWeapon sheep;
    sheep.id = 19;
    sheep.animal = configuration::AnimalPart{};

    const engine::PreparedWeaponRecord s = engine_weapon_record(skip, 3);
    EXPECT_EQ((std::tuple{s.weapon_number, s.identity, s.kind, s.retreat_time, s.commands.actions}),
              (std::tuple{std::uint8_t{45}, std::uint8_t{45}, 14u, -1, 3}));
    const engine::PreparedWeaponRecord u = engine_weapon_record(surrender, 1);
    EXPECT_EQ((std::pair{u.identity, u.kind}), (std::pair{std::uint8_t{46}, 13u}));
    const engine::PreparedWeaponRecord d = engine_weapon_record(drill, 9);
    EXPECT_EQ((std::pair{d.commands.terrain_tool, d.commands.actions}), (std::pair{1, 1}));
    EXPECT_EQ(d.identity, 0);
    const engine::PreparedWeaponRecord st = engine_weapon_record(sheep_strike, 0);
    ASSERT_TRUE(st.commands.strike.has_value());
    EXPECT_EQ(st.commands.strike->family, 5);
    EXPECT_EQ(engine_weapon_record(kamikaze, 0).commands.melee_kind, 2);
    const engine::PreparedWeaponRecord dy = engine_weapon_record(dynamite, 0);
    EXPECT_EQ((std::pair{dy.commands.placed_state, dy.commands.placed_body_kind}), (std::pair{1, std::uint8_t{0}}));
    const engine::PreparedWeaponRecord mi = engine_weapon_record(mine, 0);
    EXPECT_EQ((std::pair{mi.commands.placed_state, mi.commands.placed_body_kind}), (std::pair{0, std::uint8_t{1}}));
    EXPECT_TRUE(engine_weapon_record(sheep, 0).commands.animal);
    // A weapon without a family part starts nothing in the weapon stage.
    MatchWeapon zivirod;
    zivirod.id = 1;
    EXPECT_EQ(engine_weapon_record(zivirod, 0).commands, engine::WeaponCommandProfile{});
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation
