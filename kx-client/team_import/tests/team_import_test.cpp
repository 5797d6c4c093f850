// Team pools: the selection rules and the match of a GAME
// configuration's team entries, on records written by the test kit.
#include "kx/client/team_import/team_import.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/game.hpp"
#include "kx/testkit/team.hpp"

namespace kx::client::team_import {
namespace {

using testkit::TeamRecordFields;

// Builds small pools with the test kit and checks both directions: indices to records, and GAME
// entries back to indices. Refusals are compared by their full message, so a change of wording or
// of the order of checks shows up here. GAME records are described as lists of byte edits, which
// the cases copy and extend to spoil one field at a time.
std::vector<std::uint8_t> pool(const std::vector<TeamRecordFields>& records) {
    return testkit::write_team_pool(records);
}

TEST(TeamImport, SelectionRules) {
    // The 17-byte name does not stop the pool from loading; it is refused only when index 3 is
    // selected.
    const auto import = *TeamImport::from_bytes(pool({{.team_name = "Red"},
                                                      {.team_name = "red"},
                                                      {.team_name = std::string(16, 'x')},
                                                      {.team_name = std::string(17, 'y')}}));
    // Slots 1, 3 and 4 are filled from pool indices 1, 0 and 2, so the result follows slot order,
    // not pool order. "red" and "Red" together also show that case matters.
    auto teams = import.selected({-1, 1, -1, 0, 2, -1});
    ASSERT_TRUE(teams);
    ASSERT_EQ(teams->size(), 3u);
    EXPECT_EQ((*teams)[0].slot, 1u);
    EXPECT_EQ((*teams)[0].pool_index, 1u);
    EXPECT_EQ((*teams)[2].slot, 4u);
    EXPECT_TRUE(import.selected(kNoTeams)->empty());

    EXPECT_EQ(import.selected({3, -1, -1, -1, -1, -1}).error(),
              "Selected team 4 needs a nonempty name of at most 16 narrow bytes");
    EXPECT_EQ(import.selected({0, 0, -1, -1, -1, -1}).error(),
              "Selected team names must be distinct (original byte comparison)");
    EXPECT_EQ(import.selected({-1, -2, -1, -1, -1, -1}).error(), "Team slot 2 has invalid pool index -2");
    // Index 4 is the first one past a pool of four.
    EXPECT_EQ(import.selected({4, -1, -1, -1, -1, -1}).error(), "Team record index 4 is outside 4 stored records.");
}

// A GAME entry for slot `slot` naming a team with the test kit's kelbo names.
void put_entry(testkit::GameRecord& g, std::size_t slot, const std::string& name, const std::string& bank,
               std::uint8_t cpu = 0) {
    // The literal offsets repeat the layout the reader uses, so both must change together.
    const std::size_t base = 1128 + 264 * slot;
    g.bytes.push_back({base, cpu});
    // No terminating zero is written; the entry relies on the bytes left untouched being zero.
    for (std::size_t i = 0; i < name.size(); ++i) g.bytes.push_back({base + 2 + i, static_cast<std::uint8_t>(name[i])});
    for (std::size_t i = 0; i < bank.size(); ++i)
        g.bytes.push_back({base + 68 + i, static_cast<std::uint8_t>(bank[i])});
    // The pools here leave the kelbo names at their defaults, so writing the same defaults makes
    // the entry agree with its record.
    const TeamRecordFields defaults;
    for (std::size_t k = 0; k < 8; ++k)
        for (std::size_t i = 0; i < defaults.kelbo_names[k].size(); ++i)
            g.bytes.push_back({base + 104 + 20 * k + i, static_cast<std::uint8_t>(defaults.kelbo_names[k][i])});
}

TEST(TeamImport, GameEntriesMatchThePool) {
    const auto import = *TeamImport::from_bytes(pool({{.team_name = "Red", .speech_bank = "Scots"},
                                                      {.team_name = "Blue"},
                                                      {.team_name = "Twin"},
                                                      {.team_name = "Twin"}}));
    testkit::GameRecord g;
    g.bytes.push_back({1127, 2});
    put_entry(g, 0, "Blue", "");  // an empty bank matches any
    put_entry(g, 3, "Red", "Scots");
    // Slot 0 names "Blue", pool index 1, and slot 3 names "Red", pool index 0.
    EXPECT_EQ(import.selectors_for_game(testkit::game_record(g)), (TeamSelectors{1, -1, -1, 0, -1, -1}));

    auto wrong_bank = g;
    // "Irish" is as long as "Scots", so the later edits cover every byte of the earlier bank.
    put_entry(wrong_bank, 3, "Red", "Irish");
    EXPECT_EQ(import.selectors_for_game(testkit::game_record(wrong_bank)).error(),
              "GAME team slot 4 has a different speech-bank assignment");
    auto extra = g;
    // A third entry against a count of 2. It also repeats "Blue", but the count is checked before
    // distinct names.
    put_entry(extra, 5, "Blue", "");
    EXPECT_EQ(import.selectors_for_game(testkit::game_record(extra)).error(),
              "GAME selected-team count disagrees with its physical entries");
    testkit::GameRecord twins;
    twins.bytes.push_back({1127, 1});
    put_entry(twins, 0, "Twin", "");
    EXPECT_EQ(import.selectors_for_game(testkit::game_record(twins)).error(),
              "GAME team slot 1 matches multiple stored pool records");
    testkit::GameRecord cpu;
    cpu.bytes.push_back({1127, 1});
    // "Blue" matched with CPU byte 0 above, so 5 differs in that byte alone.
    put_entry(cpu, 0, "Blue", "", 5);
    EXPECT_EQ(import.selectors_for_game(testkit::game_record(cpu)).error(),
              "GAME team slot 1 disagrees with the stored CPU word");
}

}  // namespace
}  // namespace kx::client::team_import
