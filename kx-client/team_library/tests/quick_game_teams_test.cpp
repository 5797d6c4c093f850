// The setup's teams chosen without the team editor: the pool records new to
// the library, the names created teams take, each quick game's teams found or
// created and a refused one changing nothing; and through the shell the
// automatic choice of two human teams once a run (a setup with its own
// teams, no user storage, a saved library loaded first) and a pending quick
// game carried out, waited for or dropped.
#include "kx/client/team_library/quick_game_teams.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/testkit/team.hpp"
#include "kx/ui/context.hpp"

#include "shell_fakes.hpp"

namespace kx::client::team_library {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Slots = team_import::TeamSelectors;

TeamRecord record_of(std::string name, std::uint32_t cpu = 0) {
    testkit::TeamRecordFields fields;
    fields.team_name = std::move(name);
    fields.cpu_word = cpu;
    TeamRecord r{};
    std::ranges::copy(testkit::write_team_record(fields), r.begin());
    return r;
}

TeamLibrary library_of(std::initializer_list<std::pair<std::string_view, std::uint32_t>> teams) {
    TeamLibrary library;
    for (const auto& [name, cpu] : teams) EXPECT_TRUE(library.insert(record_of(std::string(name), cpu)));
    return library;
}

Bytes pool_of(std::initializer_list<TeamRecord> records) {
    Bytes pool;
    for (const TeamRecord& r : records) pool.insert(pool.end(), r.begin(), r.end());
    return pool;
}

std::string name_at(const TeamLibrary& library, std::size_t index) {
    const auto text = record_text(library.teams[index].record, kNameOffset, kNameWindow);
    return std::string(text.begin(), text.end());
}

TEST(QuickGameTeams, NewPoolRecordsKeepOnlyWhatTheLibraryLacksInPoolOrder) {
    const TeamRecord a = record_of("A"), b = record_of("B"), c = record_of("C");
    TeamRecord a_changed = a;
    a_changed[411] ^= 1;  // one byte apart is another team
    const TeamLibrary holds_a = library_of({{"A", 0}});
    struct Case {
        const char* name;
        TeamLibrary library;
        Bytes pool;
        Bytes expected;
    };
    for (const Case& c_ : {Case{"an empty library keeps all", {}, pool_of({b, a}), pool_of({b, a})},
                           Case{"a known record goes", holds_a, pool_of({c, a, b}), pool_of({c, b})},
                           Case{"a changed byte stays", holds_a, pool_of({a_changed}), pool_of({a_changed})},
                           Case{"nothing new", holds_a, pool_of({a, a}), {}}, Case{"an empty pool", holds_a, {}, {}}})
        EXPECT_EQ(new_pool_records(c_.pool, c_.library), c_.expected) << c_.name;
}

TEST(QuickGameTeams, ATakenNameGetsTheFirstFreeNumberAfterTwelveBytes) {
    TeamLibrary crowded;
    EXPECT_TRUE(crowded.insert(record_of("Player 1")));
    for (int n = 1; n < 100; ++n) EXPECT_TRUE(crowded.insert(record_of("Player 1 " + std::to_string(n))));
    struct Case {
        std::string_view planned;
        TeamLibrary library;
        std::string expected;
    };
    for (const Case& c : {Case{"Player 1", library_of({{"Player 2", 0}}), "Player 1"},
                          Case{"Player 1", library_of({{"Player 1", 5}}), "Player 1 1"},
                          Case{"Player 1", library_of({{"Player 1", 0}, {"Player 1 1", 0}}), "Player 1 2"},
                          // A prefix of a taken name is not taken.
                          Case{"Player", library_of({{"Player 1", 0}}), "Player"},
                          Case{"Computer Easy", library_of({{"Computer Easy", 1}}), "Computer Eas 1"},
                          Case{"Player 1", crowded, "Player 1 100"}})
        EXPECT_EQ(free_team_name(c.planned, c.library), c.expected) << c.planned;
}

// What one slot of a prepared quick game holds.
struct Made {
    std::string name;
    std::int32_t cpu = 0;
    std::string first_kelbo;
};
Made made(const QuickGameTeams& teams, std::size_t slot) {
    const TeamRecord& r = teams.editor.working().teams[static_cast<std::size_t>(teams.chosen[slot])].record;
    const auto kelbo = record_text(r, kKelboNameOffset, kKelboNameWindow);
    return {name_at(teams.editor.working(), static_cast<std::size_t>(teams.chosen[slot])),
            record_word(r, kCpuWordOffset), std::string(kelbo.begin(), kelbo.end())};
}

TEST(QuickGameTeams, EachModeCreatesItsTwoTeamsInAnEmptyLibrary) {
    struct Case {
        std::uint8_t mode;
        Made first, second;
    };
    for (const Case& c : {Case{0, {"Player 1", 0, "Kelbo 1"}, {"Player 2", 0, "Kelbo 1"}},
                          Case{1, {"Player 1", 0, "Kelbo 1"}, {"Computer Easy", 1, "CPU 1"}},
                          Case{2, {"Computer Good", 50, "CPU 1"}, {"Computer Hard", 100, "CPU 1"}}}) {
        auto teams = prepare_quick_game(TeamEditor{}, std::nullopt, std::nullopt, {}, *quick_game_plan(c.mode));
        ASSERT_TRUE(teams) << teams.error();
        EXPECT_EQ(teams->chosen, (Slots{0, 1, -1, -1, -1, -1}));
        ASSERT_EQ(teams->editor.working().teams.size(), 2u);
        EXPECT_EQ(teams->pool, teams->editor.working().pool_bytes());
        for (std::size_t slot = 0; slot < 2; ++slot) {
            const Made want = slot == 0 ? c.first : c.second;
            const Made got = made(*teams, slot);
            EXPECT_EQ(got.name, want.name) << int(c.mode);
            EXPECT_EQ(got.cpu, want.cpu) << want.name;
            EXPECT_EQ(got.first_kelbo, want.first_kelbo) << want.name;
            const auto last = record_text(teams->editor.working().teams[slot].record, kKelboNameOffset + 7 * 20, 20);
            EXPECT_EQ(std::string(last.begin(), last.end()), want.cpu == 0 ? "Kelbo 8" : "CPU 8");
        }
    }
    EXPECT_FALSE(quick_game_plan(3));
}

TEST(QuickGameTeams, SuitableTeamsAreReusedAndTheSetupsOwnTeamsBroughtIn) {
    // A human and a computer team are there: human versus computer creates nothing.
    TeamEditor editor(library_of({{"Bot", 30}, {"Alice", 0}}));
    auto vs = prepare_quick_game(editor, std::nullopt, std::nullopt, {}, *quick_game_plan(1));
    ASSERT_TRUE(vs) << vs.error();
    EXPECT_EQ(vs->chosen, (Slots{1, 0, -1, -1, -1, -1}));
    EXPECT_EQ(vs->editor.working(), editor.working());
    // Two computer teams: the one there, and a second created after it.
    auto cpu = prepare_quick_game(editor, std::nullopt, std::nullopt, {}, *quick_game_plan(2));
    ASSERT_TRUE(cpu) << cpu.error();
    EXPECT_EQ(cpu->chosen, (Slots{0, 2, -1, -1, -1, -1}));
    EXPECT_EQ(made(*cpu, 1).name, "Computer Hard");
    // A computer team named "Player 1": the human teams created beside it
    // take free names. A setup team new to the library comes in first and
    // serves; one the library holds is not brought in twice.
    TeamEditor taken(library_of({{"Player 1", 40}}));
    const Bytes setup = pool_of({record_of("Player 1", 40), record_of("Guest")});
    auto humans = prepare_quick_game(taken, std::nullopt, std::nullopt, setup, *quick_game_plan(0));
    ASSERT_TRUE(humans) << humans.error();
    ASSERT_EQ(humans->editor.working().teams.size(), 3u);
    EXPECT_EQ(name_at(humans->editor.working(), 1), "Guest");
    EXPECT_EQ(humans->chosen, (Slots{1, 2, -1, -1, -1, -1}));
    EXPECT_EQ(made(*humans, 1).name, "Player 2");
    auto fresh = prepare_quick_game(taken, std::nullopt, std::nullopt, {}, *quick_game_plan(0));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(made(*fresh, 0).name, "Player 1 1");
    // The open form's unapplied fields are committed into the copy first.
    TeamEditor one(library_of({{"Alice", 0}}));
    TeamFields form = TeamFields::from_record(one.working().teams[0].record);
    form.name = "Alicia";
    auto committed = prepare_quick_game(one, one.working().teams[0].identity, form, {}, *quick_game_plan(0));
    ASSERT_TRUE(committed);
    EXPECT_EQ(made(*committed, 0).name, "Alicia");
}

TEST(QuickGameTeams, AFullLibraryOrABadFormRefusesWithTheOperationsText) {
    TeamLibrary full;
    for (int n = 0; n < 100; ++n) ASSERT_TRUE(full.insert(record_of("H" + std::to_string(n))));
    auto refused = prepare_quick_game(TeamEditor(full), std::nullopt, std::nullopt, {}, *quick_game_plan(2));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The team library holds at most 100 teams.");
    TeamEditor one(library_of({{"Alice", 0}}));
    TeamFields form = TeamFields::from_record(one.working().teams[0].record);
    form.name = "";
    auto bad = prepare_quick_game(one, one.working().teams[0].identity, form, {}, *quick_game_plan(0));
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("Names need 1–16 bytes"), std::string::npos) << bad.error();
}

// ---- through the shell ----

struct QuickShell {
    desktop::testing::Rig rig;
    ui::Context ctx;
    std::unique_ptr<desktop::DesktopShell> shell;
    explicit QuickShell(bool storage) {
        auto env = rig.environment(storage ? std::expected<std::filesystem::path, std::string>("/tmp/kx-quick-teams")
                                           : std::unexpected(std::string("no home")),
                                   std::nullopt, std::nullopt);
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt, std::move(env));
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
    }
    TeamPanel& panel() { return shell->team_panel; }
    // Frames of the setup: the teams' step, then the jobs it started.
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            shell->import_game_teams();
            desktop::testing::wait_for_job(*shell, ctx);
        }
    }
    std::string name_in_slot(std::size_t slot) const {
        const auto& pool = *shell->shell.team_pool;
        const auto at = pool.begin() + shell->shell.team_selectors[slot] * 412 + 2;
        return std::string(at, std::find(at, at + 66, std::uint8_t{0}));
    }
};

constexpr std::string_view kTwoHumans = "Two human teams selected. Open Teams to change them.";

TEST(QuickGameShell, TheAutomaticChoiceRunsOnceAfterTheLibraryIsThere) {
    // A setup that brought its own teams keeps them, and nothing is loaded.
    QuickShell own(true);
    ASSERT_TRUE(own.shell->shell.import_teams(pool_of({record_of("X"), record_of("Y")}), team_import::kNoTeams));
    own.frames();
    EXPECT_TRUE(own.panel().quick_teams_done);
    EXPECT_EQ(own.shell->shell.team_selectors, team_import::kNoTeams);
    EXPECT_FALSE(own.panel().library_load_requested);

    // Without user storage the starter teams go straight in.
    QuickShell bare(false);
    bare.frames();
    EXPECT_TRUE(bare.panel().quick_teams_done);
    EXPECT_EQ(bare.shell->shell.team_selectors, (Slots{0, 1, -1, -1, -1, -1}));
    EXPECT_EQ(bare.name_in_slot(1), "Player 2");
    EXPECT_EQ(bare.shell->teams_summary, kTwoHumans);
    EXPECT_EQ(bare.panel().match_slots[0], bare.panel().editor.working().teams[0].identity);
    EXPECT_EQ(bare.panel().match_slots[1], bare.panel().editor.working().teams[1].identity);

    // With storage the saved library is read first; its first two human
    // teams are chosen once it is in.
    QuickShell saved(true);
    saved.rig.files->files["teams-v1.kxlib"] = library_of({{"Bot", 20}, {"Ann", 0}, {"Ben", 0}, {"Cat", 0}}).encode();
    saved.shell->import_game_teams();
    EXPECT_EQ(saved.panel().library_job, TeamLibraryJob::Loading);
    EXPECT_FALSE(saved.panel().quick_teams_done);
    desktop::testing::wait_for_job(*saved.shell, saved.ctx);
    saved.frames();
    EXPECT_EQ(saved.shell->shell.team_selectors, (Slots{1, 2, -1, -1, -1, -1}));
    EXPECT_EQ(saved.name_in_slot(0), "Ann");
    // Each chosen team gets the one kelbo a team added by hand gets, so that
    // Start takes the setup as it is.
    EXPECT_EQ(saved.shell->match_options.revivo_per_team, (std::array<std::uint8_t, 6>{1, 1, 0, 0, 0, 0}));
    // Once a run: a setup the user emptied stays empty.
    ASSERT_TRUE(saved.shell->shell.select_imported_teams(team_import::kNoTeams));
    saved.frames(2);
    EXPECT_EQ(saved.shell->shell.team_selectors, team_import::kNoTeams);

    // One human team only: nothing is chosen, and the choice is still spent.
    QuickShell lone(true);
    lone.rig.files->files["teams-v1.kxlib"] = library_of({{"Ann", 0}, {"Bot", 20}}).encode();
    lone.frames(3);
    EXPECT_TRUE(lone.panel().quick_teams_done);
    EXPECT_EQ(lone.shell->shell.team_selectors, team_import::kNoTeams);
}

TEST(QuickGameShell, AQuickGameHandsItsTeamsToTheSetup) {
    struct Case {
        std::uint8_t mode;
        std::string_view notice;
        std::string_view second;
    };
    for (const Case& c :
         {Case{0, "Two human teams selected.", "Player 2"},
          Case{1, "Human versus computer selected. Edit the CPU team to choose its difficulty.", "Computer Easy"},
          Case{2, "Two computer teams selected. Both take their turns automatically.", "Computer Hard"}}) {
        QuickShell q(false);
        q.shell->match_options.revivo_per_team = {0, 6, 3, 2, 0, 0};
        q.shell->match_options.first_team = 3;
        q.panel().selected = 1;
        q.shell->quick_game_request = c.mode;
        q.frames();
        EXPECT_FALSE(q.shell->quick_game_request);
        EXPECT_EQ(q.name_in_slot(1), c.second);
        EXPECT_EQ(q.shell->teams_summary, c.notice);
        EXPECT_EQ(q.shell->data_notice, c.notice);
        EXPECT_EQ(q.shell->match_options.revivo_per_team, (std::array<std::uint8_t, 6>{4, 6, 0, 0, 0, 0}));
        EXPECT_EQ(q.shell->match_options.first_team, 0);
        EXPECT_EQ(q.panel().selected, std::nullopt);
        const TeamLibrary& library = q.panel().editor.working();
        ASSERT_EQ(q.shell->shell.team_pool, library.pool_bytes());
        for (std::size_t slot = 0; slot < 2; ++slot)
            EXPECT_EQ(q.panel().match_slots[slot],
                      library.teams[static_cast<std::size_t>(q.shell->shell.team_selectors[slot])].identity);
        EXPECT_EQ(q.panel().match_slots[2], std::nullopt);
    }
}

TEST(QuickGameShell, ARequestWaitsForTheLibraryAndIsDroppedOffTheSetupOrOnFailure) {
    // Off the local setup page the request goes and nothing else changes.
    QuickShell away(false);
    away.shell->quick_game_request = 1;
    away.shell->shell.page = desktop::ShellPage::Home;
    away.shell->import_game_teams();
    EXPECT_FALSE(away.shell->quick_game_request);
    EXPECT_EQ(away.shell->shell.team_pool, std::nullopt);

    // With storage the request waits while the library loads, then is served.
    QuickShell wait(true);
    wait.panel().quick_teams_done = true;
    wait.shell->quick_game_request = 2;
    wait.shell->import_game_teams();
    EXPECT_EQ(wait.panel().library_job, TeamLibraryJob::Loading);
    wait.shell->import_game_teams();
    EXPECT_EQ(wait.shell->quick_game_request, 2);
    desktop::testing::wait_for_job(*wait.shell, wait.ctx);
    wait.frames();
    // The fresh library's own computer team takes the first computer slot;
    // the second is created.
    EXPECT_EQ(wait.name_in_slot(0), "Computer Easy");
    EXPECT_EQ(wait.name_in_slot(1), "Computer Hard");

    // A load that did not complete ends the request with the team notice.
    QuickShell unread(true);
    unread.panel().library_load_requested = true;
    unread.shell->editors.team.notice = "Team library checksum failed. Existing teams retained.";
    unread.shell->quick_game_request = 0;
    unread.frames();
    EXPECT_FALSE(unread.shell->quick_game_request);
    EXPECT_EQ(unread.shell->data_notice,
              "Quick game could not load your teams. Team library checksum failed. Existing teams retained.");

    // A refusal: the editor and the setup stay, the text is the operation's.
    QuickShell full(false);
    full.panel().quick_teams_done = true;
    TeamLibrary humans;
    for (int n = 0; n < 100; ++n) ASSERT_TRUE(humans.insert(record_of("H" + std::to_string(n))));
    full.panel().editor = TeamEditor(humans);
    full.shell->quick_game_request = 1;
    full.frames();
    EXPECT_FALSE(full.shell->quick_game_request);
    EXPECT_EQ(full.shell->data_notice, "The team library holds at most 100 teams.");
    EXPECT_EQ(full.panel().editor.working(), humans);
    EXPECT_TRUE(full.panel().editor.history().empty());
    EXPECT_EQ(full.shell->shell.team_pool, std::nullopt);
}

TEST(QuickGameShell, ATeamJobThatEndedUnreportedIsDropped) {
    QuickShell q(false);
    q.panel().quick_teams_done = true;
    q.panel().library_job = TeamLibraryJob::Loading;
    q.shell->editors.team.waiting = true;
    q.shell->data_notice = "Loading cancelled. Previous resources retained.";
    q.shell->import_game_teams();
    EXPECT_EQ(q.panel().library_job, TeamLibraryJob::None);
    EXPECT_FALSE(q.shell->editors.team.waiting);
    EXPECT_EQ(q.shell->editors.team.notice, "Loading cancelled. Previous resources retained. Existing teams retained.");
}

}  // namespace
}  // namespace kx::client::team_library
