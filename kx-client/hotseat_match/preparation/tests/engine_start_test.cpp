// The engine's weapon records of checked weapons: what the weapon commands
// read to pick the family a fire starts, and the projectile descriptor of
// thrown and fired weapons with their children.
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
    EXPECT_EQ(dy.commands.placed_speed, 50);
    const engine::PreparedWeaponRecord mi = engine_weapon_record(mine, 0);
    EXPECT_EQ((std::pair{mi.commands.placed_state, mi.commands.placed_body_kind}), (std::pair{0, std::uint8_t{1}}));
    EXPECT_TRUE(engine_weapon_record(sheep, 0).commands.animal);
    // A weapon without a family part starts nothing in the weapon stage.
    MatchWeapon zivirod;
    zivirod.id = 1;
    EXPECT_EQ(engine_weapon_record(zivirod, 0).commands, engine::WeaponCommandProfile{});
}

configuration::FlightProfile flight(std::int32_t fuse) {
    configuration::FlightProfile f;
    f.velocity = 100;
    f.gravity = 100;
    f.bounce = 1;
    f.collision_mask = 0xe45e00;
    f.impact_mask = 0xa45e00;
    f.primary_fuse = fuse;
    return f;
}

TEST(EngineStart, ProjectileDescriptorsOfThrownWeaponsAndTheirChildren) {
    // A Mortar: its action block (blast, variation, push, centre offset, a
    // further word, the body mode, the retreat) and its shells.
    configuration::MatchWeapon mortar;
    mortar.id = 3;
    mortar.action = {50, 0, 100, 0, 100, 3, 2000};
    mortar.ballistic = flight(9000);
    configuration::ChildrenPart shells;
    shells.flight = flight(5000);
    shells.count = 6;
    shells.speed = 60;
    shells.speed_spread = 30;
    shells.angle = -1;
    shells.angle_spread = 40;
    shells.body_mode = 3;
    shells.blast_power = 30;       // the children's blast
    shells.blast_extra = 0;        // its variation
    shells.blast_variation = 100;  // its push
    shells.impulse = 0;            // its centre's offset
    mortar.children = shells;
    const auto d = projectile_descriptor(mortar);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->variant, -1);
    EXPECT_EQ(
        (std::array{d->primary.blast, d->primary.blast_variation, d->primary.blast_power, d->primary.blast_y_offset}),
        (std::array{50, 0, 100, 0}));
    EXPECT_EQ(d->primary.motion_mode, 3u);
    EXPECT_EQ(d->primary.body.collision_mask, 0xe45e00u);
    EXPECT_EQ(d->primary.body.primary_fuse, 9000);
    ASSERT_TRUE(d->child.has_value());
    EXPECT_EQ(d->child->blast, 30);
    EXPECT_EQ(d->child->blast_power, 100);
    EXPECT_EQ(d->child->body.primary_fuse, 5000);
    EXPECT_EQ(d->child_kind, engine::kMortarChildKind);
    EXPECT_EQ(d->children, (engine::ChildSpread{6, -1, 60, 30, 40}));

    // A homing projectile keeps its steering; a weapon without a flight has no projectile.
    configuration::MatchWeapon homing;
    homing.id = 2;
    homing.action = {50, 0, 100, 0, 0, 2, 0};
    homing.ballistic = flight(10000);
    homing.homing = configuration::HomingPart{1, 500, 3000};
    const auto h = projectile_descriptor(homing);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ((std::array{h->primary.homing_mode, h->primary.homing_delay_ms, h->primary.homing_active_ms}),
              (std::array{1, 500, 3000}));
    EXPECT_FALSE(h->child.has_value());
    EXPECT_EQ(h->child_kind, 0);
    configuration::MatchWeapon tool;
    tool.id = 26;
    EXPECT_FALSE(projectile_descriptor(tool).has_value());
    // A placed explosive with a flight (Dynamite) drops as a ballistic body;
    // the Mine is put down as a mine: a placed profile with its settings and
    // the mine body (0.6 bounce, full gravity, no wind, the mine's mask).
    homing.placed.emplace();
    EXPECT_TRUE(projectile_descriptor(homing).has_value());
    EXPECT_FALSE(projectile_descriptor(homing)->mine.has_value());
    const sim::MineSettings settings{48, 3000, 7680, 3000, 6, 90, 40, 0};
    homing.ballistic = sim::mine_body(settings, {}, 0, true);
    const auto m = projectile_descriptor(homing);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->mine, settings);
    EXPECT_EQ((std::pair{m->fuse_mode, m->late_fuse}), (std::pair{std::uint8_t{0}, std::uint8_t{2}}));
    EXPECT_EQ((std::array{m->primary.body.velocity, m->primary.body.wind, m->primary.body.gravity,
                          m->primary.body.bounce, m->primary.body.primary_fuse}),
              (std::array{100, 0, 100, 60, 3000}));
    EXPECT_EQ(m->primary.body.collision_mask, 0xE44200u);
}

// A strike's carrier settings come from its count and its GAME words 0x74,
// 0x78 and 0x7c, its sprite from its kind; 0x4c lets it start under a roof.
// The payload flies the strike's flight with the footprint of 0x80.
TEST(EngineStart, StrikesCarryTheirCarrierAndPayload) {
    MatchWeapon air;
    air.id = 21;
    air.action = {30, 0, 100, 0, 0, 3, 2000};
    air.ballistic = flight(9000);
    configuration::StrikeProfile p;
    p.kind = 0;
    p.count = 5;
    p.fixed_radius = true;
    p.descriptor_4c = 1;
    for (const auto& [offset, value] : std::initializer_list<std::pair<std::uint16_t, std::int32_t>>{{0x74, 32},
                                                                                                     {0x78, 100},
                                                                                                     {0x7c, 20},
                                                                                                     {0x80, 3},
                                                                                                     {0xa8, 2},
                                                                                                     {0xac, 629},
                                                                                                     {0xb0, 10},
                                                                                                     {0xb4, 100},
                                                                                                     {0xb8, 50}})
        p.words.push(offset, value);
    air.strike = p;
    const engine::PreparedWeaponRecord r = engine_weapon_record(air, 0);
    ASSERT_TRUE(r.commands.strike.has_value());
    EXPECT_EQ(r.commands.strike->exemption, 1);
    EXPECT_EQ(r.commands.strike->carrier, (engine::WeaponCommandProfile::Carrier{500, 5, 32, 100, 20, true}));
    ASSERT_TRUE(r.projectile.has_value());
    EXPECT_EQ(r.projectile->variant, 0);
    EXPECT_EQ(r.projectile->footprint_selector, 3u);
    EXPECT_EQ(r.projectile->primary.blast, 30);
    EXPECT_EQ(r.projectile->primary.body.primary_fuse, 9000);
    EXPECT_EQ(r.projectile->primary.sprite_kind, 2);
    EXPECT_EQ(r.projectile->trail, (engine::TrailWords{10, 50, 629, 100}));
    // The payload word and the payload words a payload's footprint is read
    // from: 0x80, the footprint its launch tests with, not its sprite kind.
    EXPECT_EQ(r.strike_payload, 0);
    EXPECT_EQ((std::pair{r.word_115, r.word_113}), (std::pair{3, 3}));
    // Its contacts raise no blast: the Air Strike's 0x10c is 0.
    EXPECT_EQ(r.strike_contact, (engine::StrikeContactProfile{0, 3}));
    EXPECT_FALSE(r.projectile->fire);

    // The Napalm Strike's payloads burn with its flame count (0x12c), its
    // lifetime (0x134) and its spread time (0x130).
    MatchWeapon napalm = air;
    napalm.id = 23;
    napalm.strike->kind = 2;
    napalm.strike->words.push(0x12c, 6);
    napalm.strike->words.push(0x130, 25);
    napalm.strike->words.push(0x134, 50);
    const auto n = engine_weapon_record(napalm, 0).projectile;
    ASSERT_TRUE(n.has_value());
    EXPECT_TRUE(n->fire);
    EXPECT_EQ(n->flames, (engine::FlameWords{6, 50, 25}));

    // An ordinary payload whose 0x10c is set raises that blast at every
    // contact (the Zevidu Zazo's carpets).
    air.strike->words.push(0xfc, 8);
    air.strike->words.push(0x108, 100);
    air.strike->words.push(0x10c, 30);
    air.strike->words.push(0x110, 10);
    EXPECT_EQ(engine_weapon_record(air, 0).strike_contact, (engine::StrikeContactProfile{0, 3, 30}));

    // The Donkey drops without a carrier sprite; the Homing Strike has its
    // sprite block where the others keep bounce and friction.
    air.strike->kind = 7;
    air.strike->carrier_variant = 3;
    EXPECT_EQ(engine_weapon_record(air, 0).commands.strike->carrier.sprite, 0);
    EXPECT_EQ(engine_weapon_record(air, 0).projectile->primary.sprite_kind, 2);
    // A special payload raises its random blast on the sides of its contact
    // edge mask: 0x10c less up to 0x110 percent, pushed by 0x108 percent.
    EXPECT_EQ(engine_weapon_record(air, 0).strike_contact,
              (engine::StrikeContactProfile{3, 3, 0, 8, true, 30, 10, 100}));
    air.strike->kind = 1;
    air.strike->carrier_variant = 1;
    configuration::FlightProfile homing = flight(9000);
    homing.bounce = 479;
    homing.friction = 2;
    air.ballistic = homing;
    const auto h = engine_weapon_record(air, 0);
    EXPECT_EQ(h.commands.strike->carrier.sprite, 499);
    // Its 0x108 to 0x110 are its steering: no contact blast.
    EXPECT_EQ(h.strike_contact, (engine::StrikeContactProfile{1, 3}));
    EXPECT_EQ((std::pair{h.projectile->primary.body.bounce, h.projectile->primary.body.friction}), (std::pair{0, 0}));
    // Without a flight there is no payload.
    air.ballistic.reset();
    EXPECT_FALSE(engine_weapon_record(air, 0).projectile.has_value());
}

// An animal's record holds its profile in the animal rules' word order, its
// launch class and powers, and a descriptor of an animal body that explodes
// with the action block.
TEST(EngineStart, AnimalsCarryTheirProfileAndBody) {
    MatchWeapon zav;
    zav.id = 41;
    configuration::AnimalPart a;
    a.kind = 4;
    a.flag_c8 = true;
    a.flight = {1, 2, 3, 4};
    a.a0 = 5;
    a.a8 = 6;
    a.blast = {7, 8, 9, 10};
    a.movement = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    a.cc = 20;
    a.a4 = 21;
    a.bc = 22;
    a.fuse = 23;
    a.constant = 24;
    a.resource = 25;
    a.fixed[0] = 26;
    a.fixed[1] = 27;
    a.flight_copy.impact_mask = 0x200000;
    zav.animal = a;
    configuration::FlightProfile f = flight(10'000);
    zav.ballistic = f;
    zav.action = {75, 0, 100, 0, 5, 4, 0};
    const engine::PreparedWeaponRecord r = engine_weapon_record(zav, 0);
    ASSERT_TRUE(r.animal.has_value());
    for (std::size_t i = 0; i < engine::AnimalProfile::kWords; ++i)
        EXPECT_EQ(r.animal->words[i], static_cast<std::int32_t>(i + 1)) << i;
    EXPECT_TRUE(r.animal->secondary_at_rest);
    EXPECT_EQ(r.animal->detonation_mask, 0x200000u);
    EXPECT_EQ(
        (std::tuple{r.commands.launch_class, r.commands.animal_power, r.animal->repeat_power, r.animal->drop_power}),
        (std::tuple{std::uint8_t{4}, 6, 6, 21}));
    ASSERT_TRUE(r.projectile.has_value());
    EXPECT_TRUE(r.projectile->animal_body);
    EXPECT_EQ(r.projectile->primary.blast, 75);
    EXPECT_EQ(r.projectile->primary.body.primary_fuse, 10'000);
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation
