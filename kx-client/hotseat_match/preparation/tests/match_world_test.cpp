// The match world over the sample folder: a cold preparation with every
// weapon, the same start from cached resources reading nothing, and the
// refusals of the option scheme.
#include "kx/client/hotseat_match/preparation/match_world.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/assets/preparation_reads.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"

#include "hotseat_fixture.hpp"
#include "sample_folder.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

using resources::SampleFolder;

struct World {
    SampleFolder folder;
    assets::PreparationReads reads{std::shared_ptr<const assets::AssetSource>(&folder, [](const auto*) {})};
    Hotseat hotseat;
    configuration::ShellSetupState shell = hotseat.shell();
    configuration::SetupSelection selection = hotseat.selection();
    MatchWorldInputs inputs(std::optional<StartOrderRequest> request = std::nullopt) {
        return {shell,   selection,       reads, resources::kSampleLand, resources::kSampleGfx,
                request, hotseat.options, 99,    std::nullopt,           77};
    }
};

TEST(MatchWorld, TheSampleFolderPreparesEveryWeapon) {
    World w;
    const auto start = prepare_match_world(w.inputs(), std::nullopt);
    ASSERT_TRUE(start.has_value()) << start.error();
    EXPECT_EQ(start->identity, (StartIdentity{2, 0x4B584853, 7, 0}));
    EXPECT_EQ(start->resources.short_label, "Sec");
    // The theme read builds the presentation's scene palette.
    const auto* records =
        std::get_if<std::shared_ptr<const resources::ThemeSceneRecords>>(start->resources.theme_scene.get());
    ASSERT_TRUE(records && *records);
    const auto* palette = dynamic_cast<const presentation::ScenePalette*>((*records)->scene_palette.get());
    ASSERT_NE(palette, nullptr);
    EXPECT_FALSE(palette->gradient.empty());
    EXPECT_EQ(start->order.count, 2u);
    EXPECT_EQ(start->setup.teams[0].raw_team, 1);
    EXPECT_EQ(start->setup.start_order.frontend_seed, 7u);
    EXPECT_GT(start->turns.turn_seconds, 0);
    EXPECT_FALSE(start->setup.weapons.empty());
    // The world-object bytes of the default scheme ask for world objects.
    EXPECT_TRUE(start->resources.world_object_footprints.has_value());
    for (const std::string& path : w.folder.asked) EXPECT_EQ(w.folder.reads_of(path), 1u) << path;

    // The same start from the prepared resources reads nothing; a request reorders it.
    w.folder.asked.clear();
    const auto again = prepare_match_world(w.inputs(StartOrderRequest{1, 1}), start->resources);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_TRUE(w.folder.asked.empty());
    EXPECT_EQ(again->setup.start_order.starting_index, 1);
    EXPECT_EQ(again->setup.previous_team, 1);
    EXPECT_EQ(again->resources.sprites.size(), start->resources.sprites.size());
    // Without a match seed the fallback seeds the start.
    w.selection.seed.reset();
    const auto seedless = prepare_match_world(w.inputs(), start->resources);
    ASSERT_TRUE(seedless.has_value());
    EXPECT_EQ(seedless->identity, (StartIdentity{2, 0x4B584853, 99, 2}));
}

// The cluster terrain is released from the start. Kept beside the resources,
// it lets the same start again, over a reader with nothing recorded, leave
// the landscape unread; resources without it read and decode the landscape
// again for the world objects.
TEST(MatchWorld, TheClusterTerrainWorkingCopyIsReleasedFromTheStart) {
    World w;
    std::optional<resources::ClusterTerrain> cluster;
    const auto start = prepare_match_world(w.inputs(), std::nullopt, &cluster);
    ASSERT_TRUE(start.has_value()) << start.error();
    EXPECT_FALSE(start->resources.cluster_terrain.has_value());
    ASSERT_TRUE(cluster.has_value());

    resources::PreparedMatchResources kept = start->resources;
    kept.cluster_terrain = cluster;
    World kept_run;
    std::optional<resources::ClusterTerrain> again_cluster;
    const auto again = prepare_match_world(kept_run.inputs(), kept, &again_cluster);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(kept_run.folder.reads_of(std::string(resources::kSampleLand)), 0u);
    EXPECT_FALSE(again->resources.cluster_terrain.has_value());
    ASSERT_TRUE(again_cluster.has_value());
    EXPECT_EQ(again_cluster->palette, cluster->palette);

    World released_run;
    ASSERT_TRUE(prepare_match_world(released_run.inputs(), start->resources).has_value());
    EXPECT_EQ(released_run.folder.reads_of(std::string(resources::kSampleLand)), 1u);
}

// A mission's two teams keep the sizes and start it names, each team its
// player or computer slot with the mission's health, the mission's menu scope
// (so no "Sec" label) and its world-object byte.
TEST(MatchWorld, MissionChecks) {
    World w;
    const auto loaded = prepare_match_world(w.inputs(), std::nullopt);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    resources::PreparedMatchResources unlabelled = loaded->resources;
    unlabelled.short_label.reset();
    const MissionRecord mission{{2, 2}, {150, 80}, false, 3};

    MatchWorldInputs in = w.inputs();
    in.mission = mission;
    const auto start = prepare_match_world(in, unlabelled);
    ASSERT_TRUE(start.has_value()) << start.error();
    EXPECT_EQ(start->setup.match_menu_scope, 2);
    EXPECT_FALSE(start->resources.short_label.has_value());
    EXPECT_EQ(start->world_object_options >> 56, 3u);
    EXPECT_EQ(start->world_object_options & 0x00FF'FFFF'FFFF'FFFFull,
              loaded->world_object_options & 0x00FF'FFFF'FFFF'FFFFull);
    for (std::size_t position = 0; position < 2; ++position) {
        const std::uint16_t health = start->setup.teams[position].selected_slot == 0 ? 150 : 80;
        for (const std::uint16_t place : start->setup.roster.health[position]) EXPECT_EQ(place, health) << position;
    }

    const std::string roster = "The retained mission roster or starting-order override changed.";
    struct Case {
        std::function<void(World&, MatchWorldInputs&, MissionRecord&)> change;
        std::string text;
    };
    const Case cases[] = {
        {[](World&, MatchWorldInputs&, MissionRecord& m) {
             m.revivo = {2, 3};
         },
         roster},
        {[](World&, MatchWorldInputs&, MissionRecord& m) { m.player_first = true; }, roster},
        {[](World&, MatchWorldInputs& i, MissionRecord& m) {
             m.player_first = true;
             i.options.first_team = 1;
         },
         ""},
        {[](World&, MatchWorldInputs& i, MissionRecord&) { i.options.first_team = 2; }, roster},
        {[](World& world, MatchWorldInputs&, MissionRecord&) { world.selection.teams[1].game_slot = 2; },
         "The mission team lost its selected human/CPU identity."},
    };
    for (const Case& c : cases) {
        World changed;
        MatchWorldInputs i = changed.inputs();
        MissionRecord m = mission;
        c.change(changed, i, m);
        i.mission = m;
        const auto outcome = prepare_match_world(i, unlabelled);
        EXPECT_EQ(outcome ? std::string() : outcome.error(), c.text);
    }
    World three;
    three.hotseat = Hotseat(3);
    three.shell = three.hotseat.shell();
    three.selection = three.hotseat.selection();
    MatchWorldInputs i = three.inputs();
    i.mission = mission;
    EXPECT_EQ(prepare_match_world(i, unlabelled).error(), roster);
}

// Outside missions a missing short label reads "Sec"; a label the resources
// hold is kept.
TEST(MatchWorld, TheSecDefault) {
    World w;
    const auto loaded = prepare_match_world(w.inputs(), std::nullopt);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    resources::PreparedMatchResources r = loaded->resources;
    r.short_label.reset();
    EXPECT_EQ(prepare_match_world(w.inputs(), r)->resources.short_label, "Sec");
    r.short_label = "Min";
    EXPECT_EQ(prepare_match_world(w.inputs(), r)->resources.short_label, "Min");
}

TEST(MatchWorld, WeaponIdsRegistryBoundAndTurns) {
    const auto weapons = [](std::vector<std::uint8_t> ids) {
        std::vector<configuration::MatchWeapon> out(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) out[i].id = ids[i];
        return out;
    };
    struct IdCase {
        std::vector<std::uint8_t> ids;
        std::string text;  // empty: accepted
    };
    const IdCase ids[] = {
        {{1, 2, 48}, ""},
        {{3, 0}, "The crate health/sentinel grammar is not a weapon profile."},
        {{5, 9, 5}, "Duplicate prepared physical weapon 5."},
        {{48, 48}, "Duplicate prepared physical weapon 48."},
        {{49, 49}, "Duplicate prepared physical weapon 49."},
        {{200, 7, 200}, "Duplicate prepared physical weapon 200."},
        {{255, 255}, "Duplicate prepared physical weapon 255."},
        {{49, 50, 255}, ""},
    };
    for (const IdCase& c : ids) {
        const auto checked = check_weapon_ids(weapons(c.ids));
        EXPECT_EQ(checked ? std::string() : checked.error(), c.text);
    }

    const std::string registry = "The original 256-entry shared physical registry cannot contain this initial world.";
    EXPECT_TRUE(check_shared_registry(48, 208).has_value());
    EXPECT_EQ(check_shared_registry(48, 209).error(), registry);
    EXPECT_TRUE(check_shared_registry(0, 256).has_value());
    EXPECT_EQ(check_shared_registry(1, 256).error(), registry);

    const std::string turns = "Could not initialize the selected turn configuration.";
    struct TurnCase {
        std::uint16_t turn_seconds;
        std::uint8_t previous_team;
        bool accepted;
    };
    const TurnCase cases[] = {{45, 6, true}, {45, 7, false}, {1, 0, true}, {0, 2, false}, {65535, 255, false}};
    for (const TurnCase& c : cases) {
        configuration::CheckedHotseatSetup s;
        s.turn_seconds = c.turn_seconds;
        s.retreat_seconds = 3;
        s.previous_team = c.previous_team;
        const auto configured = turn_configuration(s);
        if (c.accepted) {
            EXPECT_EQ(configured.value(), (TurnConfiguration{c.turn_seconds, 3, c.previous_team}));
        } else {
            EXPECT_EQ(configured.error(), turns);
        }
    }

    // The prepared start carries the checked setup's turns.
    World w;
    const auto start = prepare_match_world(w.inputs(), std::nullopt);
    ASSERT_TRUE(start.has_value()) << start.error();
    EXPECT_EQ(start->turns,
              (TurnConfiguration{start->setup.turn_seconds, start->setup.retreat_seconds, start->setup.previous_team}));
    EXPECT_EQ(start->turns.previous_team, 2);  // no starting index: the team count
}

// Crates drop (option word 23) and secret weapons are on by default, so the
// crate weapons the setup does not start with join the list after its own,
// in slot order; with neither, the list is the setup's.
TEST(MatchWorld, CrateWeaponsJoinTheListInSlotOrder) {
    World w;
    const auto ids = [](const PreparedHotseatStart& start) {
        std::vector<std::uint8_t> out;
        for (const auto& weapon : start.setup.weapons) out.push_back(weapon.id);
        return out;
    };
    const auto setup = configuration::CheckedHotseatSetup::from_setup(w.shell, w.selection, w.hotseat.options, 96);
    ASSERT_TRUE(setup.has_value()) << setup.error();
    std::vector<std::uint8_t> own;
    for (const auto& weapon : setup->weapons) own.push_back(weapon.id);

    const auto start = prepare_match_world(w.inputs(), std::nullopt);
    ASSERT_TRUE(start.has_value()) << start.error();
    std::vector<std::uint8_t> expected = own;
    // The crate-only slots the scheme lists no weight for are left out; 35
    // and 43 carry the descriptor flag by default, so the override kind
    // offers them.
    for (std::uint8_t slot : {35, 43}) expected.push_back(slot);
    EXPECT_EQ(ids(*start), expected);
    EXPECT_TRUE(std::ranges::all_of(start->setup.weapons, [](const auto& weapon) { return weapon.id != 0; }));

    w.hotseat.words[23] = 0;
    w.hotseat.words[27] = 0;
    w.shell = w.hotseat.shell();
    const auto plain = prepare_match_world(w.inputs(), start->resources);
    ASSERT_TRUE(plain.has_value()) << plain.error();
    EXPECT_EQ(ids(*plain), own);
}

TEST(MatchWorld, OptionSchemeRefusals) {
    World w;
    const auto loaded = prepare_match_world(w.inputs(), std::nullopt);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    w.shell.option_projection.reset();
    EXPECT_EQ(prepare_match_world(w.inputs(), loaded->resources).error(), "Select an option scheme before starting.");
    w.shell = w.hotseat.shell();
    w.shell.option_scheme->resize(20);
    EXPECT_NE(prepare_match_world(w.inputs(), loaded->resources).error(), "");
}

TEST(MatchWorld, WorldObjectOptionBytes) {
    Hotseat h;
    h.words[23] = 1;
    h.words[24] = 2;
    h.words[25] = 30;
    h.words[27] = 0;
    h.words[4] = 5;
    h.words[5] = -1;
    h.words[31] = 1;
    h.words[26] = 1;
    const auto bytes = testkit::optfile(h.words);
    const auto rules = formats::RuleConfiguration::validate(bytes);
    ASSERT_TRUE(rules.has_value());
    EXPECT_EQ(pack_world_object_options(*rules), 0x14'01'FF'05'00'1E'02'01ull);
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation
