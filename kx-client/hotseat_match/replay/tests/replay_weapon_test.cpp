/*
 * Checks how one weapon is laid out in the replay's configuration stream. Each test fills a weapon
 * by hand, projects it as number 3 and reads the fields back by name, which pins their order,
 * their presence bytes and the ids derived from the weapon's parts. Every projection runs twice,
 * with and without recorded names, and both runs must give the same bytes. Signed values are read
 * back as unsigned, so -1 in a 32-bit field shows as 0xFFFFFFFF.
 */
#include <gtest/gtest.h>

#include "kx/client/hotseat_match/replay/replay_configuration.hpp"

#include "sample_match.hpp"

namespace kx::client::hotseat_match::replay {
namespace {

using kx::replay::ProjectionWriter;
using testing::field_after;
using testing::field_names;
using testing::find_field;
namespace cfg = configuration;

// The number 3 becomes part of every field name, as in "config.weapon[3].id". Since all tests
// project through here, each of them also checks that leaving out the names does not alter the
// bytes.
ProjectionWriter project_weapon(const cfg::MatchWeapon& weapon) {
    ProjectionWriter w(true);
    project_replay_weapon(w, 3, weapon);
    ProjectionWriter fast(false);
    project_replay_weapon(fast, 3, weapon);
    EXPECT_EQ(fast.bytes(), w.bytes());
    return w;
}

// The value of "config.weapon[3].{suffix}".
std::optional<std::uint64_t> at(const ProjectionWriter& w, const std::string& suffix) {
    // An absent field gives no value rather than 0, so an expectation of 0 still requires that the
    // field was written.
    return testing::value_of(w, "config.weapon[3]." + suffix);
}

TEST(ReplayWeapon, AWeaponWithNothingOptionalWritesItsPresenceBytesAndTheAlwaysWrittenFields) {
    cfg::MatchWeapon weapon;
    weapon.id = 1;
    // The 255 shows that ammunition is widened without a sign: it is read back as 255, not as
    // 0xFFFFFFFF.
    weapon.ammo = {1, 2, 3, 4, 5, 255};
    const ProjectionWriter w = project_weapon(weapon);
    std::vector<std::string> expected;
    const auto add = [&](std::initializer_list<const char*> suffixes) {
        for (const char* s : suffixes) expected.push_back(std::string("config.weapon[3].") + s);
    };
    add({"terrain_tool.present", "placed.present", "rope.present", "mobility.present", "strike.present",
         "animal.present", "fire.present", "fire.retreat_ms", "fire.selection_word", "melee.present", "melee_actions",
         "melee_retreat_ms", "firearm.present", "id", "body_mode", "remote", "homing.present", "children.present"});
    for (const char* s : {"velocity", "wind", "random", "gravity", "bounce", "friction", "primary_fuse",
                          "secondary_fuse", "collision_mask", "impact_mask", "late_notice"})
        expected.push_back(std::string("config.weapon[3].ballistic.") + s);
    add({"blast", "variation", "impulse", "y_offset", "fixed_power", "ammo[0]", "ammo[1]", "ammo[2]", "ammo[3]",
         "ammo[4]", "ammo[5]"});
    // Comparing the whole list catches a field that is added, dropped or moved, which lookups by
    // name would let through.
    EXPECT_EQ(field_names(w), expected);
    for (const auto& f : w.fields()) {
        if (f.name.ends_with(".present")) {
            EXPECT_EQ(w.bytes()[f.offset], 0) << f.name;
        }
    }
    EXPECT_EQ(at(w, "ammo[5]"), 255u);
    // 11 presence bytes, 7 words among them, 41 bytes of ballistic fields, 5 words from blast to
    // fixed_power and 6 of ammunition: 11 + 28 + 41 + 20 + 24 = 124 bytes.
    EXPECT_EQ(w.bytes().size(), 11 + 7 * 4 + 41 + 5 * 4 + 6 * 4);
}

TEST(ReplayWeapon, TerrainToolsAndPlacedExplosivesWriteTheirDerivedIds) {
    cfg::MatchWeapon girder;
    // Tool 2 is written as id 27, and tool 1 further down as 26, so 25 is added in both cases. The
    // 900 comes back as the duration and the closing 7 as the fallback selection word.
    girder.terrain_tool = cfg::TerrainToolPart{2, 9, 9, 9, 900, 3, 4, 7};
    ProjectionWriter w = project_weapon(girder);
    EXPECT_EQ(at(w, "terrain_tool.id"), 27u);
    EXPECT_EQ(at(w, "terrain_tool.fallback_selection_word"), 7u);
    EXPECT_EQ(field_after(w, "config.weapon[3].terrain_tool.fallback_selection_word"),
              "config.weapon[3].placed.present");
    girder.terrain_tool->id = 1;
    w = project_weapon(girder);
    EXPECT_EQ(at(w, "terrain_tool.id"), 26u);
    EXPECT_EQ(at(w, "terrain_tool.duration_ms"), 900u);

    cfg::MatchWeapon vovu;
    vovu.placed = cfg::PlacedPart{3, std::nullopt, {}, 0, 1, 40};
    // The secondary stop is looked up in the word list under 0xd0; the -1 stored there is read
    // back as 0xFFFFFFFF.
    vovu.placed->words.push(0xd0, -1);
    w = project_weapon(vovu);
    EXPECT_EQ(at(w, "placed.id"), 38u);
    // Unlike the optional parts, an absent fixed value still writes its own field, as 0, after the
    // presence byte.
    EXPECT_EQ(at(w, "placed.fixed.present"), 0u);
    EXPECT_EQ(at(w, "placed.fixed"), 0u);
    EXPECT_EQ(at(w, "placed.body_kind"), 2u);
    EXPECT_EQ(at(w, "placed.secondary_stop"), 0xFFFF'FFFFu);
    // The body kind decides which fields follow: kind 2 writes the secondary stop and no mine
    // fields, kind 1 the mine fields and no secondary stop.
    EXPECT_EQ(find_field(w, "config.weapon[3].placed.mine.radius"), nullptr);

    cfg::MatchWeapon mine;
    mine.placed = cfg::PlacedPart{1, std::nullopt, {}, 2, 1, 0};
    // The first number, 48, is read back as the mine's radius. The body's values go out under
    // placed.mine.
    mine.ballistic = sim::mine_body({48, 3000, 7680, 3000, 1, 2, 50, 100}, {}, 0, true);
    w = project_weapon(mine);
    EXPECT_EQ(at(w, "placed.id"), 18u);
    EXPECT_EQ(at(w, "placed.body_kind"), 1u);
    EXPECT_EQ(at(w, "placed.mine.radius"), 48u);
    EXPECT_EQ(field_after(w, "config.weapon[3].placed.mine.variation"), "config.weapon[3].rope.present");
    EXPECT_EQ(find_field(w, "config.weapon[3].placed.secondary_stop"), nullptr);
    // A Mine has no flight: its ballistic profile is the empty one.
    EXPECT_EQ(at(w, "ballistic.velocity"), 0u);
}

TEST(ReplayWeapon, RopeRepeatIsSignExtendedAndMobilityNamesItsSlot) {
    // The repeat is the byte 0xFF. Taken as signed it is -1, which widens to 0xFFFFFFFF; without
    // the sign it would be 255.
    const formats::AttachedToolDescriptor rope{*formats::GameWeaponId::from_raw(29), true, 1500, {}, {}, 0xFF, {}};
    cfg::MatchWeapon weapon;
    weapon.id = 29;
    weapon.rope = cfg::AttachedToolPart{rope};
    ProjectionWriter w = project_weapon(weapon);
    EXPECT_EQ(at(w, "rope.retirement"), 1500u);
    EXPECT_EQ(at(w, "rope.repeat"), 0xFFFF'FFFFu);
    EXPECT_EQ(at(w, "mobility.present"), 0u);

    cfg::MatchWeapon teleport;
    teleport.id = 32;
    // Same part type as the rope, but stored in the other slot, so its fields carry the mobility
    // prefix. The 4 is read back as the selection and the 2 as the delay.
    teleport.mobility = cfg::AttachedToolPart{{*formats::GameWeaponId::from_raw(32), false, 0, 4, 2, 0, {}}};
    w = project_weapon(teleport);
    EXPECT_EQ(at(w, "mobility.id"), 32u);
    EXPECT_EQ(at(w, "mobility.selection"), 4u);
    EXPECT_EQ(at(w, "mobility.delay"), 2u);
    EXPECT_EQ(field_after(w, "config.weapon[3].mobility.parameter6c"), "config.weapon[3].strike.present");
}

// Builds a weapon whose strike part holds defaults apart from the carrier variant and the kind.
// These two select the payload group, and callers add the words or constants that their case
// needs.
cfg::MatchWeapon strike(std::uint32_t variant, std::uint8_t kind) {
    cfg::MatchWeapon w;
    w.strike = cfg::StrikeProfile{};
    w.strike->carrier_variant = variant;
    w.strike->kind = kind;
    w.ballistic = cfg::FlightProfile{100, 0, 0, 100, 1, 0, 0x400000, 0x400000, 9000, 0, false};
    return w;
}

TEST(ReplayWeapon, StrikePayloadGroupsWriteTheirFixedAndDerivedValues) {
    // Group C with its variant flag: the animated look, family 2, no fire.
    cfg::MatchWeapon donkey = strike(3, 5);
    donkey.strike->words.push(0x88, 1);
    // Stored under the same word the Napalm case uses below, where it does turn the fire on. Here
    // fire.present must stay 0.
    donkey.strike->words.push(0x12c, 4);  // a fire word a special payload never uses
    ProjectionWriter w = project_weapon(donkey);
    const std::string S = "strike.payload.";
    EXPECT_EQ(at(w, "strike.physical"), 39u);
    EXPECT_EQ(at(w, S + "sprite"), 507u);
    EXPECT_EQ(at(w, S + "sprite_kind"), 5u);
    EXPECT_EQ(at(w, S + "extra_sprite"), 631u);
    EXPECT_EQ(at(w, S + "trail_lifetime"), 20u);
    EXPECT_EQ(at(w, S + "dry_trail"), 5u);
    EXPECT_EQ(at(w, S + "wet_trail"), 200u);
    EXPECT_EQ(at(w, S + "family"), 2u);
    EXPECT_EQ(at(w, S + "fire.present"), 0u);
    EXPECT_EQ(at(w, S + "contact.present"), 1u);
    EXPECT_EQ(at(w, S + "contact_blast.present"), 0u);
    EXPECT_EQ(at(w, S + "contact_power"), 0u);

    // Group B: the Confused Sheep carrier.
    cfg::MatchWeapon sheep = strike(2, 5);
    // This group needs a list of carrier constants; the test supplies 25 of them, all 1.
    sheep.strike->carrier_constants.assign(25, 1);
    w = project_weapon(sheep);
    EXPECT_EQ(at(w, S + "homing.present"), 0u);
    EXPECT_EQ(at(w, S + "remote"), 0u);
    EXPECT_EQ(at(w, S + "sprite_kind"), 1u);
    EXPECT_EQ(at(w, S + "extra_sprite"), 629u);
    EXPECT_EQ(at(w, S + "trail_lifetime"), 100u);
    EXPECT_EQ(at(w, S + "contact.present"), 1u);
    EXPECT_EQ(field_after(w, "config.weapon[3]." + S + "contact.remaining"), "config.weapon[3]." + S + "family");
    EXPECT_EQ(at(w, S + "family"), 1u);
    EXPECT_EQ(at(w, S + "contact_cue"), 0u);
    EXPECT_EQ(at(w, S + "fire.present"), 0u);

    // Group A: the Homing Strike steers; the Napalm Strike burns.
    cfg::MatchWeapon homing = strike(1, 1);
    // Word 0x108 switches the homing group on, and its value 1 is read back as the homing kind.
    homing.strike->words.push(0x108, 1);
    w = project_weapon(homing);
    EXPECT_EQ(at(w, "strike.physical"), 22u);
    EXPECT_EQ(at(w, S + "homing.present"), 1u);
    EXPECT_EQ(at(w, S + "homing.kind"), 1u);
    EXPECT_EQ(at(w, S + "contact.present"), 0u);
    EXPECT_EQ(at(w, S + "family"), 0u);
    cfg::MatchWeapon napalm = strike(0, 2);
    // The value of word 0x12c becomes the fire's generation: 6 in, 6 out.
    napalm.strike->words.push(0x12c, 6);
    w = project_weapon(napalm);
    EXPECT_EQ(at(w, S + "homing.present"), 0u);
    EXPECT_EQ(at(w, S + "fire.present"), 1u);
    EXPECT_EQ(at(w, S + "fire.generation"), 6u);
    EXPECT_EQ(at(w, "strike.carrier.sprite"), 501u);
    EXPECT_EQ(field_after(w, "config.weapon[3]." + S + "fire.child_delay"), "config.weapon[3].strike.physical");
}

TEST(ReplayWeapon, AnimalsWriteTheirIdsRestTagAndWordLists) {
    cfg::MatchWeapon weapon;
    weapon.animal = cfg::AnimalPart{};
    // Kind 6 is written as id 43 and kind 0 below as id 19, so the id is not the kind plus a
    // constant.
    weapon.animal->kind = 6;
    weapon.animal->flag_c8 = true;
    // Movement words keep their sign: -3 in entry 8 is read back as 0xFFFFFFFD.
    weapon.animal->movement[8] = -3;
    ProjectionWriter w = project_weapon(weapon);
    EXPECT_EQ(at(w, "animal.id"), 43u);
    EXPECT_EQ(at(w, "animal.secondary_requires_rest"), 1u);
    EXPECT_EQ(at(w, "animal.mode4[8]"), 0xFFFF'FFFDu);
    // The word lists come last in the animal part, from mode4[0] to flight[3], and the fire part's
    // presence byte follows them.
    EXPECT_EQ(field_after(w, "config.weapon[3].animal.wet_trail"), "config.weapon[3].animal.mode4[0]");
    EXPECT_EQ(field_after(w, "config.weapon[3].animal.flight[3]"), "config.weapon[3].fire.present");
    weapon.animal->kind = 0;
    weapon.animal->flag_c8 = false;
    w = project_weapon(weapon);
    EXPECT_EQ(at(w, "animal.id"), 19u);
    EXPECT_EQ(at(w, "animal.secondary_requires_rest"), 0u);
}

TEST(ReplayWeapon, MeleeFirearmHomingAndChildrenAppearWhenPresent) {
    cfg::MatchWeapon weapon;
    weapon.melee = sim::MeleeProfile{4, {30, 40}};
    // The firearm's id is written as given, 9, while the melee kind 4 above becomes id 28. The
    // last number, 800, is the range.
    weapon.firearm = cfg::FirearmPart{9, 2, 3000, 1, 0, 0, 6, 5, 0x40000, 10, 25, 0, 1, 800};
    weapon.homing = cfg::HomingPart{2, 100, 9900};
    weapon.children = cfg::ChildrenPart{};
    // The children carry a homing part of their own, with its own presence byte, independent of
    // the weapon's.
    weapon.children->homing = cfg::HomingPart{1, 0, 0};
    ProjectionWriter w = project_weapon(weapon);
    EXPECT_EQ(at(w, "melee.id"), 28u);
    EXPECT_EQ(field_after(w, "config.weapon[3].melee.strength"), "config.weapon[3].firearm.present");
    EXPECT_EQ(at(w, "firearm.id"), 9u);
    EXPECT_EQ(at(w, "firearm.range"), 800u);
    EXPECT_EQ(at(w, "homing.duration"), 9900u);
    EXPECT_EQ(at(w, "children.homing.present"), 1u);
    EXPECT_EQ(field_after(w, "config.weapon[3].children.remote"), "config.weapon[3].children.homing.present");
    // The children part ends where the ballistic fields begin, the same place at which its lone
    // presence byte stands when it is absent.
    EXPECT_EQ(field_after(w, "config.weapon[3].children.y_offset"), "config.weapon[3].ballistic.velocity");
}

// Every weapon of the sample match projects, named and fast alike.
TEST(ReplayWeapon, TheSampleMatchWeaponsProject) {
    const testing::SampleMatch m;
    ASSERT_TRUE(m.ready()) << m.error;
    // The returned writer is dropped on purpose: the check is the comparison of bytes inside
    // project_weapon, here on combinations of parts from a prepared match.
    for (const cfg::MatchWeapon& weapon : m.start->setup.weapons) project_weapon(weapon);
}

}  // namespace
}  // namespace kx::client::hotseat_match::replay
