// The host's Setup built from the local setup, the merge of the teams
// joiners enter, the names the pages show, and the joiner's side: the shell
// rebuilt from the Setup and the match world prepared on its own data.
#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/network_lobby/setup.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/team.hpp"

#include "lobby_fixture.hpp"

namespace kx::client::network_lobby {
namespace {

using testing::SampleFolder;

// Kelbo counts of 0 belong to the four slots without a team.
hotseat_match::configuration::SupportedMatchOptions two_teams() {
    hotseat_match::configuration::SupportedMatchOptions o;
    o.revivo_per_team = {4, 4, 0, 0, 0, 0};
    return o;
}

std::expected<NetworkSetup, std::string> host_setup(const shell::Shell& shell, const SampleFolder& folder,
                                                    std::string_view landscape = testing::kLand,
                                                    const terrain_editor::TerrainDocument* document = nullptr) {
    // 777 is the seed drawn by the caller, which matters only when the shell holds no typed seed.
    // The document stays null unless a test shares the editor's terrain.
    return NetworkSetup::from_host_with_terrain(
        {shell, folder, landscape, testing::kGfx, two_teams(), 777, document, std::nullopt});
}

TEST(SetupHost, NamesTheDataFolderFilesAndCopiesTheSetup) {
    const SampleFolder folder;
    const shell::Shell shell = testing::sample_shell("20261217");
    auto setup = host_setup(shell, folder);
    ASSERT_TRUE(setup) << setup.error();
    // The asset pairs the path with the SHA-256 of the file as this folder holds it, which is what
    // a joiner's copy is later measured against.
    EXPECT_EQ(setup->landscape, (SetupAsset{"Data/land.dat", base::Sha256::digest(folder.bytes(testing::kLand))}));
    EXPECT_EQ(setup->sprite_archive,
              (SetupAsset{"Data/Gfx/Gfx.dir", base::Sha256::digest(folder.bytes(testing::kGfx))}));
    EXPECT_FALSE(setup->terrain_recipe);
    EXPECT_EQ(setup->team_pool, shell.team_pool);
    EXPECT_EQ(setup->option_scheme, shell.option_bytes);
    EXPECT_EQ(setup->weapon_scheme, shell.weapon_scheme);
    EXPECT_FALSE(setup->game_choices);
    // The first two slots name pool records 0 and 1, and a slot without a team becomes kEmptySlot.
    EXPECT_EQ(setup->team_slots, (std::array<std::uint32_t, 6>{0, 1, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot}));
    EXPECT_EQ(setup->options, two_teams());
    // The typed text "20261217" becomes a number, and the flag beside it records that a player
    // entered it.
    EXPECT_EQ(setup->seed, 20261217u);
    EXPECT_TRUE(setup->seed_entered);

    // Without a typed seed the caller's drawn one goes in.
    auto drawn = host_setup(testing::sample_shell(), folder);
    ASSERT_TRUE(drawn) << drawn.error();
    EXPECT_EQ(drawn->seed, 777u);
    EXPECT_FALSE(drawn->seed_entered);
}

TEST(SetupHost, SharesTheEditorTerrainAsItsRecipe) {
    const SampleFolder folder;
    const shell::Shell shell = testing::sample_shell();
    // The editor's path alone is not enough: without an applied document there is nothing to make
    // a recipe from, and the host is told to apply the terrain first.
    auto without = host_setup(shell, folder, kEditorTerrainPath);
    ASSERT_FALSE(without);
    EXPECT_EQ(without.error(), kApplyTerrainText);

    const terrain_editor::TerrainDocument& document = testing::applied_document();
    auto setup = host_setup(shell, folder, kEditorTerrainPath, &document);
    ASSERT_TRUE(setup) << setup.error();
    EXPECT_EQ(setup->landscape.path, kEditorTerrainPath);
    // The digest comes from the landscape bytes in the document, not from a file in the data
    // folder.
    EXPECT_EQ(setup->landscape.digest, base::Sha256::digest(*document.landscape));
    ASSERT_TRUE(setup->terrain_recipe);
    EXPECT_EQ(setup->terrain_recipe->settings, document.settings);
}

TEST(SetupHost, NamesAFileThatCannotBeRead) {
    SampleFolder folder;
    folder.erase(testing::kGfx);
    auto setup = host_setup(testing::sample_shell(), folder);
    ASSERT_FALSE(setup);
    // Only the start is compared, because the reason after the colon comes from the folder that
    // failed to read.
    EXPECT_TRUE(setup.error().starts_with("Data/Gfx/Gfx.dir could not be read: ")) << setup.error();
}

// Only the name is set; the other fields keep the defaults of the testkit.
std::vector<std::uint8_t> team(std::string name) {
    testkit::TeamRecordFields f;
    f.team_name = std::move(name);
    return testkit::write_team_record(f);
}

// A host Setup of `names` in slots 1 onwards, each with `revivo`.
NetworkSetup hosted(const std::vector<std::string>& names, std::uint8_t revivo, std::uint8_t first_team = 0) {
    NetworkSetup s;
    s.landscape = {"Data/land.dat", {}};
    s.sprite_archive = {"Data/Gfx/Gfx.dir", {}};
    // Without names the pool stays absent instead of present and empty. The tests for a host
    // without teams and for slots without a pool depend on that.
    if (!names.empty()) s.team_pool.emplace();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto record = team(names[i]);
        s.team_pool->insert(s.team_pool->end(), record.begin(), record.end());
        // Slot i points at record i, so the slot order and the record order agree until a test
        // changes them.
        s.team_slots[i] = static_cast<std::uint32_t>(i);
        s.options.revivo_per_team[i] = revivo;
    }
    s.options.first_team = first_team;
    return s;
}

TEST(SetupMerge, AppendsEnteredTeamsUpToTheLimitWithTheirKelboCountsCut) {
    // Three host teams of 5, one offer of four: three fit, at 3 kelbo each.
    const NetworkSetup host = hosted({"Alpha", "Bravo", "Charlie"}, 5, 2);
    const std::vector<TeamOffer> offers{{7, {team("Delta"), team("Echo"), team("Foxtrot"), team("Golf")}}};
    // The limit of 6 leaves three places after the host's teams, so Golf is dropped without an
    // error. The kelbo count of 5 drops to 3 for the host's own teams as well, since every team
    // plays with the same count.
    auto merged = host.with_entered_teams(offers, 6);
    ASSERT_TRUE(merged) << merged.error();
    const NetworkSetup& s = merged->setup;
    EXPECT_EQ(s.team_slots, (std::array<std::uint32_t, 6>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(s.options.revivo_per_team, (std::array<std::uint8_t, 6>{3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(s.options.first_team, 2);
    EXPECT_EQ(s.team_names(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"}));
    // One reservation per team in slot order: {0, 0} for a team of the host, and {1, 7} for an
    // entered one, where 7 is the number its offer came with.
    const std::vector<Reservation> reservations{{0, 0}, {0, 0}, {0, 0}, {1, 7}, {1, 7}, {1, 7}};
    EXPECT_EQ(merged->reservations, reservations);
    // The merged Setup must still pass the checks of a received one, as it is what travels next.
    EXPECT_TRUE(NetworkSetup::decode(s.encode().value()));

    struct Case {
        const char* what;
        NetworkSetup host;
        std::size_t limit;
        std::size_t entered;  // records offered
        std::size_t teams;    // afterwards
        std::array<std::uint8_t, 6> revivo;
        std::uint8_t first_team;
    };
    // Limits outside 2 to 6 are pulled into that range, so 0 still lets one team join Alpha, and 9
    // admits five of the seven offered. The first team counts from 0 and is checked against the
    // merged number of teams: 1 is kept once Alpha has company, while 3 and 4 with three teams
    // fall back to 0. The kelbo count is at least 1 after a merge, and 8 survives with two teams
    // although 5 did not with six.
    const std::vector<Case> cases{
        {"limit raised to 2", hosted({"Alpha"}, 8, 1), 0, 3, 2, {8, 8, 0, 0, 0, 0}, 1},
        {"limit cut to 6", hosted({"Alpha"}, 2), 9, 7, 6, {2, 2, 2, 2, 2, 2}, 0},
        {"a host without teams", hosted({}, 0), 4, 2, 2, {1, 1, 0, 0, 0, 0}, 0},
        {"kelbo 0 becomes 1", hosted({"Alpha"}, 0), 3, 2, 3, {1, 1, 1, 0, 0, 0}, 0},
        {"first team beyond the count reset", hosted({"Alpha", "Bravo"}, 4, 4), 3, 1, 3, {4, 4, 4, 0, 0, 0}, 0},
        {"first team at the count reset", hosted({"Alpha", "Bravo"}, 4, 3), 3, 1, 3, {4, 4, 4, 0, 0, 0}, 0},
    };
    // Seven names, as many as the largest case offers; a case that offers more would read past the
    // end.
    const std::vector<std::string> names{"Hotel", "India", "Juliet", "Kilo", "Lima", "Mike", "November"};
    for (const Case& c : cases) {
        TeamOffer offer{3, {}};
        for (std::size_t i = 0; i < c.entered; ++i) offer.records.push_back(team(names[i]));
        auto m = c.host.with_entered_teams(std::span(&offer, 1), c.limit);
        ASSERT_TRUE(m) << c.what << ": " << m.error();
        EXPECT_EQ(m->setup.team_names().size(), c.teams) << c.what;
        EXPECT_EQ(m->reservations.size(), c.teams) << c.what;
        EXPECT_EQ(m->setup.options.revivo_per_team, c.revivo) << c.what;
        EXPECT_EQ(m->setup.options.first_team, c.first_team) << c.what;
    }
}

TEST(SetupMerge, KeepsTheSetupWhenNothingIsAppendedAndRefusesBadRecords) {
    // A first team of 2 with two teams would be reset if a team were appended. Here it has to
    // survive, which shows that a merge that appends nothing leaves the options alone.
    const NetworkSetup host = hosted({"Alpha", "Bravo"}, 4, 2);
    // The limit 0 is raised to 2, so both limits find the host's two teams already filling the
    // match.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{2}}) {
        const std::vector<TeamOffer> offers{{5, {team("Charlie")}}};
        auto full = host.with_entered_teams(offers, limit);
        ASSERT_TRUE(full) << full.error();
        EXPECT_EQ(full->setup, host);
        EXPECT_EQ(full->reservations, (std::vector<Reservation>{{0, 0}, {0, 0}}));
    }
    auto none = host.with_entered_teams({}, 6);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->setup, host);

    // The name starts at byte 2 of a record, so a zero there makes it empty.
    std::vector<std::uint8_t> no_name = team("Charlie");
    no_name[2] = 0;
    std::vector<std::uint8_t> unended = team("Charlie");
    // Overwrites bytes 2 to 67, the whole name field, so that no terminating zero is left in it.
    std::fill(unended.begin() + 2, unended.begin() + 68, 'x');
    std::vector<std::uint8_t> short_record = team("Charlie");
    short_record.pop_back();
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string_view>> bad{
        {short_record, kWrongRecordSizeText}, {no_name, kUnnamedTeamText}, {unended, kUnnamedTeamText}};
    for (const auto& [record, text] : bad) {
        // The good record comes first on purpose: one bad record that is reached refuses the whole
        // merge, and Delta is not kept on its own.
        const std::vector<TeamOffer> offers{{5, {team("Delta"), record}}};
        auto refused = host.with_entered_teams(offers, 6);
        ASSERT_FALSE(refused) << text;
        EXPECT_EQ(refused.error(), text);
    }
    // A bad record past the limit is skipped unread.
    const std::vector<TeamOffer> late{{5, {team("Delta"), short_record}}};
    // A limit of 3 leaves one place, which Delta takes, so the short record after it is not
    // examined.
    EXPECT_TRUE(host.with_entered_teams(late, 3));
}

TEST(SetupNames, TakesEachNameByteAsItsCharacter) {
    NetworkSetup s = hosted({"Alpha", "B\xE9ta"}, 4);
    // Slot 0 shows record 1, so names follow the slots and not the pool. 0x80000000 gives no name,
    // just like an empty slot. Index 7 lies beyond the two records and becomes "Team 8", counted
    // from 1. The byte 0xE9 comes out as the two UTF-8 bytes C3 A9.
    s.team_slots = {1, 0x80000000u, 7, kEmptySlot, 0, kEmptySlot};
    EXPECT_EQ(s.team_names(), (std::vector<std::string>{"B\xC3\xA9ta", "Team 8", "Alpha"}));
    // A pool that is not a whole number of records gives no names at all, not even for the record
    // that is still complete.
    s.team_pool->pop_back();
    EXPECT_TRUE(s.team_names().empty());
    s.team_pool.reset();
    EXPECT_TRUE(s.team_names().empty());
}

TEST(SetupShell, HoldsTheSetupsChoices) {
    auto setup = host_setup(testing::sample_shell("123"), SampleFolder());
    ASSERT_TRUE(setup) << setup.error();
    auto shell = setup->prepare_shell();
    ASSERT_TRUE(shell) << shell.error();
    EXPECT_EQ(shell->team_pool, setup->team_pool);
    // An empty slot turns back into the shell's -1.
    EXPECT_EQ(shell->team_selectors, (team_import::TeamSelectors{0, 1, -1, -1, -1, -1}));
    EXPECT_EQ(shell->option_bytes, setup->option_scheme);
    EXPECT_EQ(shell->weapon_scheme, setup->weapon_scheme);
    EXPECT_EQ(shell->seed_text, "123");
    // The seed number is still in the Setup, but the shell shows it as text only if a player typed
    // it.
    setup->seed_entered = false;
    EXPECT_EQ(setup->prepare_shell().value().seed_text, "");
}

TEST(SetupShell, RefusesTeamsWithoutAPoolAndForeignOptionSchemes) {
    NetworkSetup no_pool = hosted({}, 0);
    // A slot that names record 0 while there is no pool to hold it.
    no_pool.team_slots[3] = 0;
    EXPECT_EQ(no_pool.prepare_shell().error(), kTeamsWithoutPoolText);

    // Starts from a real scheme and sets its length to 4097 bytes, so the size is what gets it
    // refused. The other two inputs are a marker cut short and one with a wrong last letter.
    std::vector<std::uint8_t> oversized = testing::sample_file("Options/Revivo.opt");
    oversized.resize(4097);
    const std::vector<std::vector<std::uint8_t>> refused{
        {'O', 'P', 'T', 'F', 'I', 'L'}, {'O', 'P', 'T', 'F', 'I', 'L', 'X', 0}, oversized};
    for (const auto& scheme : refused) {
        NetworkSetup s = hosted({"Alpha", "Bravo"}, 4);
        s.option_scheme = scheme;
        auto shell = s.prepare_shell();
        ASSERT_FALSE(shell) << scheme.size();
        // Compares with the parser's own message, so the test holds the rule that the reason is
        // passed on unchanged and need not repeat the wording.
        EXPECT_EQ(shell.error(), formats::to_string(formats::ImportedOptions::parse(scheme).error())) << scheme.size();
    }
}

TEST(SetupStart, PreparesTheMatchOnTheJoinersOwnDataAndNamesAFileThatDiffers) {
    const SampleFolder host;
    auto setup = host_setup(testing::sample_shell("99"), host);
    ASSERT_TRUE(setup) << setup.error();
    // A second folder with the same sample files plays the part of the joiner's machine.
    auto world = setup->prepare_start(SampleFolder());
    ASSERT_TRUE(world) << world.error();
    ASSERT_TRUE(world->start);
    EXPECT_EQ(world->start->terrain_path, "Data/land.dat");
    EXPECT_EQ(world->start->identity.seed, 99u);

    SampleFolder changed;
    std::vector<std::uint8_t> land = changed.bytes(testing::kLand);
    // Flips one bit and keeps the length, so only the digest can reveal the difference.
    land[land.size() / 2] ^= 1;
    changed.put(testing::kLand, land);
    auto differs = setup->prepare_start(changed);
    ASSERT_FALSE(differs);
    EXPECT_EQ(differs.error(),
              "Your landscape (Data/land.dat) differs from the host's. Both players need the same game data; original "
              "files are never transferred.");
    SampleFolder missing;
    missing.erase(testing::kGfx);
    auto absent = setup->prepare_start(missing);
    ASSERT_FALSE(absent);
    // The message names what the file is for before the path, and the read error follows it.
    EXPECT_TRUE(
        absent.error().starts_with("The host's sprite archive is missing here: Data/Gfx/Gfx.dir could not be "
                                   "read: "))
        << absent.error();
}

TEST(SetupStart, RebuildsTheEditorTerrainForTheMatch) {
    const SampleFolder host;
    const terrain_editor::TerrainDocument& document = testing::applied_document();
    auto setup = host_setup(testing::sample_shell(), host, kEditorTerrainPath, &document);
    ASSERT_TRUE(setup) << setup.error();
    // The Setup goes through its bytes first, so the match is prepared from what a joiner would
    // really receive.
    auto received = NetworkSetup::decode(setup->encode().value());
    ASSERT_TRUE(received) << received.error();
    auto world = received->prepare_start(SampleFolder());
    ASSERT_TRUE(world) << world.error();
    EXPECT_EQ(world->start->terrain_path, kEditorTerrainPath);

    NetworkSetup other = *received;
    // The recipe is untouched and still rebuilds the same terrain; only the announced digest is
    // off by a bit, and that alone must stop the match.
    other.landscape.digest[0] ^= 1;
    EXPECT_EQ(other.prepare_start(SampleFolder()).error(), kRebuiltDifferentlyText);
}

}  // namespace
}  // namespace kx::client::network_lobby
