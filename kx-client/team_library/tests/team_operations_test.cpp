// The team pages' shared operations: labels of present and deleted teams,
// the remembered difficulty, the all-or-nothing import with its selection,
// the starter slots and the setup's teams matched to library teams.
#include "kx/client/team_library/team_operations.hpp"

#include <gtest/gtest.h>

#include "kx/client/team_library/team_panel.hpp"
#include "kx/client/team_library/team_pool_import.hpp"

namespace kx::client::team_library {
namespace {

// Clears the name window before writing, so no letters of the default name follow a shorter one. A
// cpu value of 0 makes a human team.
TeamRecord named(std::string_view name, std::int32_t cpu = 0) {
    TeamRecord r = new_team_record();
    std::fill_n(r.begin() + kNameOffset, kNameWindow, 0);
    std::copy(name.begin(), name.end(), r.begin() + kNameOffset);
    set_record_word(r, kCpuWordOffset, cpu);
    return r;
}

// Joins the records back to back in the given order, so the identities returned by an import can
// be matched to them by position.
std::vector<std::uint8_t> pool_of(std::initializer_list<TeamRecord> records) {
    std::vector<std::uint8_t> pool;
    for (const TeamRecord& r : records) pool.insert(pool.end(), r.begin(), r.end());
    return pool;
}

TEST(TeamOperations, LabelsNameTheTeamOrAskForAReplacement) {
    TeamRecord whole{};
    // With no terminator, reading the name has to stop at the end of its window and not run on
    // into the next field.
    std::fill_n(whole.begin() + kNameOffset, kNameWindow, 'A');  // 66 bytes, no NUL
    TeamRecord cut = named("Reds");
    cut[kNameOffset + 5] = 'X';  // after the NUL: never shown
    // The identities differ from the indexes 0 and 1, so a label that looked teams up by position
    // would fail.
    const std::vector<LibraryTeam> teams{{7, whole}, {9, cut}};
    EXPECT_EQ(team_label(teams, 7), std::string(66, 'A') + " · Library ID 7");
    EXPECT_EQ(team_label(teams, 9), "Reds · Library ID 9");
    EXPECT_EQ(team_label(teams, 8), "Deleted team — choose a replacement");
}

TEST(TeamOperations, OpeningATeamRemembersAComputerDifficultyOnly) {
    TeamPanel panel;
    // 90 matches neither the team's difficulty nor the default of 50, so each change of the value
    // can be seen.
    std::uint8_t remembered = 90;
    const auto ids = *panel.editor.import(pool_of({named("Humans"), named("Robots", 7)}));
    team_fields_by_id(panel, true, ids[0], remembered);
    EXPECT_EQ(panel.selected, ids[0]);
    // A human team has no difficulty to remember, so the value goes back to 50 and not to the
    // stored 0.
    EXPECT_EQ(remembered, 50);
    team_fields_by_id(panel, true, ids[1], remembered);
    EXPECT_EQ(panel.form->name, "Robots");
    EXPECT_EQ(remembered, 7);
    // An unknown identity closes the form and drops the selection, and the difficulty returns to
    // 50 from the 7 just remembered.
    team_fields_by_id(panel, true, 999, remembered);
    EXPECT_FALSE(panel.selected || panel.form);
    EXPECT_EQ(remembered, 50);
}

TEST(TeamOperations, AnImportIsAllOrNothingAndKeepsTheSelectionWhenItAddsNone) {
    TeamPanel panel;
    std::uint8_t remembered = 50;
    const auto first = *panel.editor.import(pool_of({named("Reds")}));
    team_fields_by_id(panel, true, first[0], remembered);

    // A form the editor refuses stops the import before anything changes.
    panel.form->name.clear();
    const TeamLibrary before = panel.editor.working();
    auto refused = add_teams_to_library(panel, pool_of({named("Blues")}), remembered);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("Names need 1–16 bytes"), std::string::npos);
    EXPECT_EQ(panel.editor.working(), before);
    EXPECT_EQ(panel.selected, first[0]);
    // The refused text stays in the form, so the user can correct it; writing the stored name back
    // would hide the mistake.
    EXPECT_EQ(panel.form->name, "");

    panel.form->name = "Reds";
    auto none = add_teams_to_library(panel, {}, remembered);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // With no added team to select, the selection must stay where it was, since there is no first
    // new identity to move to.
    EXPECT_EQ(panel.selected, first[0]);
    EXPECT_EQ(teams_added_notice(none->size()), "Added 0 teams. Save the library to keep them.");

    auto three = add_teams_to_library(panel, pool_of({named("A"), named("B", 30), named("C")}), remembered);
    ASSERT_TRUE(three);
    ASSERT_EQ(three->size(), 3u);
    // The first of the new teams is selected, not the last, and the library now holds 1 + 3 = 4.
    EXPECT_EQ(panel.selected, three->front());
    EXPECT_EQ(panel.editor.working().teams.size(), 4u);
    EXPECT_EQ(teams_added_notice(three->size()), "Added 3 teams. Save the library to keep them.");
}

TEST(TeamOperations, StarterTeamsFillTheFirstTwoSlotsAndCloseTheForm) {
    TeamPanel panel;
    std::string notice;
    std::uint8_t remembered = 80;
    // The last four slots hold an identity that no team here has, so the test can see them being
    // cleared.
    panel.match_slots = {std::nullopt, std::nullopt, 5, 5, 5, 5};
    // A result that tests false means success here; one that tests true would mean the teams were
    // not added.
    ASSERT_FALSE(add_starter_teams(panel, notice, remembered));
    ASSERT_EQ(panel.editor.working().teams.size(), 2u);
    EXPECT_EQ(panel.match_slots[0], panel.editor.working().teams[0].identity);
    EXPECT_EQ(panel.match_slots[1], panel.editor.working().teams[1].identity);
    for (std::size_t slot = 2; slot < 6; ++slot) EXPECT_FALSE(panel.match_slots[slot]);
    EXPECT_FALSE(panel.selected || panel.form);
    EXPECT_EQ(remembered, 50);
    EXPECT_EQ(notice, "Player 1 and Player 2 are ready. Save the library to keep them.");
    // The starter teams are ordinary unsaved edits, so the user is still asked to save them.
    EXPECT_TRUE(library_has_unsaved_changes(panel));
}

TEST(TeamOperations, ASetupTeamMatchingTwoIdenticalLibraryRecordsStaysUnchosen) {
    TeamPanel panel;
    const TeamRecord twin = named("Twin");
    const auto ids = *panel.editor.import(pool_of({named("Solo"), twin}));
    // The library now holds two equal records under different identities, so the twin's bytes
    // alone cannot decide which is meant.
    ASSERT_TRUE(panel.editor.duplicate(ids[1]));
    // The order is the reverse of the import, so only a match by record contents, not by position,
    // can give the right team.
    const std::vector<std::uint8_t> setup = pool_of({twin, named("Solo")});
    // The numbers are indexes into the setup's pool and -1 is an empty slot. Slot 0 finds two
    // candidates and is left for the user to choose, while slot 1 finds Solo.
    team_import_selection(panel, setup, {0, 1, -1, -1, -1, -1});
    EXPECT_FALSE(panel.match_slots[0]);
    EXPECT_EQ(panel.match_slots[1], ids[0]);

    team_import_selection(panel, std::nullopt, {0, 1, -1, -1, -1, -1});
    // Without a setup pool there is nothing to match, so the slot chosen a moment ago is cleared
    // and not kept.
    EXPECT_FALSE(panel.match_slots[1]);
}

}  // namespace
}  // namespace kx::client::team_library
