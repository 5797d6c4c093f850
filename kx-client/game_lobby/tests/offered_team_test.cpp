// The teams of a shared Setup: the GAME configuration's selection resolved
// against the Setup's pool, or none at all.
#include "kx/client/game_lobby/offered_team.hpp"

#include <gtest/gtest.h>

#include "kx/client/network_lobby/setup.hpp"
#include "kx/testkit/game.hpp"
#include "kx/testkit/team.hpp"

namespace kx::client::game_lobby {
namespace {

// A GAME entry for `slot` naming a pool team with the test kit's kelbo names.
void offered_entry(testkit::GameRecord& g, std::size_t slot, const std::string& name, std::uint8_t cpu) {
    const std::size_t base = 1128 + 264 * slot;
    g.bytes.push_back({base, cpu});
    for (std::size_t i = 0; i < name.size(); ++i) g.bytes.push_back({base + 2 + i, static_cast<std::uint8_t>(name[i])});
    const testkit::TeamRecordFields defaults;
    for (std::size_t k = 0; k < 8; ++k)
        for (std::size_t i = 0; i < defaults.kelbo_names[k].size(); ++i)
            g.bytes.push_back({base + 104 + 20 * k + i, static_cast<std::uint8_t>(defaults.kelbo_names[k][i])});
}

network_lobby::NetworkSetup offered_setup() {
    network_lobby::NetworkSetup setup;
    setup.team_pool = testkit::write_team_pool(
        {{.team_name = "Red", .speech_bank = ""}, {.team_name = "Caf\xe9\x80", .speech_bank = "", .cpu_word = 3}});
    testkit::GameRecord g;
    g.bytes.push_back({1127, 2});
    offered_entry(g, 0, "Caf\xe9\x80", 0xFD);  // the entry holds the negated CPU byte
    offered_entry(g, 2, "Red", 0);
    setup.game_choices = testkit::game_record(g);
    return setup;
}

TEST(DecodeOfferedTeam, SelectedTeamsInOrder) {
    const auto setup = offered_setup();
    const auto teams = decode_offered_team(setup);
    ASSERT_TRUE(teams);
    ASSERT_EQ(teams->size(), 2u);
    EXPECT_EQ((*teams)[0].name, "Caf\u00e9\u0080");  // bytes as code points, not Windows-1252
    EXPECT_EQ((*teams)[0].cpu_word, 3u);
    EXPECT_EQ((*teams)[0].record, std::vector<std::uint8_t>(setup.team_pool->begin() + 412, setup.team_pool->end()));
    EXPECT_EQ((*teams)[1].name, "Red");
    EXPECT_EQ((*teams)[1].cpu_word, 0u);
}

TEST(DecodeOfferedTeam, NoneRatherThanAPartialList) {
    auto no_config = offered_setup();
    no_config.game_choices.reset();
    auto unparsable = offered_setup();
    unparsable.game_choices->resize(10);
    auto unresolved = offered_setup();
    unresolved.team_pool = testkit::write_team_pool({{.team_name = "Red", .speech_bank = ""}});
    auto ragged_pool = offered_setup();
    ragged_pool.team_pool->push_back(0);
    for (const auto* setup : {&no_config, &unparsable, &unresolved, &ragged_pool})
        EXPECT_EQ(decode_offered_team(*setup), std::nullopt);
}

}  // namespace
}  // namespace kx::client::game_lobby
