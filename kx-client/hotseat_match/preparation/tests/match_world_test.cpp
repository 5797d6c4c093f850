// The match world over the sample folder: a cold preparation with every
// weapon, the same start from cached resources reading nothing, and the
// refusals of the option scheme.
#include "kx/client/hotseat_match/preparation/match_world.hpp"

#include <gtest/gtest.h>

#include "kx/assets/preparation_reads.hpp"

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
    EXPECT_EQ(start->order.count, 2u);
    EXPECT_EQ(start->setup.teams[0].raw_team, 1);
    EXPECT_EQ(start->setup.start_order.frontend_seed, 7u);
    EXPECT_GT(start->turns.turn_seconds, 0);
    EXPECT_TRUE(start->resources.cluster_terrain.has_value());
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
