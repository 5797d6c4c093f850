// The teams link over a shell on the local setup whose team library the
// test writes: a deleted library team dropped from Play's choice, a sixth
// team not added, a new team's kelbo count, an original team replaced by its
// library copy, and an import the setup refuses leaving everything as it was.
#include "kx/client/menu/teams_play_link.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/team_library/team_editor.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/testkit/team.hpp"

#include "menu_rig.hpp"
#include "shell_fakes.hpp"

namespace kx::client::menu {
namespace {

team_library::TeamRecord record(std::string name) {
    testkit::TeamRecordFields fields;
    fields.team_name = std::move(name);
    const std::vector<std::uint8_t> bytes = testkit::write_team_record(fields);
    team_library::TeamRecord out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

PlayTeamEntry library_entry(std::uint64_t id) { return {id, {}}; }
PlayTeamEntry original_entry(std::string name) {
    const team_library::TeamRecord r = record(std::move(name));
    return {std::nullopt, {r.begin(), r.end()}};
}

struct LinkRig {
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell = std::make_unique<desktop::DesktopShell>(
        std::nullopt, rig.environment(std::unexpected(std::string("none")), {}, {}));
    testing::MenuRig page;

    // A library of the named teams, identities 1, 2, … in order.
    explicit LinkRig(const std::vector<std::string>& names) {
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
        set_library(names);
    }
    void set_library(const std::vector<std::string>& names) {
        team_library::TeamLibrary library;
        for (const std::string& name : names) EXPECT_TRUE(library.insert(record(name)));
        shell->team_panel.editor = team_library::TeamEditor{std::move(library)};
    }
    PlayTeamList& play() { return shell->menu.play.teams; }
    void link() {
        (void)page.run([&](MenuFrame& f) { teams_play_link(*shell, f); });
    }
    std::vector<std::int32_t> slots() const {
        return {shell->shell.team_selectors.begin(), shell->shell.team_selectors.end()};
    }
    std::vector<std::uint8_t> counts() const {
        return {shell->match_options.revivo_per_team.begin(), shell->match_options.revivo_per_team.end()};
    }
};

TEST(TeamsPlayLink, ADeletedLibraryTeamIsDroppedAndTheRestKeepTheirOrder) {
    LinkRig r({"Reds", "Blues", "Greens"});
    r.play().entries = {library_entry(3), library_entry(2), library_entry(1)};
    r.play().chosen = {{0, 4}, {1, 5}, {2, 6}};
    // Blues (2) deleted: Reds (1) and Greens (3) are left.
    team_library::TeamLibrary library;
    ASSERT_TRUE(library.insert(record("Reds")));
    library.next_identity = 3;
    ASSERT_TRUE(library.insert(record("Greens")));
    r.shell->team_panel.editor = team_library::TeamEditor{std::move(library)};
    r.link();
    EXPECT_FALSE(r.page.notice);
    // Greens (library position 1) and Reds (0), with their counts.
    EXPECT_EQ(r.slots(), (std::vector<std::int32_t>{1, 0, -1, -1, -1, -1}));
    EXPECT_EQ(r.counts(), (std::vector<std::uint8_t>{4, 6, 0, 0, 0, 0}));
    EXPECT_EQ(r.play().chosen, (std::vector<PlayChosenTeam>{{1, 4}, {0, 6}}));
    EXPECT_EQ(*r.play().entries, (std::vector<PlayTeamEntry>{library_entry(1), library_entry(3)}));
}

TEST(TeamsPlayLink, ANewTeamJoinsWithTheFirstSlotsCountWithinTheLimit) {
    struct Case {
        std::size_t chosen;
        std::uint8_t first_count;
        std::optional<std::uint8_t> added;  // none: not added
    };
    const std::vector<Case> cases{
        {1, 7, 7},
        {1, 0, 1},             // at least 1
        {1, 9, 8},             // two teams: at most 8
        {4, 6, 3},             // five teams: at most 3
        {2, 8, 6},             // three teams: at most 6
        {6, 2, std::nullopt},  // six teams already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < 7; ++i) names.push_back("Team " + std::to_string(i));
        LinkRig r(names);
        r.play().entries.emplace();
        for (std::uint64_t id = 1; id <= 7; ++id) r.play().entries->push_back(library_entry(id));
        for (std::size_t k = 0; k < c.chosen; ++k) r.play().chosen.push_back({k, 2});
        r.shell->match_options.revivo_per_team[0] = c.first_count;
        r.play().new_team = 7;
        r.link();
        EXPECT_FALSE(r.page.notice) << r.page.notice->detail;
        ASSERT_EQ(r.play().chosen.size(), c.chosen + (c.added ? 1 : 0));
        if (c.added) {
            EXPECT_EQ(r.play().chosen.back(), (PlayChosenTeam{6, *c.added}));
        }
        EXPECT_FALSE(r.play().new_team);
    }
}

TEST(TeamsPlayLink, AnOriginalTeamSavedIntoTheLibraryStaysChosenAsItsCopy) {
    LinkRig r({"Reds"});
    r.play().entries = {library_entry(1), original_entry("Imported"), original_entry("Visitors")};
    r.play().chosen = {{1, 3}, {2, 3}};
    r.link();  // the originals follow the library in the pool
    EXPECT_EQ(r.slots(), (std::vector<std::int32_t>{1, 2, -1, -1, -1, -1}));

    // "Imported" saved into the library as team 2.
    r.set_library({"Reds", "Imported"});
    r.play().replacement = PlayTeamReplacement{1, 2};
    r.link();
    EXPECT_FALSE(r.page.notice);
    EXPECT_EQ(*r.play().entries,
              (std::vector<PlayTeamEntry>{library_entry(1), library_entry(2), original_entry("Visitors")}));
    EXPECT_EQ(r.play().chosen, (std::vector<PlayChosenTeam>{{1, 3}, {2, 3}}));
    EXPECT_EQ(r.slots(), (std::vector<std::int32_t>{1, 2, -1, -1, -1, -1}));
    EXPECT_EQ(r.shell->shell.team_pool->size(), 3 * formats::kTeamRecordSize);
    EXPECT_FALSE(r.play().replacement);
}

TEST(TeamsPlayLink, ARefusedImportChangesNothing) {
    LinkRig r({"Reds", "Blues"});
    r.play().entries = {library_entry(1), library_entry(2), original_entry("Reds")};
    r.play().chosen = {{0, 3}, {2, 3}};  // two teams named "Reds"
    r.play().new_team = 2;
    const auto slots = r.slots();
    const PlayTeamList before = r.play();
    r.link();
    ASSERT_TRUE(r.page.notice);
    EXPECT_EQ(r.page.notice->title, "Play's teams weren't updated");
    EXPECT_EQ(r.page.notice->detail, "Selected team names must be distinct (original byte comparison)");
    EXPECT_EQ(r.page.cues, std::vector<std::uint8_t>{static_cast<std::uint8_t>(Cue::Refuse)});
    EXPECT_EQ(r.slots(), slots);
    EXPECT_EQ(r.play().entries, before.entries);
    EXPECT_EQ(r.play().chosen, before.chosen);
    EXPECT_EQ(r.play().new_team, before.new_team);

    // Nothing happens off the setup, without Play's list, or while an edit is open.
    r.page.notice.reset();
    r.play().pending_edit = PlayTeamEdit{};
    r.link();
    EXPECT_FALSE(r.page.notice);
}

}  // namespace
}  // namespace kx::client::menu
